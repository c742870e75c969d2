#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace tarnwick {

enum class HostingProvider { github, gitlab };

// "github" / "gitlab": the provider's name in cache keys and the cache file.
QString providerName(HostingProvider provider);
std::optional<HostingProvider> providerFromName(const QString &name);
// "GitHub" / "GitLab": the provider as the user reads it.
QString providerLabel(HostingProvider provider);

// One public project found on a hosting service.
struct HostedProject {
    HostingProvider provider = HostingProvider::github;
    QString id, name, fullName, description, webUrl, cloneUrl;
    QStringList topics;
    qint64 stars = 0;
    std::optional<QString> language;

    nlohmann::ordered_json toJson() const;
    // None unless the value is an object with a known provider and the five texts.
    static std::optional<HostedProject> fromJson(const nlohmann::ordered_json &value);

    bool operator==(const HostedProject &) const = default;
};

struct HostedSearchResult {
    QList<HostedProject> projects;                     // most stars first
    QList<HostingProvider> cachedProviders;
    QList<std::pair<HostingProvider, QString>> errors; // in the order searched
};

} // namespace tarnwick
