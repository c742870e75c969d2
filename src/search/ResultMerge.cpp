/*
 * Folds the providers' outcomes into one result: failures become errors, cached providers are
 * listed, and projects are merged by provider and id, then stably sorted by stars.
 */
#include "search/ResultMerge.h"

#include <QHash>
#include <algorithm>

namespace tarnwick::search {

HostedSearchResult mergeOutcomes(const QList<ProviderOutcome> &outcomes)
{
    HostedSearchResult result;
    QList<HostedProject> merged;
    QHash<QString, qsizetype> placeOf;
    for (const ProviderOutcome &outcome : outcomes) {
        // A failed outcome adds no projects and is not listed as cached.
        if (outcome.error) {
            result.errors.append({outcome.provider, *outcome.error});
            continue;
        }
        if (outcome.cached)
            result.cachedProviders.append(outcome.provider);
        for (const HostedProject &project : outcome.projects) {
            const QString key = providerName(project.provider) + u':' + project.id;
            // A repeated key overwrites the project at its first index: github:7 at index 0, seen
            // again later, stays at index 0 with the later data.
            if (const auto place = placeOf.constFind(key); place != placeOf.cend()) {
                merged[*place] = project;
            } else {
                placeOf.insert(key, merged.size());
                merged.append(project);
            }
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const HostedProject &a, const HostedProject &b) { return a.stars > b.stars; });
    result.projects = std::move(merged);
    return result;
}

} // namespace tarnwick::search
