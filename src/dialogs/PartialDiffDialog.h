#pragma once

#include "app/DialogHost.h"
#include "dialogs/DiffLines.h"

#include <QDialog>
#include <memory>

class QHBoxLayout;
class QKeySequence;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
struct Theme;

// A file's diff, line by line, with its hunks and lines to stage, unstage or discard. The side not
// yet staged and the staged side are shown one at a time, switchable when the file has both.
class PartialDiffDialog : public QDialog
{
public:
    PartialDiffDialog(const QString &title, std::shared_ptr<PartialStaging> staging, const Theme &theme,
                      QWidget *parent = nullptr, FileLinks links = {});

    DiffLinesView *view() const { return m_view; }
    bool showingStaged() const { return m_staged; }
    // Shows the staged side, or the side not yet staged.
    void showSide(bool staged);

private:
    // The switch between the two sides, or the title of the only one.
    QHBoxLayout *makeSideSwitch();
    LocalizedText *makeNote();
    // The lines, and in their place when there are none, the word that says so.
    void addLines(QVBoxLayout *layout, const Theme &theme);
    LocalizedText *makeMessage();
    // A button acting on the chosen lines or the current hunk, with its own key, added to `row`.
    QPushButton *addAction(QHBoxLayout *row, const QString &name, const QString &kind, const QString &text,
                           const QKeySequence &keys, FileDiffHunks::Direction direction, bool wholeHunk);
    QHBoxLayout *makeActions();
    void fitHeight();
    // Acts on the selected lines, or on every line of the current hunk.
    void act(FileDiffHunks::Direction direction, bool wholeHunk);
    QCoro::Task<> run(FileDiffHunks::Direction direction, FileDiffHunks::Selection selection);
    QCoro::Task<> runWhole(bool stage);
    // Shows what an action gave, staying where the view was.
    void showOutcome(const PartialOutcome &outcome);
    void render(const QString &message, bool error);
    // Draws again with the message shown.
    void rerender();
    // Makes `row` the current one, chosen when it is a changed line.
    void chooseRow(int row);

    std::shared_ptr<PartialStaging> m_staging;
    std::optional<FileDiffHunks> m_hunks; // of the side shown
    bool m_staged = false;
    bool m_running = false;
    DiffLinesModel *m_model = nullptr;
    DiffLinesView *m_view = nullptr;
    QPushButton *m_unstagedSide = nullptr;
    QPushButton *m_stagedSide = nullptr;
    QPushButton *m_stageHunk = nullptr;
    QPushButton *m_stageLines = nullptr;
    QPushButton *m_discardHunk = nullptr;
    QPushButton *m_discardLines = nullptr;
    QPushButton *m_unstageHunk = nullptr;
    QPushButton *m_unstageLines = nullptr;
    QPushButton *m_stageFile = nullptr;
    QPushButton *m_unstageFile = nullptr;
    QPushButton *m_close = nullptr;
    LocalizedText *m_sideTitle = nullptr;
    LocalizedText *m_empty = nullptr;
    LocalizedText *m_note = nullptr;
    LocalizedText *m_message = nullptr;
    bool m_messageIsError = false;
};

} // namespace tarnwick
