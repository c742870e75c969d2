/*
 * Shows one file's diff as lines and lets the user stage, unstage or discard a hunk or chosen
 * lines. Where lines cannot be chosen, the whole file can be staged or unstaged instead, all
 * through the shared PartialStaging. showSide parses one side into m_hunks and the model, and
 * render sets every button's visibility, enablement and default from the sides, the current row,
 * the selection and m_running. An action collects a selection, and run or runWhole awaits the
 * staging with m_running set. showOutcome stores the new sides, leaves a side the action emptied,
 * and draws again on the same row.
 */
#include "dialogs/PartialDiffDialog.h"

#include "dialogs/DialogKit.h"
#include "dialogs/HistoryKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/Shortcuts.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

using Direction = FileDiffHunks::Direction;

// Each key also gets a QShortcut that presses its button only while that button is visible and
// enabled, so S acts only on the side not yet staged and U only on the staged side.
QKeySequence stageLinesKey() { return QKeySequence(Qt::Key_S); }
QKeySequence stageHunkKey() { return QKeySequence(Qt::SHIFT | Qt::Key_S); }
QKeySequence unstageLinesKey() { return QKeySequence(Qt::Key_U); }
QKeySequence unstageHunkKey() { return QKeySequence(Qt::SHIFT | Qt::Key_U); }
// Delete, with Shift for the whole hunk; its buttons show on the side not yet staged, never for an
// untracked file.
QKeySequence discardLinesKey() { return QKeySequence(Qt::Key_Delete); }
QKeySequence discardHunkKey() { return QKeySequence(Qt::SHIFT | Qt::Key_Delete); }

} // namespace

PartialDiffDialog::PartialDiffDialog(const QString &title, std::shared_ptr<PartialStaging> staging, const Theme &theme,
                                     QWidget *parent, FileLinks links)
    : QDialog(parent)
    , m_staging(std::move(staging))
{
    const dialogkit::DiffColumn frame = dialogkit::diffColumn(this, QStringLiteral("partialDiffDialog"), title, 10);
    // The links name the staging's path, or the title when that path is empty.
    historykit::addFileLinks(this, frame, links, m_staging->path.isEmpty() ? title : m_staging->path);
    QVBoxLayout *layout = frame.column;
    layout->addLayout(makeSideSwitch());
    layout->addWidget(makeNote());
    addLines(layout, theme);
    layout->addWidget(makeMessage());
    layout->addLayout(makeActions());
    // Both signals draw again, so the hunk and line buttons follow the current row and the
    // selection; rerender keeps whatever message is shown.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { rerender(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { rerender(); });

    const DiffSides &current = m_staging->sides;
    // Opens on the staged side only when the unstaged bytes are empty and the staged ones are not;
    // in every other case, including a file with no changes, on the side not yet staged.
    m_staged = current.unstaged.bytes.isEmpty() && !current.staged.bytes.isEmpty();
    // The model has its rows before fitHeight asks the view for row 0's height.
    showSide(m_staged);
    fitHeight();
    // The keyboard starts in the lines, on the first change.
    m_view->setFocus();
}

QHBoxLayout *PartialDiffDialog::makeSideSwitch()
{
    // The two sides by the names the plain diff view gives them, in its order; a file with one
    // side has that side's name as a title instead.
    auto *sides = new QHBoxLayout;
    sides->setSpacing(6);
    m_stagedSide = makeButton(QStringLiteral("diffStagedSide"), QStringLiteral("toggle"), this);
    m_unstagedSide = makeButton(QStringLiteral("diffUnstagedSide"), QStringLiteral("toggle"), this);
    // A click toggles the pressed button, and render then sets both checks back to match m_staged.
    for (QPushButton *side : {m_stagedSide, m_unstagedSide}) {
        side->setCheckable(true);
        side->setAutoDefault(false);
        sides->addWidget(side);
    }
    setButtonText(m_stagedSide, QStringLiteral("Уже добавлено в индекс"));
    setButtonText(m_unstagedSide, QStringLiteral("Незакоммиченные изменения"));
    connect(m_unstagedSide, &QPushButton::clicked, this, [this] { showSide(false); });
    connect(m_stagedSide, &QPushButton::clicked, this, [this] { showSide(true); });
    // Empty for now: render gives the title its text.
    m_sideTitle = makeText(QString(), QString(), 0, QFont::Bold);
    m_sideTitle->setObjectName(QStringLiteral("diffSideTitle"));
    sides->addWidget(m_sideTitle);
    sides->addStretch(1);
    return sides;
}

LocalizedText *PartialDiffDialog::makeNote()
{
    m_note = makeText(QString(), QStringLiteral("secondary"), 9);
    m_note->setObjectName(QStringLiteral("diffWholeFileOnly"));
    m_note->setWordWrap(true);
    return m_note;
}

void PartialDiffDialog::addLines(QVBoxLayout *layout, const Theme &theme)
{
    m_model = new DiffLinesModel(this);
    m_view = new DiffLinesView(this);
    m_view->setModel(m_model);
    m_view->setTheme(theme);
    m_model->setTheme(theme);
    m_view->setAccessibleName(AppLanguage::localize(QStringLiteral("Строки изменений")));
    // The same minimum width as m_empty, so the dialog keeps its width when one replaces the
    // other.
    m_view->setMinimumWidth(860);
    layout->addWidget(m_view, 1);
    // Only one of m_view and m_empty is visible at a time; render chooses.
    m_empty = makeText(QStringLiteral("Изменения для этого файла не найдены."), QStringLiteral("secondary"));
    m_empty->setObjectName(QStringLiteral("diffEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumSize(860, 160);
    layout->addWidget(m_empty, 1);
}

LocalizedText *PartialDiffDialog::makeMessage()
{
    m_message = makeText(QString(), QStringLiteral("secondary"), 9);
    m_message->setObjectName(QStringLiteral("diffMessage"));
    m_message->setWordWrap(true);
    // Selectable so the message can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return m_message;
}

QPushButton *PartialDiffDialog::addAction(QHBoxLayout *row, const QString &name, const QString &kind,
                                          const QString &text, const QKeySequence &keys, Direction direction,
                                          bool wholeHunk)
{
    QPushButton *button = makeButton(name, kind, this);
    setButtonText(button, text);
    button->setToolTip(shortcuts::tip(button->text(), keys));
    connect(button, &QPushButton::clicked, this, [this, direction, wholeHunk] { act(direction, wholeHunk); });
    auto *shortcut = new QShortcut(keys, this);
    // The shortcut belongs to the dialog and fires from any focused child; the check stops a key
    // from acting on a side whose buttons are hidden, or while a run has them disabled.
    connect(shortcut, &QShortcut::activated, this, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
    row->addWidget(button);
    return button;
}

QHBoxLayout *PartialDiffDialog::makeActions()
{
    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    // The discard buttons come first, on the left, separated from stage and unstage by the
    // stretch.
    m_discardHunk = addAction(actions, QStringLiteral("discardHunk"), QStringLiteral("text"),
                              QStringLiteral("Отменить фрагмент"), discardHunkKey(), Direction::Discard, true);
    m_discardLines = addAction(actions, QStringLiteral("discardLines"), QStringLiteral("text"),
                               QStringLiteral("Отменить строки"), discardLinesKey(), Direction::Discard, false);
    // Never the dialog's default: Enter must not throw lines away.
    m_discardHunk->setAutoDefault(false);
    m_discardLines->setAutoDefault(false);
    actions->addStretch(1);
    m_unstageHunk = addAction(actions, QStringLiteral("unstageHunk"), QStringLiteral("outlined"),
                              QStringLiteral("Убрать фрагмент"), unstageHunkKey(), Direction::Unstage, true);
    m_unstageLines = addAction(actions, QStringLiteral("unstageLines"), QStringLiteral("filled"),
                               QStringLiteral("Убрать строки"), unstageLinesKey(), Direction::Unstage, false);
    m_stageHunk = addAction(actions, QStringLiteral("stageHunk"), QStringLiteral("outlined"),
                            QStringLiteral("Добавить фрагмент"), stageHunkKey(), Direction::Stage, true);
    m_stageLines = addAction(actions, QStringLiteral("stageLines"), QStringLiteral("filled"),
                             QStringLiteral("Добавить строки"), stageLinesKey(), Direction::Stage, false);
    // Where lines cannot be chosen (binary, a submodule, too large, deleted): the whole file.
    m_unstageFile = makeButton(QStringLiteral("unstageFile"), QStringLiteral("outlined"), this);
    setButtonText(m_unstageFile, QStringLiteral("Убрать файл из индекса"));
    // runWhole returns at once when the staging has no whole-file step.
    connect(m_unstageFile, &QPushButton::clicked, this, [this] { runWhole(false); });
    actions->addWidget(m_unstageFile);
    m_stageFile = makeButton(QStringLiteral("stageFile"), QStringLiteral("filled"), this);
    setButtonText(m_stageFile, QStringLiteral("Добавить файл в индекс"));
    connect(m_stageFile, &QPushButton::clicked, this, [this] { runWhole(true); });
    actions->addWidget(m_stageFile);
    m_close = makeButton(QStringLiteral("diffClose"), QStringLiteral("text"), this);
    setButtonText(m_close, QStringLiteral("Закрыть"));
    // Close accepts the dialog, however the actions went.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(m_close);
    return actions;
}

void PartialDiffDialog::fitHeight()
{
    // As tall as the longer side needs, within bounds: a one-line change gets a small dialog.
    int rows = 0;
    // Example: sides with 3 and 40 newlines give 42 rows; at 20 pixels a row that is 42 × 20 + 16
    // = 856, held to 520. One newline gives 3 × 20 + 16 = 76, raised to 140.
    for (const RawDiff *side : {&m_staging->sides.unstaged, &m_staging->sides.staged})
        rows = std::max(rows, int(side->bytes.count('\n')) + 2);
    // Without a positive height for row 0, as with no rows, the font's height plus 2 is used.
    const int rowHeight = m_view->sizeHintForRow(0) > 0 ? m_view->sizeHintForRow(0) : QFontMetrics(m_view->font()).height() + 2;
    m_view->setMinimumHeight(std::clamp(rows * rowHeight + 16, 140, 520));
}

void PartialDiffDialog::rerender()
{
    // The message's source and its error flag are kept, so a change of selection does not lose or
    // recolour it.
    render(m_message->source(), m_messageIsError);
}

void PartialDiffDialog::chooseRow(int row)
{
    // A row outside the model, such as a negative one, leaves the current row and the selection as
    // they were.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // A changed line is chosen as well, so that both the hunk's and the lines' actions are ready;
    // not where only the whole file can go.
    const bool change = (index.flags() & Qt::ItemIsSelectable) && m_staging->sides.wholeFileOnly.isEmpty();
    // A context line, or any line of a whole-file-only side, becomes current without a selection,
    // so no line action is enabled; the hunk actions follow the current row alone.
    m_view->selectionModel()->setCurrentIndex(index, change ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                            : QItemSelectionModel::Clear);
    m_view->scrollTo(index);
}

namespace {

// The side's lines as git's layer parsed them when it read them; parsed here only for sides made
// without it.
std::optional<FileDiffHunks> parsedSide(const DiffSides &sides, bool staged)
{
    const std::optional<FileDiffHunks> &parsed = staged ? sides.stagedHunks : sides.unstagedHunks;
    const RawDiff &side = staged ? sides.staged : sides.unstaged;
    // A side already parsed comes back as it is; an empty side without a parse, even one too
    // large, gives no hunks rather than a parse of nothing.
    if (parsed || side.bytes.isEmpty())
        return parsed;
    return FileDiffHunks::parse(side.bytes);
}

} // namespace

void PartialDiffDialog::showSide(bool staged)
{
    m_staged = staged;
    m_hunks = parsedSide(m_staging->sides, staged);
    // Without hunks the model gets an empty FileDiffHunks and shows no rows.
    m_model->setHunks(m_hunks ? *m_hunks : FileDiffHunks());
    // Switching sides clears any message.
    render(QString(), false);
    chooseRow(m_model->firstChangeRow());
}

void PartialDiffDialog::render(const QString &message, bool error)
{
    const DiffSides &sides = m_staging->sides;
    // A side too large still counts as present with no bytes, so the switch and whole-file buttons
    // can show for it.
    const bool hasUnstaged = !sides.unstaged.bytes.isEmpty() || sides.unstaged.tooLarge;
    const bool hasStaged = !sides.staged.bytes.isEmpty() || sides.staged.tooLarge;
    const bool both = hasUnstaged && hasStaged;
    m_unstagedSide->setVisible(both);
    m_stagedSide->setVisible(both);
    m_unstagedSide->setChecked(!m_staged);
    m_stagedSide->setChecked(m_staged);
    const bool nothing = !hasUnstaged && !hasStaged;
    m_sideTitle->setSource(sides.untracked ? QStringLiteral("Новый файл")
                                           : m_staged ? QStringLiteral("Уже добавлено в индекс")
                                                      : QStringLiteral("Незакоммиченные изменения"));
    // The title stands in for the switch only when there is exactly one side.
    m_sideTitle->setVisible(!both && !nothing);
    m_empty->setVisible(nothing);
    m_view->setVisible(!nothing);

    // Line actions need hunks on the side shown, and a file whose lines may be chosen.
    const bool lines = m_hunks && !m_hunks->hunks.isEmpty() && sides.wholeFileOnly.isEmpty();
    QString note;
    if (!sides.wholeFileOnly.isEmpty())
        note = QStringLiteral("Только целиком: ") + sides.wholeFileOnly;
    else if (m_model->rowCount() == 0 && !nothing && !sides.untracked)
        note = QStringLiteral("Изменений на этой стороне нет.");
    m_note->setSource(note);
    m_note->setVisible(!note.isEmpty());
    const bool selected = m_view->selectionModel()->hasSelection();
    // A current row outside any hunk leaves the hunk buttons disabled.
    const bool current = m_model->hunkAt(m_view->currentIndex().row()) >= 0;
    m_stageHunk->setVisible(!m_staged && lines);
    m_stageLines->setVisible(!m_staged && lines);
    // An untracked file has no discard: it would have nothing to go back to.
    m_discardHunk->setVisible(!m_staged && lines && !sides.untracked);
    m_discardLines->setVisible(!m_staged && lines && !sides.untracked);
    m_unstageHunk->setVisible(m_staged && lines);
    m_unstageLines->setVisible(m_staged && lines);
    // The whole-file buttons need both a reason for whole-file-only and a whole step in the
    // staging.
    const bool wholeOnly = !sides.wholeFileOnly.isEmpty() && m_staging->whole;
    m_stageFile->setVisible(wholeOnly && hasUnstaged && !m_staged);
    // Also on the side not yet staged when that side is empty, as when the constructor stays there
    // because the staged side is too large to have bytes.
    m_unstageFile->setVisible(wholeOnly && hasStaged && (m_staged || !hasUnstaged));
    m_stageFile->setEnabled(!m_running);
    m_unstageFile->setEnabled(!m_running);
    for (QPushButton *hunk : {m_stageHunk, m_discardHunk, m_unstageHunk})
        hunk->setEnabled(!m_running && current);
    for (QPushButton *line : {m_stageLines, m_discardLines, m_unstageLines})
        line->setEnabled(!m_running && selected);
    // Enter takes the side's own step for the current hunk (or the whole file), never a discard.
    QPushButton *main = m_stageHunk->isVisibleTo(this) ? m_stageHunk
        : m_unstageHunk->isVisibleTo(this)             ? m_unstageHunk
        : m_stageFile->isVisibleTo(this)               ? m_stageFile
        : m_unstageFile->isVisibleTo(this)             ? m_unstageFile
                                                        : m_close;
    // Only one default, and the discard buttons are never in this list.
    for (QPushButton *button : {m_stageHunk, m_unstageHunk, m_stageFile, m_unstageFile, m_close})
        button->setDefault(button == main);
    m_messageIsError = error;
    m_message->setSource(message);
    // setStyleProperty, so the new role changes the message's colour.
    setStyleProperty(m_message, "role", error ? QStringLiteral("error") : QStringLiteral("secondary"));
    m_message->setVisible(!message.isEmpty());
}

void PartialDiffDialog::act(Direction direction, bool wholeHunk)
{
    // One step at a time; with no hunks there is nothing to choose from.
    if (m_running || !m_hunks)
        return;
    FileDiffHunks::Selection selection;
    if (wholeHunk) {
        const int hunk = m_model->hunkAt(m_view->currentIndex().row());
        if (hunk < 0)
            return;
        selection = m_hunks->wholeHunk(hunk);
    } else {
        for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes())
            selection.insert({index.data(DiffLinesModel::HunkRole).toInt(), index.data(DiffLinesModel::LineRole).toInt()});
    }
    // A selection with no lines returns without running.
    if (selection.isEmpty())
        return;
    run(direction, std::move(selection));
}

QCoro::Task<> PartialDiffDialog::run(Direction direction, FileDiffHunks::Selection selection)
{
    // The QPointer turns null if the dialog is deleted during the await; it is checked before any
    // member is touched.
    QPointer<PartialDiffDialog> self(this);
    // Held here too: the dialog may close while git runs.
    const std::shared_ptr<PartialStaging> staging = m_staging;
    // The side's bytes as they were when the lines were chosen, taken before the await.
    const QByteArray shownBytes = (m_staged ? staging->sides.staged : staging->sides.unstaged).bytes;
    // With m_running set, render disables every action button until the outcome comes.
    m_running = true;
    render(QString(), false);
    const PartialOutcome outcome = co_await staging->apply(direction, std::move(selection), shownBytes);
    // With the dialog gone there is nothing to show the outcome in.
    if (!self)
        co_return;
    m_running = false;
    showOutcome(outcome);
}

QCoro::Task<> PartialDiffDialog::runWhole(bool stage)
{
    // Same guards as act, and nothing to run without a whole step.
    if (m_running || !m_staging->whole)
        co_return;
    QPointer<PartialDiffDialog> self(this);
    const std::shared_ptr<PartialStaging> staging = m_staging;
    m_running = true;
    render(QString(), false);
    const PartialOutcome outcome = co_await staging->whole(stage);
    if (!self)
        co_return;
    m_running = false;
    showOutcome(outcome);
}

void PartialDiffDialog::showOutcome(const PartialOutcome &outcome)
{
    // The view stays where it was, on the same row (or the nearest one), with the new state.
    const int scroll = m_view->verticalScrollBar()->value();
    const int row = m_view->currentIndex().row();
    // The shared staging gets the new sides, so each holder of it sees them.
    m_staging->sides = outcome.sides;
    // A side the action emptied gives way to the other one.
    const bool stagedEmpty = outcome.sides.staged.bytes.isEmpty() && !outcome.sides.staged.tooLarge;
    const bool unstagedEmpty = outcome.sides.unstaged.bytes.isEmpty() && !outcome.sides.unstaged.tooLarge;
    bool staged = m_staged;
    // Example: unstaging the last staged lines while unstaged ones remain moves the view to the
    // unstaged side; with both sides empty it stays.
    if (staged && stagedEmpty && !unstagedEmpty)
        staged = false;
    else if (!staged && unstagedEmpty && !stagedEmpty)
        staged = true;
    m_staged = staged;
    m_hunks = parsedSide(m_staging->sides, staged);
    m_model->setHunks(m_hunks ? *m_hunks : FileDiffHunks());
    // Scroll put back after the reset; chooseRow then scrolls only if the row is out of sight.
    m_view->verticalScrollBar()->setValue(scroll);
    if (m_model->rowCount() > 0)
        chooseRow(std::clamp(row, 0, m_model->rowCount() - 1));
    // Last, so the buttons match the row chooseRow made current and the outcome's message shows.
    render(outcome.message, outcome.error);
}

} // namespace tarnwick
