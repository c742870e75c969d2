/*
 * Builds the shared pieces of the history views: a page that centres one widget, a progress ring,
 * a selectable failure label, a text button, file links beside a diff's heading, and a short hash.
 * Throttle limits how often a view reacts to a streamed feed. m_since marks the last run of the
 * work, and m_timer is zero whenever no timer is armed. A poke either runs the work or arms one
 * timer for the rest of the interval, and flush or the timer's event then runs it.
 */
#include "dialogs/HistoryKit.h"

#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/ProgressRing.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace tarnwick::historykit {

QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    // Equal stretch above and below keeps the content in the vertical middle, whatever height the
    // page gets.
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

ProgressRing *ring(const QString &objectName, const Theme &theme)
{
    auto *ring = new ProgressRing;
    ring->setObjectName(objectName);
    ring->setColour(theme.primary);
    ring->setFixedSize(28, 28);
    return ring;
}

QLabel *failureLabel(const QString &objectName, int width)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    // The error colour comes through this property rather than a palette set here.
    label->setProperty("role", QStringLiteral("error"));
    // Plain text: git's output is shown as it is, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(width);
    return label;
}

QPushButton *textButton(const QString &objectName, const QString &russian, QWidget *parent)
{
    QPushButton *button = makeButton(objectName, QStringLiteral("text"), parent);
    setButtonText(button, russian);
    // Not auto-default, so Enter in the dialog does not press it.
    button->setAutoDefault(false);
    return button;
}

void addFileLinks(QDialog *dialog, const dialogkit::DiffColumn &frame, const FileLinks &links, const QString &path)
{
    // With neither link there is nothing to add, and the heading stays where it was.
    if (!links.fileHistory && !links.blame)
        return;
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    // The heading's index is taken before it is removed, so the new row goes back into the
    // heading's own slot.
    const int at = frame.column->indexOf(frame.heading);
    frame.column->removeWidget(frame.heading);
    row->addWidget(frame.heading, 1);
    // Over the diff, which stays open beneath.
    if (links.fileHistory) {
        QPushButton *history = textButton(QStringLiteral("diffFileHistory"), QStringLiteral("История файла"), dialog);
        // The dialog is passed as the parent, with the file's path and an empty last argument.
        QObject::connect(history, &QPushButton::clicked, dialog, [dialog, open = links.fileHistory, path] { open(dialog, path, {}); });
        row->addWidget(history);
    }
    if (links.blame) {
        QPushButton *blame = textButton(QStringLiteral("diffBlame"), QStringLiteral("Кто менял строки"), dialog);
        QObject::connect(blame, &QPushButton::clicked, dialog, [dialog, open = links.blame, path] { open(dialog, path, {}); });
        row->addWidget(blame);
    }
    frame.column->insertLayout(at, row);
}

QString shortHash(const QString &hash)
{
    // Example: "a1b2c3d4e5" gives "a1b2c3d"; a hash shorter than seven characters comes back
    // whole.
    return hash.left(7);
}

Throttle::Throttle(int interval, std::function<void()> work, QObject *parent)
    : QObject(parent)
    , m_interval(interval)
    , m_work(std::move(work))
{
}

void Throttle::poke()
{
    // While a timer is armed it will run the work, so pokes until then are absorbed.
    if (m_timer)
        return;
    // The first poke ever, or one after the interval has passed, runs at once.
    if (!m_since.isValid() || m_since.elapsed() >= m_interval) {
        m_since.start();
        m_work();
        return;
    }
    // Example: interval 100, last run 30 ms ago, so the timer fires in 70 ms.
    m_timer = startTimer(int(m_interval - m_since.elapsed()));
}

void Throttle::flush()
{
    // std::exchange zeroes m_timer as the timer is killed, so the next poke sees none armed.
    if (m_timer)
        killTimer(std::exchange(m_timer, 0));
    m_since.start();
    m_work();
}

void Throttle::timerEvent(QTimerEvent *event)
{
    // Timers this object did not arm here go to QObject.
    if (event->timerId() != m_timer)
        return QObject::timerEvent(event);
    killTimer(std::exchange(m_timer, 0));
    m_since.start();
    m_work();
}

} // namespace tarnwick::historykit
