/*
 * Builds two dialogs: PickDialog, which asks before a commit is copied onto the current branch or
 * undone by a new commit, and JournalDialog, which lists journal entries and reports the one
 * chosen to come back to. PickDialog asks its request's preview callback when it first shows and
 * again for each main line picked. A generation counter drops answers that arrive for an earlier
 * choice. present() fills the preview lines, the changes in the way and the set-aside box, and
 * updateButton() then decides whether the run button is enabled. JournalDialog sorts rows newest
 * first, builds one framed row per entry, and filters keys on the back buttons so arrows move
 * between them while the list scrolls to follow.
 */
#include "dialogs/ActionDialogs.h"

#include "dialogs/DialogKit.h"
#include "dialogs/HistoryKit.h"
#include "dialogs/PreviewLines.h"
#include "l10n/AppLanguage.h"
#include "widgets/CommitText.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Formats a colour as a style-sheet rgba() value, with alpha as a fraction to three decimals; for
// example, primary at 10% opacity gives an alpha of 0.100.
QString rgba(const QColor &c)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// A round choice in the theme's colours, drawn by the sheet for the same reason as the check box's.
QRadioButton *radio(QWidget *parent, const QString &objectName, const QString &russian, const Theme &theme)
{
    auto *button = new QRadioButton(parent);
    button->setObjectName(objectName);
    setButtonText(button, russian);
    // %1 is the idle ring colour, %2 the faint primary fill on hover and %3 the primary colour.
    // The checked dot is a radial gradient that stays solid to half the radius and becomes
    // transparent between 0.5 and 0.62, so it sits inside the 2px ring.
    button->setStyleSheet(u"QRadioButton { spacing: 10px; }\n"
                          "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px;"
                          " border: 2px solid %1; background: transparent; }\n"
                          "QRadioButton::indicator:hover { background: %2; }\n"
                          "QRadioButton::indicator:checked { border-color: %3; background: qradialgradient(cx: 0.5, "
                          "cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.5 %3, stop: 0.62 transparent, "
                          "stop: 1 transparent); }\n"
                          "QRadioButton:focus { color: %3; }\n"_s
                              .arg(rgba(theme.onSurfaceVariant), rgba(Theme::alpha(theme.primary, 0.10)), rgba(theme.primary)));
    return button;
}

// What the dialog says about the commit and where the new one lands.
QString pickSentence(const PickRequest &request)
{
    // The short hash and quoted subject are shared by every sentence. An empty branch means a
    // detached HEAD, so the sentence speaks of the current commit instead of a branch.
    const QString commit = historykit::shortHash(request.hash) + u" «"_s + request.subject + u'»';
    if (request.kind == PickKind::Copy)
        return request.branch.isEmpty()
            ? u"Коммит "_s + commit + u" будет перенесён новым коммитом поверх текущего."_s
            : u"Коммит "_s + commit + u" будет перенесён в ветку «"_s + request.branch + u"» новым коммитом."_s;
    // Any kind other than Copy is read as the undoing commit, which is added while the original
    // stays in history.
    return (request.branch.isEmpty() ? u"Поверх текущего коммита"_s : u"На ветке «"_s + request.branch + u'»')
        + u" появится новый коммит, отменяющий изменения коммита "_s + commit + u". Сам коммит останется в истории."_s;
}

} // namespace

PickDialog::PickDialog(PickRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_width(460)
{
    // The same title heads the dialog and labels the confirm button below.
    const QString title = m_request.kind == PickKind::Copy ? u"Перенести в текущую ветку"_s : u"Создать обратный коммит"_s;
    QVBoxLayout *column = dialogkit::column(this, u"pickDialog"_s, title, m_width);
    // As tall as what it shows: the preview and the changes in the way come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(dialogkit::paragraph(pickSentence(m_request), u"pickText"_s, m_width));
    // An empty branch is the detached-HEAD case from pickSentence, and the warning says the new
    // commit joins no branch.
    if (m_request.branch.isEmpty())
        column->addWidget(dialogkit::paragraph(u"Вы не на ветке (detached HEAD): новый коммит не войдёт ни в одну ветку."_s,
                                               u"pickDetached"_s, m_width, u"warning"_s, 9));
    // Only a commit with several parents (a merge) gets the main-line choice. makeMainlines sets
    // m_mainlines, and later code tests that pointer for null to tell a merge from an ordinary
    // commit.
    if (m_request.parents.size() > 1)
        column->addWidget(makeMainlines(m_width, theme));

    m_preview = new PreviewLines(u"pickPreview"_s, m_width, this);
    column->addWidget(m_preview);

    // The changes-in-the-way block starts hidden. present() fills its name list and shows it only
    // when the preview reports such changes and the pick can run.
    m_inTheWay = new QWidget(this);
    m_inTheWay->setObjectName(u"pickInTheWay"_s);
    auto *inTheWay = new QVBoxLayout(m_inTheWay);
    inTheWay->setContentsMargins(0, 4, 0, 0);
    inTheWay->setSpacing(6);
    inTheWay->addWidget(dialogkit::paragraph(u"Мешают ваши незакоммиченные изменения:"_s, u"pickInTheWayText"_s, m_width,
                                             u"warning"_s, 9));
    m_inTheWayNames = new QVBoxLayout;
    m_inTheWayNames->setContentsMargins(0, 0, 0, 0);
    inTheWay->addLayout(m_inTheWayNames);
    m_setAside = dialogkit::checkBox(this, u"pickSetAside"_s, u"Отложить мои изменения и вернуть их после"_s, theme);
    inTheWay->addWidget(m_setAside);
    m_inTheWay->hide();
    column->addWidget(m_inTheWay);

    m_run = dialogkit::buttons(this, column, u"pickConfirm"_s, title);
    connect(m_run, &QPushButton::clicked, this, &QDialog::accept);
    // Ticking or clearing the set-aside box can unblock or block the run button, so the button is
    // rechecked.
    connect(m_setAside, &QCheckBox::toggled, this, [this] { updateButton(); });
    if (m_mainlines) {
        // idToggled fires both for the button switched off and for the one switched on. Only the
        // latter starts a preview, so each choice asks once.
        connect(m_mainlines, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                mainlineChanged();
        });
        m_mainlines->button(1)->setFocus();
    } else {
        m_run->setFocus();
    }
    // The preview stays pending until showEvent asks for the first one.
    m_preview->setPending();
}

void PickDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Asked once it shows: lines that arrive at once are then laid out in the dialog's own language.
    if (!std::exchange(m_started, true))
        mainlineChanged();
}

// Builds the caption, the meaning paragraph and one radio per parent. Ids count from 1 so the
// checked id can be passed on as the main-line number, while choice() reports 0 when there is no
// main line.
QWidget *PickDialog::makeMainlines(int width, const Theme &theme)
{
    auto *box = new QWidget(this);
    box->setObjectName(u"pickMainlines"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    LocalizedText *caption = makeText(u"Основная линия"_s, u"secondary"_s, 8.5, QFont::Bold);
    caption->setObjectName(u"pickMainlineCaption"_s);
    layout->addWidget(caption);
    const QString meaning = m_request.kind == PickKind::Copy
        ? u"Это коммит слияния: перенесены будут изменения, которые он внёс в выбранную основную линию."_s
        : u"Это коммит слияния: отменены будут изменения, которые он внёс в выбранную основную линию."_s;
    layout->addWidget(dialogkit::paragraph(meaning, u"pickMainlineMeaning"_s, width, u"secondary"_s, 9));
    m_mainlines = new QButtonGroup(this);
    const QFontMetrics metrics(box->font());
    for (int i = 0; i < m_request.parents.size(); ++i) {
        const GitCommit &parent = m_request.parents[i];
        const QString hash = historykit::shortHash(parent.hash);
        const QString role = u" ("_s + hash + (i == 0 ? u"): ветка, в которую вливали"_s : u"): влитая ветка"_s);
        // The subject gives way so that the hash and the role stay whole on one line.
        const int room = width - 48 - metrics.horizontalAdvance(AppLanguage::localize(u"«»"_s + role));
        // For a width of 460 and a measured role of 200 pixels, room is 460 − 48 − 200 = 212. The
        // floor of 60 keeps part of the subject even when the role alone nearly fills the line.
        const QString subject = metrics.elidedText(parent.subject, Qt::ElideRight, std::max(room, 60));
        QRadioButton *button = radio(box, u"pickMainline%1"_s.arg(i + 1), u"«"_s + subject + u'»' + role,
                                     theme);
        // Only an elided subject gets a tooltip, which holds the full text.
        if (subject != parent.subject)
            button->setToolTip(parent.subject);
        button->setAccessibleDescription(AppLanguage::localize(meaning));
        m_mainlines->addButton(button, i + 1);
        layout->addWidget(button);
    }
    // Never without a main line: the branch merged into is the usual one.
    m_mainlines->button(1)->setChecked(true);
    return box;
}

// The set-aside flag counts only while the in-the-way block is visible within the dialog, so a box
// left ticked from a hidden block never asks for changes to be put aside.
PickChoice PickDialog::choice() const
{
    return PickChoice{m_mainlines ? m_mainlines->checkedId() : 0, m_inTheWay->isVisibleTo(this) && m_setAside->isChecked()};
}

void PickDialog::mainlineChanged()
{
    // The generation is bumped before the new preview starts, so any preview still awaited for the
    // previous main line discards its answer.
    ++m_generation;
    showPreview(m_mainlines ? m_mainlines->checkedId() : 0);
}

QCoro::Task<> PickDialog::showPreview(int mainline)
{
    // The dialog can be closed and deleted while the preview is awaited; self is then null, and it
    // is checked before any member is touched after the await.
    QPointer<PickDialog> self(this);
    // The generation this run belongs to, compared after the await with the current one.
    const int generation = m_generation;
    m_state = u"pending"_s;
    m_preview->setPending();
    updateButton();
    // With no preview callback the state is failed with no lines. The button stays enabled because
    // only the ready state can block it.
    if (!m_request.preview) {
        m_state = u"failed"_s;
        m_preview->setLines({});
        co_return;
    }
    // Held by this frame: the callback's own state lives as long as its run, whatever the dialog does.
    const auto previewOf = m_request.preview;
    std::optional<PickPreviewLines> preview;
    try {
        preview = co_await previewOf(mainline);
    } catch (const std::exception &) {
        // Told below; the run itself checks again.
    }
    // A newer main-line choice or a deleted dialog makes this answer obsolete, and it is dropped.
    if (!self || generation != m_generation)
        co_return;
    // Without an answer the run is allowed anyway and the in-the-way block is hidden, so nothing
    // left from an earlier preview can block the button.
    if (!preview) {
        m_state = u"failed"_s;
        m_preview->setLines({u"Не удалось заранее узнать, что произойдёт."_s});
        m_canRun = true;
        m_inTheWay->hide();
        updateButton();
        co_return;
    }
    m_state = u"ready"_s;
    present(*preview);
}

void PickDialog::present(const PickPreviewLines &preview)
{
    m_preview->setLines(preview.lines);
    m_canRun = preview.canRun;
    // Removes the names from an earlier preview, deleting each widget and its layout item, before
    // the new list is added.
    while (QLayoutItem *item = m_inTheWayNames->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!preview.changesInTheWay.isEmpty())
        m_inTheWayNames->addWidget(dialogkit::nameList(u"pickInTheWayFiles"_s, preview.changesInTheWay, 5, m_width));
    // The block is shown only when the pick can run. When it cannot, setting changes aside would
    // not help, and canRun alone blocks the button.
    m_inTheWay->setVisible(!preview.changesInTheWay.isEmpty() && preview.canRun);
    updateButton();
}

void PickDialog::updateButton()
{
    // While the preview is worked out the button stays usable: the run checks for itself.
    const bool blocked = m_state == u"ready"_s && (!m_canRun || (m_inTheWay->isVisibleTo(this) && !m_setAside->isChecked()));
    // For example, when the state is ready, canRun is true, changes are in the way and the box is
    // clear, the button is blocked until the box is ticked.
    m_run->setEnabled(!blocked);
}

JournalDialog::JournalDialog(QList<JournalRow> rows, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 600;
    QVBoxLayout *column = dialogkit::column(this, u"journalDialog"_s, u"Журнал действий"_s, width);
    // The row holding the close button, and the button itself.
    const auto [buttons, close] = dialogkit::dismissRow(this, u"journalClose"_s, u"Закрыть"_s);
    // For an empty journal the dialog has only a note and the close button, which becomes the
    // default. m_area and m_buttons stay empty.
    if (rows.isEmpty()) {
        column->addWidget(dialogkit::paragraph(u"В журнале пока нет записей."_s, u"journalEmpty"_s, width, u"secondary"_s));
        column->addSpacing(8);
        column->addLayout(buttons);
        close->setDefault(true);
        close->setFocus();
        return;
    }
    column->addWidget(dialogkit::paragraph(u"Что Tarnwick делал в этом репозитории и что менялось вне его, новое сверху."_s,
                                           u"journalHint"_s, width, u"secondary"_s, 9));
    // A stable sort puts the newest first and keeps entries with equal times in the order given.
    std::stable_sort(rows.begin(), rows.end(), [](const JournalRow &a, const JournalRow &b) { return a.at > b.at; });

    m_area = new QScrollArea(this);
    m_area->setObjectName(u"journalList"_s);
    m_area->setAccessibleName(AppLanguage::localize(u"Журнал действий"_s));
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget#journalRows { background: transparent; }"_s);
    auto *content = new QWidget;
    content->setObjectName(u"journalRows"_s);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Rows are narrower than the area by the scroll bar's width plus 4 pixels, so they still fit
    // when the vertical bar shows; the horizontal bar is always off.
    const int rowWidth = width - m_area->verticalScrollBar()->sizeHint().width() - 4;
    for (int i = 0; i < rows.size(); ++i)
        list->addWidget(makeRow(rows[i], i, rowWidth));
    list->addStretch(1);
    m_area->setWidget(content);
    // The area is as tall as its rows, up to 440 pixels, beyond which it scrolls. For example,
    // rows totalling 300 give 300, and rows totalling 900 give 440.
    const int height = content->sizeHint().height();
    m_area->setFixedSize(width, std::min(height, 440));
    column->addWidget(m_area);
    // The row lines carry the theme's outline, which the sheet cannot name per row.
    content->setStyleSheet(u"QFrame[journalRow=\"true\"] { border: none; border-bottom: 1px solid %1; }"_s
                               .arg(rgba(Theme::alpha(theme.outlineVariant, 0.7))));

    column->addSpacing(8);
    column->addLayout(buttons);
    // Close does not take the default role. The back buttons are auto-default, so Enter acts on
    // whichever of them has focus.
    close->setAutoDefault(false);
    // Focus starts on the newest entry's back button, since rows were added newest first.
    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();
    else
        close->setFocus();
}

QWidget *JournalDialog::makeRow(const JournalRow &row, int index, int width)
{
    auto *frame = new QFrame;
    frame->setObjectName(u"journalRow%1"_s.arg(index));
    // A dynamic property matched by the style sheet set on the content widget in the constructor,
    // which draws each row's bottom line.
    frame->setProperty("journalRow", true);
    frame->setFixedWidth(width);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 10, 4, 10);
    layout->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *marks = new QHBoxLayout;
    marks->setSpacing(8);
    // An invalid time leaves the time text empty. Otherwise it is the day from commitDay followed
    // by the local hour and minute.
    const QString time = row.at.isValid() ? commitDay(row.at) + u' ' + row.at.toLocalTime().toString(u"HH:mm"_s) : QString();
    LocalizedText *when = makeText(time, u"secondary"_s, 8.5);
    when->setObjectName(u"journalTime"_s);
    marks->addWidget(when);
    // Adds a small label to the marks row, tagged with a chip property naming its kind.
    const auto chip = [&](const QString &russian, const QString &name, const QString &kind) {
        LocalizedText *mark = makeText(russian, QString(), 8, QFont::DemiBold);
        mark->setObjectName(name);
        mark->setProperty("chip", kind);
        mark->setContentsMargins(8, 1, 8, 1);
        marks->addWidget(mark);
    };
    if (row.outside)
        chip(u"вне Tarnwick"_s, u"journalOutside"_s, u"plain"_s);
    if (row.current)
        chip(u"Сейчас здесь"_s, u"journalCurrent"_s, u"current"_s);
    marks->addStretch(1);
    text->addLayout(marks);
    // An entry can be come back to only when nothing marks it unusable and it is not where the
    // repository stands now. Only such rows get the back button.
    const bool usable = row.unusable.isEmpty() && !row.current;
    // Rows with a back button leave 250 pixels beside the text for it; other rows use nearly the
    // full width.
    const int textWidth = usable ? width - 250 : width - 8;
    LocalizedText *sentence = dialogkit::paragraph(row.sentence, u"journalSentence"_s, textWidth);
    text->addWidget(sentence);
    if (!row.unusable.isEmpty())
        text->addWidget(dialogkit::paragraph(row.unusable, u"journalUnusable"_s, textWidth, u"secondary"_s, 9));
    layout->addLayout(text, 1);

    // Read as one entry by a screen reader, the reason it cannot be come back to included.
    const QString said = time + u", "_s + AppLanguage::localize(row.sentence);
    frame->setAccessibleName(said);
    QStringList notes;
    if (row.outside)
        notes << AppLanguage::localize(u"вне Tarnwick"_s);
    if (row.current)
        notes << AppLanguage::localize(u"Сейчас здесь"_s);
    if (!row.unusable.isEmpty())
        notes << AppLanguage::localize(row.unusable);
    frame->setAccessibleDescription(notes.join(u". "_s));

    if (usable) {
        QPushButton *back = makeButton(u"journalBack"_s, u"outlined"_s, frame);
        setButtonText(back, u"Вернуться к этому моменту"_s);
        back->setAccessibleDescription(said);
        back->setAutoDefault(true);
        // The dialog watches each back button for the arrow keys and for focus changes, which are
        // handled in eventFilter.
        back->installEventFilter(this);
        // The id is captured by value, and m_chosen is set before accept() so chosen() holds it
        // once the dialog closes.
        connect(back, &QPushButton::clicked, this, [this, id = row.id] {
            m_chosen = id;
            accept();
        });
        layout->addWidget(back, 0, Qt::AlignVCenter);
        m_buttons.append(back);
    }
    return frame;
}

bool JournalDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Up and down walk the entries' buttons, as Tab and Shift+Tab do, and keep the entry in sight.
    if (event->type() == QEvent::KeyPress) {
        // indexOf gives -1 for anything that is not a back button, so keys on other widgets pass
        // through untouched.
        const qsizetype at = m_buttons.indexOf(qobject_cast<QPushButton *>(watched));
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (at >= 0 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            // The move is clamped at both ends, so Down on the last button and Up on the first
            // keep focus where it is. With 3 buttons, Down at index 2 stays at 2 and the key is
            // still consumed.
            const qsizetype next = std::clamp<qsizetype>(at + (key == Qt::Key_Down ? 1 : -1), 0, m_buttons.size() - 1);
            m_buttons[next]->setFocus(key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && m_area) {
        // The back button's parent is its row frame, which is brought into view with 8 pixels of
        // vertical margin so the whole entry shows.
        if (auto *button = qobject_cast<QPushButton *>(watched); button && m_buttons.contains(button))
            m_area->ensureWidgetVisible(button->parentWidget(), 0, 8);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
