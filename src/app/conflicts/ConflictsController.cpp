/*
 * Resolves conflicts and ends the unfinished operation git stopped in. The user can keep one side,
 * open the file in a text editor, choose block by block in a dialog, mark the file resolved, or
 * abort or finish the operation. Actions that change the repository run through the workspace and
 * are journaled, and the entry goes to the recovery controller. Methods with a dialog take the
 * operation slot first and run under that same lease, so nothing else starts while the user
 * decides. resolveInView writes the file itself through QSaveFile, and only when its bytes still
 * match what was parsed.
 */
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"

#include "app/DialogHost.h"
#include "app/OperationNames.h"
#include "app/SystemEnvironment.h"
#include "platform/TextEditor.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

// Conflicts: a side kept, a file opened or chosen block by block, marked resolved, and the
// unfinished operation aborted or finished.
namespace tarnwick {
namespace {

using Unfinished = RepositorySnapshot::Unfinished;

// The journal's word for an operation git stopped in the middle of.
QString journalWord(Unfinished operation)
{
    // These words name the operation in journal entries. None gives an empty word.
    switch (operation) {
    case Unfinished::Merge:
        return QStringLiteral("merge");
    case Unfinished::Rebase:
        return QStringLiteral("rebase");
    case Unfinished::CherryPick:
        return QStringLiteral("cherry-pick");
    case Unfinished::Revert:
        return QStringLiteral("revert");
    case Unfinished::None:
        break;
    }
    return QString();
}

} // namespace

ConflictsController::ConflictsController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
}

QCoro::Task<> ConflictsController::keepConflictSide(GitChange change, bool mine)
{
    QPointer<ConflictsController> self(this);
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    // No dialog and no lease: runAction takes the slot for the run itself.
    const Outcome outcome = co_await m_work.runAction(
        mine ? QStringLiteral("Оставляю мою версию…") : QStringLiteral("Беру их версию…"),
        RecoveryController::journaled(detail::gitAction(&GitService::keepSide, change, mine), QStringLiteral("conflict"),
                                      change.path, entry),
        mine ? QStringLiteral("Оставлена ваша версия: ") + change.path : QStringLiteral("Взята их версия: ") + change.path);
    if (self)
        m_recovery.journal(entry, outcome);
}

QCoro::Task<> ConflictsController::openInEditor(GitChange change)
{
    // Without a system interface, nothing can be opened.
    if (!m_work.snapshot() || !m_work.system())
        co_return;
    QPointer<ConflictsController> self(this);
    const QString folder = m_work.snapshot()->path;
    const QFileInfo file(folder + u'/' + change.path);
    // A file that one side deleted cannot be edited; the user must choose a version instead.
    if (!file.exists()) {
        m_work.report({QStringLiteral("Файла нет в рабочей копии: одна из сторон его удалила. Выберите версию."), true});
        co_return;
    }
    const auto git = m_work.git();
    const QString configured = co_await git->editorSetting(folder);
    // After the await, the same repository must still be open and the system interface must still
    // exist.
    if (!self || !m_work.snapshot() || m_work.snapshot()->path != folder || !m_work.system())
        co_return;
    // Always as text: the system's handler for the file's own type could run it (a script, a
    // launcher, a shortcut), so the file only ever goes to an editor, as its argument.
    const QStringList editors{configured, m_work.environment().value(QStringLiteral("VISUAL")),
                              m_work.environment().value(QStringLiteral("EDITOR"))};
    // Candidates are passed in order: git's setting, then VISUAL, then EDITOR. No call means none
    // of them gave one.
    const std::optional<platform::ProgramCall> call =
        platform::textEditorCall(file.absoluteFilePath(), editors, m_work.environment());
    Outcome said;
    if (!call) {
        // A folder is only ever shown, so it is safe to hand to the system.
        m_work.system()->openLocal(file.absolutePath());
        said = {QStringLiteral("Не нашлось редактора, который открыл бы файл как текст. Открыта папка с ним: "
                               "откройте его в редакторе сами."),
                false};
    } else if (!m_work.system()->startProgram(call->program, call->arguments)) {
        // A program that fails to start is named in the error.
        said = {QStringLiteral("Не удалось запустить редактор: ") + call->program, true};
    } else {
        said = {QStringLiteral("Файл открыт в редакторе. Когда закончите, отметьте его как решённый."), false};
    }
    m_work.report(said);
}

QCoro::Task<> ConflictsController::markResolved(QObject *context, GitChange change)
{
    if (!m_work.snapshot())
        co_return;
    QPointer<ConflictsController> self(this);
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    // Without markers, the file is marked resolved without asking.
    if (!GitService::filesWithMarkers(m_work.snapshot()->path, {change}).isEmpty()) {
        Confirmation question;
        question.objectName = QStringLiteral("markersDialog");
        question.title = QStringLiteral("В файле остались метки конфликта");
        question.text = QStringLiteral("В файле ещё есть строки <<<<<<<, ======= или >>>>>>>. Если отметить его как "
                                       "решённый, они попадут в коммит. Всё равно отметить?");
        question.items = {change.path};
        question.confirmText = QStringLiteral("Всё равно отметить");
        const bool yes = co_await m_work.dialogs().confirm(context, question);
        if (!self || !yes)
            co_return;
    }
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    // Run under the lease taken before the question, so the file stays as checked.
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Отмечаю файл как решённый…"),
        RecoveryController::journaled(detail::gitAction(&GitService::markResolved, change.path),
                                      QStringLiteral("conflict"), change.path, entry),
        QStringLiteral("Конфликт решён: ") + change.path);
    if (self)
        m_recovery.journal(entry, outcome);
}

QCoro::Task<> ConflictsController::resolveInView(GitChange change)
{
    if (!m_work.snapshot())
        co_return;
    QPointer<ConflictsController> self(this);
    const QString path = m_work.snapshot()->path + u'/' + change.path;
    QFile file(path);
    // An unreadable file is read as empty and then fails the parse below.
    const QByteArray original = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    const ConflictSides sides = m_work.snapshot()->sides;
    // Parsed with the snapshot's flag for which side is the user's. No blocks means no dialog is
    // shown.
    const std::optional<ConflictText> text = ConflictText::parse(original, sides.mineIsGitTheirs);
    if (!text) {
        m_work.report({QStringLiteral("В файле не найдено блоков конфликта, которые можно выбрать здесь. Откройте "
                                      "его в редакторе."),
                       true});
        co_return;
    }
    // Taken only after parsing succeeds, so a file without blocks never claims the slot.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::optional<QList<ConflictText::Choice>> choices = co_await m_work.dialogs().resolveConflict({change.path, *text, sides.mine, sides.theirs});
    if (!self || !choices || !m_work.stillBound(*lease))
        co_return;
    // Writing needs one choice per block. Any other count writes nothing.
    if (choices->size() != text->blockCount())
        co_return;
    // Written only over the text that was shown: an edit made meanwhile elsewhere is never lost.
    QFile again(path);
    const QByteArray now = again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    again.close();
    QString failure;
    if (now != original) {
        failure = QStringLiteral("Файл изменился, пока было открыто окно. Ничего не записано; откройте его снова.");
    } else {
        // Read before QSaveFile replaces the file and restored after commit, so for example an
        // executable script stays executable.
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text->resolved(*choices)) < 0 || !out.commit())
            failure = QStringLiteral("Не удалось записать файл: ") + out.errorString();
        else
            QFile::setPermissions(path, permissions);
    }
    // Released before the reload. A write failure is reported through the reload's message as an
    // error.
    lease->release();
    co_await m_work.reload({failure.isEmpty() ? QStringLiteral("Файл записан. Проверьте его и отметьте как решённый.")
                                              : failure,
                            !failure.isEmpty()});
}

QCoro::Task<> ConflictsController::abortUnfinished(QObject *context)
{
    if (!m_work.snapshot() || m_work.snapshot()->unfinished == Unfinished::None)
        co_return;
    QPointer<ConflictsController> self(this);
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    // Read once the lease is held, so the confirmation, the abort and the journal word all name
    // the same operation.
    const Unfinished operation = m_work.snapshot()->unfinished;
    Confirmation question;
    question.objectName = QStringLiteral("abortDialog");
    question.title = QStringLiteral("Прервать ") + operationNames(operation).object + u'?';
    question.text = QStringLiteral("Всё, что сделано в нём, будет выброшено: решённые конфликты и изменения, которые "
                                   "оно принесло. Ветка и файлы вернутся к состоянию до его начала.");
    question.confirmText = QStringLiteral("Прервать");
    const bool yes = co_await m_work.dialogs().confirm(context, question);
    if (!self || !yes)
        co_return;
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Прерываю…"),
        RecoveryController::journaled(detail::gitAction(&GitService::abortUnfinished, operation), QStringLiteral("abort"),
                                      journalWord(operation), entry),
        QStringLiteral("Прервано; всё как было до начала."));
    if (self)
        m_recovery.journal(entry, outcome);
}

QCoro::Task<> ConflictsController::finishUnfinished()
{
    if (!m_work.snapshot() || m_work.snapshot()->unfinished == Unfinished::None)
        co_return;
    QPointer<ConflictsController> self(this);
    // Any conflicted change blocks finishing.
    const bool conflicts = std::any_of(m_work.snapshot()->changes.cbegin(), m_work.snapshot()->changes.cend(),
                                       [](const GitChange &change) { return change.conflicted(); });
    if (conflicts) {
        m_work.report({QStringLiteral("Сначала решите все конфликты."), true});
        co_return;
    }
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const Unfinished operation = m_work.snapshot()->unfinished;
    QString message;
    if (operation == Unfinished::Merge) {
        MessageRequest request;
        request.objectName = QStringLiteral("finishMergeDialog");
        request.title = QStringLiteral("Завершить слияние");
        request.text = QStringLiteral("Будет создан коммит слияния с этим сообщением.");
        // Only a merge asks for a message, pre-filled from git's prepared one. Other operations
        // finish with an empty message.
        request.message = GitService::preparedMergeMessage(m_work.snapshot()->gitFolder);
        request.confirmText = QStringLiteral("Завершить слияние");
        const std::optional<QString> answer = co_await m_work.dialogs().askMessage(std::move(request));
        if (!self || !answer)
            co_return;
        message = *answer;
    }
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Завершаю…"),
        RecoveryController::journaled(detail::gitAction(&GitService::finishUnfinished, operation, message),
                                      QStringLiteral("finish"), journalWord(operation), entry),
        operation == Unfinished::Merge ? QStringLiteral("Слияние завершено") : QStringLiteral("Продолжено"));
    if (self)
        m_recovery.journal(entry, outcome);
}

} // namespace tarnwick
