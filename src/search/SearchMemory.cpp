/*
 * Keeps the cache entries and the per-provider start times in memory, reads them once from the
 * cache file and writes them back whole. load must run before fresh and remember, which assert
 * that the cache exists. startSearch works on the recent times alone, and save writes whatever is
 * in memory, with an empty entry list if load never ran.
 */
#include "search/SearchMemory.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Platform.h"

#include <QFile>
#include <stdexcept>

namespace tarnwick::search {

SearchMemory::SearchMemory(QProcessEnvironment environment)
    : m_environment(std::move(environment))
{
}

QString SearchMemory::cacheFile() const
{
    const QChar separator = platform::pathSeparator();
    const QString folder = platform::ensureApplicationFolder(m_environment, separator);
    if (folder.isEmpty())
        throw std::runtime_error("cannot create the application folder");
    return folder + separator + QStringLiteral("project_search_cache.json");
}

void SearchMemory::load(const QDateTime &now)
{
    // A set m_cache marks the load as done, even a failed one, so later calls never reread the
    // file.
    if (m_cache)
        return;
    // Set before reading, so a missing or unreadable file still leaves an empty cache for fresh
    // and remember.
    m_cache.emplace();
    try {
        QFile file(cacheFile());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return;
        LoadedCache loaded = decodeCache(file.readAll(), now);
        *m_cache = std::move(loaded.entries);
        // The file's times replace the in-memory list only for the providers it names; others made
        // by startSearch before load stay.
        for (const auto &fromFile : loaded.recent) {
            const auto existing = std::find_if(m_recent.begin(), m_recent.end(),
                                               [&](const auto &p) { return p.first == fromFile.first; });
            if (existing != m_recent.end())
                existing->second = fromFile.second;
            else
                m_recent.append(fromFile);
        }
    } catch (const std::exception &) {
        // Reached when cacheFile throws, since decodeCache catches its own failures; the cache
        // stays empty.
        m_cache->clear();
    }
}

void SearchMemory::save() const
{
    try {
        // Written beside and renamed over the old file: a crash never leaves half a cache.
        writeFileAtomically(cacheFile(), encodeCache(m_cache.value_or(CacheEntries()), m_recent));
    } catch (const std::exception &) {
        // A failed write is not reported; the search result is unaffected.
    }
}

std::optional<CacheEntry> SearchMemory::fresh(const QString &key, const QDateTime &now) const
{
    Q_ASSERT(m_cache);
    for (const auto &[existing, entry] : *m_cache) {
        // Strictly under an hour, the mirror of expired() in SearchCache.
        if (existing == key && entry.fetchedAt.msecsTo(now) < freshMilliseconds)
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> SearchMemory::startSearch(HostingProvider provider, const QDateTime &now)
{
    auto recent = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto &p) { return p.first == provider; });
    if (recent == m_recent.end()) {
        m_recent.append({provider, {}});
        recent = std::prev(m_recent.end());
    }
    // Drops starts a minute old or more; first() is then taken as the oldest still counting.
    recent->second.removeIf([&now](const QDateTime &time) { return time.msecsTo(now) >= recentMilliseconds; });
    if (recent->second.size() >= searchesPerMinute) {
        // Example: starts at 10:00:05 and later, now 10:00:50: the oldest frees at 10:01:05, so
        // wait is 15000 / 1000 = 15 s; a wait under a second truncates to 0 and the clamp shows 1.
        const qint64 wait = now.msecsTo(recent->second.first().addMSecs(recentMilliseconds)) / 1000;
        return QStringLiteral("Слишком частый поиск. Повторите через %1 сек.").arg(std::clamp<qint64>(wait, 1, 60));
    }
    // A started search counts whether or not it succeeds.
    recent->second.append(now);
    return std::nullopt;
}

void SearchMemory::remember(const QString &key, CacheEntry entry, const QDateTime &now)
{
    Q_ASSERT(m_cache);
    store(*m_cache, key, std::move(entry));
    prune(*m_cache, now);
}

} // namespace tarnwick::search
