#pragma once

#include "app/DialogHost.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <memory>

class QLabel;
class QPushButton;

namespace tarnwick {

class LocalizedText;
struct Theme;

// The lines of one side of a file's diff, one row each: a hunk's header in plain words ("Строки
// 12–20"), then its lines. Only changed lines can be selected. A screen reader hears each row on its
// own: its kind (added, removed, unchanged) and its text.
class DiffLinesModel : public QAbstractListModel
{
public:
    enum Role { KindRole = Qt::UserRole + 1, OldNumberRole, NewNumberRole, HunkRole, LineRole };

    using QAbstractListModel::QAbstractListModel;
    void setHunks(const FileDiffHunks &hunks);
    // The colours of added and removed lines and of hunk headers.
    void setTheme(const Theme &theme) { m_theme = &theme; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The row of a hunk's header, or of the line `line` of hunk `hunk`; -1 when there is none.
    int rowOf(int hunk, int line = -1) const;
    // The hunk a row belongs to (its header's, for a header), or -1.
    int hunkAt(int row) const;
    // The first added or removed line; the first row when there is none, -1 when there are no rows.
    int firstChangeRow() const;
    // "Строки 12–20" (the lines of the side the hunk leaves), "Строка 7".
    static QString hunkTitle(const FileDiffHunks::Hunk &hunk);

private:
    struct Row {
        char kind; // 'H' a hunk's header, else the line's own
        int hunk;
        int line;
        QString text;
        int oldNumber;
        int newNumber;
    };
    QList<Row> m_rows;
    const Theme *m_theme = nullptr;
};

class DiffLinesView : public QListView
{
public:
    explicit DiffLinesView(QWidget *parent = nullptr);
    void setTheme(const Theme &theme);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A file's diff, line by line, with its hunks and lines to stage, unstage or discard. The side not
// yet staged and the staged side are shown one at a time, switchable when the file has both.
class PartialDiffDialog : public QDialog
{
public:
    PartialDiffDialog(const QString &title, std::shared_ptr<PartialStaging> staging, const Theme &theme,
                      QWidget *parent = nullptr);

    DiffLinesView *view() const { return m_view; }
    bool showingStaged() const { return m_staged; }
    // Shows the staged side, or the side not yet staged.
    void showSide(bool staged);

private:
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
