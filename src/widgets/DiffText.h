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
};

QList<Section> sections(const GitFileDiff &diff);
LineKind lineKind(QStringView line);
// Every line of the section followed by one line break, as the view shows it.
QString displayText(const QString &sectionText);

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
