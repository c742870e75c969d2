#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tarnwick {

class RecoveryController;

// Exchanging commits with the remote: push (with the guarded force push of a published rollback),
// pull (a diverged branch merged or rebased, the user's way), fetch; and, after each load, what a
// pull and a push would do, computed in the background from the remote-tracking branch.
class SyncController : public QObject
{
    Q_OBJECT

public:
    SyncController(Workspace &work, RecoveryController &recovery, QObject *parent);
    ~SyncController() override;

    QCoro::Task<> push();
    QCoro::Task<> pull();
    QCoro::Task<> fetch();

    // The pull and the push of the open repository as they would go now, in plain lines; empty
    // while they are computed or when the branch has no upstream.
    QStringList pullPreview() const;
    QStringList pushPreview() const;
    // The preview of the open snapshot, once computed.
    const std::optional<MovePreview> &preview() const { return m_preview; }

    // Whether a failed push's message says the remote branch has commits the local one lacks.
    static bool isNonFastForwardError(const QString &text);

Q_SIGNALS:
    // A preview was computed for the open snapshot (tests wait for it).
    void previewReady();

private:
    // A pull that git would not run as a fast-forward: the branch and its upstream have both moved
    // on (asks how to join them), or the incoming commits change files the user changed too. Then
    // pulls that way, with the user's changes put aside first where the pull would otherwise refuse.
    QCoro::Task<> pullJoining();
    // Starts the preview of the snapshot just shown; the one still running stops.
    QCoro::Task<> refreshPreview(Workspace::Arrival arrival);

    Workspace &m_work;
    RecoveryController &m_recovery;
    std::optional<MovePreview> m_preview;
    // Owns the preview's git runs: replaced (and so stopped) by the next load.
    std::unique_ptr<QObject> m_previewRuns;
};

} // namespace tarnwick
