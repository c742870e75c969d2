// Renders Tarnwick's main screens to PNG files, offscreen, against a real repository made for the
// purpose: the welcome screen and the dashboard in Russian and English, light and dark, and the
// start-up guide in both forms. Run: QT_QPA_PLATFORM=offscreen render_screens <folder>
#include "Await.h"
#include "HttpResponder.h"
#include "ScriptedHost.h"
#include "TestRepository.h"
#include "app/TarnwickAppState.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "dialogs/ActionDialogs.h"
#include "dialogs/AskpassDialog.h"
#include "dialogs/BranchDialogs.h"
#include "dialogs/BranchGraphDialog.h"
#include "dialogs/BlameDialog.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/CommitViewDialog.h"
#include "dialogs/FileHistoryDialog.h"
#include "dialogs/FileDiffDialog.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/CloneRepositoryDialog.h"
#include "dialogs/PartialDiffDialog.h"
#include "dialogs/ProjectSearchDialog.h"
#include "dialogs/ConflictDialog.h"
#include "dialogs/DiscardedDialog.h"
#include "dialogs/RecoveryDialogs.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/SyncDialogs.h"
#include "dialogs/WidgetDialogHost.h"
#include "dialogs/StartupSetupDialog.h"
#include "views/ChangesCard.h"
#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "views/TarnwickApp.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>
#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Waits for the application state to stop being busy, polling every 20 ms at most 200 times, so it
// gives up after about 4 seconds and the picture is taken anyway. The fixed 300 ms wait that
// follows runs even when nothing was busy, so every call costs at least that long.
void settle(TarnwickApp &window)
{
    for (int i = 0; i < 200 && window.state().busy(); ++i)
        QTest::qWait(20);
    QTest::qWait(300); // let the theme's cross-fade finish
}

// Writes the pixmap as folder/name.png. A success prints the file's path to stdout and a failure
// prints a message to stderr; neither stops the run, so one unwritable file never costs the
// remaining pictures.
void save(const QPixmap &picture, const QString &folder, const QString &name)
{
    // The separator is always '/', and QPixmap::save chooses the PNG format from the ".png" suffix
    // because no format is passed.
    const QString file = folder + u'/' + name + QStringLiteral(".png");
    if (!picture.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// QWidget::grab renders the widget and its children into a pixmap rather than reading the screen,
// which is why pictures come out under the offscreen platform.
void save(QWidget &widget, const QString &folder, const QString &name)
{
    save(widget.grab(), folder, name);
}

// A dialog with one of its drop-downs open. The list is a window of its own, so it is drawn onto
// the dialog's picture where it shows on the screen.
void saveOpened(QWidget &dialog, const QString &comboName, const QString &folder, const QString &name)
{
    // findChild searches every descendant by object name. When the name is not found, the message
    // goes to stderr and no file is written for this picture, but the run goes on.
    auto *combo = dialog.findChild<QComboBox *>(comboName);
    if (!combo) {
        std::fprintf(stderr, "no drop-down %s\n", qPrintable(comboName));
        return;
    }
    // The open list lives in a separate top-level window, so dialog.grab() alone would not contain
    // it; it has to be grabbed and painted in on its own.
    combo->showPopup();
    QTest::qWait(300); // the list fades in
    // The list's view sits inside a popup container, and window() climbs to that top-level
    // container, whose size and position are what the picture needs.
    QWidget *popup = combo->view()->window();
    // Both windows are mapped to global coordinates and the dialog's origin is subtracted, so
    // popupRect is relative to the dialog. With the dialog at (100,100) and the list at (130,90),
    // popupRect starts at (30,-10); it goes negative when the list opens above the dialog.
    const QPoint origin = dialog.mapToGlobal(QPoint(0, 0));
    const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)) - origin, popup->size());
    // The union grows the picture to hold both windows. With a 400×300 dialog and a 200×150 list
    // at (30,-10), all becomes 400×310 starting at (0,-10).
    const QRect all = dialog.rect().united(popupRect);
    QPixmap picture(all.size());
    // Transparent fill keeps any corner that neither window covers clear instead of leaving
    // uninitialised pixels.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        // Shifting by -all.topLeft() moves everything into the pixmap's own coordinates: in the
        // example above the dialog lands at (0,10) and the list at (30,0).
        painter.drawPixmap(-all.topLeft(), dialog.grab());
        // The list is painted after the dialog so it lies on top, as it does on screen.
        painter.drawPixmap(popupRect.topLeft() - all.topLeft(), popup->grab());
    }
    // Closing the list matters because the same dialog is captured again afterwards, for example
    // the second drop-down of the tag publishing dialog.
    combo->hidePopup();
    save(picture, folder, name);
}

// A repository with a few branches, changes, and an upstream it is ahead of and behind.
QString makeRepository(const TestSandbox &sandbox)
{
    // A bare repository acts as the upstream; the working clone and a second clone both push to
    // it.
    const TestRepository remote = TestRepository::createBare(sandbox, QStringLiteral("remote.git"));
    const TestRepository repository = TestRepository::clone(sandbox, remote.path(), QStringLiteral("tarnwick-demo"));
    // The first commit is pushed so main has an upstream on the remote before anything diverges.
    repository.commit(QStringLiteral("README.md"), "# Demo\n", QStringLiteral("Первый коммит"));
    repository.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("main")});
    // The second clone pushes five commits to the remote that the working repository lacks; after
    // the fetch below, main is five commits behind origin/main.
    const TestRepository colleague = TestRepository::clone(sandbox, remote.path(), QStringLiteral("colleague"));
    for (int i = 0; i < 5; ++i) {
        colleague.commit(QStringLiteral("docs/guide.md"), QByteArray::number(i), QStringLiteral("Docs %1").arg(i));
    }
    colleague.git({QStringLiteral("push"), QStringLiteral("--quiet")});
    // A commit on feature/graph and one on main, then a --no-ff merge, give the history a merge
    // commit with two parents, so the graph has two lanes.
    repository.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("feature/graph")});
    repository.commit(QStringLiteral("graph.txt"), "lanes\n", QStringLiteral("Полосы графа"));
    repository.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("main")});
    repository.commit(QStringLiteral("ssh.txt"), "check\n", QStringLiteral("Проверка SSH"));
    repository.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"), QStringLiteral("--no-edit"),
                    QStringLiteral("feature/graph")});
    // fix/ssh-check is created at the merge commit, before the two commits below, so it stays two
    // commits behind main.
    repository.git({QStringLiteral("branch"), QStringLiteral("fix/ssh-check")});
    // Counting the branch commit, the SSH commit, the merge and these two, main ends five commits
    // ahead of origin/main.
    repository.commit(QStringLiteral("src/app.cpp"), "int main() {}\n", QStringLiteral("Каркас приложения"));
    repository.commit(QStringLiteral("src/app.cpp"), "int main() { return 0; }\n", QStringLiteral("Код возврата"));
    // fetch only updates origin/main without merging, so the repository is ahead and behind at the
    // same time.
    repository.git({QStringLiteral("fetch"), QStringLiteral("--quiet")});
    // Annotated tags, each with its own name as its message, all placed on the current HEAD
    // commit.
    for (const char *tag : {"v0.9.0", "v1.0.0", "v1.1.0"})
        repository.git({QStringLiteral("tag"), QStringLiteral("-a"), QString::fromLatin1(tag), QStringLiteral("-m"),
                        QString::fromLatin1(tag)});
    // Nine untracked files with non-ASCII names containing a space make a long list of changes.
    for (int i = 0; i < 9; ++i)
        repository.write(QStringLiteral("notes/заметка %1.txt").arg(i), "draft\n");
    for (const char *page : {"docs/index.md", "docs/guide/start.md", "docs/guide/ssh.md"})
        repository.write(QString::fromLatin1(page), "page\n");
    // Modifying two tracked files and adding one untracked file with a space in its name gives a
    // mix of change kinds.
    repository.write(QStringLiteral("README.md"), "# Demo\n\nMore.\n");
    repository.write(QStringLiteral("src/app.cpp"), "int main() { return 1; }\n");
    repository.write(QStringLiteral("src/new file.h"), "#pragma once\n");
    return repository.path();
}

// The views of the history, fed with made-up commits: what they show does not depend on git.
QCoro::Task<GitResult> fedAll()
{
    // A task that completes immediately with a default GitResult. The feeders below first call
    // their callback synchronously and then return this, so the dialogs have their rows before the
    // task ends.
    co_return GitResult{};
}

QCoro::Task<CommitDetails> givenDetails(CommitDetails details)
{
    // Wraps a value in an already finished task, so a dialog awaiting the details gets them at
    // once without git.
    co_return details;
}

QCoro::Task<CommitFileDiff> givenDiff(CommitFileDiff diff)
{
    // Same as givenDetails, for the diff of a single file.
    co_return diff;
}

// The hash is 40 copies of one letter, so each letter gives a distinct full-length hash. The day
// argument picks the day of the month, so a larger day means a later commit.
GitCommit sampleCommit(char letter, const QString &subject, const QString &author, int day)
{
    return GitCommit{QString(40, QChar::fromLatin1(letter)), subject, author,
                     QDateTime(QDate(2024, 5, day), QTime(10, 0), Qt::UTC)};
}

void shootHistoryViews(const std::function<void(QDialog &, const QString &)> &shoot, const Theme &theme, QWidget *owner)
{
    // These callbacks do nothing, so clicking a commit or file inside a dialog opens nothing while
    // the pictures are taken.
    const OpenCommit openCommit = [](QObject *, QString, QString) {};
    const OpenFileView openView = [](QObject *, QString, QString) {};
    CommitDetails details;
    details.hash = QStringLiteral("3f9c2a71d4b8e6f05a1c9e7d2b4f6a8c0e1d3b5a");
    // Two parents make the viewed commit a merge.
    details.parents = {sampleCommit('a', QStringLiteral("Draw the graph's lanes"), QStringLiteral("Anna Petrova"), 2),
                       sampleCommit('b', QStringLiteral("Check the SSH key at start"), QStringLiteral("Boris Ivanov"), 3)};
    details.author = QStringLiteral("Anna Petrova");
    details.authorEmail = QStringLiteral("anna@example.org");
    details.date = QDateTime(QDate(2024, 5, 4), QTime(16, 20), Qt::UTC);
    details.committer = QStringLiteral("Boris Ivanov");
    details.committedAt = details.date;
    details.message = QStringLiteral("Merge branch 'fix/ssh-check'\n\nThe check now runs once at start and says which key it tried.");
    details.branches = {QStringLiteral("main"), QStringLiteral("origin/main")};
    details.tags = {QStringLiteral("v1.2.0")};
    details.head = true;
    // The four files cover a modification, a rename with its former path, an addition and an added
    // image whose line counts are -1.
    details.files = {CommitFileChange{QStringLiteral("src/git/SshCheck.cpp"), QString(), u'M', 12, 4},
                     CommitFileChange{QStringLiteral("src/git/SshKeys.cpp"), QStringLiteral("src/git/Keys.cpp"), u'R', 3, 1},
                     CommitFileChange{QStringLiteral("docs/ssh.md"), QString(), u'A', 18, 0},
                     CommitFileChange{QStringLiteral("docs/images/key.png"), QString(), u'A', -1, -1}};
    // A single hunk. The header @@ -10,5 +10,7 matches the body: four context lines plus one
    // removed line make 5 old lines, and four context lines plus three added lines make 7 new
    // ones.
    const QByteArray diffText = "diff --git a/src/git/SshCheck.cpp b/src/git/SshCheck.cpp\n--- a/src/git/SshCheck.cpp\n"
                                "+++ b/src/git/SshCheck.cpp\n@@ -10,5 +10,7 @@ QCoro::Task<GitSshCheck> checkSsh()\n"
                                "     QStringList args{host};\n-    args << \"-T\";\n+    // Says which key it tried.\n"
                                "+    args << \"-T\" << \"-v\";\n+    args << \"-o\" << \"BatchMode=yes\";\n"
                                "     const GitResult result = co_await run(args);\n     co_return parse(result);\n }\n";
    // The view opens on the first file, src/git/SshCheck.cpp. The details lambda captures a copy
    // of details, so the later changes to this function's locals do not affect it.
    CommitViewRequest view{details.hash, details.files.first().path, [details] { return givenDetails(details); },
                           [diffText](CommitFileChange file) {
                               // Every non-binary file shows the same hunks parsed from diffText,
                               // whichever file is chosen; a binary file gets no hunks.
                               CommitFileDiff diff;
                               diff.binary = file.binary();
                               if (!diff.binary)
                                   diff.hunks = FileDiffHunks::parse(diffText);
                               return givenDiff(diff);
                           },
                           openCommit, openView, openView};
    // Both commit actions do nothing when pressed.
    view.actions = {[](QObject *, QString) {}, [](QObject *, QString) {}};
    // Each dialog here is a local object: shoot shows it and saves it, and it is destroyed at the
    // end of the function.
    CommitViewDialog commit(view, theme, owner);
    shoot(commit, QStringLiteral("commit"));

    // The entries are ordered newest first, days 4 down to 1. The oldest adds the file under its
    // earlier path, and the next one is the rename.
    const QList<FileHistoryEntry> entries{
        {sampleCommit('c', QStringLiteral("Say which key the SSH check tried"), QStringLiteral("Anna Petrova"), 4),
         QStringLiteral("src/git/SshCheck.cpp"), u'M'},
        {sampleCommit('d', QStringLiteral("Check the SSH key at start"), QStringLiteral("Boris Ivanov"), 3),
         QStringLiteral("src/git/SshCheck.cpp"), u'M'},
        {sampleCommit('e', QStringLiteral("Move the SSH check into its own file"), QStringLiteral("Anna Petrova"), 2),
         QStringLiteral("src/git/SshCheck.cpp"), u'R'},
        {sampleCommit('f', QStringLiteral("First SSH check"), QStringLiteral("Anna Petrova"), 1), QStringLiteral("src/git/Remote.cpp"),
         u'A'}};
    // The feeder hands over all entries synchronously and returns a finished task, so the history
    // is complete at once.
    FileHistoryRequest story{QStringLiteral("src/git/SshCheck.cpp"),
                             [entries](QObject *, std::function<void(QList<FileHistoryEntry>)> found) {
                                 found(entries);
                                 return fedAll();
                             },
                             openCommit, openView};
    FileHistoryDialog fileHistory(story, theme, owner);
    shoot(fileHistory, QStringLiteral("file-history"));

    // Eleven source lines for the blame view.
    const QStringList text{QStringLiteral("#include \"git/SshCheck.h\""), QString(), QStringLiteral("namespace tarnwick {"),
                           QString(), QStringLiteral("QCoro::Task<GitSshCheck> checkSsh()"), QStringLiteral("{"),
                           QStringLiteral("    QStringList args{host};"), QStringLiteral("    // Says which key it tried."),
                           QStringLiteral("    args << \"-T\" << \"-v\";"), QStringLiteral("    co_return parse(co_await run(args));"),
                           QStringLiteral("}")};
    QList<BlameLine> lines;
    for (int i = 0; i < text.size(); ++i) {
        const GitCommit &by = entries[i < 4 ? 3 : i < 7 ? 1 : i < 9 ? 0 : 2].commit;
        // Line index 8 (the ninth line) instead gets a hash of 40 zeros and the author text shown
        // here.
        const bool mine = i == 8;
        // Each row gets final line number i + 1, the original line number i + 1 and its text.
        lines.append(BlameLine{i + 1, mine ? QString(40, u'0') : by.hash, mine ? QStringLiteral("Not Committed Yet") : by.author,
                               by.date, by.subject, QStringLiteral("src/git/SshCheck.cpp"), i + 1, text[i]});
    }
    // The last lines not known yet.
    lines.resize(lines.size() - 2);
    lines.append(BlameLine{int(text.size()) + 2, entries[3].commit.hash, entries[3].commit.author, entries[3].commit.date,
                           entries[3].commit.subject, QStringLiteral("src/git/SshCheck.cpp"), 1, QStringLiteral("} // namespace tarnwick")});
    // The lines are handed over synchronously, as in the file history above.
    BlameRequest blame{QStringLiteral("src/git/SshCheck.cpp"), QString(),
                       [lines](QObject *, std::function<void(QList<BlameLine>)> found) {
                           found(lines);
                           return fedAll();
                       },
                       openCommit, openView};
    BlameDialog blameDialog(blame, theme, owner);
    shoot(blameDialog, QStringLiteral("blame"));
}

// A finished task carrying a fixed preview, so the pick dialog gets it at once.
QCoro::Task<PickPreviewLines> givenPreview(PickPreviewLines preview)
{
    co_return preview;
}

// Copying a merge with changes in the way, reversing on a detached HEAD where the change is gone
// already, and the journal (and an empty one).
void shootActionViews(const std::function<void(QDialog &, const QString &)> &shoot, const Theme &theme, QWidget *owner)
{
    // Two parents make the copied commit a merge.
    const QList<GitCommit> parents{sampleCommit('a', QStringLiteral("Draw the graph's lanes"), QStringLiteral("Anna Petrova"), 2),
                                   sampleCommit('b', QStringLiteral("Check the SSH key at start and say which key it tried"),
                                                QStringLiteral("Boris Ivanov"), 3)};
    // The preview lambda ignores its int argument and always returns the same two Russian lines,
    // two file names and true.
    PickRequest copy{PickKind::Copy, QStringLiteral("3f9c2a71d4b8e6f05a1c9e7d2b4f6a8c0e1d3b5a"),
                     QStringLiteral("Merge branch 'fix/ssh-check'"), QStringLiteral("release/1.2"), parents,
                     [](int) {
                         return givenPreview({{QStringLiteral("Изменятся файлы (3): src/git/SshCheck.cpp, docs/ssh.md, "
                                                              "src/git/SshKeys.cpp"),
                                               QStringLiteral("Конфликтов не ожидается.")},
                                              {QStringLiteral("src/git/SshCheck.cpp"), QStringLiteral("docs/ssh.md")},
                                              true});
                     }};
    // The preview is asked for as a dialog shows, and its lines take a few passes of the event loop.
    const auto shootPick = [&](PickDialog &dialog, const QString &name) {
        // The preview is requested when the dialog is shown, so the picture waits 300 ms after
        // show.
        dialog.show();
        QTest::qWait(300);
        shoot(dialog, name);
    };
    PickDialog copyDialog(copy, theme, owner);
    shootPick(copyDialog, QStringLiteral("pick-copy-merge"));
    // If the pickSetAside button exists it is clicked and the same dialog is shot again; without
    // it both pictures show the same state.
    if (auto *box = copyDialog.findChild<QAbstractButton *>(QStringLiteral("pickSetAside")))
        box->click();
    shootPick(copyDialog, QStringLiteral("pick-copy-set-aside"));
    // A reversal with one parent, an empty branch name, and a preview of one line, no files and
    // false.
    PickRequest reverse{PickKind::Reverse, QStringLiteral("1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d"),
                        QStringLiteral("Проверка SSH"), QString(), {parents.first()},
                        [](int) {
                            return givenPreview({{QStringLiteral("Изменения этого коммита уже отменены: новому коммиту "
                                                                 "нечего менять.")},
                                                 {},
                                                 false});
                        }};
    PickDialog reverseDialog(reverse, theme, owner);
    shootPick(reverseDialog, QStringLiteral("pick-reverse-detached"));

    // A fixed point in time from which every journal row counts back, so the rows look the same on
    // every run.
    const QDateTime when(QDate(2024, 5, 3), QTime(14, 7));
    // Six rows, ids 7 down to 2, each older than the one above. Only row 6 has true in its fourth
    // field and raw reflog text, only row 4 carries a note, and only row 7 has true in its last
    // field.
    QList<JournalRow> rows{
        {QStringLiteral("7"), when, QStringLiteral("Коммит «Проверка SSH» перенесён в ветку main"), false, QString(), true},
        {QStringLiteral("6"), when.addSecs(-600), QStringLiteral("reset: moving to HEAD~1"), true, QString(), false},
        {QStringLiteral("5"), when.addSecs(-3600), QStringLiteral("Слияние ветки feature/graph в main"), false, QString(), false},
        {QStringLiteral("4"), when.addDays(-1), QStringLiteral("Переключение на ветку feature/graph"), false,
         QStringLiteral("Этого коммита больше нет в репозитории."), false},
        {QStringLiteral("3"), when.addDays(-1).addSecs(-60), QStringLiteral("Получение изменений с сервера (pull)"), false,
         QString(), false},
        {QStringLiteral("2"), when.addDays(-2), QStringLiteral("Коммит «Полосы графа»"), false, QString(), false},
    };
    // The same dialog class is shot with rows and with an empty list, to capture its empty state.
    JournalDialog journal(rows, theme, owner);
    shoot(journal, QStringLiteral("journal"));
    JournalDialog empty({}, theme, owner);
    shoot(empty, QStringLiteral("journal-empty"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before the QApplication exists, so the folder picker captured at the end is Qt's widget
    // dialog, which findChild can find and grab can draw.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // The look and the icon font are prepared before any widget is created.
    applyApplicationLook();
    icons::ensureFont();
    // Without an argument, pictures go to "screens" under the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    // mkpath creates any missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);

    // One repository serves every pass, so any pass that changes it has to put it back, as the
    // undo below does.
    TestSandbox sandbox;
    const QString repository = makeRepository(sandbox);

    // Four passes, named in file names like "ru-light" and "en-dark".
    for (const bool english : {false, true}) {
        for (const bool dark : {false, true}) {
            const QString suffix = QStringLiteral("%1-%2").arg(english ? u"en"_qs : u"ru"_qs, dark ? u"dark"_qs : u"light"_qs);
            // Every pass gets fresh scripted answers, system settings and home folder, so nothing
            // one pass set carries into the next.
            ScriptedDialogHost dialogs;
            ScriptedSystemEnvironment system;
            system.isDark = dark;
            system.language = english ? QStringLiteral("en") : QStringLiteral("ru");
            TestSandbox home;
            // A git that, asked to clone, reports some progress and then waits to be stopped.
            home.writeScript(QStringLiteral("stub/git"),
                             QStringLiteral("if [ \"$1\" = clone ]; then\n  printf 'Receiving objects:  45%% (450/1000)\\r' >&2\n"
                                            "  exec sleep 600\nfi\nexec '%1' \"$@\"").arg(TestSandbox::realGit()));
            // The stub folder goes first on PATH, so a lookup of git through PATH finds the script
            // before the real git.
            QProcessEnvironment environment = home.environment();
            environment.insert(QStringLiteral("PATH"),
                               home.pathFor(QStringLiteral("stub")) + u':' + environment.value(QStringLiteral("PATH")));
            TarnwickApp window(system, dialogs, environment);
            window.show();
            settle(window);
            // Answers the clone dialog with a URL and the home folder, starts the clone and waits
            // up to 5 seconds (250 × 20 ms) for progress to reach 45, the figure the script
            // prints.
            const auto shootClone = [&](const QString &name) {
                dialogs.cloneAnswers = {CloneTarget{QStringLiteral("https://example.invalid/team/app.git"), home.path()}};
                auto clone = window.state().cloning().showCloneDialog(nullptr);
                for (int i = 0; i < 250 && window.state().progress() != 45; ++i)
                    QTest::qWait(20);
                settle(window);
                save(window, folder, name + suffix);
                // Cancelling ends the waiting clone; without it the await below would wait out the
                // script's 600-second sleep.
                window.state().cancelOperation();
                await(std::move(clone));
            };
            // Shot before any repository is open, so the progress shows over the welcome screen.
            shootClone(QStringLiteral("welcome-clone-progress-"));
            // Opens a folder that was never created in the home sandbox; the welcome picture is
            // taken after this.
            await(window.state().openRepository(home.pathFor(QStringLiteral("missing-folder"))));
            settle(window);
            save(window, folder, QStringLiteral("welcome-") + suffix);

            // A finished action whose work is just git status gives the dashboard its
            // finished-action text.
            await(window.state().openRepository(repository));
            await(window.state().workspace().runAction(
                QStringLiteral("Получаю обновления…"),
                [](std::shared_ptr<GitService> git, QString path) { return git->git(path, {QStringLiteral("status")}); },
                QStringLiteral("Обновления получены")));
            settle(window);
            save(window, folder, QStringLiteral("dashboard-") + suffix);
            // The dashboard's content, if a widget by that name exists, is also saved alone
            // without the window frame.
            if (QWidget *content = window.findChild<QWidget *>(QStringLiteral("dashboardContent")))
                save(*content, folder, QStringLiteral("dashboard-cards-") + suffix);
            shootClone(QStringLiteral("dashboard-clone-progress-"));
            // The action returns exit code 137, which is 128 plus signal 9, with stderr text
            // naming that signal, to picture an interrupted push.
            await(window.state().workspace().runAction(
                QStringLiteral("Отправляю изменения…"),
                [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                    co_return GitResult{QString(), QStringLiteral("Git прерван сигналом 9 (SIGKILL).\nEnumerating objects: 3, done."), 137};
                },
                QString()));
            settle(window);
            save(window, folder, QStringLiteral("dashboard-interrupted-") + suffix);

            // The diff view line by line, a line chosen.
            if (std::shared_ptr<PartialStaging> staging =
                    await(window.state().changes().partialStaging(GitChange{QStringLiteral("src/app.cpp"), QStringLiteral(" M")}))) {
                PartialDiffDialog partial(QStringLiteral("src/app.cpp"), staging, window.theme(), &window);
                partial.show();
                partial.view()->setFocus();
                for (int row = 0; row < partial.view()->model()->rowCount(); ++row) {
                    const QModelIndex index = partial.view()->model()->index(row, 0);
                    if (index.data(DiffLinesModel::KindRole).toChar() == u'+') {
                        partial.view()->setCurrentIndex(index);
                        break;
                    }
                }
                QTest::qWait(50);
                save(partial, folder, QStringLiteral("diff-lines-") + suffix);
            }

            // A discard, with its undo offered; taken back after the picture.
            dialogs.confirmAnswers = {true};
            await(window.state().changes().discardChanges(nullptr, {GitChange{QStringLiteral("README.md"), QStringLiteral(" M")}}));
            settle(window);
            save(window, folder, QStringLiteral("dashboard-undo-") + suffix);
            // Undoing the discard restores README.md, so the next pass sees the same changes in
            // the shared repository.
            await(window.state().recovery().undo());

            // A merge that stopped on conflicts, and a branch where changes were left.
            const TestRepository conflicted = TestRepository::diverged(home, QStringLiteral("merging"));
            conflicted.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("side")});
            conflicted.commit(QStringLiteral("logo.png"), QByteArray("\x89PNG side", 10));
            conflicted.git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("a.txt")});
            conflicted.commit(QStringLiteral("config.ini"), "side=1\n");
            conflicted.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("main")});
            conflicted.commit(QStringLiteral("config.ini"), "main=1\n");
            conflicted.commit(QStringLiteral("logo.png"), QByteArray("\x89PNG main", 10));
            // tryGit is used instead of git because this merge exits with an error.
            conflicted.tryGit({QStringLiteral("merge"), QStringLiteral("side")});
            // An untracked file next to the conflicts gives the dashboard an ordinary change as
            // well.
            conflicted.write(QStringLiteral("notes.txt"), "draft\n");
            await(window.state().openRepository(conflicted.path()));
            settle(window);
            save(window, folder, QStringLiteral("dashboard-conflicts-") + suffix);
            await(window.state().conflicts().abortUnfinished(nullptr)); // unanswered: nothing happens
            // a.txt is changed, and the switch question is answered with Leave; switching to side
            // and back to main gives the picture of changes left behind on a branch.
            const TestRepository leaving = TestRepository::diverged(home, QStringLiteral("leaving"));
            leaving.write(QStringLiteral("a.txt"), "mine\n");
            await(window.state().openRepository(leaving.path()));
            dialogs.switchAnswers = {SwitchChoice::Leave};
            await(window.state().branches().switchBranch(QStringLiteral("side")));
            await(window.state().branches().switchBranch(QStringLiteral("main")));
            settle(window);
            save(window, folder, QStringLiteral("dashboard-left-") + suffix);
            // Reopens the shared repository, so the minimum-size picture shows the main dashboard.
            await(window.state().openRepository(repository));
            // The minimum-size picture is taken only in the Russian light pass.
            if (!english && !dark) {
                window.resize(TarnwickApp::minimumSize);
                settle(window);
                save(window, folder, QStringLiteral("dashboard-minimum-") + suffix);
            }
        }
    }

    // Dialogs here are built without a window, so each pass sets the style sheet and the language
    // flag by hand; both are global and stay as the last pass left them.
    for (const bool english : {false, true}) {
        for (const bool dark : {false, true}) {
            const Theme &theme = Theme::forBrightness(dark);
            qApp->setStyleSheet(theme.styleSheet());
            AppLanguage::useEnglish = english;
            const QString suffix = QStringLiteral("%1-%2").arg(english ? u"en"_qs : u"ru"_qs, dark ? u"dark"_qs : u"light"_qs);
            // The owner is never shown; it only gives its children a locale, palette and size.
            QWidget owner; // stands for the window: the dialog takes its locale, palette and room
            owner.resize(TarnwickApp::initialSize);
            owner.setLocale(QLocale(english ? QLocale::English : QLocale::Russian));
            owner.setPalette(theme.palette());
            // Without a check result the dialog shows its git-missing form; with one it shows the
            // SSH form, here for exit code 128.
            StartupSetupDialog missing(std::nullopt, theme, &owner);
            missing.show();
            QTest::qWait(50);
            save(missing, folder, QStringLiteral("startup-git-missing-") + suffix);
            const GitSshCheck check{QStringLiteral("origin"), QStringLiteral("github.com"),
                                    GitResult{QString(),
                                              QStringLiteral("git@github.com: Permission denied (publickey).\r\n"
                                                             "fatal: Could not read from remote repository."),
                                              128}};
            StartupSetupDialog ssh(check, theme, &owner);
            ssh.show();
            QTest::qWait(50);
            save(ssh, folder, QStringLiteral("startup-ssh-") + suffix);

            // The branch and tag dialogs, as they first appear (the two that check, after a blank submit).
            const auto shoot = [&](QDialog &dialog, const QString &name) {
                dialog.show();
                QTest::qWait(50);
                save(dialog, folder, name + u'-' + suffix);
            };
            MergeDialog merge({{QStringLiteral("feature/graph"), QStringLiteral("fix/ssh-check")}, QStringLiteral("main"), false},
                              &owner);
            shoot(merge, QStringLiteral("merge"));
            saveOpened(merge, QStringLiteral("mergeBranch"), folder, QStringLiteral("merge-open-") + suffix);
            NewBranchDialog newBranch(&owner);
            // submit is called on a blank form before the dialog is shown, so the picture already
            // carries its messages.
            newBranch.submit();
            shoot(newBranch, QStringLiteral("new-branch"));
            CreateTagDialog createTag(QStringLiteral("main"), &owner);
            createTag.submit();
            shoot(createTag, QStringLiteral("create-tag"));
            PublishTagDialog publish({{QStringLiteral("v1.2.0"), QStringLiteral("v1.1.0")}, {QStringLiteral("origin")},
                                      QStringLiteral("origin")},
                                     &owner);
            shoot(publish, QStringLiteral("publish-tag"));
            saveOpened(publish, QStringLiteral("publishTag"), folder, QStringLiteral("publish-tag-open-") + suffix);
            saveOpened(publish, QStringLiteral("publishRemote"), folder, QStringLiteral("publish-remote-open-") + suffix);
            ConfirmDialog remove(QStringLiteral("deleteBranchDialog"), QStringLiteral("Удалить ветку?"),
                                 QStringLiteral("Локальная ветка «fix/ssh-check» будет удалена. Git не удалит её, если в "
                                                "ней есть неслитые коммиты."),
                                 QStringLiteral("Удалить"), &owner);
            shoot(remove, QStringLiteral("delete-branch"));
            GitService git(sandbox.environment());
            // History is streamed from the shared repository through a GitService that lives only
            // for this pass; the dialog that uses it is destroyed within the same pass.
            HistoryRequest request{[&git, repository](QObject *o, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
                                       return git.streamHistory(repository, std::move(log), o, std::move(grown));
                                   },
                                   dark, {}};
            request.openCommit = [](QObject *, QString, QString) {};
            // Returns two matches synchronously; the second counts as a content match when the
            // search looks in content and as a path match otherwise.
            request.search = [](QObject *, HistorySearch search, std::function<void(QList<SearchMatch>)> found) {
                found({{sampleCommit('c', QStringLiteral("Say which key the SSH check tried"), QStringLiteral("Anna Petrova"), 4),
                        SearchMatch::Where::Message},
                       {sampleCommit('d', QStringLiteral("Tidy the remote settings"), QStringLiteral("Boris Ivanov"), 3),
                        search.inContent ? SearchMatch::Where::Content : SearchMatch::Where::Path}});
                return fedAll();
            };
            CommitHistoryDialog history(request, theme, &owner);
            history.show();
            // Waits up to 2 seconds (100 × 20 ms) for the history to leave its loading face.
            for (int i = 0; i < 100 && history.face() == QStringLiteral("loading"); ++i)
                QTest::qWait(20);
            shoot(history, QStringLiteral("history"));
            // Typing the query and pressing Return starts the search before the second picture.
            history.searchField()->setText(QStringLiteral("ssh"));
            QTest::keyClick(history.searchField(), Qt::Key_Return);
            shoot(history, QStringLiteral("history-search"));
            // QList::value returns a default entry when the graph has fewer than four rows, so the
            // deleted branch then gets an empty hash instead of reading out of range.
            const RepositorySnapshot graphed = await(git.load(repository));
            const QList<DeletedBranchEvent> deleted{{repository, QStringLiteral("fix/old-ssh"), graphed.graph.value(3).hash,
                                                     QStringLiteral("2024-05-01T10:00:00.000")}};
            BranchGraphDialog graph(graphed, deleted, theme, &owner);
            shoot(graph, QStringLiteral("graph"));
            shootHistoryViews(shoot, theme, &owner);
            shootActionViews(shoot, theme, &owner);

            // The project search against a local stand-in of both services.
            HttpResponder server;
            // Routes by request target: any target containing "fail" gets 500 on the /gl path and
            // 403 otherwise. /gl answers with a one-item array, and every other path with an
            // object holding two items, the second without a description.
            server.answer = [](const QByteArray &target) {
                if (target.contains("fail"))
                    return HttpAnswer{target.startsWith("/gl") ? 500 : 403, "{}", {}};
                if (target.startsWith("/gl"))
                    return HttpAnswer{200, R"([{"id":7,"name":"game-engine","path_with_namespace":"studio/game-engine","web_url":"w","http_url_to_repo":"https://gitlab.example/studio/game-engine.git","star_count":840,"description":"A small 2D engine.","topics":["game-engine","2d"],"programming_language":"C"}])"};
                return HttpAnswer{200, R"({"items":[{"id":1,"name":"game-engine","full_name":"open/game-engine","html_url":"h","clone_url":"https://github.example/open/game-engine.git","stargazers_count":12800,"description":"A cross-platform game engine with an editor, physics and a scripting language, used by thousands of studios around the world.","topics":["game-engine","gamedev","cpp","editor","physics","scripting","rendering","vulkan","opengl","3d"],"language":"C++"},{"id":2,"name":"tiny-game-engine","full_name":"me/tiny-game-engine","html_url":"h","clone_url":"c","stargazers_count":35,"topics":[]}]})"};
            };
            TestSandbox searchHome;
            // Both endpoints point at the local responder, under /gh and /gl.
            HostingSearchService service(searchHome.environment(),
                                         HostingEndpoints{QUrl(server.root() + QStringLiteral("/gh")),
                                                          QUrl(server.root() + QStringLiteral("/gl"))});
            // A new dialog for each query. The query "fail" puts "fail" into the request targets,
            // so both services answer with errors, and the picture is named search-errors.
            for (const char *query : {"game engine", "fail"}) {
                ProjectSearchDialog search(service, theme, &owner);
                search.show();
                search.findChild<QLineEdit *>(QStringLiteral("searchQuery"))->setText(QString::fromLatin1(query));
                search.search();
                // Waits up to 4 seconds (200 × 20 ms) while the search runs.
                for (int i = 0; i < 200 && search.searching(); ++i)
                    QTest::qWait(20);
                shoot(search, QStringLiteral("search-") + (qstrcmp(query, "fail") == 0 ? u"errors"_qs : u"results"_qs));
            }
            // Never searched, to capture the starting state.
            ProjectSearchDialog fresh(service, theme, &owner);
            shoot(fresh, QStringLiteral("search-start"));

            // The folder picker always returns nothing, so no real dialog opens from the clone
            // form.
            const auto noPicker = [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            CloneRepositoryDialog clone(QStringLiteral("git@github.com:team/app.git"), noPicker, theme, &owner);
            shoot(clone, QStringLiteral("clone"));
            // Without a URL, and submitted blank, the clone form shows its errors.
            CloneRepositoryDialog cloneErrors(std::nullopt, noPicker, theme, &owner);
            cloneErrors.submit();
            shoot(cloneErrors, QStringLiteral("clone-errors"));
            // The language field is "en" in English passes and "system" otherwise.
            SettingsDialog settings({QStringLiteral("system"), english ? QStringLiteral("en") : QStringLiteral("system")},
                                    QStringLiteral("/opt/tarnwick/bin/tarnwick"), theme, {}, &owner);
            shoot(settings, QStringLiteral("settings"));
            saveOpened(settings, QStringLiteral("settingsLanguage"), folder, QStringLiteral("settings-language-open-") + suffix);
            saveOpened(settings, QStringLiteral("settingsTheme"), folder, QStringLiteral("settings-theme-open-") + suffix);

            // The recovery dialogs: a destructive question with a long list, the branch switch with
            // changes, a message prompt (filled and blank), the discarded list (and empty), a conflict.
            QStringList files;
            // Fifteen long paths, so the lists have to wrap or scroll.
            for (int i = 0; i < 15; ++i)
                files << QStringLiteral("src/module%1/a rather long file name number %1.cpp").arg(i);
            ConfirmationDialog question({QStringLiteral("discardDialog"), QStringLiteral("Удалить ветку?"),
                                         QStringLiteral("Локальная ветка «fix/ssh-check» будет удалена. Git не удалит её, "
                                                        "если в ней есть неслитые коммиты."),
                                         files, QStringLiteral("Удалить"), true},
                                        &owner);
            shoot(question, QStringLiteral("confirm-destructive"));
            // The switch dialog gets 11 of the files; the preview version below gets 3.
            SwitchDialog switching({QStringLiteral("main"), QStringLiteral("feature/graph"), files.mid(0, 11)}, &owner);
            shoot(switching, QStringLiteral("switch"));
            // Pulling a diverged branch, the detached HEAD's two questions, and the previews of a
            // merge (with remote-tracking branches), a switch and a rollback.
            const QStringList preview{QStringLiteral("Придут 2 коммита из «origin/main»: «Docs 3», «Docs 4»."),
                                      QStringLiteral("Изменятся 3 файла: docs/guide.md, src/app.cpp, README.md."),
                                      QStringLiteral("Конфликтов не ожидается.")};
            // The diverged pull with the figures 3 and 5 and rebase chosen; it is shot again after
            // its remember box is clicked, if that box exists.
            DivergedPullDialog diverged({QStringLiteral("main"), QStringLiteral("origin/main"), 3, 5, PullWay::Rebase, preview},
                                        theme, &owner);
            shoot(diverged, QStringLiteral("diverged-pull"));
            if (auto *remember = diverged.findChild<QAbstractButton *>(QStringLiteral("divergedPullRemember")))
                remember->click();
            shoot(diverged, QStringLiteral("diverged-pull-remembered"));
            DetachedDialog detachedCommit({DetachedRequest::Step::Commit, 0, {}, {}}, &owner);
            shoot(detachedCommit, QStringLiteral("detached-commit"));
            // Five commits and three subjects, one of them long enough to wrap.
            DetachedDialog detachedLeave({DetachedRequest::Step::Leave, 5,
                                          {QStringLiteral("Полосы графа"), QStringLiteral("Проверка SSH"),
                                           QStringLiteral("A commit subject long enough to need a second line in the list of them")},
                                          QStringLiteral("main")},
                                         &owner);
            shoot(detachedLeave, QStringLiteral("detached-leave"));
            MergeRequest remoteMerge{{QStringLiteral("feature/graph"), QStringLiteral("fix/ssh-check")}, QStringLiteral("main"), true,
                                     {QStringLiteral("origin/main"), QStringLiteral("origin/feature/graph")}};
            // The preview ignores its argument and always returns the same three lines.
            remoteMerge.preview = [preview](QString) -> QCoro::Task<QStringList> { co_return preview; };
            MergeDialog mergePreview(remoteMerge, &owner);
            shoot(mergePreview, QStringLiteral("merge-preview"));
            saveOpened(mergePreview, QStringLiteral("mergeBranch"), folder, QStringLiteral("merge-preview-open-") + suffix);
            SwitchDialog switchPreview({QStringLiteral("main"), QStringLiteral("feature/graph"), files.mid(0, 3), preview}, &owner);
            shoot(switchPreview, QStringLiteral("switch-preview"));
            ConfirmDialog rollbackPreview(QStringLiteral("rollbackDialog"), QStringLiteral("Откатить текущую ветку?"),
                                          QStringLiteral("Ветка «main» будет перемещена к коммиту 1a2b3c4 — Проверка SSH.\n\n"
                                                         "Все более новые коммиты исчезнут из истории этой локальной ветки. "
                                                         "Удалённая ветка не изменится. Продолжить?"),
                                          QStringLiteral("Откатить ветку"), &owner, preview);
            shoot(rollbackPreview, QStringLiteral("rollback-preview"));
            MessageRequest amend{QStringLiteral("amendDialog"), QStringLiteral("Сообщение коммита"), QString(),
                                 QStringLiteral("Fix the SSH check\n\nIt now waits for the host key."),
                                 QStringLiteral("В удалённой ветке есть коммиты, которых у вас не было. Сначала получите их "
                                                "кнопкой Pull."),
                                 QStringLiteral("Создать коммит")};
            MessageDialog message(amend, &owner);
            shoot(message, QStringLiteral("message"));
            // The request is a copy held here, so clearing it after the first dialog leaves that
            // dialog's picture as it was.
            amend.message.clear();
            amend.warning.clear();
            MessageDialog blank(amend, &owner);
            shoot(blank, QStringLiteral("message-blank"));
            const QDateTime when(QDate(2024, 5, 3), QTime(14, 7));
            const QList<SavedWork> saved{
                {QStringLiteral("refs/tarnwick/discarded/3"), QString(), when, QStringLiteral("feature/graph"),
                 QStringLiteral("Незакоммиченные изменения"), files.mid(0, 2)},
                {QStringLiteral("refs/tarnwick/discarded/2"), QString(), when.addDays(-2), QString(),
                 QStringLiteral("Незакоммиченные изменения"), files},
                {QStringLiteral("refs/tarnwick/discarded/1"), QString(), when.addDays(-9), QStringLiteral("main"),
                 QStringLiteral("Незакоммиченные изменения"), files.mid(0, 4)},
            };
            DiscardedDialog discarded(saved, theme, &owner);
            // Selects the second entry, the one with all fifteen files and no branch name.
            discarded.findChild<QListWidget *>(QStringLiteral("discardedList"))->setCurrentRow(1);
            shoot(discarded, QStringLiteral("discarded"));
            DiscardedDialog nothing({}, theme, &owner);
            shoot(nothing, QStringLiteral("discarded-empty"));
            // Two conflict blocks: the first with a base section between ||||||| and =======, the
            // second with an empty incoming side. When parsing fails, no conflict picture is
            // taken.
            const std::optional<ConflictText> conflicted = ConflictText::parse(
                "#include <cstdio>\n\nint main()\n{\n<<<<<<< HEAD\n    std::puts(\"caf\xc3\xa9\");\n    return 0;\n"
                "||||||| 1a2b3c4\n    return 0;\n=======\n    std::puts(\"caf\xe9\");\n    return 1;\n>>>>>>> feature/graph\n"
                "}\n\n// more\n<<<<<<< HEAD\n// mine only\n=======\n>>>>>>> feature/graph\n");
            if (conflicted) {
                ConflictDialog conflict({QStringLiteral("src/app.cpp"), *conflicted, QStringLiteral("main"),
                                         QStringLiteral("feature/graph")},
                                        theme, &owner);
                // The button named conflictBlock1Both, if present, is clicked before the picture.
                if (auto *both = conflict.findChild<QAbstractButton *>(QStringLiteral("conflictBlock1Both")))
                    both->click();
                shoot(conflict, QStringLiteral("conflict"));
            }
        }
    }
    // The changes card alone: clean, and many files; and the diff view of a new and a modified file.
    GitService git(sandbox.environment());
    // Real diffs from the shared repository: a modified file, a new file, and the untracked docs
    // folder.
    const GitFileDiff modified = await(git.diffFile(repository, GitChange{QStringLiteral("src/app.cpp"), QStringLiteral(" M")}));
    const GitFileDiff created = await(git.diffFile(repository, GitChange{QStringLiteral("src/new file.h"), QStringLiteral("??")}));
    const GitFileDiff newFolder = await(git.diffFile(repository, GitChange{QStringLiteral("docs/"), QStringLiteral("??")}));
    auto many = std::make_shared<RepositorySnapshot>();
    many->clean = false;
    // 240 changes spread over 12 module folders, with the status cycling through four values, 60
    // of each. For example, i = 13 goes into module1 as number 13 with status "M ".
    for (int i = 0; i < 240; ++i) {
        static const QString statuses[] = {QStringLiteral(" M"), QStringLiteral("M "), QStringLiteral("??"), QStringLiteral("MM")};
        many->changes.append({QStringLiteral("src/module%1/a rather long file name number %2.cpp").arg(i % 12).arg(i),
                              statuses[i % 4]});
    }
    // Left default-constructed; only many sets clean to false.
    auto clean = std::make_shared<RepositorySnapshot>();
    for (const bool dark : {false, true}) {
        const Theme &theme = Theme::forBrightness(dark);
        qApp->setStyleSheet(theme.styleSheet());
        AppLanguage::useEnglish = false;
        const QString suffix = dark ? u"dark"_qs : u"light"_qs;
        QWidget owner;
        owner.setLocale(QLocale(QLocale::Russian));
        owner.setPalette(theme.palette());
        // Autofill paints the palette's background, so the picture of the owner is not transparent
        // around the card.
        owner.setAutoFillBackground(true);
        owner.resize(620, 620);
        auto *layout = new QVBoxLayout(&owner);
        // Six callbacks that do nothing, so the card reacts to no clicks.
        ChangesCard card({[] {}, [] {}, [](const GitChange &, bool) {}, [](const GitChange &) {}, [] {},
                          [](const QString &) {}},
                         &owner);
        layout->addWidget(&card);
        layout->addStretch(1);
        owner.show();
        // The same card is drawn twice, clean and then with the 240 changes, each followed by a
        // short wait before its picture.
        card.render(clean, false, QString(), theme);
        QTest::qWait(50);
        save(owner, folder, QStringLiteral("changes-clean-") + suffix);
        card.render(many, false, QStringLiteral("Новый модуль"), theme);
        QTest::qWait(50);
        save(owner, folder, QStringLiteral("changes-many-") + suffix);
        // The card is taken out of the layout and its parent, so the dialogs below are children of
        // the owner alone.
        layout->removeWidget(&card);
        card.setParent(nullptr);

        FileDiffDialog modifiedView(QStringLiteral("src/app.cpp"), modified, theme, &owner);
        modifiedView.show();
        QTest::qWait(50);
        save(modifiedView, folder, QStringLiteral("diff-modified-") + suffix);
        FileDiffDialog createdView(QStringLiteral("src/new file.h"), created, theme, &owner);
        createdView.show();
        QTest::qWait(50);
        save(createdView, folder, QStringLiteral("diff-new-") + suffix);
        FileDiffDialog folderView(QStringLiteral("docs/"), newFolder, theme, &owner);
        folderView.show();
        QTest::qWait(50);
        save(folderView, folder, QStringLiteral("diff-folder-") + suffix);
        ForcePushDialog forcePush(QStringLiteral("main"), false, &owner);
        forcePush.show();
        QTest::qWait(50);
        save(forcePush, folder, QStringLiteral("force-push-") + suffix);
        AskpassDialog askpass(QStringLiteral("Password for 'https://alice@git.example': "), false, &owner);
        askpass.show();
        QTest::qWait(50);
        save(askpass, folder, QStringLiteral("askpass-") + suffix);
    }

    // The real folder picker of the window's own dialog layer, in the Russian interface.
    for (const bool dark : {false, true}) {
        // The real dialog host is attached to the window and takes its theme from a lambda, so the
        // picker follows the window's theme.
        WidgetDialogHost host;
        ScriptedSystemEnvironment system;
        system.isDark = dark;
        TestSandbox home;
        TarnwickApp window(system, host, home.environment());
        host.attach(&window, [&window]() -> const Theme & { return window.theme(); });
        window.show();
        settle(window);
        // Asking to pick a repository opens a QFileDialog inside the window; the loop waits up to
        // 2 seconds for it to appear.
        window.state().pickRepository();
        QFileDialog *picker = nullptr;
        for (int i = 0; i < 100 && !(picker = window.findChild<QFileDialog *>()); ++i)
            QTest::qWait(20);
        if (picker) {
            // Points the picker at the sandbox, so it lists the created repositories.
            picker->setDirectory(sandbox.path());
            picker->resize(760, 480);
            QTest::qWait(300);
            const QString suffix = dark ? u"ru-dark"_qs : u"ru-light"_qs;
            save(*picker, folder, QStringLiteral("folder-picker-") + suffix);
            // lookInCombo is the name of the folder drop-down in Qt's widget-based file dialog.
            saveOpened(*picker, QStringLiteral("lookInCombo"), folder, QStringLiteral("folder-picker-open-") + suffix);
            // Rejecting closes the picker before the window is destroyed at the end of the pass.
            picker->reject();
        }
    }
    // Returns 0 even when some pictures failed; those failures only show on stderr.
    return 0;
}
