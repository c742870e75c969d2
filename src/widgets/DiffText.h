#pragma once

#include "git/GitRecords.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QSyntaxHighlighter>

namespace tarnwick {

struct Theme;

// How the diff view shows a GitFileDiff: which sections, and the colour of each line.
namespace diff {

enum class LineKind { Added, Removed, Hunk, Plain };

struct Section {
    QString title; // Russian; shown through the translation
    QString text;
    QString fullCommand; // the command that shows the whole section, where it may be shortened
    qsizetype omittedLines = 0; // git's lines after `text`, not kept
};

// What a section shows at most: a huge generated file or a 5 MB line must not stall the window.
constexpr qsizetype shownLineLimit = 20000;
constexpr qsizetype shownLineLength = 1000;

QList<Section> sections(const GitFileDiff &diff, const QString &path);
LineKind lineKind(QStringView line);
// The section as the view shows it: every line followed by one line break, at most
// shownLineLimit lines of at most shownLineLength characters, with a notice of what was left out
// and how to see it all. Notices, never git's own lines, are in the interface language.
QString displayText(const Section &section);

} // namespace diff

// Colours each line of a plain-text diff by its first characters: the text stays one plain
// document (selectable, cheap to lay out), never rich text.
class DiffHighlighter : public QSyntaxHighlighter
{
public:
    DiffHighlighter(QTextDocument *document, const Theme &theme);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_added, m_removed, m_hunk, m_plain;
};

} // namespace tarnwick
