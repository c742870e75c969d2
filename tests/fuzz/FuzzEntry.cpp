// libFuzzer's entry for one target, chosen when the program is built (TARNWICK_FUZZ_TARGET).
#include "FuzzTargets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const tarnwick::fuzz::Target target = tarnwick::fuzz::targetNamed(TARNWICK_FUZZ_TARGET);
    target(data, size);
    return 0;
}
