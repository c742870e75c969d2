/*
 * Builds git command lines for commit details, parents, one file's diff, a file's history, blame
 * and history search, and parses what those commands print. parseCommitDetails reads one complete
 * NUL-separated `show` output: nine header fields, then raw change entries, then numstat counts
 * matched to those entries by order. FileStoryReader, BlameReader and LineBuffer take output in
 * chunks as it arrives. Each keeps any incomplete tail in m_pending, returns what is whole, and
 * handles the remainder when finish is called after the last take. FileStoryReader and BlameReader
 * also carry state across chunks, so chunks must be fed in output order.
 */
#include "git/HistoryParsers.h"

#include "git/GitPathQuoting.h"
#include "git/SnapshotParsers.h"

#include <QRegularExpression>

namespace tarnwick::history {
namespace {

// Ends each field in -z output and in the custom formats below; completeFields and the readers
// split on it.
constexpr char separator = '\0';

// Accepts only full lowercase hex names of 40 or 64 characters, so abbreviated or uppercase hashes
// fail here.
bool isHash(QStringView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// Git writes "\n" before a commit's diff and between commits: a field may begin with it.
QString withoutBreak(QString field)
{
    // Strips every leading newline, not just one.
    while (field.startsWith(u'\n'))
        field.remove(0, 1);
    return field;
}

// The complete NUL-ended fields of `pending`, taken out of it.
QList<QByteArray> completeFields(QByteArray &pending)
{
    QList<QByteArray> fields;
    qsizetype start = 0;
    // For "a\0b\0c" this yields "a" and "b" and leaves start at 4, so "c" stays pending until its
    // NUL arrives.
    for (qsizetype end; (end = pending.indexOf(separator, start)) >= 0; start = end + 1)
        fields.append(pending.sliced(start, end - start));
    pending.remove(0, start);
    return fields;
}

} // namespace

// The format prints nine NUL-ended header fields (hash, parents, author name, email and date,
// committer name and date, full-ref decorations, body), followed by -z raw and numstat entries.
// --end-of-options stops a revision starting with '-' from being read as an option.
QStringList commitDetailsArguments(const QString &revision)
{
    return {QStringLiteral("show"),
            QStringLiteral("--no-color"),
            QStringLiteral("--no-ext-diff"),
            QStringLiteral("--no-textconv"),
            QStringLiteral("--decorate=full"),
            // Work Tarnwick keeps aside is not a branch of the user's.
            QStringLiteral("--decorate-refs-exclude=refs/tarnwick/*"),
            QStringLiteral("-z"),
            QStringLiteral("--raw"),
            QStringLiteral("--numstat"),
            // Against the first parent only, a root commit against nothing, renames found whatever
            // the user's configuration says.
            QStringLiteral("-m"),
            QStringLiteral("--first-parent"),
            QStringLiteral("--root"),
            QStringLiteral("-M"),
            QStringLiteral("--format=%H%x00%P%x00%an%x00%ae%x00%aI%x00%cn%x00%cI%x00%D%x00%B%x00"),
            QStringLiteral("--end-of-options"),
            revision + QStringLiteral("^{commit}"),
            QStringLiteral("--")};
}

CommitDetails parseCommitDetails(const QString &output)
{
    CommitDetails details;
    const QStringList fields = output.split(QChar(u'\0'));
    // Output that is too short or does not start with a full hash yields a default CommitDetails.
    if (fields.size() < 9 || !isHash(fields[0]))
        return details;
    details.hash = fields[0];
    // Parents keep only their hash; their other fields stay empty.
    for (const QString &parent : fields[1].split(u' ', Qt::SkipEmptyParts))
        details.parents.append(GitCommit{parent, QString(), QString(), std::nullopt});
    details.author = fields[2];
    details.authorEmail = fields[3];
    details.date = snapshot::parseIsoDate(fields[4]);
    details.committer = fields[5];
    details.committedAt = snapshot::parseIsoDate(fields[6]);
    QStringList remotes;
    for (const QString &decoration : fields[7].split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        QString name = decoration;
        // Cutting eight characters turns "HEAD -> refs/heads/main" into "refs/heads/main", while a
        // detached "HEAD" becomes empty and matches no prefix below.
        if (name == u"HEAD" || name.startsWith(QStringLiteral("HEAD -> "))) {
            details.head = true;
            name = name.mid(8);
        }
        // With full decorations, "tag: refs/tags/v1" gives "v1" and "refs/remotes/origin/main"
        // gives "origin/main"; a remote's symbolic HEAD is skipped.
        if (name.startsWith(QStringLiteral("tag: refs/tags/")))
            details.tags.append(name.mid(15));
        else if (name.startsWith(QStringLiteral("refs/heads/")))
            details.branches.append(name.mid(11));
        else if (name.startsWith(QStringLiteral("refs/remotes/")) && !name.endsWith(QStringLiteral("/HEAD")))
            remotes.append(name.mid(13));
    }
    // Local branches come first, then remote ones, each group sorted on its own.
    details.branches.sort();
    remotes.sort();
    details.branches += remotes;
    details.message = fields[8];

    // The raw entries (status and paths) come first, then as many numstat entries in the same order.
    qsizetype at = 9;
    // Past the end it returns an empty string, so truncated output gives empty paths instead of
    // reading out of range.
    const auto next = [&]() { return at < fields.size() ? withoutBreak(fields[at++]) : QString(); };
    // Skips empty fields left between the body and the first raw entry.
    while (at < fields.size() && withoutBreak(fields[at]).isEmpty())
        ++at;
    // A raw entry such as ":100644 100644 abc def R100" ends in its status. front() keeps only the
    // letter, and R or C are followed by two path fields, old then new.
    while (at < fields.size() && withoutBreak(fields[at]).startsWith(u':')) {
        const QString raw = next();
        const QString status = raw.section(u' ', -1);
        CommitFileChange change;
        change.status = status.isEmpty() ? QChar(u'M') : status.front();
        if (change.status == u'R' || change.status == u'C')
            change.oldPath = next();
        change.path = next();
        details.files.append(change);
    }
    // Each numstat entry is "added\tremoved\tpath". Binary files show "-", which fails toInt and
    // is stored as -1. The loop stops at the first entry with fewer than three parts, leaving
    // later files at their defaults.
    for (CommitFileChange &change : details.files) {
        const QString counts = next();
        const QStringList parts = counts.split(u'\t');
        if (parts.size() < 3)
            break;
        bool addedOk = false, removedOk = false;
        const int added = parts[0].toInt(&addedOk);
        const int removed = parts[1].toInt(&removedOk);
        change.added = addedOk ? added : -1;
        change.removed = removedOk ? removed : -1;
        // For renames the path part is empty and the old and new paths follow as two fields, which
        // are skipped here.
        if (parts[2].isEmpty()) { // a rename: both paths follow
            next();
            next();
        }
    }
    return details;
}

QStringList parentArguments(const QString &revision)
{
    // ^@ names every parent, and --no-walk=unsorted prints just those commits in the order given.
    return {QStringLiteral("log"), QStringLiteral("--no-walk=unsorted"), QStringLiteral("--date=iso-strict"),
            snapshot::commitFormat(), QStringLiteral("--end-of-options"), revision + QStringLiteral("^@"), QStringLiteral("--")};
}

QStringList commitFileDiffArguments(const QString &commit, const CommitFileChange &file)
{
    QStringList arguments{QStringLiteral("show"),         QStringLiteral("--no-color"),
                          QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
                          QStringLiteral("--unified=3"),   QStringLiteral("--src-prefix=a/"),
                          QStringLiteral("--dst-prefix=b/"), QStringLiteral("--no-relative"),
                          QStringLiteral("--format="),     QStringLiteral("-m"),
                          QStringLiteral("--first-parent"), QStringLiteral("--root"),
                          QStringLiteral("-M"),            QStringLiteral("--end-of-options"),
                          commit + QStringLiteral("^{commit}"), QStringLiteral("--")};
    // Adding the old path lets the pathspec cover both sides of a rename.
    if (!file.oldPath.isEmpty() && file.oldPath != file.path)
        arguments.append(file.oldPath);
    arguments.append(file.path);
    return arguments;
}

QStringList fileHistoryArguments(const QString &path)
{
    // A mark before each commit tells its fields from the paths around them.
    return {QStringLiteral("log"),     QStringLiteral("--follow"), QStringLiteral("-z"),
            QStringLiteral("--name-status"), QStringLiteral("-M"), QStringLiteral("--no-color"),
            QStringLiteral("--format=%x01%H%x00%s%x00%an%x00%aI"), QStringLiteral("HEAD"), QStringLiteral("--"), path};
}

QList<FileHistoryEntry> FileStoryReader::take(const QByteArray &chunk)
{
    m_pending += chunk;
    return read(false);
}

QList<FileHistoryEntry> FileStoryReader::finish()
{
    // A closing NUL lets completeFields return an unterminated last field.
    if (!m_pending.isEmpty())
        m_pending.append(separator);
    return read(true);
}

QList<FileHistoryEntry> FileStoryReader::read(bool final)
{
    QList<FileHistoryEntry> entries;
    QList<QByteArray> fields = completeFields(m_pending);
    qsizetype at = 0;
    while (at < fields.size()) {
        const QString field = withoutBreak(QString::fromUtf8(fields[at]));
        if (field.startsWith(u'\x01')) {
            // Everything from this header onward goes back into m_pending. A new header replaces
            // any entry still waiting for paths.
            if (at + 4 > fields.size()) // the header's other fields have not all come yet
                break;
            const QString hash = field.mid(1);
            m_entry = FileHistoryEntry{GitCommit{hash, QString::fromUtf8(fields[at + 1]), QString::fromUtf8(fields[at + 2]),
                                                 snapshot::parseIsoDate(QString::fromUtf8(fields[at + 3]))},
                                       QString(), QChar()};
            m_pathsLeft = 0;
            at += 4;
            continue;
        }
        ++at;
        // Fields before any header are dropped.
        if (!m_entry)
            continue;
        if (m_entry->status.isNull()) {
            if (field.isEmpty())
                continue;
            m_entry->status = field.front();
            // For R and C, path ends up holding the second path, which is the new name.
            m_pathsLeft = field.front() == u'R' || field.front() == u'C' ? 2 : 1;
            continue;
        }
        m_entry->path = field;
        // An entry is emitted only after its last path, so a half-read entry carries over chunks
        // through m_entry and m_pathsLeft.
        if (--m_pathsLeft == 0) {
            entries.append(*m_entry);
            m_entry.reset();
        }
    }
    // Fields held back (a header not yet whole) go back in front of what comes next.
    QByteArray rest;
    for (qsizetype i = at; i < fields.size(); ++i)
        rest += fields[i] + separator;
    // Held-back fields, rejoined with NUL, go before any unterminated tail already in m_pending,
    // so their order is kept.
    m_pending.prepend(rest);
    (void)final;
    return entries;
}

QStringList blameArguments(const QString &path, const QString &revision, int lines)
{
    QStringList arguments{QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("-M")};
    if (lines > 0)
        arguments << QStringLiteral("-L") << QStringLiteral("1,%1").arg(lines);
    if (!revision.isEmpty())
        arguments.append(revision);
    arguments << QStringLiteral("--") << path;
    return arguments;
}

QList<BlameLine> BlameReader::take(const QByteArray &chunk)
{
    QList<BlameLine> lines;
    m_pending += chunk;
    qsizetype start = 0;
    // Each complete line is read, and an unterminated tail stays for the next chunk.
    for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
        readLine(m_pending.sliced(start, end - start), lines);
    m_pending.remove(0, start);
    return lines;
}

QList<BlameLine> BlameReader::finish()
{
    QList<BlameLine> lines;
    if (!m_pending.isEmpty())
        readLine(m_pending, lines);
    m_pending.clear();
    return lines;
}

// A porcelain line starting with a hash sets the current commit and line numbers. The "key value"
// lines after it fill that hash's cached info, which git sends only on a commit's first
// appearance. A tab-started line is the content of the current line and is emitted with the cached
// info.
void BlameReader::readLine(const QByteArray &line, QList<BlameLine> &out)
{
    if (line.startsWith('\t')) {
        QByteArray text = line.mid(1);
        if (text.endsWith('\r'))
            text.chop(1);
        // A hash that never got info lines gives empty author, date, summary and path.
        const CommitInfo info = m_commits.value(m_hash);
        out.append(BlameLine{m_line, m_hash, info.author, info.date, info.summary, info.path, m_originalLine,
                             QString::fromUtf8(text)});
        return;
    }
    const qsizetype space = line.indexOf(' ');
    const QByteArray key = space < 0 ? line : line.left(space);
    const QString value = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
    if (isHash(QString::fromLatin1(key))) {
        const QStringList numbers = value.split(u' ');
        m_hash = QString::fromLatin1(key);
        m_originalLine = numbers.value(0).toInt();
        m_line = numbers.value(1).toInt();
        return;
    }
    CommitInfo &info = m_commits[m_hash];
    if (key == "author") {
        info.author = value;
    } else if (key == "author-time") {
        // The time waits for author-tz, and the date is set only if the time parsed.
        m_time = value.toLongLong(&m_hasTime);
    } else if (key == "author-tz" && m_hasTime) {
        // "+0300": hours and minutes east of UTC.
        const int sign = value.startsWith(u'-') ? -1 : 1;
        // "+0300" gives 3 hours and an offset of 10800 s; "-0130" gives -(3600 + 1800) = -5400 s.
        const int hours = value.mid(1, 2).toInt();
        const int minutes = value.mid(3, 2).toInt();
        info.date = QDateTime::fromSecsSinceEpoch(m_time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
        m_hasTime = false;
    } else if (key == "summary") {
        info.summary = value;
    } else if (key == "filename") {
        // git may quote unusual paths, so the filename is unquoted before it is stored.
        info.path = unquoteGitPath(value);
    }
}

QStringList searchArguments(SearchRun run, const QString &text)
{
    // Fixed strings, never patterns; in the whole history of HEAD, newest first by date.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--no-color"), QStringLiteral("--date=iso-strict"),
                          snapshot::commitFormat()};
    switch (run) {
    case SearchRun::Message: {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Every whitespace-separated word becomes its own --grep, and --all-match keeps only
        // commits that match all of them; empty text adds none.
        arguments << QStringLiteral("-i") << QStringLiteral("--fixed-strings") << QStringLiteral("--all-match");
        for (const QString &word : text.split(spaces, Qt::SkipEmptyParts))
            arguments.append(QStringLiteral("--grep=") + word);
        arguments.append(QStringLiteral("HEAD"));
        break;
    }
    case SearchRun::Author:
        // The trimmed name is matched literally and without regard to case.
        arguments << QStringLiteral("-i") << QStringLiteral("--fixed-strings") << QStringLiteral("--author=") + text.trimmed()
                  << QStringLiteral("HEAD");
        break;
    case SearchRun::Path: {
        QString path = text.trimmed();
        // "./src/app/" becomes "src/app", while a lone "/" is kept.
        while (path.startsWith(QStringLiteral("./")))
            path.remove(0, 2);
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        arguments << QStringLiteral("HEAD") << QStringLiteral("--") << path;
        break;
    }
    case SearchRun::Content:
        // -S counts the text literally in each side of a change.
        arguments << QStringLiteral("-S") + text << QStringLiteral("HEAD");
        break;
    }
    return arguments;
}

bool looksLikeHash(const QString &text)
{
    // Accepts 4 to 64 hex digits in either case, so abbreviations pass as well.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{4,64}$"));
    return hex.match(text).hasMatch();
}

QString LineBuffer::take(const QByteArray &chunk)
{
    m_pending += chunk;
    // For "a\nb\nc" this returns "a\nb\n" and keeps "c"; a cut after '\n' never splits a UTF-8
    // sequence.
    const qsizetype end = m_pending.lastIndexOf('\n');
    if (end < 0)
        return {};
    const QString lines = QString::fromUtf8(m_pending.left(end + 1));
    m_pending.remove(0, end + 1);
    return lines;
}

QString LineBuffer::finish()
{
    // Returns whatever is left, such as a last line with no newline, and empties the buffer.
    const QString rest = QString::fromUtf8(m_pending);
    m_pending.clear();
    return rest;
}

} // namespace tarnwick::history
