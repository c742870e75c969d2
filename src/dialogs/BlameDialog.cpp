/*
 * Shows who last changed each line of one file. BlameModel keeps one slot per line number and
 * fills the slots as batches arrive. BlameDelegate paints each row with a commit column, the line
 * number and the text. BlameDialog switches a stacked widget between loading, failed, empty and
 * lines pages. load() runs once the dialog first shows: its callback adds each batch and shows the
 * list as soon as any line exists, and the final result chooses between the failure page, a note
 * above lines already shown, and the empty page. Double-click, Enter or the show button open the
 * current line's commit through the request's callbacks.
 */
#include "dialogs/BlameDialog.h"

#include "dialogs/DialogKit.h"
#include "dialogs/HistoryKit.h"
#include "widgets/CommitText.h"
#include "l10n/AppLanguage.h"
#include "widgets/ProgressRing.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Indices of the stacked widget's pages, which are inserted in this order; face() names them in
// the same order.
enum Face { Loading, Failed, Empty, Lines };

} // namespace

void BlameModel::add(const QList<BlameLine> &lines)
{
    // lowest starts at the old row count, so if a batch places nothing, no change is reported.
    int highest = int(m_lines.size());
    int lowest = highest;
    for (const BlameLine &line : lines) {
        highest = std::max(highest, line.line);
        if (line.line >= 1)
            lowest = std::min(lowest, line.line - 1);
    }
    if (highest > m_lines.size()) {
        beginInsertRows(QModelIndex(), int(m_lines.size()), highest - 1);
        m_lines.resize(highest);
        for (const BlameLine &line : lines)
            if (line.line >= 1)
                m_lines[line.line - 1] = line;
        endInsertRows();
    } else {
        for (const BlameLine &line : lines)
            if (line.line >= 1)
                m_lines[line.line - 1] = line;
    }
    // Lines that were waiting, and the line after each (it may no longer start a run).
    if (lowest < m_lines.size())
        Q_EMIT dataChanged(index(lowest), index(int(m_lines.size()) - 1));
}

const BlameLine *BlameModel::line(int row) const
{
    // Returns null for rows out of range and for slots not yet filled, whose line number is still
    // 0.
    return row >= 0 && row < m_lines.size() && m_lines[row].line > 0 ? &m_lines[row] : nullptr;
}

// A row starts a run when it is known and the row above is unknown, out of range or from another
// commit. Row 0 therefore starts a run as soon as it is known.
bool BlameModel::runStart(int row) const
{
    const BlameLine *here = line(row);
    const BlameLine *above = line(row - 1);
    return here && (!above || above->hash != here->hash);
}

int BlameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant BlameModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end yield no data. Unknown rows still answer NumberRole and the accessible
    // text, so they read as loading.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const BlameLine *known = line(index.row());
    const QString number = QString::number(index.row() + 1);
    switch (role) {
    case Qt::DisplayRole:
        return known ? known->text : QString();
    case KnownRole:
        return known != nullptr;
    case RunStartRole:
        return runStart(index.row());
    case HashRole:
        return known ? known->hash : QString();
    case PathRole:
        return known ? known->path : QString();
    case UncommittedRole:
        return known && known->uncommitted();
    case NumberRole:
        return index.row() + 1;
    case AuthorRole:
        return known ? known->author : QString();
    case DayRole:
        return known ? commitDay(known->date) : QString();
    case Qt::ToolTipRole:
        // Only committed lines get a tooltip, with the short hash and the commit summary.
        return known && !known->uncommitted() ? QVariant(historykit::shortHash(known->hash) + QStringLiteral(" — ") + known->summary)
                                              : QVariant();
    case Qt::AccessibleTextRole:
        return AppLanguage::localize(QStringLiteral("Строка")) + u' ' + number + QStringLiteral(": ")
            + (known ? known->text : AppLanguage::localize(QStringLiteral("загружается")));
    case Qt::AccessibleDescriptionRole:
        if (!known)
            return QVariant();
        if (known->uncommitted())
            return AppLanguage::localize(QStringLiteral("Не закоммичено"));
        return historykit::shortHash(known->hash) + QStringLiteral(", ") + known->author + QStringLiteral(", ")
            + commitDay(known->date);
    default:
        return {};
    }
}

BlameDelegate::BlameDelegate(const Theme &theme, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_theme(theme)
{
}

QSize BlameDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row has one fixed height, the line spacing plus 6 pixels, which matches the view's
    // uniform item sizes.
    return QSize(600, option.fontMetrics.lineSpacing() + 6);
}

void BlameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    const bool start = index.data(BlameModel::RunStartRole).toBool();
    const bool known = index.data(BlameModel::KnownRole).toBool();
    // The commit column is commitWidth wide with 6 pixels of padding on each side. The number
    // column, as wide as five digits, follows it, and the text starts 14 pixels after the number.
    const QRect commit(row.left() + 6, row.top(), commitWidth - 12, row.height());
    const int numberWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("00000"));
    const QRect number(row.left() + commitWidth, row.top(), numberWidth, row.height());
    const QRect text(number.right() + 14, row.top(), row.right() - number.right() - 14, row.height());

    painter->fillRect(QRect(row.left(), row.top(), commitWidth, row.height()), Theme::alpha(m_theme.primary, 0.05));
    // The list has no selection, so the focused row is shown by this stronger tint alone.
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(row, Theme::alpha(m_theme.primary, 0.16));
    // A run's first line carries its commit, with a line above to set the run apart.
    if (start && index.row() > 0) {
        painter->setPen(QPen(Theme::alpha(m_theme.outlineVariant, 0.9), 1));
        painter->drawLine(row.left(), row.top(), row.right(), row.top());
    }
    // An unknown row shows only an ellipsis in the commit column.
    if (!known) {
        painter->setPen(m_theme.onSurfaceVariant);
        painter->drawText(commit, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("…"));
    } else if (start && index.data(BlameModel::UncommittedRole).toBool()) {
        painter->setPen(m_theme.amber);
        painter->drawText(commit, Qt::AlignLeft | Qt::AlignVCenter, AppLanguage::localize(QStringLiteral("Не закоммичено")));
    } else if (start) {
        // The hash and the day keep their places; the author's name gives way.
        const QFontMetrics &metrics = option.fontMetrics;
        const QString hash = historykit::shortHash(index.data(BlameModel::HashRole).toString());
        const QString day = index.data(BlameModel::DayRole).toString();
        const int hashWidth = metrics.horizontalAdvance(hash) + 10;
        const int dayWidth = metrics.horizontalAdvance(day);
        painter->setPen(m_theme.primary);
        painter->drawText(commit, Qt::AlignLeft | Qt::AlignVCenter, hash);
        painter->setPen(m_theme.onSurfaceVariant);
        painter->drawText(commit, Qt::AlignRight | Qt::AlignVCenter, day);
        // The author gets what remains between the hash and the day. If the commit rectangle is
        // 200 wide, the hash 60 (plus 10) and the day 80, the author has 200 − 70 − 80 − 10 = 40
        // pixels and is elided to fit.
        const QRect author(commit.left() + hashWidth, commit.top(), commit.width() - hashWidth - dayWidth - 10, commit.height());
        painter->setPen(m_theme.onSurface);
        painter->drawText(author, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(BlameModel::AuthorRole).toString(), Qt::ElideRight, author.width()));
    } else {
        // Later lines of a run show only a vertical bar in the commit column, tying them to the
        // run's first line.
        painter->setPen(QPen(Theme::alpha(m_theme.primary, 0.35), 2));
        painter->drawLine(commit.left() + 3, row.top(), commit.left() + 3, row.bottom());
    }
    painter->setPen(m_theme.onSurfaceVariant);
    painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter, index.data(BlameModel::NumberRole).toString());
    painter->setPen(m_theme.onSurface);
    // Tabs in the file's lines are expanded so the code keeps its indentation.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

BlameDialog::BlameDialog(BlameRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("blameDialog"), QStringLiteral("blame"),
                                                QStringLiteral("Кто менял строки"), size, theme);
    // An empty revision means the file as it is now in the working folder.
    const QString where = m_request.revision.isEmpty()
        ? AppLanguage::localize(QStringLiteral("как он сейчас в рабочей папке"))
        : AppLanguage::localize(QStringLiteral("в коммите ")) + historykit::shortHash(m_request.revision);
    auto *path = new QLabel(m_request.path + QStringLiteral("  ·  ") + where, this);
    path->setObjectName(QStringLiteral("blamePath"));
    path->setTextFormat(Qt::PlainText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(path);
    // The note shows the failure above lines that did arrive. It stays hidden until load() ends
    // with an error while rows exist.
    m_note = historykit::failureLabel(QStringLiteral("blameNote"), size.width());
    m_note->setAlignment(Qt::AlignLeft);
    m_note->hide();
    layout->addWidget(m_note);

    m_area = new QStackedWidget(this);
    m_area->insertWidget(Loading, historykit::centred(historykit::ring(QStringLiteral("blameProgress"), theme), m_area));
    m_failure = historykit::failureLabel(QStringLiteral("blameFailure"), size.width() - 80);
    m_area->insertWidget(Failed, historykit::centred(m_failure, m_area));
    LocalizedText *empty = makeText(QStringLiteral("Файл пуст"), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("blameEmpty"));
    m_area->insertWidget(Empty, historykit::centred(empty, m_area));
    // The model belongs to the dialog and the delegate to the list.
    m_model = new BlameModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("blameLines"));
    m_list->setAccessibleName(AppLanguage::localize(QStringLiteral("Строки файла")));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFont(monospaceFont(9));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new BlameDelegate(theme, m_list));
    m_list->setModel(m_model);
    // The dialog watches the list for Enter, which opens the current line's commit.
    m_list->installEventFilter(this);
    m_list->setStyleSheet(QStringLiteral("QListView#blameLines { background: %1; border-radius: 10px; }").arg(theme.field.name()));
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { currentChanged(); });
    // A batch can fill the current row after it was chosen, so the show button is rechecked on
    // every data change too.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { currentChanged(); });
    m_area->insertWidget(Lines, m_list);
    m_area->setCurrentIndex(Loading);
    layout->addWidget(m_area, 1);

    m_show = historykit::textButton(QStringLiteral("blameShow"), QStringLiteral("Показать изменения"), this);
    m_fileHistory = historykit::textButton(QStringLiteral("blameFileHistory"), QStringLiteral("История файла"), this);
    m_show->setEnabled(false);
    // Each button is shown only when the request supplies its callback.
    m_show->setVisible(bool(m_request.openCommit));
    m_fileHistory->setVisible(bool(m_request.fileHistory));
    connect(m_show, &QPushButton::clicked, this, [this] { openRow(m_list->currentIndex().row()); });
    connect(m_fileHistory, &QPushButton::clicked, this, [this] {
        if (m_request.fileHistory)
            m_request.fileHistory(this, m_request.path, m_request.revision);
    });
    layout->addLayout(makeButtonRow({m_fileHistory, m_show}));
}

BlameDialog::~BlameDialog()
{
    // Detaches the model from the list before the dialog's children are deleted.
    m_list->setModel(nullptr);
}

QString BlameDialog::face() const
{
    // Indexed by the current page, in the order of Face.
    static const char *const names[] = {"loading", "failed", "empty", "lines"};
    return QString::fromLatin1(names[m_area->currentIndex()]);
}

void BlameDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The load starts only on the first show.
    if (!std::exchange(m_started, true))
        load();
}

QCoro::Task<> BlameDialog::load()
{
    QPointer<BlameDialog> self(this);
    // Called for each batch as it is found. It holds only a QPointer, so a batch that arrives
    // after the dialog is gone is dropped.
    std::function<void(QList<BlameLine>)> found = [self](QList<BlameLine> lines) {
        if (!self)
            return;
        self->m_model->add(lines);
        self->showLines();
    };
    GitResult result;
    try {
        result = co_await m_request.load(this, std::move(found));
    } catch (const std::exception &error) {
        // An exception becomes a refused result, so it takes the same failure path as a failed
        // run.
        result = GitResult::refusal(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Set only when the run ends, so showLines can tell loading apart from empty.
    m_loaded = true;
    // On failure the message goes to both labels: the failure page uses it when no line arrived,
    // and the note above the list uses it when some did.
    if (result.exitCode != 0) {
        const QString message = AppLanguage::localize(QStringLiteral("Не удалось узнать, кто менял строки: ")) + result.message();
        m_failure->setText(message);
        m_note->setText(message);
        m_note->setVisible(m_model->rowCount() > 0);
    }
    showLines();
}

void BlameDialog::showLines()
{
    // Shows the lines whenever any row exists. Otherwise it shows loading until the run ends, then
    // empty if no failure text was set and failed if one was.
    const int face = m_model->rowCount() > 0 ? Lines : !m_loaded ? Loading : m_failure->text().isEmpty() ? Empty : Failed;
    // Returns early so the current row and focus are set only on the switch to the lines page, not
    // again for each later batch.
    if (m_area->currentIndex() == face)
        return;
    m_area->setCurrentIndex(face);
    if (face == Lines) {
        m_list->setCurrentIndex(m_model->index(0));
        m_list->setFocus();
    }
}

void BlameDialog::currentChanged()
{
    const BlameLine *line = m_model->line(m_list->currentIndex().row());
    // The show button needs a known, committed line.
    m_show->setEnabled(line && !line->uncommitted());
}

void BlameDialog::openRow(int row)
{
    const BlameLine *line = m_model->line(row);
    // A line not committed yet has no commit to show.
    if (m_request.openCommit && line && !line->uncommitted())
        m_request.openCommit(this, line->hash, line->path);
}

bool BlameDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter opens the current line's commit, and the event is consumed so it does not also
        // reach the dialog's default handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
