/*
 * Converts a SettingsDocument to and from the JSON text of the settings file. encode writes theme
 * and language as words ("system" or the value's word), then the last path, the recent list and
 * the deleted-branch events, and adds writeCommitGraph and networkSilenceSeconds only when they
 * differ from their defaults. decode first erases every known key whose JSON type is wrong, then
 * reads each field through the small helpers, so a missing, null or erased key leaves the struct's
 * default. Theme and language fall back from the word keys to the boolean keys "dark" and
 * "english".
 */
#include "app/SettingsDocument.h"

namespace tarnwick::settings {
namespace {

using Json = nlohmann::ordered_json;


// Gives nullopt both when the key is absent and when it holds a non-string, so callers cannot tell
// these apart.
std::optional<std::string> textValue(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<bool> boolValue(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

// The word key wins: with themePreference "light" and dark true the result is false. The boolean
// fallback key is read only when the word is absent or unknown (such as "dim"); "system" stops the
// fallback and gives nullopt.
std::optional<bool> preference(const Json &object, const char *key, const char *whenTrue, const char *whenFalse,
                               const char *fallbackKey)
{
    const std::optional<std::string> text = textValue(object, key);
    // A missing text compares unequal to every word, so it falls through to the fallback key.
    if (text == whenTrue)
        return true;
    if (text == whenFalse)
        return false;
    if (text == "system")
        return std::nullopt;
    return boolValue(object, fallbackKey);
}

} // namespace

QString preferenceText(std::optional<bool> preference, const QString &whenTrue, const QString &whenFalse)
{
    if (!preference)
        return QStringLiteral("system");
    return *preference ? whenTrue : whenFalse;
}

// Any text other than "system" and whenTrue reads as false, so "ru", "light" and a misspelt word
// all give false.
std::optional<bool> preferenceFrom(const QString &text, const QString &whenTrue)
{
    if (text == u"system")
        return std::nullopt;
    return text == whenTrue;
}

QByteArray encode(const SettingsDocument &document)
{
    Json root = Json::object();
    root["themePreference"] =
        preferenceText(document.darkPreference, QStringLiteral("dark"), QStringLiteral("light")).toStdString();
    root["languagePreference"] =
        preferenceText(document.englishPreference, QStringLiteral("en"), QStringLiteral("ru")).toStdString();
    // No lastPath is written as JSON null, which decode treats like a missing key.
    root["lastPath"] = document.lastPath ? Json(document.lastPath->toStdString()) : Json(nullptr);
    Json recent = Json::array();
    for (const QString &path : document.recentRepositories)
        recent.push_back(path.toStdString());
    root["recentRepositories"] = std::move(recent);
    Json events = Json::array();
    for (const DeletedBranchEvent &event : document.deletedBranches)
        events.push_back(event.toJson());
    root["deletedBranches"] = std::move(events);
    // When these two keys are absent, decode keeps the struct defaults, true and 120, so leaving
    // them out loses nothing.
    if (!document.writeCommitGraph)
        root["writeCommitGraph"] = false;
    if (document.silenceSeconds != SettingsDocument::defaultSilenceSeconds)
        root["networkSilenceSeconds"] = document.silenceSeconds;
    return QByteArray::fromStdString(root.dump());
}

std::optional<SettingsDocument> decode(const QByteArray &bytes, QStringList *wrongKeys)
{
    // The parser rejects invalid UTF-8 as well as invalid JSON.
    Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;

    // A key may be missing or null. One of another type (a hand edit such as "false" in quotes)
    // costs only that key: it reads as missing, and the rest of the file is kept.
    const auto isText = [](const Json &v) { return v.is_string(); };
    const auto isBool = [](const Json &v) { return v.is_boolean(); };
    const auto isArray = [](const Json &v) { return v.is_array(); };
    // Each known key with the only type it accepts. The silence check also bounds the value, so 5
    // or 7200 is named in wrongKeys and erased just like a type error.
    const std::pair<const char *, bool (*)(const Json &)> expected[] = {
        {"themePreference", isText}, {"languagePreference", isText}, {"dark", isBool},
        {"english", isBool}, {"deletedBranches", isArray}, {"recentRepositories", isArray},
        {"lastPath", isText}, {"writeCommitGraph", isBool},
        {"networkSilenceSeconds", [](const Json &v) { return v.is_number_integer() && v.get<long long>() >= 10 && v.get<long long>() <= 3600; }}};
    for (const auto &[key, isExpected] : expected) {
        const auto found = root.find(key);
        // Null is not counted as wrong. An erased "dark" or "english" key means preference() finds
        // no fallback for that setting.
        if (found == root.end() || found->is_null() || isExpected(*found))
            continue;
        if (wrongKeys)
            wrongKeys->append(QString::fromLatin1(key));
        // Each key is looked up afresh on every pass, so erasing here does not disturb the later
        // lookups.
        root.erase(found);
    }

    SettingsDocument document;
    document.darkPreference = preference(root, "themePreference", "dark", "light", "dark");
    document.englishPreference = preference(root, "languagePreference", "en", "ru", "english");

    // Events that fromJson rejects are skipped one by one; the rest are kept in order.
    if (const auto events = root.find("deletedBranches"); events != root.end() && events->is_array()) {
        for (const Json &element : *events) {
            if (auto event = DeletedBranchEvent::fromJson(element))
                document.deletedBranches.append(std::move(*event));
        }
    }
    if (const auto recent = root.find("recentRepositories"); recent != root.end() && recent->is_array()) {
        for (const Json &element : *recent) {
            if (!element.is_string())
                continue;
            const QString path = QString::fromStdString(element.get<std::string>());
            // Blank or whitespace-only entries are dropped; kept entries are stored untrimmed.
            if (!path.trimmed().isEmpty())
                document.recentRepositories.append(path);
        }
    }
    // An empty lastPath counts as none. removeOne drops only the first equal entry before it is
    // put in front: recent ["a","b"] with lastPath "b" becomes ["b","a"].
    if (const std::optional<std::string> last = textValue(root, "lastPath"); last && !last->empty()) {
        document.lastPath = QString::fromStdString(*last);
        document.recentRepositories.removeOne(*document.lastPath);
        document.recentRepositories.prepend(*document.lastPath);
    }
    if (const std::optional<bool> graph = boolValue(root, "writeCommitGraph"))
        document.writeCommitGraph = *graph;
    if (const auto silence = root.find("networkSilenceSeconds"); silence != root.end() && silence->is_number_integer())
        document.silenceSeconds = int(silence->get<long long>());
    // The cut comes after lastPath is prepended, so the last path always survives: eight stored
    // entries plus a new last path make nine, and the eighth is dropped.
    if (document.recentRepositories.size() > recentLimit)
        document.recentRepositories.resize(recentLimit);
    return document;
}

} // namespace tarnwick::settings
