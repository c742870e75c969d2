#pragma once

#include "git/PartialPatch.h"

#include <QAbstractListModel>
#include <QListView>

namespace tarnwick {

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

} // namespace tarnwick
