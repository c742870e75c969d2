#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

namespace tarnwick {

// The one operation that may change the open repository, or ask the user about it, at a time:
// from the moment its dialog opens until its last git run and the reload after it. It knows
// which repository (and which snapshot of it) the operation was started for, whether git runs
// for it now, and the token that stops those runs.
class OperationSlot : public QObject
{
    Q_OBJECT

public:
    explicit OperationSlot(QObject *parent = nullptr);
    ~OperationSlot() override;

    // What an operation holds while the slot is its own. Moving it hands the slot on; the last
    // holder releases it when it goes, unless the slot was taken from it meanwhile.
    class Lease
    {
    public:
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();
        // Whether the slot is still this operation's: false once another repository was opened
        // while its dialog was open, or when the slot itself is gone.
        bool valid() const;
        // Releases the slot now (the lease then holds nothing).
        void release();

    private:
        friend class OperationSlot;
        Lease(OperationSlot *slot, quint64 ticket);
        QPointer<OperationSlot> m_slot;
        quint64 m_ticket = 0;
    };

    // Takes the slot for the repository at `path` as its snapshot `generation` shows it; none
    // while the slot is held.
    std::optional<Lease> take(const QString &path, quint64 generation);
    // Takes the slot even from an operation that is only asking the user (its dialog is open):
    // that operation's lease turns invalid, so its answer is refused. None while git runs.
    std::optional<Lease> takeOverDialog(const QString &path, quint64 generation);

    bool held() const { return m_ticket != 0; }
    // Git runs for the holder (the window shows it busy); false while it only asks.
    bool running() const { return held() && m_running; }
    // Whether the running git can be stopped now: not while git writes the work tree or the index,
    // which a stop would leave half written.
    bool stoppable() const;
    // Stops the holder's runs: those that read or talk to a remote end now with their whole process
    // tree; one that writes runs to its end; none starts after.
    void stop();
    // What the window offers for stopping: nothing in the first moment of a run (a quick action
    // would only flash it), then the stop, or a stop that waits while git writes files.
    enum class StopOffer { None, Ready, Waiting };
    StopOffer stopOffer() const;
    // The token the holder's runs are bound to now; null when nothing can be stopped.
    QObject *token() const { return running() ? m_token.data() : nullptr; }
    const QString &path() const { return m_path; }
    // The holder reloaded the repository: its lease now stands for the new snapshot.
    void follow(quint64 generation)
    {
        if (held())
            m_generation = generation;
    }
    quint64 generation() const { return m_generation; }
    // Whether `lease` holds the slot for the repository at `path` in its snapshot `generation`.
    bool boundTo(const Lease &lease, const QString &path, quint64 generation) const;

    // The holder's git starts to run. With `stoppable`, returns the token its runs are bound to.
    // Runs go on after the slot is gone (the window closed during a push) unless
    // `endsWithSlot` (a clone, whose half-made folder is removed instead).
    QObject *startRunning(const Lease &lease, bool stoppable, bool endsWithSlot = false);
    // The holder asks the user again (a question between two runs).
    void stopRunning(const Lease &lease);
    // Whether the last run of the holder was stopped by the user.
    bool stopped() const { return m_stopped; }
    // How far the running git is, 0 to 100, where it reports it (a clone); none otherwise.
    std::optional<int> progress() const { return running() ? m_progress : std::nullopt; }
    // Takes git's report of `phase` at `percent`; whether it is worth drawing now (a new phase, the
    // end of one, or 50 ms since the last drawn report: git may report many times a second).
    bool report(const QString &phase, int percent);

Q_SIGNALS:
    // The slot was taken, released, or its running state changed.
    void changed();
    // What stopOffer() gives changed while the holder's git runs.
    void stopOfferChanged();

private:
    void release(quint64 ticket);

    quint64 m_ticket = 0;     // the holder's; 0: free
    quint64 m_lastTicket = 0;
    QString m_path;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_stopped = false;
    bool m_tokenEndsWithSlot = false;
    QPointer<QObject> m_token; // destroyed to stop the holder's runs
    QTimer m_stopDelay;        // until the stop is offered
    std::optional<int> m_progress;
    QString m_phase;
    QElapsedTimer m_drawn;
};

} // namespace tarnwick
