/*
 * Turns one file's diff hunks into a flat list model and shows it in a QListView. setHunks
 * rebuilds the rows: for each hunk, a header row of kind 'H', then one row per line with its kind,
 * its hunk and line indices, and its old and new numbers. data renders a row as two number
 * columns, the kind mark and the text, gives screen readers spoken text and a line number, and
 * colours rows by kind when a theme is set. flags leaves only added and removed rows selectable,
 * and DiffLinesView's Space key toggles the current row. rowOf, firstChangeRow and hunkAt map
 * between rows and hunk/line positions.
 */
#include "dialogs/DiffLines.h"

#include "l10n/AppLanguage.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QKeyEvent>
#include <QStringDecoder>

namespace tarnwick {
namespace {

// For display only: bytes that are not UTF-8 show as replacement characters; the patch is made
// from the bytes themselves.
QString shown(const QByteArray &text)
{
    // Strips every trailing '\n' and '\r', so "x\r\n" becomes "x".
    QByteArray line = text;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A new decoder per call keeps partial sequences from one line from affecting the next.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(line);
}

QString kindWord(char kind)
{
    // The default covers unchanged rows and any kind not listed.
    switch (kind) {
    case '+':
        return AppLanguage::localize(QStringLiteral("Добавлено"));
    case '-':
        return AppLanguage::localize(QStringLiteral("Удалено"));
    case '\\':
        return AppLanguage::localize(QStringLiteral("Примечание"));
    default:
        return AppLanguage::localize(QStringLiteral("Без изменений"));
    }
}

} // namespace

void DiffLinesModel::setHunks(const FileDiffHunks &hunks)
{
    // The reset brackets the rebuild, so attached views drop their old rows and indexes.
    beginResetModel();
    m_rows.clear();
    for (int h = 0; h < hunks.hunks.size(); ++h) {
        const FileDiffHunks::Hunk &hunk = hunks.hunks[h];
        const QString section = shown(hunk.section).trimmed();
        // Header rows use line -1 and numbers 0, which leave their number columns blank. rowOf(h,
        // -1) finds them.
        m_rows.append(Row{'H', h, -1, section.isEmpty() ? hunkTitle(hunk) : hunkTitle(hunk) + QStringLiteral("  ·  ") + section, 0, 0});
        for (int l = 0; l < hunk.lines.size(); ++l) {
            const FileDiffHunks::Line &line = hunk.lines[l];
            m_rows.append(Row{line.kind, h, l, shown(line.text), line.oldNumber, line.newNumber});
        }
    }
    endResetModel();
}

QString DiffLinesModel::hunkTitle(const FileDiffHunks::Hunk &hunk)
{
    // The lines as the side that has them numbers them: the new side, or the old one for a hunk
    // that only removes.
    const bool onlyRemoves = hunk.newCount == 0;
    // Trace: oldStart 10, oldCount 3, newCount 0 gives "Строки 10–12 (удалены)". newStart 5,
    // newCount 1 gives "Строка 5".
    const int start = onlyRemoves ? hunk.oldStart : hunk.newStart;
    const int count = onlyRemoves ? hunk.oldCount : hunk.newCount;
    const QString lines = count <= 1 ? AppLanguage::localize(QStringLiteral("Строка")) + u' ' + QString::number(start)
                                     : AppLanguage::localize(QStringLiteral("Строки")) + u' ' + QString::number(start)
            + u'–' + QString::number(start + count - 1);
    return onlyRemoves ? lines + u' ' + AppLanguage::localize(QStringLiteral("(удалены)")) : lines;
}

int DiffLinesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DiffLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        if (row.kind == 'H')
            return row.text;
        // A number of 0 or less leaves its column blank, so an added line shows only its new
        // number.
        const QString old = row.oldNumber > 0 ? QString::number(row.oldNumber) : QString();
        const QString now = row.newNumber > 0 ? QString::number(row.newNumber) : QString();
        // Both columns are padded to 5 characters so the text starts in the same column in the
        // monospace font. rightJustified does not truncate, so a 6-digit number pushes its row's
        // text right.
        return old.rightJustified(5) + u' ' + now.rightJustified(5) + QStringLiteral("  ") + QChar::fromLatin1(row.kind)
            + u' ' + row.text;
    }
    case Qt::AccessibleTextRole:
        if (row.kind == 'H')
            return AppLanguage::localize(QStringLiteral("Фрагмент")) + QStringLiteral(": ") + row.text;
        return kindWord(row.kind) + QStringLiteral(": ") + row.text;
    case Qt::AccessibleDescriptionRole:
        if (row.kind == 'H')
            return QVariant();
        return AppLanguage::localize(QStringLiteral("Строка")) + u' '
            + QString::number(row.newNumber > 0 ? row.newNumber : row.oldNumber);
    case Qt::ToolTipRole:
        return row.kind == 'H' ? QVariant() : QVariant(row.text);
    case Qt::BackgroundRole:
        // Without a theme, every row falls back to the view's own colours.
        if (!m_theme)
            return {};
        if (row.kind == '+')
            return Theme::alpha(m_theme->diffAdded, 0.14);
        if (row.kind == '-')
            return Theme::alpha(m_theme->diffRemoved, 0.14);
        if (row.kind == 'H')
            return Theme::alpha(m_theme->primary, 0.08);
        return {};
    case Qt::ForegroundRole:
        if (!m_theme)
            return {};
        if (row.kind == '+')
            return m_theme->diffAdded;
        if (row.kind == '-')
            return m_theme->diffRemoved;
        if (row.kind == 'H' || row.kind == '\\')
            return m_theme->onSurfaceVariant;
        return m_theme->onSurface;
    // The custom roles expose the raw row fields to callers.
    case KindRole:
        return QChar::fromLatin1(row.kind);
    case OldNumberRole:
        return row.oldNumber;
    case NewNumberRole:
        return row.newNumber;
    case HunkRole:
        return row.hunk;
    case LineRole:
        return row.line;
    default:
        return {};
    }
}

Qt::ItemFlags DiffLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    const char kind = m_rows[index.row()].kind;
    // Every row can be the current one (the keyboard walks all of them); only changes are chosen.
    return kind == '+' || kind == '-' ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

int DiffLinesModel::rowOf(int hunk, int line) const
{
    // A linear scan that returns -1 when no row matches.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].hunk == hunk && m_rows[i].line == line)
            return i;
    return -1;
}

int DiffLinesModel::firstChangeRow() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == '+' || m_rows[i].kind == '-')
            return i;
    // When nothing changed, this is row 0, a header, or -1 for an empty model.
    return m_rows.isEmpty() ? -1 : 0;
}

int DiffLinesModel::hunkAt(int row) const
{
    // Out-of-range rows, including -1, give -1.
    return row >= 0 && row < m_rows.size() ? m_rows[row].hunk : -1;
}

DiffLinesView::DiffLinesView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("diffLines"));
    // Every row has the same height, so the view need not measure each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 11.5 × 0.75 = 8.625 points.
    setFont(monospaceFont(11.5 * 0.75));
    setFrameShape(QFrame::NoFrame);
    // Long lines are not elided. They widen the content, and the horizontal scroll bar appears.
    setTextElideMode(Qt::ElideNone);
}

void DiffLinesView::setTheme(const Theme &theme)
{
    // The space beside the rows is the list's own: an item's side padding is painted for the
    // chosen rows alone (those the style sheet paints), which shifted their text off the columns.
    setStyleSheet(QStringLiteral("QListView#diffLines { background: %1; color: %2; border-radius: 10px; padding: 6px 6px; }"
                                 "QListView#diffLines::item { padding: 1px 0; }"
                                 "QListView#diffLines::item:selected { background: %3; color: %2; }")
                      .arg(theme.field.name(), theme.onSurface.name(), Theme::alpha(theme.primary, 0.28).name(QColor::HexArgb)));
}

void DiffLinesView::keyPressEvent(QKeyEvent *event)
{
    // Space toggles the current line in or out of the selection.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        const QModelIndex current = currentIndex();
        // Space on a header or unchanged row does nothing, but the return below still consumes it,
        // so it never reaches QListView.
        if (current.flags() & Qt::ItemIsSelectable)
            selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        return;
    }
    // Every other key keeps QListView's own handling.
    QListView::keyPressEvent(event);
}

} // namespace tarnwick
