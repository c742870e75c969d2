#pragma once

#include "search/HostedProject.h"

// How the providers' outcomes of one search become the one result the user sees: a pure
// function, tested with literal outcomes.
namespace tarnwick::search {

// One provider's share of a search.
struct ProviderOutcome {
    HostingProvider provider = HostingProvider::github;
    bool cached = false; // taken from the cache
    QList<HostedProject> projects;
    std::optional<QString> error;
};

// The outcomes, in the order the providers were searched: failures become errors; the projects
// are merged by provider and id (a later one replaces an earlier one in its place) and ordered by
// stars, most first, ties in merged order.
HostedSearchResult mergeOutcomes(const QList<ProviderOutcome> &outcomes);

} // namespace tarnwick::search
