#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tarnwick {

// One progress report of a long git run, as git writes it with --progress: the phase
// ("Receiving objects", or git's own translation of it) and how far it is, 0 to 100; -1 when git
// names the phase without a count.
struct GitProgress {
    QString phase;
    int percent = 0;

    bool operator==(const GitProgress &) const = default;
};

// Reads git's standard error as it arrives. Progress reports end in carriage returns and may be
// cut anywhere between two chunks; everything else git wrote (its messages) is kept for the result.
class GitProgressReader
{
public:
    // The newest progress report completed by `chunk`, if it completes any.
    std::optional<GitProgress> feed(const QByteArray &chunk);
    // Ends the input: a last line without a line end is read too.
    std::optional<GitProgress> finish();
    // What git wrote that was not progress, line by line, decoded as UTF-8.
    QString messages() const { return m_messages.join(u'\n'); }

    // A report with a percentage ("Receiving objects:  45% (450/1000), 1.20 MiB | 2 MiB/s"), or none.
    static std::optional<GitProgress> parseLine(QStringView line);
    // Whether `line` is only a progress count ("remote: Enumerating objects: 5, done.").
    static bool isProgressLine(QStringView line);

    static constexpr qsizetype maximumLine = 64 * 1024;

private:
    std::optional<GitProgress> takeLine(const QByteArray &bytes);

    QByteArray m_pending;
    QStringList m_messages;
};

} // namespace tarnwick
