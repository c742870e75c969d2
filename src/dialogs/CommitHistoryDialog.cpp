#include "dialogs/CommitHistoryDialog.h"

#include "dialogs/CommitHistoryList.h"
#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/ProgressRing.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

enum Face { Loading, Failed, Empty, List };

QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

} // namespace

CommitHistoryDialog::CommitHistoryDialog(HistoryRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("commitHistoryDialog"), QStringLiteral("history"),
                                                QStringLiteral("История коммитов"), size, theme);

    if (!m_request.canRollback) {
        LocalizedText *warning =
            makeText(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."), QStringLiteral("error"), 9);
        warning->setObjectName(QStringLiteral("historyWarning"));
        layout->addWidget(warning);
    }

    m_area = new QStackedWidget(this);
    auto *ring = new ProgressRing;
    ring->setObjectName(QStringLiteral("historyProgress"));
    ring->setColour(theme.primary);
    ring->setFixedSize(28, 28);
    m_area->insertWidget(Loading, centred(ring, m_area));
    // Git's own words may be wanted elsewhere: selectable, and never translated.
    m_failure = new QLabel;
    m_failure->setObjectName(QStringLiteral("historyFailure"));
    m_failure->setProperty("role", QStringLiteral("error"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setMaximumWidth(size.width() - 80);
    m_area->insertWidget(Failed, centred(m_failure, m_area));
    LocalizedText *empty = makeText(QStringLiteral("В этом репозитории пока нет коммитов"), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("historyEmpty"));
    m_area->insertWidget(Empty, centred(empty, m_area));
    m_model = new HistoryModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(AppLanguage::localize(QStringLiteral("История коммитов")));
    m_list->setModel(m_model);
    // A million rows: one height for all, so the view never measures them one by one.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setItemDelegate(new HistoryDelegate(theme, m_request.canRollback, [this](int row) { rollback(row); }, m_list));
    m_list->installEventFilter(this);
    m_area->insertWidget(List, m_list);
    m_area->setCurrentIndex(Loading);
    layout->addWidget(m_area, 1);
}

CommitHistoryDialog::~CommitHistoryDialog()
{
    m_list->setModel(nullptr);
}

QString CommitHistoryDialog::face() const
{
    static const char *const names[] = {"loading", "failed", "empty", "list"};
    return QString::fromLatin1(names[m_area->currentIndex()]);
}

void CommitHistoryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: never again while it stays open.
    if (!std::exchange(m_started, true))
        load();
}

QCoro::Task<> CommitHistoryDialog::load()
{
    QPointer<CommitHistoryDialog> self(this);
    auto log = std::make_shared<CommitLog>();
    GitResult result;
    try {
        // The dialog owns the run: closing it ends git.
        result = co_await m_request.loadHistory(this, log, {});
    } catch (const std::exception &error) {
        result = GitResult::refusal(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    if (result.exitCode != 0) {
        m_failure->setText(QStringLiteral("Не удалось загрузить историю: ") + result.message());
        m_area->setCurrentIndex(Failed);
        co_return;
    }
    m_model->setLog(std::move(log));
    m_area->setCurrentIndex(m_model->rowCount() == 0 ? Empty : List);
}

void CommitHistoryDialog::rollback(int row)
{
    if (m_request.canRollback && m_request.onRollback && row >= 0 && row < m_model->rowCount())
        m_request.onRollback(m_model->commit(row));
}

bool CommitHistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard's way to the row's button.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
            rollback(m_list->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
