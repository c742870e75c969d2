/*
 * Wraps each reader of outside text as a function of raw bytes and lists it under a name, so the
 * libFuzzer entry and the replay test can run the same code. Each target turns the bytes into a
 * QByteArray or a UTF-8 QString and passes them to one or more parsers, throwing the results away.
 * Some targets also check a property and call __builtin_trap when it fails, which the fuzzer
 * reports as a crash: a loaded settings file must load again the same after encoding, and each
 * progress report's percent must lie in -1..100. The history and progress targets use the first
 * byte to choose where the input is split.
 */
#include "FuzzTargets.h"

#include "app/SettingsDocument.h"
#include "git/CommitLog.h"
#include "git/GitProgress.h"
#include "git/SnapshotParsers.h"
#include "l10n/AppLanguage.h"
#include "search/HostedProject.h"
#include "search/ProviderAnswers.h"
#include "search/SearchCache.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tarnwick::fuzz {
namespace {

// Copies exactly size bytes, zeros included, and narrows the size_t to qsizetype.
QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Bytes that are not valid UTF-8 still give a string, so every input reaches the parsers.
QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

void status(const uint8_t *data, size_t size)
{
    // staged() is called on each parsed change so that the per-change decoding runs too, not only
    // the parse.
    const snapshot::WorkingTreeStatus parsed = snapshot::parseStatus(text(data, size));
    for (const GitChange &change : parsed.changes)
        (void)change.staged();
}

void branches(const uint8_t *data, size_t size) { (void)snapshot::parseBranches(text(data, size)); }
void recentLog(const uint8_t *data, size_t size) { (void)snapshot::parseRecentCommits(text(data, size)); }
void graphLog(const uint8_t *data, size_t size) { (void)snapshot::parseGraph(text(data, size)); }
void remotes(const uint8_t *data, size_t size) { (void)snapshot::parseRemotes(text(data, size)); }
void tags(const uint8_t *data, size_t size) { (void)snapshot::parseTags(text(data, size)); }
void topLevel(const uint8_t *data, size_t size) { (void)snapshot::repositoryName(text(data, size)); }

// The history as the dialog reads it: streamed in two uneven pieces, every row decoded.
void history(const uint8_t *data, size_t size)
{
    const QByteArray all = bytes(data, size);
    CommitLog log;
    // The cut is the first byte modulo size + 1, so it always falls in 0..size. For example, first
    // byte 7 with 5 bytes gives 7 % 6 = 1: pieces of 1 and 4 bytes. Empty input gives 0, so both
    // appends are empty.
    const qsizetype cut = all.isEmpty() ? 0 : qsizetype(uint8_t(all.front())) % (all.size() + 1);
    log.append(all.left(cut));
    log.append(all.mid(cut));
    // finish comes after both pieces, so a last row without a line break is decoded too.
    log.finish();
    for (qsizetype row = 0; row < log.size(); ++row)
        (void)log.commit(row);
    (void)snapshot::parseCommits(QString::fromUtf8(all));
}

// A settings file that loads must write back and load again the same.
void settingsFile(const uint8_t *data, size_t size)
{
    // Bytes that do not load give no document and end the run; only loadable files are
    // round-tripped.
    const std::optional<settings::SettingsDocument> document = settings::decode(bytes(data, size));
    if (!document)
        return;
    // Only the two preferences are compared. A failed reload or any mismatch traps.
    const std::optional<settings::SettingsDocument> again = settings::decode(settings::encode(*document));
    if (!again || again->darkPreference != document->darkPreference
        || again->englishPreference != document->englishPreference)
        __builtin_trap();
}

void searchCache(const uint8_t *data, size_t size)
{
    // A fixed moment stands in for the current time, so the outcome depends only on the input
    // bytes and runs can be repeated.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00.000Z"), Qt::ISODateWithMs);
    const search::LoadedCache loaded = search::decodeCache(bytes(data, size), now);
    (void)search::encodeCache(loaded.entries, loaded.recent);
}

// Both services' answers and a stored project, from the same JSON.
void hostedAnswers(const uint8_t *data, size_t size)
{
    // With exceptions off, malformed JSON gives a discarded value instead of throwing, and the run
    // ends.
    const nlohmann::json answer = nlohmann::json::parse(data, data + size, nullptr, false);
    if (answer.is_discarded())
        return;
    // The same JSON is read as each provider's answer in turn.
    for (const HostingProvider provider : {HostingProvider::github, HostingProvider::gitlab}) {
        // An answer of the wrong shape is refused with AnswerError, which the service reports.
        try {
            // items may throw AnswerError. Catching it leaves only other failures to count as
            // crashes. The search text is fixed.
            const QList<nlohmann::json> items = search::items(provider, answer);
            (void)search::keptProjects(provider, items, QStringLiteral("game engine"));
        } catch (const search::AnswerError &) {
        }
    }
    (void)HostedProject::fromJson(nlohmann::ordered_json::parse(data, data + size, nullptr, false));
}

// Git's standard error in pieces cut where the first byte says.
void progress(const uint8_t *data, size_t size)
{
    const QByteArray all = bytes(data, size);
    GitProgressReader reader;
    // The step is 1 + first byte % 64, so pieces are 1..64 bytes. For example, first byte 200
    // gives 200 % 64 = 8, so the step is 9. Empty input gives step 1, but the loop does not run.
    const qsizetype step = all.isEmpty() ? 1 : 1 + qsizetype(uint8_t(all.front())) % 64;
    for (qsizetype at = 0; at < all.size(); at += step) {
        // A report's percent of -1 is accepted; anything below -1 or above 100 traps.
        if (const std::optional<GitProgress> report = reader.feed(all.mid(at, step)))
            if (report->percent < -1 || report->percent > 100)
                __builtin_trap();
    }
    (void)reader.finish();
    (void)reader.messages();
}

void translation(const uint8_t *data, size_t size)
{
    // The same text is localized once with each flag value.
    const QString source = text(data, size);
    (void)AppLanguage::localize(source, true);
    (void)AppLanguage::localize(source, false);
}

// The names are the corpus folder names. The replay test creates one row per entry, in this order.
const NamedTarget all[] = {
    {"status", status},           {"branches", branches},       {"recent-log", recentLog},
    {"graph-log", graphLog},      {"remotes", remotes},         {"tags", tags},
    {"top-level", topLevel},      {"history", history},         {"settings", settingsFile},
    {"search-cache", searchCache}, {"hosted-answers", hostedAnswers}, {"progress", progress},
    {"translation", translation},
};

} // namespace

const NamedTarget *targets(size_t &count)
{
    // The count comes from the array itself, so adding a row needs no other change.
    count = sizeof(all) / sizeof(all[0]);
    return all;
}

Target targetNamed(const char *name)
{
    // A linear strcmp search where the first match wins. An unknown name gives nullptr.
    for (const NamedTarget &target : all)
        if (std::strcmp(target.name, name) == 0)
            return target.run;
    return nullptr;
}

} // namespace tarnwick::fuzz
