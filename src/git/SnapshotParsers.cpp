/*
 * Builds the argument lists for each read-only git command the snapshot needs and parses that
 * command's text output into snapshot structures: branches, working-tree status, recent commits,
 * remotes, tags, the commit graph, status entries, saved work, filter attributes and rename
 * sources. Each arguments function is paired with a parser, and its format string fixes the field
 * order that the parser reads by index, so the two must change together. Parsers split on newlines
 * or fieldSeparator and skip entries with too few fields instead of failing. Both commit lists are
 * asked for in date order and pass through childrenFirst, which places each commit after all of
 * its listed children.
 */
#include "git/SnapshotParsers.h"

#include <QHash>

#include "git/GitPathQuoting.h"

#include <QRegularExpression>

namespace tarnwick::snapshot {
namespace {

// A trailing newline leaves an empty last element, so every caller skips short or empty lines.
QStringList lines(const QString &output)
{
    return output.split(u'\n');
}

// A line with no separator comes back as a one-element list, so parts[0] always exists.
QStringList fields(const QString &line)
{
    return line.split(fieldSeparator);
}

} // namespace

// Empty or malformed text gives nullopt, so a date git could not supply is absent rather than an
// invalid QDateTime.
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QStringList branchArguments()
{
    // Three fields per branch: the "*" marker of the current branch, its short name, and its short
    // upstream, which is empty when none is set.
    return {QStringLiteral("branch"), QStringLiteral("--format=%(HEAD)%00%(refname:short)%00%(upstream:short)")};
}

BranchList parseBranches(const QString &output)
{
    BranchList result;
    for (const QString &line : lines(output)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = fields(line);
        GitBranch branch;
        // A line without separators is taken whole as the name.
        branch.name = (parts.size() >= 2 ? parts[1] : line).trimmed();
        branch.current = parts[0].trimmed() == u"*";
        branch.remote = branch.name.startsWith(u"remotes/");
        if (parts.size() >= 3 && !parts[2].trimmed().isEmpty())
            branch.upstream = parts[2].trimmed();
        result.branches.append(branch);
    }
    // With no branch marked current, such as a detached HEAD, the branch is named "HEAD" and
    // hasUpstream stays false.
    const auto current = firstOrNull(result.branches, [](const GitBranch &b) { return b.current; });
    result.branch = current ? current->name : QStringLiteral("HEAD");
    result.hasUpstream = current && current->upstream.has_value();
    return result;
}

QStringList statusArguments()
{
    // --branch makes the first line the "## ..." header that parseStatus reads ahead, behind and
    // detached from.
    return {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("--branch")};
}

WorkingTreeStatus parseStatus(const QString &output)
{
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]]+)\\]"));
    static const QRegularExpression aheadCount(QStringLiteral("ahead (\\d+)"));
    static const QRegularExpression behindCount(QStringLiteral("behind (\\d+)"));

    WorkingTreeStatus result;
    const QStringList all = lines(output);
    if (all.isEmpty())
        return result;

    // An unborn branch says "## No commits yet on main", which is not detached.
    result.detached = all.first() == u"## HEAD (no branch)";
    // For "## main...origin/main [ahead 2, behind 1]", counts is "ahead 2, behind 1", which gives
    // ahead 2 and behind 1.
    const QRegularExpressionMatch header = bracket.match(all.first());
    if (header.hasMatch()) {
        const QString counts = header.captured(1);
        bool ok = false;
        if (const auto m = aheadCount.match(counts); m.hasMatch()) {
            const int value = m.captured(1).toInt(&ok);
            // A count too large for int fails toInt, and the value becomes 0 instead of a wrapped
            // number.
            result.ahead = ok ? value : 0;
        }
        if (const auto m = behindCount.match(counts); m.hasMatch()) {
            const int value = m.captured(1).toInt(&ok);
            result.behind = ok ? value : 0;
        }
    }

    for (qsizetype i = 1; i < all.size(); ++i) {
        const QString &line = all[i];
        // An entry needs two status characters, a space and at least one path character.
        if (line.size() < 4)
            continue;
        const QStringView status = QStringView(line).left(2);
        result.changes.append(GitChange{statusEntryPath(QStringView(line).mid(3), status), status.toString()});
    }
    return result;
}

QString commitFormat()
{
    // Four fields: full hash, subject, author name and strict ISO author date. Callers may append
    // more, as recentCommitArguments appends the parents as a fifth.
    return QStringLiteral("--format=%H%x00%s%x00%an%x00%aI");
}

QString excludeOwnRefs()
{
    // Work Tarnwick keeps aside is not history: it stays out of the commits and the graph.
    return QStringLiteral("--exclude=refs/tarnwick/*");
}

QStringList recentCommitArguments()
{
    // Newest first by date, not --topo-order: git stops after five commits instead of walking the
    // history down to the oldest tag (a million commits, without a commit-graph).
    // More than are shown, so that a child that date order puts below them still comes in.
    return {QStringLiteral("log"), excludeOwnRefs(), QStringLiteral("--all"), QStringLiteral("-n"),
            QStringLiteral("20"), QStringLiteral("--date=iso-strict"), commitFormat() + QStringLiteral("%x00%P")};
}

QList<GitCommit> parseRecentCommits(const QString &output)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QList<GitGraphRow> rows;
    for (const QString &line : lines(output)) {
        const QStringList parts = fields(line);
        if (parts.size() < 4 || parts[0].isEmpty())
            continue;
        GitGraphRow row;
        row.hash = parts[0];
        // value(4) yields an empty string when the parents field is missing, so the row then has
        // no parents.
        row.parents = parts.value(4).split(whitespace, Qt::SkipEmptyParts);
        row.subject = parts[1];
        row.author = parts[2];
        row.date = parseIsoDate(parts[3]);
        rows.append(std::move(row));
    }
    QList<GitCommit> commits;
    // Reordering happens before the cut: out of the twenty fetched rows, the first
    // recentCommitCount in child-first order are kept, with each hash cut to seven characters.
    for (const GitGraphRow &row : childrenFirst(std::move(rows))) {
        if (commits.size() == recentCommitCount)
            break;
        commits.append(GitCommit{row.hash.left(7), row.subject, row.author, row.date});
    }
    return commits;
}

QList<GitCommit> parseCommits(const QString &output, qsizetype hashLength)
{
    QList<GitCommit> commits;
    for (const QString &line : lines(output)) {
        const QStringList parts = fields(line);
        if (parts.size() < 4 || parts[0].isEmpty())
            continue;
        // A negative hashLength keeps the full hash; 7 keeps the first seven characters.
        commits.append(GitCommit{hashLength < 0 ? parts[0] : parts[0].left(hashLength), parts[1], parts[2],
                                 parseIsoDate(parts[3])});
    }
    return commits;
}

QStringList remoteArguments()
{
    // "remote -v" prints each remote twice, once marked (fetch) and once (push).
    return {QStringLiteral("remote"), QStringLiteral("-v")};
}

RemoteList parseRemotes(const QString &output)
{
    // Name without spaces, then the URL taken lazily up to the whitespace before the "(fetch)" or
    // "(push)" marker.
    static const QRegularExpression remoteLine(QStringLiteral("^([^\\s]+)\\s+(.+?)\\s+\\((fetch|push)\\)$"));
    RemoteList result;
    for (const QString &line : lines(output)) {
        const QRegularExpressionMatch m = remoteLine.match(line);
        if (!m.hasMatch() || m.captured(3) == u"push")
            continue;
        // Only fetch lines are kept, as "name · url", each entry and each name at most once.
        const QString entry = m.captured(1) + QStringLiteral(" · ") + m.captured(2);
        if (!result.remotes.contains(entry))
            result.remotes.append(entry);
        if (!result.remoteNames.contains(m.captured(1)))
            result.remoteNames.append(m.captured(1));
    }
    return result;
}

QStringList tagArguments()
{
    // Newest version first. The third field, the tag subject, is not read by parseTags.
    return {QStringLiteral("tag"), QStringLiteral("--list"), QStringLiteral("--sort=-version:refname"),
            QStringLiteral("--format=%(refname:short)%00%(objectname:short)%00%(contents:subject)")};
}

QList<GitTag> parseTags(const QString &output)
{
    QList<GitTag> tags;
    for (const QString &line : lines(output)) {
        const QStringList parts = fields(line);
        if (parts.size() < 2 || parts[0].isEmpty())
            continue;
        tags.append(GitTag{parts[0], parts[1]});
    }
    return tags;
}

QStringList topLevelArguments()
{
    // Prints three lines in this order: true or false, the top level, and the absolute git folder;
    // the loader reads them by position.
    return {QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree"), QStringLiteral("--show-toplevel"),
            QStringLiteral("--absolute-git-dir")};
}

QString repositoryName(const QString &path)
{
    // "C:\work\repo\" becomes "C:/work/repo" and gives "repo"; "/" is left empty once chopped, so
    // the path is returned as given.
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    if (normalized.endsWith(u'/'))
        normalized.chop(1);
    const QString last = normalized.mid(normalized.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? path : last;
}

QStringList graphArguments(const QStringList &extraRevisions)
{
    // Six fields in this order: hash, parents, subject, author, date and decorations; parseGraph
    // skips lines with fewer fields. At most sixty commits are listed.
    QStringList arguments{QStringLiteral("log"),
                          excludeOwnRefs(),
                          QStringLiteral("--all"),
                          QStringLiteral("--reflog"),
                          // Date order, which git can stop early on; parseGraph puts children first.
                          QStringLiteral("--decorate"),
                          QStringLiteral("--color=never"),
                          QStringLiteral("--date=short"),
                          QStringLiteral("--pretty=format:%H%x00%P%x00%s%x00%an%x00%aI%x00%d"),
                          // A remembered commit that gc has pruned must not empty the graph.
                          QStringLiteral("--ignore-missing"),
                          QStringLiteral("-n"),
                          QStringLiteral("60")};
    // Anything else could be read by git as an option or a range; only exact hashes go through.
    for (const QString &revision : extraRevisions) {
        if (isFullCommitHash(revision))
            arguments.append(revision);
    }
    return arguments;
}

QList<GitGraphRow> parseGraph(const QString &output)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QList<GitGraphRow> rows;
    for (const QString &line : lines(output)) {
        if (line.isEmpty())
            continue;
        const QStringList parts = fields(line);
        // Also skips any line whose first field isFullCommitHash rejects.
        if (parts.size() < 6 || !isFullCommitHash(parts[0]))
            continue;
        GitGraphRow row;
        row.hash = parts[0];
        row.parents = parts[1].trimmed().split(whitespace, Qt::SkipEmptyParts);
        row.subject = parts[2].trimmed();
        row.author = parts[3].trimmed();
        row.date = parseIsoDate(parts[4].trimmed());
        // Keeps the decoration text %d exactly as git prints it, only trimmed.
        row.refs = parts[5].trimmed();
        rows.append(row);
    }
    return childrenFirst(std::move(rows));
}

QList<GitGraphRow> childrenFirst(QList<GitGraphRow> rows)
{
    // In date order a parent with a clock ahead of its child's can come first; the graph needs
    // every commit below its children. The earliest row whose children are all placed goes next.
    QHash<QString, int> rowOf;
    // Parents outside the listed rows are not counted and so never hold a row back.
    for (int i = 0; i < rows.size(); ++i)
        rowOf.insert(rows[i].hash, i);
    // For each row, the number of its listed children not yet placed.
    QList<int> waitingChildren(rows.size(), 0);
    for (const GitGraphRow &row : std::as_const(rows))
        for (const QString &parent : row.parents)
            if (const auto found = rowOf.constFind(parent); found != rowOf.cend())
                ++waitingChildren[*found];
    QList<GitGraphRow> ordered;
    ordered.reserve(rows.size());
    QList<bool> placed(rows.size(), false);
    while (ordered.size() < rows.size()) {
        int next = -1;
        // Trace: rows [P, C], where C's parent is P. P waits on one child and C on none, so C goes
        // first; that brings P to zero and gives [C, P]. Each step rescans from the top, which
        // keeps the earliest ready row first.
        for (int i = 0; i < rows.size() && next < 0; ++i)
            if (!placed[i] && waitingChildren[i] == 0)
                next = i;
        if (next < 0) // a cycle cannot happen in git; keep the rest as they came
            next = int(std::find(placed.cbegin(), placed.cend(), false) - placed.cbegin());
        placed[next] = true;
        for (const QString &parent : rows[next].parents)
            if (const auto found = rowOf.constFind(parent); found != rowOf.cend())
                --waitingChildren[*found];
        ordered.append(rows[next]);
    }
    return ordered;
}

QStringList statusEntryArguments()
{
    // -z ends each entry with NUL, so parseStatusEntries splits on fieldSeparator instead of
    // newlines, and --untracked-files=all lists every untracked file on its own.
    return {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
            QStringLiteral("--untracked-files=all")};
}

QList<StatusEntry> parseStatusEntries(const QString &output)
{
    QList<StatusEntry> entries;
    const QStringList all = output.split(fieldSeparator, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString &field = all[i];
        if (field.size() < 4)
            continue;
        // Two status characters, a space, then the path; original stays empty unless a rename or
        // copy follows.
        StatusEntry entry{field.left(2), field.mid(3), QString()};
        // "R  new NUL old": the name a rename or copy comes from is the next field.
        if ((field.startsWith(u'R') || field.startsWith(u'C')) && i + 1 < all.size())
            entry.original = all[++i];
        entries.append(std::move(entry));
    }
    return entries;
}

QStringList savedWorkArguments(const QString &prefix)
{
    // The prefix limits the listing to refs below it. Four fields: ref name, object, committer
    // date and subject.
    return {QStringLiteral("for-each-ref"),
            QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:iso-strict)%00%(subject)"), prefix};
}

QList<SavedWorkRef> parseSavedWork(const QString &output)
{
    // "On main: message" (or git's own "WIP on main: ..."): a branch name never holds ": ".
    static const QRegularExpression onBranch(QStringLiteral("^(?:On|WIP on) ([^:]+):"));
    QList<SavedWorkRef> entries;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = fields(line);
        if (parts.size() < 4)
            continue;
        const QString &subject = parts[3];
        const QRegularExpressionMatch match = onBranch.match(subject);
        const QString branch = match.hasMatch() ? match.captured(1) : QString();
        // "On main: fix login" gives branch "main" and message "fix login"; with no ": " the whole
        // subject is the message.
        const qsizetype colon = subject.indexOf(QStringLiteral(": "));
        entries.append(SavedWorkRef{parts[0], parts[1], parseIsoDate(parts[2]),
                                    branch == u"(no branch)" ? QString() : branch,
                                    colon < 0 ? subject : subject.mid(colon + 2)});
    }
    return entries;
}

QList<QStringList> savedFilesArguments(const QString &commit)
{
    const QStringList names{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), commit + QStringLiteral("^1")};
    // Three commands: the names changed from commit^1 to commit, the names that differ between
    // commit^1 and commit^2, and every file name in the tree of commit^3.
    return {names + QStringList{commit}, names + QStringList{commit + QStringLiteral("^2")},
            {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), QStringLiteral("-z"),
             commit + QStringLiteral("^3")}};
}

QStringList filterArguments(const QStringList &paths)
{
    // "--" keeps a path that starts with "-" from being read as an option.
    return QStringList{QStringLiteral("check-attr"), QStringLiteral("-z"), QStringLiteral("filter"), QStringLiteral("--")}
        + paths;
}

QList<std::pair<QString, QString>> parseFilters(const QString &output)
{
    QList<std::pair<QString, QString>> filters;
    const QStringList all = fields(output);
    // Output comes in triples of path, attribute and value; a trailing incomplete triple is
    // dropped.
    for (qsizetype i = 0; i + 2 < all.size(); i += 3) {
        const QString &value = all[i + 2];
        // "a.psd", "filter", "x" gives (a.psd, x); "unspecified" and "unset" both become an empty
        // filter.
        filters.append({all[i], value == u"unspecified" || value == u"unset" ? QString() : value});
    }
    return filters;
}

QStringList stagedChangeArguments()
{
    // With -z, a rename is printed as three fields (status, old path, new path) and any other
    // change as two. --no-relative gives paths from the top level.
    return {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status"), QStringLiteral("-z"),
            QStringLiteral("--find-renames"), QStringLiteral("--no-relative")};
}

QHash<QString, QString> parseRenameSources(const QString &output)
{
    QHash<QString, QString> sources;
    // No name is empty: an empty field is only the end of the output.
    const QStringList all = output.split(fieldSeparator, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < all.size();) {
        // Trace: "R100, a.txt, b.txt, M, c.txt" maps b.txt to a.txt, steps over three fields, then
        // steps over the two fields of M.
        if (all[i].startsWith(u'R') && i + 2 < all.size()) {
            // When a new path appears twice, the first source seen is kept.
            if (!sources.contains(all[i + 2]))
                sources.insert(all[i + 2], all[i + 1]);
            i += 3;
        } else {
            i += 2;
        }
    }
    return sources;
}

} // namespace tarnwick::snapshot
