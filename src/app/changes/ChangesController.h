#pragma once

#include "app/DialogHost.h"
#include "app/Workspace.h"
#include "git/PartialPatch.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class RecoveryController;
struct PartialOutcome;
struct PartialStaging;

// The user's changes: staging whole files or chosen lines, the commit and its message, amending or
// taking back the last commit, and discarding changes (kept among the recently discarded).
class ChangesController : public QObject
{
    Q_OBJECT

public:
    ChangesController(Workspace &work, RecoveryController &recovery, QObject *parent);

    // The text of the commit message field; kept as the user types, without a redraw.
    const QString &commitMessage() const { return m_commitMessage; }
    void setCommitMessage(const QString &message) { m_commitMessage = message; }

    QCoro::Task<> stageAll();
    QCoro::Task<> unstageAll();
    QCoro::Task<> toggleFileStage(GitChange change, bool stage);
    // Commits with the trimmed commit message; clears it after a success, unless it was changed
    // while the commit ran.
    QCoro::Task<> commit();
    // The last commit taken back (its changes staged, its message in the field), or amended.
    QCoro::Task<> undoLastCommit();
    QCoro::Task<> amendLastCommit();
    // Discards the changes of `changes` (every change when empty), asked first and kept among the
    // recently discarded.
    QCoro::Task<> discardChanges(QObject *context, QList<GitChange> changes);

    // Loads the file's diff (without taking the slot) and shows it over `context`, line by line
    // with its parts to stage, unstage or discard where the file has such lines.
    QCoro::Task<> showFileDiff(QObject *context, GitChange change);
    // Where the diff view leads besides the lines: the file's story, who changed its lines.
    void setFileLinks(FileLinks links) { m_fileLinks = std::move(links); }
    // The diff view's staging of parts of `change`; none for a conflicted file or a new folder.
    QCoro::Task<std::shared_ptr<PartialStaging>> partialStaging(GitChange change);
    // Stages, unstages or discards the selected lines of `path` (refused when its side is no longer
    // `shown`), and gives the sides as they are afterwards.
    QCoro::Task<PartialOutcome> applyPartial(QString path, FileDiffHunks::Direction direction,
                                             FileDiffHunks::Selection selection, QByteArray shown);
    // The whole of `path` staged or unstaged from the diff view, and the sides as they are afterwards.
    QCoro::Task<PartialOutcome> applyWhole(QString path, bool stage);

private:
    QCoro::Task<Outcome> stageFile(GitChange change, bool stage);
    // A diff view's action `act` on `path`, run when an operation may start, and the file's sides as
    // they are afterwards.
    QCoro::Task<PartialOutcome> fromDiffView(QString path, std::function<QCoro::Task<Outcome>()> act);
    // Says so and gives the refusal when one of the conflicted files among `changes` still has its
    // conflict markers: staging it would mark it resolved.
    std::optional<Outcome> refuseConflictMarkers(const QList<GitChange> &changes);
    // The open snapshot's change of `path`; a plain modification when it lists none.
    GitChange changeOf(const QString &path) const;

    Workspace &m_work;
    RecoveryController &m_recovery;
    QString m_commitMessage;
    FileLinks m_fileLinks;
    QSet<QString> m_diffsOpening; // files whose diff is being loaded or shown
};

} // namespace tarnwick
