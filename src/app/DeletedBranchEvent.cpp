/*
 * Converts a deleted-branch record to a JSON object of four text members and back, and formats the
 * local time it stores; reading refuses any value that would give an incomplete or malformed
 * record.
 */
#include "app/DeletedBranchEvent.h"

#include "git/GitRecords.h"

namespace tarnwick {
namespace {

// Gives none both when the key is absent and when it holds something other than text (a number,
// null, an object), so the caller treats either case as missing.
std::optional<QString> textMember(const nlohmann::ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

nlohmann::ordered_json DeletedBranchEvent::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["repository"] = repository.toStdString();
    object["branch"] = branch.toStdString();
    object["hash"] = hash.toStdString();
    object["deletedAt"] = deletedAt.toStdString();
    return object;
}

std::optional<DeletedBranchEvent> DeletedBranchEvent::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    auto repository = textMember(value, "repository");
    auto branch = textMember(value, "branch");
    auto hash = textMember(value, "hash");
    auto deletedAt = textMember(value, "deletedAt");
    // A single missing member or a short hash drops the whole entry; no partial record is made.
    if (!repository || !branch || !hash || !deletedAt || !isFullCommitHash(*hash))
        return std::nullopt;
    return DeletedBranchEvent{*repository, *branch, *hash, *deletedAt};
}

QString DeletedBranchEvent::timestamp(const QDateTime &localTime)
{
    // Qt keeps milliseconds only, so the optional microsecond digits never appear.
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace tarnwick
