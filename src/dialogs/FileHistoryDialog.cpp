/*
 * Shows the commits that changed one file, loaded while the dialog is open. The first show starts
 * load, which awaits the request's loader and hands it a callback; each batch the callback gets is
 * appended to FileHistoryModel and followed by showRows. When loading ends, m_loaded and any
 * failure text are set and showRows picks one of four stacked faces from the row count, m_loaded
 * and that text. Enter, a double click or the show button open the current row's commit through
 * openCommit; the blame button calls the request's blame. A QPointer guards the steps that may run
 * after the dialog is gone.
 */
#include "dialogs/FileHistoryDialog.h"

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
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The order is both the stacked widget's page indices and the order of the names in face().
enum Face { Loading, Failed, Empty, List };

} // namespace

FileHistoryModel::FileHistoryModel(QString path, QObject *parent)
    : CommitRowsModel(parent)
    , m_path(std::move(path))
{
}

void FileHistoryModel::append(const QList<FileHistoryEntry> &entries)
{
    // An empty batch is skipped, since beginInsertRows needs a last row not below the first.
    if (entries.isEmpty())
        return;
    // With 5 rows and 3 new entries, rows 5 to 7 are announced.
    beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size() + entries.size() - 1));
    m_entries.append(entries);
    endInsertRows();
}

int FileHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FileHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FileHistoryEntry &entry = m_entries[index.row()];
    QString detail = historykit::shortHash(entry.commit.hash) + QStringLiteral(" · ") + entry.commit.author
        + QStringLiteral(" · ") + commitDay(entry.commit.date);
    // A row whose path differs from today's, as before a rename, names the path the file had then.
    if (entry.path != m_path)
        detail += QStringLiteral(" · ") + AppLanguage::localize(QStringLiteral("тогда назывался ")) + entry.path;
    switch (role) {
    case Qt::DisplayRole:
    // The display text and the subject are the same; the detail carries the short hash, author and
    // day, plus the old path if any.
    case SubjectRole:
        return entry.commit.subject;
    case DetailRole:
        return detail;
    case HashRole:
        return entry.commit.hash;
    case Qt::AccessibleTextRole:
        return entry.commit.subject + QStringLiteral(", ") + detail;
    case Qt::AccessibleDescriptionRole:
        return focusNote(index.row());
    default:
        return {};
    }
}

FileHistoryDialog::FileHistoryDialog(FileHistoryRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("fileHistoryDialog"), QStringLiteral("fileHistory"),
                                                QStringLiteral("История файла"), size, theme);
    auto *path = new QLabel(m_request.path, this);
    path->setObjectName(QStringLiteral("fileHistoryPath"));
    path->setTextFormat(Qt::PlainText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(monospaceFont(9.5));
    path->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(path);
    m_note = historykit::failureLabel(QStringLiteral("fileHistoryNote"), size.width());
    m_note->setAlignment(Qt::AlignLeft);
    m_note->hide();
    layout->addWidget(m_note);

    m_area = new QStackedWidget(this);
    m_area->insertWidget(Loading, historykit::centred(historykit::ring(QStringLiteral("fileHistoryProgress"), theme), m_area));
    m_failure = historykit::failureLabel(QStringLiteral("fileHistoryFailure"), size.width() - 80);
    m_area->insertWidget(Failed, historykit::centred(m_failure, m_area));
    LocalizedText *empty = makeText(QStringLiteral("Ни один коммит не менял этот файл"), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("fileHistoryEmpty"));
    m_area->insertWidget(Empty, historykit::centred(empty, m_area));
    m_model = new FileHistoryModel(m_request.path, this);
    // Made without a parent; insertWidget below hands it to the stacked widget.
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("fileHistoryList"));
    m_list->setAccessibleName(AppLanguage::localize(QStringLiteral("История файла")));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->setUniformItemSizes(true);
    // Nothing is ever selected; only the current index moves, and the show button and openRow
    // follow it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new HistoryDelegate(theme, {}, {}, m_list));
    m_list->setModel(m_model);
    // The dialog filters the list's keys so Enter opens the current commit.
    m_list->installEventFilter(this);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    m_area->insertWidget(List, m_list);
    m_area->setCurrentIndex(Loading);
    layout->addWidget(m_area, 1);

    m_show = historykit::textButton(QStringLiteral("fileHistoryShow"), QStringLiteral("Показать изменения"), this);
    m_blame = historykit::textButton(QStringLiteral("fileHistoryBlame"), QStringLiteral("Кто менял строки"), this);
    m_show->setEnabled(false);
    // Each button shows only when the request carries its callback; show also stays disabled until
    // a row is current.
    m_show->setVisible(bool(m_request.openCommit));
    m_blame->setVisible(bool(m_request.blame));
    connect(m_show, &QPushButton::clicked, this, [this] { openRow(m_list->currentIndex().row()); });
    connect(m_blame, &QPushButton::clicked, this, [this] { blame(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_show->setEnabled(current.isValid()); });
    layout->addLayout(makeButtonRow({m_blame, m_show}));
}

FileHistoryDialog::~FileHistoryDialog()
{
    // Takes the model off the view before the children are deleted, so the view holds no model
    // while they are torn down.
    m_list->setModel(nullptr);
}

QString FileHistoryDialog::face() const
{
    static const char *const names[] = {"loading", "failed", "empty", "list"};
    return QString::fromLatin1(names[m_area->currentIndex()]);
}

void FileHistoryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // std::exchange sets m_started and returns its old value, so loading starts on the first show
    // only.
    if (!std::exchange(m_started, true))
        load();
}

QCoro::Task<> FileHistoryDialog::load()
{
    QPointer<FileHistoryDialog> self(this);
    // The callback may run after the dialog is closed, so it checks self before touching the
    // model.
    std::function<void(QList<FileHistoryEntry>)> found = [self](QList<FileHistoryEntry> entries) {
        if (!self)
            return;
        self->m_model->append(entries);
        self->showRows();
    };
    GitResult result;
    try {
        result = co_await m_request.load(this, std::move(found));
    } catch (const std::exception &error) {
        result = GitResult::refusal(QString::fromUtf8(error.what()));
    }
    // The dialog may have been deleted while awaiting; then none of its members is touched.
    if (!self)
        co_return;
    // Set before showRows, so the loading face is left even when no rows came.
    m_loaded = true;
    // The message goes to the failure page, seen when there are no rows, and to the note above the
    // list, shown only when some rows did arrive.
    if (result.exitCode != 0) {
        const QString message = AppLanguage::localize(QStringLiteral("Не удалось загрузить историю файла: ")) + result.message();
        m_failure->setText(message);
        m_note->setText(AppLanguage::localize(QStringLiteral("История загружена не полностью.")) + u' ' + message);
        m_note->setVisible(m_model->rowCount() > 0);
    }
    showRows();
}

void FileHistoryDialog::showRows()
{
    // Rows win over everything; without them, still loading keeps the ring, an empty failure text
    // means no commit changed the file, and any text means failure.
    const int face = m_model->rowCount() > 0 ? List : !m_loaded ? Loading : m_failure->text().isEmpty() ? Empty : Failed;
    // Returns when the face is unchanged, so the first row is made current and focused only when
    // the list first appears, not on each later batch.
    if (m_area->currentIndex() == face)
        return;
    m_area->setCurrentIndex(face);
    if (face == List) {
        m_list->setCurrentIndex(m_model->index(0));
        m_list->setFocus();
    }
}

void FileHistoryDialog::openRow(int row)
{
    // Opens the entry's own path, which may be the old name, at that entry's commit.
    if (m_request.openCommit && row >= 0 && row < m_model->rowCount())
        m_request.openCommit(this, m_model->entry(row).commit.hash, m_model->entry(row).path);
}

void FileHistoryDialog::blame()
{
    if (!m_request.blame)
        return;
    const int row = m_list->currentIndex().row();
    // The lines as the chosen commit left them; with none chosen, as they are now.
    if (row >= 0 && row < m_model->rowCount() && m_model->entry(row).status != u'D')
        m_request.blame(this, m_model->entry(row).path, m_model->entry(row).commit.hash);
    else
        m_request.blame(this, m_request.path, QString());
}

bool FileHistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(m_list->currentIndex().row());
            // Consumed here, so the key goes no further than the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
