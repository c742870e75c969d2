#include "widgets/DiffText.h"

#include "widgets/Theme.h"

namespace tarnwick {
namespace diff {

QList<Section> sections(const GitFileDiff &diff)
{
    if (diff.untracked)
        return {{QStringLiteral("Новый файл"), diff.unstagedDiff}};
    QList<Section> result;
    if (!diff.stagedDiff.trimmed().isEmpty())
        result.append({QStringLiteral("Уже добавлено в индекс"), diff.stagedDiff});
    if (!diff.unstagedDiff.trimmed().isEmpty())
        result.append({QStringLiteral("Незакоммиченные изменения"), diff.unstagedDiff});
    return result;
}

LineKind lineKind(QStringView line)
{
    if (line.startsWith(u'+') && !line.startsWith(u"+++"))
        return LineKind::Added;
    if (line.startsWith(u'-') && !line.startsWith(u"---"))
        return LineKind::Removed;
    if (line.startsWith(u"@@"))
        return LineKind::Hunk;
    return LineKind::Plain;
}

QString displayText(const QString &sectionText)
{
    // Splitting at "\n" and writing each piece with its own line break adds one at the end.
    return sectionText + u'\n';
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
