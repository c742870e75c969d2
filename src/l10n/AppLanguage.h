#pragma once

#include <QString>
#include <optional>

namespace tarnwick {

// The English interface is made at display time from the Russian texts: a fixed table first,
// then ordered pattern rules for texts that carry names or numbers, else the text unchanged.
struct AppLanguage {
    // Read when a caller gives no override; set by the controller from its language choice.
    static bool useEnglish;

    // englishOverride: none lets useEnglish decide; true forces English; false returns the text.
    static QString localize(const QString &text, std::optional<bool> englishOverride = std::nullopt);
};

} // namespace tarnwick
