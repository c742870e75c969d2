#pragma once

#include "search/SearchCache.h"

#include <QProcessEnvironment>

namespace tarnwick::search {

// What the search remembers across searches and restarts: each query's outcome for an hour, and
// each provider's network searches of the last minute, which it may start no more than four of.
// Both live in the cache file; its document is SearchCache's.
class SearchMemory
{
public:
    // `environment` gives HOME / USERPROFILE for the cache file.
    explicit SearchMemory(QProcessEnvironment environment);

    // The cache file, its folder created on demand; throws std::runtime_error when it cannot be.
    QString cacheFile() const;
    // Reads the file on the first call only; a file that cannot be used leaves the cache empty.
    void load(const QDateTime &now);
    // Replaces the file; a failure is not reported.
    void save() const;

    // The outcome remembered for the key while it is fresh. Only after load().
    std::optional<CacheEntry> fresh(const QString &key, const QDateTime &now) const;
    // Counts a network search of the provider starting now, or refuses it with the message to
    // show when four started within the last minute.
    std::optional<QString> startSearch(HostingProvider provider, const QDateTime &now);
    // Stores an outcome under the key, replacing an older one, and prunes. Only after load().
    void remember(const QString &key, CacheEntry entry, const QDateTime &now);

private:
    static constexpr qsizetype searchesPerMinute = 4;

    QProcessEnvironment m_environment;
    std::optional<CacheEntries> m_cache;
    RecentSearches m_recent;
};

} // namespace tarnwick::search
