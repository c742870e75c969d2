// Times GitService::previewMove(Pull) beside GitService::load on the 100k-commit repository, as the
// window runs it after every load: the branch in sync with its upstream, behind it by one commit,
// and diverged from it by one commit on each side.
#include "LargeRepository.h"
#include "Median.h"

#include "Await.h"
#include "git/GitService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

using namespace tarnwick;

namespace {

QString gitIn(const QString &folder, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess git;
    git.setWorkingDirectory(folder);
    if (!environment.isEmpty())
        git.setProcessEnvironment(environment);
    git.start(QStringLiteral("git"), arguments);
    git.waitForFinished(-1);
    if (git.exitCode() != 0)
        std::fprintf(stderr, "git %s: %s\n", qPrintable(arguments.join(u' ')), git.readAllStandardError().constData());
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

// A commit on top of `parent` that adds one file, made without touching the work tree or the index.
QString commitOnTop(const QString &folder, const QString &parent, const QString &file)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_INDEX_FILE"), folder + QStringLiteral("/.git/bench-index"));
    gitIn(folder, {QStringLiteral("read-tree"), parent}, environment);
    QFile blob(folder + QStringLiteral("/.git/bench-blob"));
    if (blob.open(QIODevice::WriteOnly))
        blob.write("from the remote\n");
    blob.close();
    const QString hash = gitIn(folder, {QStringLiteral("hash-object"), QStringLiteral("-w"), blob.fileName()});
    gitIn(folder, {QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                   QStringLiteral("100644,%1,%2").arg(hash, file)},
          environment);
    const QString tree = gitIn(folder, {QStringLiteral("write-tree")}, environment);
    QFile::remove(folder + QStringLiteral("/.git/bench-index"));
    return gitIn(folder, {QStringLiteral("commit-tree"), QStringLiteral("-p"), parent, QStringLiteral("-m"),
                          QStringLiteral("Remote work"), tree});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = 9;
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const QString source = bench::ensureLargeRepository(cache);

    // A clone of its own, so that the shared repository keeps its shape for the other benchmarks.
    const QString folder = cache + QStringLiteral("/preview-clone");
    if (!QFileInfo::exists(folder + QStringLiteral("/.git"))) {
        gitIn(cache, {QStringLiteral("clone"), QStringLiteral("--quiet"), source, folder});
        gitIn(folder, {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")});
        // Changes in the work tree, as in the shared repository.
        const QStringList files = gitIn(folder, {QStringLiteral("ls-files")}).split(u'\n');
        for (qsizetype i = 0; i < files.size() && i < 300 * 37; i += 37) {
            QFile file(folder + u'/' + files.at(i));
            if (file.open(QIODevice::Append))
                file.write("edited in the working tree\n");
        }
    }
    const QString base = gitIn(folder, {QStringLiteral("rev-parse"), QStringLiteral("refs/remotes/origin/main")});
    const QString remote = commitOnTop(folder, base, QStringLiteral("remote-work.txt"));
    const QString local = commitOnTop(folder, base, QStringLiteral("local-work.txt"));

    GitService service;
    test::await(service.checkGitInstallation());
    auto place = [&](const QString &head, const QString &upstream) {
        gitIn(folder, {QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), head});
        gitIn(folder, {QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), upstream});
    };

    place(base, base);
    const double load = bench::medianMilliseconds(rounds, [&] { test::await(service.load(folder)); });
    std::printf("repository: %s (100k commits, 501 branches, 300 tags, 300 changed files)\n", qPrintable(folder));
    std::printf("GitService::load median: %.1f ms\n", load);

    const std::pair<const char *, std::pair<QString, QString>> shapes[] = {
        {"in sync", {base, base}},
        {"behind by 1", {base, remote}},
        {"diverged 1/1", {local, remote}},
    };
    for (const auto &[name, refs] : shapes) {
        place(refs.first, refs.second);
        MovePreview preview;
        const double alone = bench::medianMilliseconds(
            rounds, [&] { preview = test::await(service.previewMove(folder, MoveKind::Pull)); });
        std::printf("previewMove(Pull), %-13s %8.1f ms  (arriving %d, leaving %d, files %d, conflicts %d)\n", name, alone,
                    preview.arriving, preview.leaving, preview.fileCount, int(preview.conflicts));
        std::printf("ROW|previewMove(Pull) after a load, 100k commits, %s|%.1f|%.1f|GitService::load alone|ms\n", name,
                    alone, load);
    }
    // Left in sync again: only the refs moved, never the work tree, which stays at `base`.
    place(base, base);
    return 0;
}
