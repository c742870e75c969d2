#pragma once

#include "app/DeletedBranchEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The settings file's JSON document, apart from reading and writing the file.
namespace tarnwick::settings {

struct SettingsDocument {
    std::optional<bool> darkPreference;    // none: follow the system
    std::optional<bool> englishPreference; // none: follow the system
    std::optional<QString> lastPath;       // none: no repository open
    QStringList recentRepositories;
    QList<DeletedBranchEvent> deletedBranches;
    // Whether Tarnwick writes git's commit-graph cache for the repositories it opens. Written to
    // the file only when turned off, so that a file with the defaults keeps its five keys.
    bool writeCommitGraph = true;
    // How long a network operation may go without a word from git before it is ended, in seconds
    // (10 to 3600). Written only when it is not the default.
    int silenceSeconds = defaultSilenceSeconds;
    static constexpr int defaultSilenceSeconds = 120;

    bool operator==(const SettingsDocument &) const = default;
};

inline constexpr int recentLimit = 8;

// A preference as the file and the settings dialog spell it: "system", or the word for its value.
QString preferenceText(std::optional<bool> preference, const QString &whenTrue, const QString &whenFalse);
std::optional<bool> preferenceFrom(const QString &text, const QString &whenTrue);

// Compact UTF-8 JSON, keys in a fixed order, Cyrillic unescaped.
QByteArray encode(const SettingsDocument &document);

// None when the bytes are not valid UTF-8 JSON or the top level is not an object. A known key of
// the wrong type gives that key's default and is named in `wrongKeys`; the other keys are kept.
// Bad recent entries and events are dropped one by one. The recent list comes back with the last
// path at its front and cut to the limit.
std::optional<SettingsDocument> decode(const QByteArray &bytes, QStringList *wrongKeys = nullptr);

} // namespace tarnwick::settings
