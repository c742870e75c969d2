#include "app/SettingsDocument.h"

namespace tarnwick::settings {
namespace {

using Json = nlohmann::ordered_json;

std::string preferenceText(std::optional<bool> preference, const char *whenTrue, const char *whenFalse)
{
    if (!preference)
        return "system";
    return *preference ? whenTrue : whenFalse;
}

// A key may be missing or null; any other type than the expected one fails the whole document.
template<typename Check>
bool hasAllowedType(const Json &object, const char *key, Check isExpected)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() || isExpected(*found);
}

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

std::optional<bool> preference(const Json &object, const char *key, const char *whenTrue, const char *whenFalse,
                               const char *fallbackKey)
{
    const std::optional<std::string> text = textValue(object, key);
    if (text == whenTrue)
        return true;
    if (text == whenFalse)
        return false;
    if (text == "system")
        return std::nullopt;
    return boolValue(object, fallbackKey);
}

} // namespace

QByteArray encode(const SettingsDocument &document)
{
    Json root = Json::object();
    root["themePreference"] = preferenceText(document.darkPreference, "dark", "light");
    root["languagePreference"] = preferenceText(document.englishPreference, "en", "ru");
    root["lastPath"] = document.lastPath ? Json(document.lastPath->toStdString()) : Json(nullptr);
    Json recent = Json::array();
    for (const QString &path : document.recentRepositories)
        recent.push_back(path.toStdString());
    root["recentRepositories"] = std::move(recent);
    Json events = Json::array();
    for (const DeletedBranchEvent &event : document.deletedBranches)
        events.push_back(event.toJson());
    root["deletedBranches"] = std::move(events);
    if (!document.writeCommitGraph)
        root["writeCommitGraph"] = false;
    return QByteArray::fromStdString(root.dump());
}

std::optional<SettingsDocument> decode(const QByteArray &bytes)
{
    // The parser rejects invalid UTF-8 as well as invalid JSON.
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;

    const auto isText = [](const Json &v) { return v.is_string(); };
    const auto isBool = [](const Json &v) { return v.is_boolean(); };
    const auto isArray = [](const Json &v) { return v.is_array(); };
    if (!hasAllowedType(root, "themePreference", isText) || !hasAllowedType(root, "languagePreference", isText)
        || !hasAllowedType(root, "dark", isBool) || !hasAllowedType(root, "english", isBool)
        || !hasAllowedType(root, "deletedBranches", isArray) || !hasAllowedType(root, "recentRepositories", isArray)
        || !hasAllowedType(root, "lastPath", isText) || !hasAllowedType(root, "writeCommitGraph", isBool))
        return std::nullopt;

    SettingsDocument document;
    document.darkPreference = preference(root, "themePreference", "dark", "light", "dark");
    document.englishPreference = preference(root, "languagePreference", "en", "ru", "english");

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
            if (!path.trimmed().isEmpty())
                document.recentRepositories.append(path);
        }
    }
    if (const std::optional<std::string> last = textValue(root, "lastPath"); last && !last->empty()) {
        document.lastPath = QString::fromStdString(*last);
        document.recentRepositories.removeOne(*document.lastPath);
        document.recentRepositories.prepend(*document.lastPath);
    }
    if (const auto graph = root.find("writeCommitGraph"); graph != root.end() && graph->is_boolean())
        document.writeCommitGraph = graph->get<bool>();
    if (document.recentRepositories.size() > recentLimit)
        document.recentRepositories.resize(recentLimit);
    return document;
}

} // namespace tarnwick::settings
