/*
 * Puts git's progress into the status line, stops the running operation, and runs three window
 * flows: the clone dialog, the project search that leads into it, and the settings dialog. The
 * clone flow takes the operation slot before the dialog opens and holds it through the clone, the
 * load and the settings save, releasing it at the end. Each coroutine keeps a QPointer to the
 * controller and returns at once when that becomes null after an await.
 */
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"
#include "l10n/AppLanguage.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace tarnwick {
namespace {

// No preference is shown as "system"; otherwise the matching word, e.g. a dark preference of false
// with "dark"/"light" gives "light".
QString preferenceText(std::optional<bool> preference, const QString &whenTrue, const QString &whenFalse)
{
    if (!preference)
        return QStringLiteral("system");
    return *preference ? whenTrue : whenFalse;
}

// Reverses preferenceText: "system" gives none, `whenTrue` gives true, and any other text, known
// or not, gives false.
std::optional<bool> preferenceFrom(const QString &text, const QString &whenTrue)
{
    if (text == u"system")
        return std::nullopt;
    return text == whenTrue;
}

} // namespace

QString TarnwickAppState::progressText(const GitProgress &progress)
{
    // Git's English phase names; a git that speaks another language is shown as it speaks.
    static const QHash<QString, QString> phases{
        {QStringLiteral("Counting objects"), QStringLiteral("Подсчёт объектов")},
        {QStringLiteral("Compressing objects"), QStringLiteral("Сжатие объектов")},
        {QStringLiteral("Receiving objects"), QStringLiteral("Получение объектов")},
        {QStringLiteral("Resolving deltas"), QStringLiteral("Обработка дельт")},
        {QStringLiteral("Updating files"), QStringLiteral("Извлечение файлов")},
        {QStringLiteral("Checking out files"), QStringLiteral("Извлечение файлов")},
        {QStringLiteral("Filtering content"), QStringLiteral("Фильтрация содержимого")},
    };
    // An unknown phase keeps its own text; e.g. "Receiving objects" at 45 gives "Получение
    // объектов: 45 %".
    return phases.value(progress.phase, progress.phase) + QStringLiteral(": ") + QString::number(progress.percent)
        + QStringLiteral(" %");
}

void TarnwickAppState::showProgress(const GitProgress &progress)
{
    const QString text = progressText(progress);
    // A report that would show the same line again changes nothing and draws nothing.
    if (text == m_status)
        return;
    setStatus(text, false);
    // Redraws only when the slot says the report changed what it holds.
    if (m_slot->report(progress.phase, progress.percent))
        Q_EMIT changed();
}

void TarnwickAppState::cancelOperation()
{
    // Every run bound to the operation's token ends with its process tree; a clone also removes
    // what it made.
    m_slot->stop();
}

QCoro::Task<> TarnwickAppState::showCloneDialog(QObject *context, std::optional<QString> initialUrl)
{
    // The slot is the clone's from the dialog on: it is checked and taken in one step.
    std::optional<OperationSlot::Lease> lease = m_slot->take(QString(), m_snapshotGeneration);
    if (!lease) {
        setStatus(QStringLiteral("Дождитесь завершения текущей операции."), false);
        Q_EMIT changed();
        co_return;
    }
    QPointer<TarnwickAppState> self(this);
    std::optional<CloneTarget> target;
    std::exception_ptr failure;
    try {
        target = co_await m_dialogs.askCloneTarget(context, std::move(initialUrl));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setStatus(QStringLiteral("Не удалось открыть окно клонирования: ") + detail::describe(failure), true);
        Q_EMIT changed();
        co_return;
    }
    // No target means the user closed the dialog; a lease no longer valid means the slot went
    // elsewhere meanwhile. Either way nothing is cloned.
    if (!target || !lease->valid())
        co_return;

    // The folder is worked out before the clone so that the same folder is loaded afterwards.
    const QString folder = GitService::cloneTargetPath(target->address, target->parentFolder);
    setStatus(QStringLiteral("Клонирую репозиторий…"), false);
    const QPointer<QObject> token = m_slot->startRunning(*lease, true, true);
    Q_EMIT changed();

    // A transport that goes silent ends the clone too; the token is the clone's own stop.
    const auto git = m_git->stoppable(nullptr, m_silenceLimit);
    try {
        const GitResult result = co_await git->cloneWithProgress(
            target->address, target->parentFolder,
            [self](const GitProgress &progress) {
                if (self)
                    self->showProgress(progress);
            },
            token.data());
        if (!self)
            co_return;
        // A stop destroys the token, so a null token here means the user stopped the clone;
        // otherwise it is deleted now that the run is over.
        const bool cancelled = !token;
        delete token.data();
        if (cancelled) {
            setStatus(QStringLiteral("Клонирование отменено."), false);
        } else if (result.exitCode != 0) {
            const QString message = result.message();
            setStatus(message.isEmpty() ? QStringLiteral("Git не смог клонировать репозиторий.") : message, true);
        } else {
            setStatus(QStringLiteral("Открываю репозиторий…"), false);
            Q_EMIT changed();
            // Loaded without a graph-revisions callback.
            detail::LoadOutcome loaded = co_await detail::loadRepository(git, folder, {});
            if (!self)
                co_return;
            if (loaded.snapshot) {
                // A fresh clone has no commit-graph: adopting it starts the write.
                showSnapshot(std::move(*loaded.snapshot), Arrival::Opened, QStringLiteral("Репозиторий клонирован"));
                co_await saveSettings();
                if (!self)
                    co_return;
            } else {
                // Turns a load failure into a GitError so that it reaches the status line through
                // the same path as a thrown one.
                failure = std::make_exception_ptr(GitError(loaded.failure));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        QString description = detail::describe(failure);
        // Drops the "Exception: " prefix, 11 characters, e.g. "Exception: bad address" becomes
        // "bad address".
        if (const qsizetype at = description.indexOf(QStringLiteral("Exception: ")); at >= 0)
            description.remove(at, 11);
        setStatus(description, true);
    }
    // Reached after success, stop and failure alike, so the slot is freed on each of them.
    lease->release();
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::showProjectSearchDialog(QObject *context)
{
    // While another operation holds the slot the search does not open, and nothing is said.
    if (m_slot->held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    QPointer<QObject> over(context);
    const std::optional<QString> address = co_await m_dialogs.showProjectSearch(*m_search);
    // Stops when the window the dialog was shown over is gone, or when no address was chosen.
    if (!self || (context && !over) || !address)
        co_return;
    co_await showCloneDialog(context, *address);
}

QCoro::Task<> TarnwickAppState::showSettingsDialog(QObject *context)
{
    QPointer<TarnwickAppState> self(this);
    // The current preferences as the dialog's words: "dark", "light" or "system", and "en", "ru"
    // or "system".
    const SettingsChoice current{preferenceText(m_darkPreference, QStringLiteral("dark"), QStringLiteral("light")),
                                 preferenceText(m_englishPreference, QStringLiteral("en"), QStringLiteral("ru"))};
    const std::optional<SettingsChoice> chosen =
        co_await m_dialogs.chooseSettings(context, current, QCoreApplication::applicationFilePath());
    if (!self || !chosen)
        co_return;
    // One update: the window is drawn once, in the new theme and language together.
    m_darkPreference = preferenceFrom(chosen->themePreference, QStringLiteral("dark"));
    m_englishPreference = preferenceFrom(chosen->languagePreference, QStringLiteral("en"));
    // The language flag is set before changed(), so the redraw already uses the new language.
    applyLanguageFlag();
    Q_EMIT changed();
    co_await saveSettings();
}

} // namespace tarnwick
