#pragma once

#include "app/DialogHost.h"
#include "git/GitRecords.h"

#include <QDialog>

class QPlainTextEdit;

namespace tarnwick {

struct Theme;
namespace diff {
struct Section;
}

// One file's diff, in sections (new file, or staged and not yet staged), coloured line by line.
class FileDiffDialog : public QDialog
{
    Q_OBJECT

public:
    // `links` lead from the file `title` names to its story and who changed its lines.
    FileDiffDialog(const QString &title, const GitFileDiff &diff, const Theme &theme, QWidget *parent = nullptr,
                   FileLinks links = {});

    // The text views of the sections, in order (tests read their colours).
    QList<QPlainTextEdit *> sectionViews() const { return m_views; }

    // The largest content area; a short diff takes less, but never narrower than the minimum.
    static constexpr QSize contentSize{900, 620};
    static constexpr int minimumContentWidth = 560;

private:
    // In place of the sections, when there are none.
    QWidget *makeEmptyNote();
    // The sections one under another, each in a box, in an area as large as they need.
    QWidget *makeSections(const QList<diff::Section> &sections, const Theme &theme);

    QList<QPlainTextEdit *> m_views;
};

} // namespace tarnwick
