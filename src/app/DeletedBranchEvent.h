#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarnwick {

// One deletion of a local branch, remembered so the branch graph can still show its commits.
struct DeletedBranchEvent {
    QString repository; // the snapshot's top-level path at the moment of deletion
    QString branch;
    QString hash;       // 40 lower-case hexadecimal digits (64 in a SHA-256 repository)
    QString deletedAt;  // local time, ISO 8601 without a zone, with milliseconds

    nlohmann::ordered_json toJson() const;
    // None unless the value is an object whose four members are text and whose hash is a full,
    // lower-case commit hash.
    static std::optional<DeletedBranchEvent> fromJson(const nlohmann::ordered_json &value);
    // The `deletedAt` text for a local time: "2024-05-01T12:30:00.123".
    static QString timestamp(const QDateTime &localTime);

    bool operator==(const DeletedBranchEvent &) const = default;
};

} // namespace tarnwick
