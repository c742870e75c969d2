#pragma once

#include <cstddef>
#include <cstdint>

// Every reader of outside text, as a function of raw bytes: git's output, the settings and cache
// files, the hosting services' answers, git's progress lines and the texts the translation sees.
// Each must return without crashing, hanging or tripping a sanitizer, whatever the bytes.
namespace tarnwick::fuzz {

using Target = void (*)(const uint8_t *data, size_t size);

struct NamedTarget {
    const char *name;
    Target run;
};

// All targets, by the names of their corpus folders under tests/fuzz/corpus/.
const NamedTarget *targets(size_t &count);
Target targetNamed(const char *name);

} // namespace tarnwick::fuzz
