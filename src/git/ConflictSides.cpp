#include "git/ConflictSides.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarnwick {
namespace {

using Unfinished = RepositorySnapshot::Unfinished;

// The first line of one of git's small files; empty when it is missing. Only the start is read:
// a prepared message can be long, and only its subject is wanted.
QString firstLine(const QString &folder, const QString &name)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    constexpr qint64 readLimit = 4096;
    const QString text = QString::fromUtf8(file.read(readLimit));
    return text.section(u'\n', 0, 0).trimmed();
}

QString shortHash(const QString &hash)
{
    constexpr qsizetype shown = 7;
    return hash.left(shown);
}

QString elided(const QString &text)
{
    constexpr qsizetype longest = 50;
    return text.size() > longest ? text.left(longest - 1).trimmed() + u'…' : text;
}

// A branch pointing at `hash` in the graph's decorations ("(HEAD -> main, origin/main, tag: 1.0)"),
// a local one first; else the short hash.
QString nameOf(const QString &hash, const QList<GitGraphRow> &graph, const QList<GitBranch> &branches)
{
    if (hash.isEmpty())
        return QString();
    const auto row = std::find_if(graph.cbegin(), graph.cend(), [&hash](const GitGraphRow &r) { return r.hash == hash; });
    if (row == graph.cend())
        return shortHash(hash);
    QString decoration = row->refs;
    if (decoration.startsWith(u'(') && decoration.endsWith(u')'))
        decoration = decoration.mid(1, decoration.size() - 2);
    QStringList names;
    for (QString name : decoration.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (name.startsWith(QStringLiteral("HEAD -> ")))
            name = name.mid(8);
        if (name != u"HEAD" && !name.startsWith(QStringLiteral("tag: ")) && !name.startsWith(QStringLiteral("refs/")))
            names.append(name);
    }
    for (const QString &name : std::as_const(names)) {
        if (std::any_of(branches.cbegin(), branches.cend(), [&name](const GitBranch &b) { return !b.remote && b.name == name; }))
            return name;
    }
    return names.isEmpty() ? shortHash(hash) : names.first();
}

// The branch HEAD is on, or the commit of a detached HEAD.
QString currentName(const QString &gitFolder)
{
    const QString head = firstLine(gitFolder, QStringLiteral("HEAD"));
    if (!head.startsWith(QStringLiteral("ref: ")))
        return shortHash(head);
    const QString ref = head.mid(5);
    return ref.startsWith(QStringLiteral("refs/heads/")) ? ref.mid(11) : ref;
}

} // namespace

QString mergedNameIn(const QString &message)
{
    // Git quotes the name as given; a branch name may itself hold a quote, so the name runs to the
    // last quote before the end or before " into "/" of ".
    static const QRegularExpression merged(
        QStringLiteral("^Merge (?:remote-tracking branch|branch|tag|commit) '(.+)'(?: into .*| of .*)?$"));
    const QRegularExpressionMatch match = merged.match(message.section(u'\n', 0, 0).trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

ConflictSides conflictSidesIn(const QString &gitFolder, Unfinished operation, const QList<GitGraphRow> &graph,
                              const QList<GitBranch> &branches)
{
    ConflictSides sides;
    sides.mineIsGitTheirs = mineIsGitTheirs(operation);
    switch (operation) {
    case Unfinished::None:
        return sides;
    case Unfinished::Rebase: {
        const QString state = QFileInfo::exists(gitFolder + QStringLiteral("/rebase-merge"))
            ? gitFolder + QStringLiteral("/rebase-merge")
            : gitFolder + QStringLiteral("/rebase-apply");
        const QString headName = firstLine(state, QStringLiteral("head-name"));
        sides.mine = headName.startsWith(QStringLiteral("refs/heads/"))
            ? headName.mid(11)
            : shortHash(firstLine(state, QStringLiteral("orig-head")));
        sides.theirs = nameOf(firstLine(state, QStringLiteral("onto")), graph, branches);
        return sides;
    }
    case Unfinished::Merge: {
        sides.mine = currentName(gitFolder);
        const QString named = mergedNameIn(firstLine(gitFolder, QStringLiteral("MERGE_MSG")));
        sides.theirs = named.isEmpty() ? nameOf(firstLine(gitFolder, QStringLiteral("MERGE_HEAD")), graph, branches) : named;
        return sides;
    }
    case Unfinished::CherryPick: {
        sides.mine = currentName(gitFolder);
        // Git prepares the picked commit's own message.
        const QString subject = firstLine(gitFolder, QStringLiteral("MERGE_MSG"));
        sides.theirs = shortHash(firstLine(gitFolder, QStringLiteral("CHERRY_PICK_HEAD")));
        if (!subject.isEmpty())
            sides.theirs += u' ' + elided(subject);
        return sides;
    }
    case Unfinished::Revert: {
        sides.mine = currentName(gitFolder);
        // The prepared message is 'Revert "<the commit's subject>"'.
        static const QRegularExpression reverted(QStringLiteral("^Revert \"(.*)\"$"));
        const QRegularExpressionMatch match = reverted.match(firstLine(gitFolder, QStringLiteral("MERGE_MSG")));
        sides.theirs = QStringLiteral("отмена ") + shortHash(firstLine(gitFolder, QStringLiteral("REVERT_HEAD")));
        if (match.hasMatch() && !match.captured(1).isEmpty())
            sides.theirs += u' ' + elided(match.captured(1));
        return sides;
    }
    }
    return sides;
}

} // namespace tarnwick
