#pragma once

#include "search/HostedProject.h"

#include <QDateTime>
#include <QList>

// The persistent side of the project search: the cache file's document, pure encode and decode,
// kept apart from file access and from the network.
namespace tarnwick::search {

// One provider's remembered outcome for one query: projects, or a failure to replay.
struct CacheEntry {
    QDateTime fetchedAt; // UTC
    QList<HostedProject> projects;
    std::optional<QString> error;
};

using CacheEntries = QList<std::pair<QString, CacheEntry>>; // by key, in insertion order
using RecentSearches = QList<std::pair<HostingProvider, QList<QDateTime>>>; // UTC start times, oldest first

constexpr qint64 freshMilliseconds = 3600 * 1000;
constexpr qint64 recentMilliseconds = 60 * 1000;
constexpr qsizetype maximumEntries = 120;

// "2024-05-01T12:30:00.123Z"
QString isoText(const QDateTime &time);
QByteArray encodeCache(const CacheEntries &entries, const RecentSearches &recent);

struct LoadedCache {
    CacheEntries entries;   // empty when the load failed as a whole
    RecentSearches recent;  // the providers whose list the file gave
};
LoadedCache decodeCache(const QByteArray &bytes, const QDateTime &now);

// Stores or replaces an entry (a replaced entry keeps its place).
void store(CacheEntries &entries, const QString &key, CacheEntry entry);
// Drops expired entries, then the oldest while more than 120 remain.
void prune(CacheEntries &entries, const QDateTime &now);

} // namespace tarnwick::search
