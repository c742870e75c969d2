/*
 * Turns a file's git diff into titled sections, caps each one for display and colours its lines.
 * sections() picks which parts exist, and displayText() cuts and annotates a section's text.
 * lineKind() classifies a line, both for translating notices and for DiffHighlighter, which
 * colours each block of the plain document by it.
 */
#include "widgets/DiffText.h"

#include "git/GitService.h"
#include "l10n/AppLanguage.h"
#include "widgets/Theme.h"

namespace tarnwick {
namespace diff {

namespace {

// Escapes double quotes so the path stays one argument in the shown command: a"b becomes "a\"b".
QString quotedPath(QString path)
{
    path.replace(u'"', QStringLiteral("\\\""));
    return u'"' + path + u'"';
}

bool isNotice(QStringView line)
{
    // A line of the diff text counts as a notice when it starts with an ellipsis or with the same
    // prefix that displayText gives its own command notice.
    return line.startsWith(u'…') || line.startsWith(u"Полностью: ");
}

// What git's side keeps of a diff is more than a view shows: cut lines still read as cut.
static_assert(GitService::keptDiffLines > shownLineLimit);
// A UTF-8 character takes at most four bytes, so a line kept at git's byte limit still holds more
// than shownLineLength characters. Such a line reaches this view's cut and gets its mark.
static_assert(GitService::keptDiffLineBytes > 4 * shownLineLength);

} // namespace

QList<Section> sections(const GitFileDiff &diff, const QString &path)
{
    // An untracked file has one section with no fullCommand, so it never gets a command notice,
    // and its plain lines are translated.
    if (diff.untracked)
        return {{QStringLiteral("Новый файл"), diff.unstagedDiff, QString()}};
    QList<Section> result;
    if (!diff.stagedDiff.trimmed().isEmpty())
        result.append({QStringLiteral("Уже добавлено в индекс"), diff.stagedDiff,
                       QStringLiteral("git diff --cached -- ") + quotedPath(path), diff.stagedOmittedLines});
    if (!diff.unstagedDiff.trimmed().isEmpty())
        result.append({QStringLiteral("Незакоммиченные изменения"), diff.unstagedDiff,
                       QStringLiteral("git diff -- ") + quotedPath(path), diff.unstagedOmittedLines});
    return result;
}

LineKind lineKind(QStringView line)
{
    // The file headers "+++" and "---" stay Plain. Since the hunk check comes after these, a line
    // starting "+@@" counts as Added.
    if (line.startsWith(u'+') && !line.startsWith(u"+++"))
        return LineKind::Added;
    if (line.startsWith(u'-') && !line.startsWith(u"---"))
        return LineKind::Removed;
    if (line.startsWith(u"@@"))
        return LineKind::Hunk;
    return LineKind::Plain;
}

QString displayText(const Section &section)
{
    const QString &text = section.text;
    // Splitting at "\n" and writing each piece with its own line break adds one at the end.
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), shownLineLimit * 120) + 1);
    qsizetype lines = 0;
    qsizetype start = 0;
    bool cut = false;
    // A new file's preview holds only notices and added lines: its notices are translated too.
    const auto translated = [&section](QStringView line) {
        const bool notice = isNotice(line) || (section.fullCommand.isEmpty() && lineKind(line) == LineKind::Plain);
        return notice && AppLanguage::useEnglish ? AppLanguage::localize(line.toString()) : line.toString();
    };
    // Testing start against the size lets an empty text still yield one empty line, and lets a
    // trailing newline yield an empty last line.
    while (start <= text.size() && lines < shownLineLimit) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(start, end - start);
        // A cut line keeps its first 1000 characters, untranslated, followed by " …".
        if (line.size() > shownLineLength) {
            shown += line.left(shownLineLength);
            shown += QStringLiteral(" …");
            cut = true;
        } else {
            shown += translated(line);
        }
        shown += u'\n';
        ++lines;
        start = end + 1;
    }
    // Pieces left after the loop are counted as their line breaks plus one, then git's omitted
    // lines are added. For example, 20000 shown lines, 4 breaks left and 10 omitted lines give a
    // total of 20015.
    const qsizetype total = lines + (start <= text.size() ? text.mid(start).count(u'\n') + 1 : 0) + section.omittedLines;
    QStringList notices;
    if (total > lines)
        notices.append(QStringLiteral("… diff сокращён, показано строк: %1 из %2.").arg(lines).arg(total));
    if (cut)
        notices.append(QStringLiteral("… длинные строки обрезаны до %1 символов.").arg(shownLineLength));
    // The command notice appears only when something was left out and the section has a command
    // that shows it all.
    if (!notices.isEmpty() && !section.fullCommand.isEmpty())
        notices.append(QStringLiteral("Полностью: ") + section.fullCommand);
    for (const QString &notice : notices)
        shown += AppLanguage::localize(notice) + u'\n';
    return shown;
}

} // namespace diff

DiffHighlighter::DiffHighlighter(QTextDocument *document, const Theme &theme)
    : QSyntaxHighlighter(document)
{
    m_added.setForeground(theme.diffAdded);
    m_removed.setForeground(theme.diffRemoved);
    m_hunk.setForeground(theme.primary);
    m_plain.setForeground(theme.diffPlain);
}

void DiffHighlighter::highlightBlock(const QString &text)
{
    const QTextCharFormat *format = &m_plain;
    switch (diff::lineKind(text)) {
    case diff::LineKind::Added: format = &m_added; break;
    case diff::LineKind::Removed: format = &m_removed; break;
    case diff::LineKind::Hunk: format = &m_hunk; break;
    case diff::LineKind::Plain: break;
    }
    // An empty line still takes the plain colour, so the caret and selection match.
    setFormat(0, std::max<qsizetype>(text.size(), 1), *format);
}

} // namespace tarnwick
