/*
 * Shows one file's diff as titled sections, each a read-only, highlighted, non-wrapping text view
 * in a framed box, stacked in one scrolling page. diff::sections splits the diff; the scroll area
 * is then sized from the widest of each section's first 400 lines and the sum of the section
 * heights, clamped between the minimum and contentSize, so a short diff gets a small dialog. With
 * no sections a centred note takes their place. The views are kept in m_views in section order.
 */
#include "dialogs/FileDiffDialog.h"

#include "dialogs/DialogKit.h"
#include "dialogs/HistoryKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/DiffText.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// A section's text in its box, as tall as its lines up to `tallest`; the box is the view's parent.
QPlainTextEdit *makeSectionView(QWidget *list, const QString &text, const diff::Section &section, qsizetype index,
                                const QFont &font, int tallest, const Theme &theme)
{
    auto *box = new QFrame(list);
    box->setProperty("diffBox", true);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(6, 6, 6, 6);
    auto *view = new QPlainTextEdit(box);
    view->setObjectName(QStringLiteral("diffSection%1").arg(index));
    view->setAccessibleName(AppLanguage::localize(section.title));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(font);
    view->setFrameShape(QFrame::NoFrame);
    // The highlighter is attached before the text is set, so the text is coloured as it arrives.
    new DiffHighlighter(view->document(), theme);
    view->setPlainText(text);
    // A trailing newline counts as one more line. Ten lines at a 15-pixel spacing with a 4-pixel
    // document margin give 150 + 8 + 20 = 178, then capped at tallest.
    const qsizetype lines = text.count(u'\n') + 1;
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const int chrome = int(2 * view->document()->documentMargin()) + 20;
    view->setFixedHeight(int(std::min<qsizetype>(lines * lineHeight + chrome, tallest)));
    boxLayout->addWidget(view);
    return view;
}

// The widest of the first lines; lines are already bounded in length.
int widestLine(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    qsizetype start = 0;
    // Measures at most 400 lines and stops at the end of the text; empty text gives 0.
    for (int line = 0; line < 400 && start < text.size(); ++line) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        widest = std::max(widest, metrics.horizontalAdvance(QStringView(text).mid(start, end - start).toString()));
        start = end + 1;
    }
    return widest;
}

} // namespace

FileDiffDialog::FileDiffDialog(const QString &title, const GitFileDiff &diff, const Theme &theme, QWidget *parent,
                               FileLinks links)
    : QDialog(parent)
{
    const dialogkit::DiffColumn frame = dialogkit::diffColumn(this, QStringLiteral("fileDiffDialog"), title, 14);
    historykit::addFileLinks(this, frame, links, title);
    // Keeps a long title from widening the dialog past the content area.
    frame.heading->setMaximumWidth(contentSize.width());
    const QList<diff::Section> sections = diff::sections(diff, title);
    if (sections.isEmpty())
        frame.column->addWidget(makeEmptyNote());
    else
        frame.column->addWidget(makeSections(sections, theme));

    QPushButton *close = makeButton(QStringLiteral("diffClose"), QStringLiteral("text"), this);
    setButtonText(close, QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    frame.column->addLayout(makeButtonRow({close}));
}

QWidget *FileDiffDialog::makeEmptyNote()
{
    LocalizedText *empty = makeText(QStringLiteral("Изменения для этого файла не найдены."), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("diffEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedSize(contentSize.width(), 160);
    return empty;
}

QWidget *FileDiffDialog::makeSections(const QList<diff::Section> &sections, const Theme &theme)
{
    const auto [scroll, list] = makeScrollPage(QStringLiteral("diffScroll"), this);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 12, 0);
    rows->setSpacing(16);
    const QFont font = monospaceFont(11.5 * 0.75); // 11.5 logical pixels
    // A short section takes the height of its lines; a long one scrolls inside its box.
    const int tallest = contentSize.height() - 60;
    const QFontMetrics metrics(font);
    int widest = 0;
    int height = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        LocalizedText *sectionTitle = makeText(sections[i].title, QString(), 0, QFont::Bold);
        sectionTitle->setObjectName(QStringLiteral("diffSectionTitle%1").arg(i));
        rows->addWidget(sectionTitle);
        const QString text = diff::displayText(sections[i]);
        QPlainTextEdit *view = makeSectionView(list, text, sections[i], i, font, tallest, theme);
        // The widest of the first lines decides the width.
        widest = std::max(widest, widestLine(text, metrics));
        // Each section adds its view, its title, 12 for the box's 6-pixel margins and two row
        // gaps: a 178-pixel view under a 20-pixel title adds 178 + 20 + 12 + 32 = 242.
        height += view->height() + sectionTitle->sizeHint().height() + 12 + rows->spacing() * 2;
        // The box, not the view, goes into the column; the view stays inside its box.
        rows->addWidget(view->parentWidget());
        m_views.append(view);
    }
    // The stretch keeps the sections at the top when the page is taller than they are.
    rows->addStretch(1);
    scroll->setWidget(list);
    // As large as the diff needs, up to the full area: a short diff gets a small dialog.
    const int chromeWidth = 12 + 12 + 20 + 24;
    // With chromeWidth 68, a widest line of 400 gives 468, raised to 560; one of 1000 gives 1068,
    // cut to 900. The height stays between 120 and 620.
    scroll->setFixedSize(std::clamp(widest + chromeWidth, minimumContentWidth, contentSize.width()),
                         std::clamp(height, 120, contentSize.height()));
    return scroll;
}

} // namespace tarnwick
