/*
 * Turns the cache entries and the recent-search times into one JSON document and back, and keeps
 * the entry list bounded. encodeCache writes each entry under its key with fetchedAt, projects and
 * an optional error, then a "__recentSearches" object of time lists by provider name. decodeCache
 * reads the same shape, dropping expired or malformed entries and recent times a minute old or
 * more. store replaces an entry in place or appends it, and prune drops expired entries, then the
 * oldest until the count fits.
 */
#include "search/SearchCache.h"

namespace tarnwick::search {
namespace {

using Json = nlohmann::ordered_json;

// At exactly freshMilliseconds of age an entry is already expired; a fetchedAt later than now
// gives a negative age and does not expire.
bool expired(const QDateTime &fetchedAt, const QDateTime &now)
{
    return fetchedAt.msecsTo(now) >= freshMilliseconds;
}

// Invalid text gives nullopt; a valid time is returned in UTC, so "12:00+02:00" comes back as
// 10:00 UTC.
std::optional<QDateTime> parsedTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// Thrown only for a fetchedAt that is neither a string nor null; decodeCache's catch-all then
// empties the entries.
struct WholeFailure {};

} // namespace

QString isoText(const QDateTime &time)
{
    // Always UTC with milliseconds and a literal Z, the form parsedTime reads back.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

QByteArray encodeCache(const CacheEntries &entries, const RecentSearches &recent)
{
    Json root = Json::object();
    for (const auto &[key, entry] : entries) {
        Json projects = Json::array();
        for (const HostedProject &project : entry.projects)
            projects.push_back(project.toJson());
        Json object = Json::object();
        object["fetchedAt"] = isoText(entry.fetchedAt).toStdString();
        object["projects"] = std::move(projects);
        if (entry.error)
            object["error"] = entry.error->toStdString();
        root[key.toStdString()] = std::move(object);
    }
    Json times = Json::object();
    for (const auto &[provider, list] : recent) {
        Json array = Json::array();
        for (const QDateTime &time : list)
            array.push_back(isoText(time).toStdString());
        times[providerName(provider).toStdString()] = std::move(array);
    }
    // Written after the entries; decodeCache recognises this key by name and reads it as the
    // recent list, not as an entry.
    root["__recentSearches"] = std::move(times);
    return QByteArray::fromStdString(root.dump());
}

LoadedCache decodeCache(const QByteArray &bytes, const QDateTime &now)
{
    LoadedCache loaded;
    try {
        const Json root = Json::parse(bytes.constBegin(), bytes.constEnd());
        if (!root.is_object())
            return loaded;
        for (const auto &[name, value] : root.items()) {
            if (!value.is_object())
                continue;
            if (name == "__recentSearches") {
                // Only these two providers are read; one that is absent or not an array adds no
                // pair to loaded.recent.
                for (const HostingProvider provider : {HostingProvider::github, HostingProvider::gitlab}) {
                    const auto found = value.find(providerName(provider).toStdString());
                    if (found == value.end() || !found->is_array())
                        continue;
                    QList<QDateTime> times;
                    for (const Json &element : *found) {
                        if (!element.is_string())
                            continue;
                        const std::optional<QDateTime> time = parsedTime(QString::fromStdString(element.get<std::string>()));
                        // Times a minute old or more are dropped here, so a list may come back
                        // empty yet still be added.
                        if (time && time->msecsTo(now) < recentMilliseconds)
                            times.append(*time);
                    }
                    loaded.recent.append({provider, times});
                }
                continue;
            }
            std::optional<QDateTime> fetchedAt;
            // A missing or null fetchedAt, or a string that does not parse, skips only this entry;
            // any other type fails the whole load.
            if (const auto found = value.find("fetchedAt"); found != value.end()) {
                if (found->is_string())
                    fetchedAt = parsedTime(QString::fromStdString(found->get<std::string>()));
                else if (!found->is_null())
                    throw WholeFailure{};
            }
            const auto projects = value.find("projects");
            if (!fetchedAt || projects == value.end() || !projects->is_array() || expired(*fetchedAt, now))
                continue;
            CacheEntry entry{*fetchedAt, {}, std::nullopt};
            // Projects that fromJson rejects are left out one by one; the entry is kept even when
            // none remain.
            for (const Json &project : *projects)
                if (std::optional<HostedProject> usable = HostedProject::fromJson(project))
                    entry.projects.append(std::move(*usable));
            if (const auto error = value.find("error"); error != value.end() && error->is_string())
                entry.error = QString::fromStdString(error->get<std::string>());
            // Going through store keeps the keys unique, a repeated key replacing the earlier
            // entry in its place.
            store(loaded.entries, QString::fromStdString(name), std::move(entry));
        }
    } catch (...) {
        // Not JSON, not UTF-8, or a "fetchedAt" of the wrong type: the cache starts empty, but
        // the recent searches already read still count.
        loaded.entries.clear();
    }
    return loaded;
}

void store(CacheEntries &entries, const QString &key, CacheEntry entry)
{
    // A linear scan of the list, which prune keeps at maximumEntries or fewer.
    for (auto &[existing, value] : entries) {
        if (existing == key) {
            value = std::move(entry);
            return;
        }
    }
    entries.append({key, std::move(entry)});
}

void prune(CacheEntries &entries, const QDateTime &now)
{
    entries.removeIf([&now](const std::pair<QString, CacheEntry> &entry) { return expired(entry.second.fetchedAt, now); });
    // Example: with times 10:00, 09:00, 09:00 the scan settles on index 2 and removes it, then
    // repeats until 120 remain.
    while (entries.size() > maximumEntries) {
        // Among entries of the same earliest time, the last in order goes.
        qsizetype oldest = 0;
        for (qsizetype i = 1; i < entries.size(); ++i)
            if (entries[i].second.fetchedAt <= entries[oldest].second.fetchedAt)
                oldest = i;
        entries.removeAt(oldest);
    }
}

} // namespace tarnwick::search
