/*
 * A card listing a repository snapshot's latest commits, each as a row with a dot, the subject and
 * a detail line, plus a button for the full history. render rebuilds the rows only when the
 * snapshot pointer or the theme object changes, but resets visibility and button texts on every
 * call. Each row carries its commit hash as a property; the card filters the rows' events so that
 * a double click or Enter, like the row's own button, reaches open and then the openCommit action.
 */
#include "views/ActivityCard.h"

#include "views/CardHeader.h"
#include "widgets/CommitText.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

ActivityCard::ActivityCard(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    const CardFrame frame = makeCardFrame(this, QStringLiteral("activityCard"), QStringLiteral("История коммитов"));
    m_more = makeButton(QStringLiteral("moreHistoryButton"), QStringLiteral("text"), this);
    // Without a history action no handler is connected, and render disables the button.
    if (m_actions.history)
        connect(m_more, &QPushButton::clicked, this, [this] { m_actions.history(this); });
    frame.header->addWidget(m_more);
    m_rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(12);
    frame.column->addWidget(m_rows);
    m_none = makeText(QStringLiteral("Коммитов пока нет"), QStringLiteral("secondary"), 9);
    m_none->setObjectName(QStringLiteral("noCommits"));
    m_none->setAlignment(Qt::AlignCenter);
    frame.column->addWidget(m_none);
}

void ActivityCard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, const Theme &theme)
{
    if (!snapshot)
        return;
    const QList<GitCommit> &commits = snapshot->commits;
    // Compared by identity: an equal but new snapshot still rebuilds, while the same pointer and
    // the same Theme object skip the rebuild.
    if (snapshot != m_shown || &theme != m_theme) {
        m_shown = snapshot;
        m_theme = &theme;
        // Deleting each old row widget also deletes the labels and buttons that are its children.
        while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Drawn at device pixel size and tagged with the ratio, so at ratio 2 a 16×16 pixmap shows
        // as 8×8 logical pixels and stays sharp.
        QPixmap dot(QSize(8, 8) * devicePixelRatioF());
        dot.setDevicePixelRatio(devicePixelRatioF());
        dot.fill(Qt::transparent);
        {
            QPainter painter(&dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.primary);
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        // At most shownCommits rows; fewer commits give fewer rows.
        for (qsizetype i = 0; i < std::min<qsizetype>(commits.size(), shownCommits); ++i) {
            auto *row = new QWidget(m_rows);
            row->setObjectName(QStringLiteral("activityRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto *marker = new QLabel(row);
            marker->setPixmap(dot);
            marker->setFixedSize(8, 18);
            line->addWidget(marker, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            LocalizedText *subject = makeText(commits[i].subject, QString(), 0, QFont::DemiBold);
            subject->setObjectName(QStringLiteral("activitySubject"));
            subject->setElideMode(Qt::ElideRight);
            LocalizedText *detail = makeText(commitDetailLine(commits[i]), QStringLiteral("secondary"), 8.5);
            detail->setObjectName(QStringLiteral("activityDetail"));
            detail->setElideMode(Qt::ElideRight);
            texts->addWidget(subject);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            // open reads this property back, whether it is reached from the row or from its
            // button.
            row->setProperty("commitHash", commits[i].hash);
            if (m_actions.openCommit) {
                // The row itself takes the keyboard, so Enter opens it; the button says so aloud.
                row->setFocusPolicy(Qt::StrongFocus);
                row->setAttribute(Qt::WA_StyledBackground, true); // the focus is drawn by the style sheet
                row->setAccessibleName(commits[i].subject);
                row->setAccessibleDescription(commitDetailLine(commits[i]));
                // Every row gets this filter, which is why eventFilter checks the object name.
                row->installEventFilter(this);
                QPushButton *show = makeButton(QStringLiteral("showCommitButton"), QStringLiteral("text"), row);
                setButtonText(show, QStringLiteral("Показать изменения"));
                // The row is the button's parent, so the captured pointer lives at least as long
                // as the connection.
                connect(show, &QPushButton::clicked, this, [this, row] { open(row); });
                line->addWidget(show, 0, Qt::AlignVCenter);
            }
            m_rowLayout->addWidget(row);
            // A widget added after its parent is already visible stays hidden unless shown.
            row->show();
        }
    }
    // These lines run on every render, including when the rows were kept from an earlier call.
    m_rows->setVisible(!commits.isEmpty());
    m_none->setVisible(commits.isEmpty());
    // The snapshot reads five commits: the fifth only tells that there is more to see.
    m_more->setVisible(commits.size() > shownCommits);
    setButtonText(m_more, QStringLiteral("Ещё…"));
    // Reaches the buttons of kept rows as well as new ones.
    for (QPushButton *show : m_rows->findChildren<QPushButton *>(QStringLiteral("showCommitButton")))
        setButtonText(show, QStringLiteral("Показать изменения"));
    // Without the history action the button can still show, but disabled.
    m_more->setEnabled(bool(m_actions.history));
}

void ActivityCard::open(QObject *row)
{
    const QString hash = row->property("commitHash").toString();
    // A row without a hash, or a card without the action, does nothing.
    if (m_actions.openCommit && !hash.isEmpty())
        m_actions.openCommit(this, hash);
}

bool ActivityCard::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double click or Enter so the row does nothing else with it; all
    // other events go on to QFrame.
    if (watched->objectName() == u"activityRow") {
        if (event->type() == QEvent::MouseButtonDblClick) {
            open(watched);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                open(watched);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tarnwick
