#include "app/OperationSlot.h"

#include "git/ProcessRun.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tarnwick {

OperationSlot::OperationSlot(QObject *parent)
    : QObject(parent)
{
    m_stopDelay.setSingleShot(true);
    m_stopDelay.setInterval(std::chrono::milliseconds(500));
    connect(&m_stopDelay, &QTimer::timeout, this, &OperationSlot::stopOfferChanged);
    // Queued: a writer starts and ends in the middle of a flow, which the redraw must not enter.
    connect(&detail::writerWatch(), &detail::WriterWatch::changed, this, [this] {
        if (running() && m_token)
            Q_EMIT stopOfferChanged();
    }, Qt::QueuedConnection);
}

OperationSlot::Lease::Lease(OperationSlot *slot, quint64 ticket)
    : m_slot(slot)
    , m_ticket(ticket)
{
}

OperationSlot::Lease::Lease(Lease &&other) noexcept
    : m_slot(std::exchange(other.m_slot, nullptr))
    , m_ticket(std::exchange(other.m_ticket, 0))
{
}

OperationSlot::Lease &OperationSlot::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        release();
        m_slot = std::exchange(other.m_slot, nullptr);
        m_ticket = std::exchange(other.m_ticket, 0);
    }
    return *this;
}

OperationSlot::Lease::~Lease()
{
    release();
}

bool OperationSlot::Lease::valid() const
{
    return m_slot && m_ticket != 0 && m_slot->m_ticket == m_ticket;
}

void OperationSlot::Lease::release()
{
    if (m_slot && m_ticket != 0)
        m_slot->release(m_ticket);
    m_slot = nullptr;
    m_ticket = 0;
}

std::optional<OperationSlot::Lease> OperationSlot::take(const QString &path, quint64 generation)
{
    if (held())
        return std::nullopt;
    m_ticket = ++m_lastTicket;
    m_path = platform::comparableFolder(path);
    m_generation = generation;
    m_running = false;
    m_stopped = false;
    Q_EMIT changed();
    return Lease(this, m_ticket);
}

std::optional<OperationSlot::Lease> OperationSlot::takeOverDialog(const QString &path, quint64 generation)
{
    if (running())
        return std::nullopt;
    m_ticket = 0; // the asking holder's lease is no longer valid
    return take(path, generation);
}

bool OperationSlot::boundTo(const Lease &lease, const QString &path, quint64 generation) const
{
    return lease.valid() && lease.m_slot == this && m_generation == generation && m_path == platform::comparableFolder(path);
}

OperationSlot::~OperationSlot()
{
    // Git that is still running finishes on its own: its token outlives the slot, with the
    // application (it ends the runs only when it is deleted).
    if (m_token && !m_tokenEndsWithSlot && QCoreApplication::instance())
        m_token->setParent(QCoreApplication::instance());
}

QObject *OperationSlot::startRunning(const Lease &lease, bool stoppable, bool endsWithSlot)
{
    if (!lease.valid())
        return nullptr;
    m_running = true;
    m_stopped = false;
    m_progress.reset();
    m_phase.clear();
    delete m_token.data();
    m_token = stoppable ? new QObject(this) : nullptr;
    m_tokenEndsWithSlot = endsWithSlot;
    m_stopDelay.stop();
    if (m_token)
        m_stopDelay.start();
    Q_EMIT changed();
    return m_token.data();
}

bool OperationSlot::stoppable() const
{
    return running() && m_token && detail::activeWriters() == 0;
}

OperationSlot::StopOffer OperationSlot::stopOffer() const
{
    if (!running() || !m_token || m_stopDelay.isActive())
        return StopOffer::None;
    return detail::activeWriters() == 0 ? StopOffer::Ready : StopOffer::Waiting;
}

bool OperationSlot::report(const QString &phase, int percent)
{
    const bool newPhase = phase != m_phase;
    m_phase = phase;
    // A phase without a count is drawn as work going on, not as a stuck 0 %.
    m_progress = percent >= 0 ? std::optional(percent) : std::nullopt;
    if (newPhase || percent == 100 || !m_drawn.isValid() || m_drawn.hasExpired(50)) {
        m_drawn.start();
        return true;
    }
    return false;
}

void OperationSlot::stopRunning(const Lease &lease)
{
    if (!lease.valid())
        return;
    m_running = false;
    m_progress.reset();
    m_stopDelay.stop();
    delete m_token.data();
    Q_EMIT changed();
}

void OperationSlot::stop()
{
    // Also while a writer runs (a press that came as it started): it finishes, and the flow
    // stops after it.
    if (!running() || !m_token)
        return;
    m_stopped = true;
    delete m_token.data(); // every run bound to it that does not write ends with its process tree
    Q_EMIT changed();
}

void OperationSlot::release(quint64 ticket)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    m_running = false;
    m_progress.reset();
    m_stopDelay.stop();
    delete m_token.data();
    m_path.clear();
    Q_EMIT changed();
}

} // namespace tarnwick
