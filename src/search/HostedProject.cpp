/*
 * Converts a HostedProject to and from an ordered JSON object, and maps each provider to its key
 * name and its display label. toJson writes every field under a fixed key; fromJson reads them
 * back, returning none for a non-object, an unknown provider or a missing required text, while
 * optional members that are absent or of the wrong type fall back to defaults. providerFromName
 * undoes providerName, so a written provider reads back unchanged.
 */
#include "search/HostedProject.h"

namespace tarnwick {
namespace {

using Json = nlohmann::ordered_json;

// Expects a JSON string: nlohmann's get<std::string> throws on any other type, so callers check
// is_string first.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

Json jsonText(const QString &value)
{
    return value.toStdString();
}

} // namespace

QString providerName(HostingProvider provider)
{
    return provider == HostingProvider::github ? QStringLiteral("github") : QStringLiteral("gitlab");
}

// Case-sensitive, so the label form "GitHub" is not accepted.
std::optional<HostingProvider> providerFromName(const QString &name)
{
    if (name == u"github")
        return HostingProvider::github;
    if (name == u"gitlab")
        return HostingProvider::gitlab;
    return std::nullopt;
}

QString providerLabel(HostingProvider provider)
{
    return provider == HostingProvider::github ? QStringLiteral("GitHub") : QStringLiteral("GitLab");
}

Json HostedProject::toJson() const
{
    Json topicList = Json::array();
    for (const QString &topic : topics)
        topicList.push_back(jsonText(topic));
    Json object = Json::object();
    object["provider"] = jsonText(providerName(provider));
    object["id"] = jsonText(id);
    object["name"] = jsonText(name);
    object["fullName"] = jsonText(fullName);
    object["description"] = jsonText(description);
    object["webUrl"] = jsonText(webUrl);
    object["cloneUrl"] = jsonText(cloneUrl);
    object["topics"] = std::move(topicList);
    object["stars"] = stars;
    // A missing language is written as null, which textMember reads back as none, so the field
    // round-trips.
    object["language"] = language ? jsonText(*language) : Json(nullptr);
    return object;
}

std::optional<HostedProject> HostedProject::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto member = [&value](const char *key) -> const Json * {
        const auto found = value.find(key);
        return found == value.end() ? nullptr : &*found;
    };
    // A member of the wrong type counts as missing: a numeric "id", for example, makes the whole
    // object unreadable.
    const auto textMember = [&member](const char *key) -> std::optional<QString> {
        const Json *found = member(key);
        return found && found->is_string() ? std::optional<QString>(text(*found)) : std::nullopt;
    };
    const std::optional<QString> provider = textMember("provider");
    const std::optional<HostingProvider> kind = provider ? providerFromName(*provider) : std::nullopt;
    const auto id = textMember("id"), name = textMember("name"), fullName = textMember("fullName"),
               webUrl = textMember("webUrl"), cloneUrl = textMember("cloneUrl");
    if (!kind || !id || !name || !fullName || !webUrl || !cloneUrl)
        return std::nullopt;
    // Description defaults to empty; topics and stars start empty and zero and are filled below
    // only from well-typed values.
    HostedProject project{*kind, *id, *name, *fullName, textMember("description").value_or(QString()), *webUrl,
                          *cloneUrl, {}, 0, textMember("language")};
    if (const Json *topics = member("topics"); topics && topics->is_array())
        for (const Json &topic : *topics)
            if (topic.is_string())
                project.topics.append(text(topic));
    // A fractional or text star count leaves the 0.
    if (const Json *stars = member("stars"); stars && stars->is_number_integer())
        project.stars = stars->get<qint64>();
    return project;
}

} // namespace tarnwick
