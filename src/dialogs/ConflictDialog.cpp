/*
 * Builds a dialog for one conflicted file that shows each conflict block's two sides next to each
 * other, with three exclusive choice buttons per block; the lines the sides share between blocks
 * appear only as a count. The constructor frames the dialog and fills a scroll page through
 * addBlocks. addBlocks walks the segments in order, numbers the conflict segments from 1, and
 * calls makeBlockHeader, which creates one QButtonGroup per block and appends it to m_groups. A
 * click in any group calls updateWrite, and the write button, which accepts the dialog, is enabled
 * only when every group has a checked button. choices() then reads the checked ids in block order.
 */
#include "dialogs/ConflictDialog.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// One side of a block, as text: git's bytes read as UTF-8 (what cannot be read shows as a
// replacement mark), without the line endings' carriage returns.
QPlainTextEdit *sidePane(const QByteArray &bytes, const QString &objectName, const QString &accessibleName)
{
    // Trace: bytes "a\r\nb\r\n" become "a\nb\n" and then "a\nb", which counts 2 lines. The pane's
    // height is clamp(2, 2, 12) line spacings plus the chrome.
    auto *view = new QPlainTextEdit;
    view->setObjectName(objectName);
    view->setAccessibleName(AppLanguage::localize(accessibleName));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFrameShape(QFrame::NoFrame);
    // Tab goes from choice to choice; the text is there to be read and selected with the mouse.
    view->setFocusPolicy(Qt::ClickFocus);
    view->setFont(monospaceFont(9));
    view->setPlaceholderText(AppLanguage::localize(u"(пусто)"_s));
    QString text = QString::fromUtf8(bytes);
    // CRLF is folded before the chop, so a trailing "\r\n" ends as a single '\n' that is removed,
    // with no stray '\r' left behind.
    text.replace(u"\r\n"_s, u"\n"_s);
    if (text.endsWith(u'\n'))
        text.chop(1);
    view->setPlainText(text);
    // Empty bytes count as one line, where the placeholder shows. The clamp raises anything under
    // 2 lines to 2 and caps taller sides at 12, and past that the pane scrolls.
    const qsizetype lines = bytes.isEmpty() ? 1 : text.count(u'\n') + 1;
    const int lineHeight = QFontMetrics(view->font()).lineSpacing();
    // The top and bottom document margins plus a fixed 18 pixels.
    const int chrome = int(2 * view->document()->documentMargin()) + 18;
    view->setFixedHeight(int(std::clamp<qsizetype>(lines, 2, 12) * lineHeight + chrome));
    return view;
}

QFrame *boxed(QWidget *content)
{
    auto *box = new QFrame;
    box->setProperty("diffBox", true);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

// The lines both sides share between two blocks, as a count.
LocalizedText *makeCommonLines(const QByteArray &common)
{
    // Trace: "a\nb\n" gives 2 newlines + 0 = 2, "a\nb" gives 1 + 1 = 2, and an empty run gives 0 +
    // 1 = 1.
    const qsizetype lines = common.count('\n') + (common.endsWith('\n') ? 0 : 1);
    LocalizedText *label =
        makeText(russianCount(lines, u"общая строка"_s, u"общие строки"_s, u"общих строк"_s), u"faint"_s, 9);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A side's heading: by its branch or commit; git's own label (HEAD, a hash) only when there is no name.
QHBoxLayout *makeSideTitle(const QString &number, const QString &russian, const QString &name, const QString &label,
                           const QString &objectName)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // With a name the heading reads e.g. "Моя версия (name)". Without one, the faint marker beside
    // it carries the segment's own label instead.
    LocalizedText *title =
        makeText(name.isEmpty() ? russian : russian + u" ("_s + name + u')', u"secondary"_s, 9, QFont::DemiBold);
    title->setObjectName(u"conflictBlock"_s + number + objectName);
    title->setWordWrap(true);
    line->addWidget(title);
    auto *marker = new QLabel(name.isEmpty() ? label : QString());
    marker->setTextFormat(Qt::PlainText);
    marker->setProperty("role", u"faint"_s);
    marker->setFont(monospaceFont(8.5));
    // Stretch 1 lets the marker take the leftover width, which keeps the title packed to the left.
    line->addWidget(marker, 1);
    return line;
}

// Both sides of a block, side by side under their headings.
QGridLayout *makeSides(const QString &number, const ConflictText::Segment &segment, const ConflictRequest &request)
{
    auto *sides = new QGridLayout;
    sides->setHorizontalSpacing(12);
    sides->setVerticalSpacing(4);
    sides->addLayout(makeSideTitle(number, u"Моя версия"_s, request.mineName, segment.mineLabel, u"MineHeading"_s), 0, 0);
    sides->addLayout(makeSideTitle(number, u"Их версия"_s, request.theirsName, segment.theirsLabel, u"TheirsHeading"_s),
                     0, 1);
    // Object names embed the block number, e.g. "conflictBlock2MineText", so every block's panes
    // stay distinct.
    sides->addWidget(boxed(sidePane(segment.mine, u"conflictBlock"_s + number + u"MineText"_s, u"Моя версия"_s)), 1, 0);
    sides->addWidget(boxed(sidePane(segment.theirs, u"conflictBlock"_s + number + u"TheirsText"_s, u"Их версия"_s)), 1,
                     1);
    // Equal stretch keeps both sides the same width, however long their lines are.
    sides->setColumnStretch(0, 1);
    sides->setColumnStretch(1, 1);
    return sides;
}

} // namespace

ConflictDialog::ConflictDialog(const ConflictRequest &request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column =
        dialogkit::largeFrame(this, u"conflictDialog"_s, u"conflict"_s, request.path, QSize(940, 660), theme);
    column->addWidget(makeText(u"Выберите для каждого блока, какую версию оставить, затем запишите файл."_s,
                               u"secondary"_s, 9.5));

    const auto [scroll, content] = makeScrollPage(u"conflictScroll"_s, this);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 4, 12, 4);
    sections->setSpacing(10);
    // Blocks are added before the stretch so that the stretch sits below the last block and pushes
    // short content to the top.
    QWidget *firstChoice = addBlocks(request, sections);
    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // As tall as the blocks need, up to the full size: a one-block file gets a short dialog.
    resize(width(), std::clamp(content->sizeHint().height() + 190, 380, height()));

    // m_write has to exist before updateWrite runs, and updateWrite dereferences it.
    m_write = dialogkit::buttons(this, column, u"conflictWrite"_s, u"Записать файл"_s);
    connect(m_write, &QPushButton::clicked, this, &QDialog::accept);
    // No block is chosen yet, so this starts the button disabled.
    updateWrite();
    // Null when the file has no conflict segments. Otherwise keyboard focus starts on block 1's
    // first choice.
    if (firstChoice)
        firstChoice->setFocus();
}

QWidget *ConflictDialog::addBlocks(const ConflictRequest &request, QVBoxLayout *sections)
{
    // blockCount() supplies the "of N" total, while `block` below counts only the conflict
    // segments as they are met.
    const qsizetype total = request.text.blockCount();
    int block = 0;
    QWidget *firstChoice = nullptr;
    for (const ConflictText::Segment &segment : request.text.segments) {
        if (!segment.conflict) {
            sections->addWidget(makeCommonLines(segment.common));
            continue;
        }
        // Pre-increment numbers blocks from 1.
        const QString number = QString::number(++block);
        sections->addLayout(makeBlockHeader(number, total, firstChoice));
        sections->addLayout(makeSides(number, segment, request));
        sections->addSpacing(8);
    }
    return firstChoice;
}

QHBoxLayout *ConflictDialog::makeBlockHeader(const QString &number, qsizetype total, QWidget *&firstChoice)
{
    auto *header = new QHBoxLayout;
    LocalizedText *title = makeText(u"Блок %1 из %2"_s.arg(number).arg(total), QString(), 0, QFont::Bold);
    title->setObjectName(u"conflictBlock"_s + number + u"Title"_s);
    header->addWidget(title, 1);
    // Parented to the dialog, so the group lives exactly as long as the dialog.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    // Each button's group id is its Choice value, which lets choices() cast checkedId() straight
    // back to a Choice.
    const struct {
        ConflictText::Choice choice;
        const char16_t *name;
        const char16_t *label;
        const char16_t *spoken;
    } choices[] = {
        {ConflictText::Choice::Mine, u"Mine", u"Моя", u"моя версия"},
        {ConflictText::Choice::Theirs, u"Theirs", u"Их", u"их версия"},
        {ConflictText::Choice::Both, u"Both", u"Обе", u"обе версии"},
    };
    for (const auto &choice : choices) {
        QPushButton *button = makeButton(u"conflictBlock"_s + number + QString::fromUtf16(choice.name), u"toggle"_s, this);
        button->setCheckable(true);
        // Without auto-default, a focused toggle button does not take over Enter from the dialog's
        // default button.
        button->setAutoDefault(false);
        button->setText(AppLanguage::localize(QString::fromUtf16(choice.label)));
        button->setAccessibleName(AppLanguage::localize(u"Блок "_s + number + u": "_s + QString::fromUtf16(choice.spoken)));
        group->addButton(button, int(choice.choice));
        header->addWidget(button);
        // firstChoice is passed by reference across calls, so only the first button of the first
        // block is ever stored.
        if (!firstChoice)
            firstChoice = button;
    }
    connect(group, &QButtonGroup::idClicked, this, &ConflictDialog::updateWrite);
    m_groups.append(group);
    return header;
}

void ConflictDialog::updateWrite()
{
    // choices() is empty unless every group is checked, so the sizes match only when all blocks
    // are chosen. With no groups both sizes are 0, and isEmpty keeps the button disabled in that
    // case.
    m_write->setEnabled(choices().size() == m_groups.size() && !m_groups.isEmpty());
}

QList<ConflictText::Choice> ConflictDialog::choices() const
{
    QList<ConflictText::Choice> chosen;
    for (const QButtonGroup *group : m_groups) {
        // checkedId() is -1 while a group has nothing checked. One unchosen block makes the whole
        // result empty rather than partial.
        if (group->checkedId() < 0)
            return {};
        chosen.append(ConflictText::Choice(group->checkedId()));
    }
    return chosen;
}

} // namespace tarnwick
