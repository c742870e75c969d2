#pragma once

#include "git/GitRecords.h"

#include <QString>

namespace tarnwick {

// The words for an operation git stopped in the middle of, in every form a sentence needs them:
// "Идёт слияние", "Слияние осталось незавершённым.", "Прервать слияние?". Empty for None.
struct OperationNames {
    QString going;    // "Идёт слияние"
    QString leftOpen; // "Слияние осталось незавершённым."
    QString object;   // "слияние", as in "Прервать слияние?"
    QString abort;    // the button that throws it away: "Прервать слияние"
    QString finish;   // the button that ends it or takes its next step: "Завершить слияние"
};

OperationNames operationNames(RepositorySnapshot::Unfinished operation);

// One plain sentence about an operation git stopped in the middle of, with the count of
// conflicted files: "Идёт слияние: 2 файла с конфликтами."; empty when there is none.
QString unfinishedNote(const RepositorySnapshot &snapshot);

} // namespace tarnwick
