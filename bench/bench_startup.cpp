// Cold start: a new process until the window's first frame is drawn, with the last repository
// reopened (the benchmark repository of 100,000 commits), beside an empty Qt window started the
// same way; and until the reopened repository's dashboard is drawn, beside the empty window plus
// the snapshot load alone. Each start is a child process of this program, timed from its launch.
// With "million-fresh" or "deep-tags" only the reopened repository's rows are printed, for the
// 1,000,000-commit repository without a commit-graph (a fresh clone), or with 200 deep annotated tags.
#include "LargeRepository.h"
#include "Median.h"

#include "Await.h"
#include "TestRepository.h"
#include "dialogs/WidgetDialogHost.h"
#include "git/GitService.h"
#include "views/QtSystemEnvironment.h"
#include "views/TarnwickApp.h"
#include "app/TarnwickAppState.h"
#include "app/branches/BranchesController.h"
#include "app/changes/ChangesController.h"
#include "app/clone/CloneController.h"
#include "app/conflicts/ConflictsController.h"
#include "app/recovery/RecoveryController.h"
#include "app/settings/SettingsController.h"
#include "app/sync/SyncController.h"
#include "widgets/Icons.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/resource.h>
#include "ProcessMemory.h"

using namespace tarnwick;

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Calls each step's `seen` once, at the first paint of `widget` for which its `wanted` holds, as
// soon as that paint is drawn and put on the screen: when the window-system event that drew it
// (the first expose, or a later update request) is done, so nothing the event loop runs
// afterwards counts.
class AfterPaint : public QObject
{
public:
    struct Step {
        std::function<bool()> wanted;
        std::function<void()> seen;
    };

    AfterPaint(QWidget *widget, QList<Step> steps) : m_widget(widget), m_steps(std::move(steps))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_widget)
            m_painted = true;
        const bool drawing = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (!drawing || m_inside || m_steps.isEmpty())
            return QObject::eventFilter(watched, event);
        // Delivered here, so that the moment after it is known.
        m_inside = true;
        m_painted = false;
        watched->event(event);
        m_inside = false;
        while (m_painted && !m_steps.isEmpty() && m_steps.first().wanted())
            m_steps.takeFirst().seen();
        return true;
    }

private:
    QWidget *m_widget;
    QList<Step> m_steps;
    bool m_inside = false;
    bool m_painted = false;
};

// The child: the same set-up as Tarnwick's own start, then the first frames' times on stdout.
int child(int argc, char *argv[], bool empty, bool text)
{
    QApplication app(argc, argv);
    applyApplicationLook();
    if (empty || text) {
        QWidget window;
        window.resize(TarnwickApp::initialSize);
        // One line in the program's font: what any window with words in it pays first.
        std::optional<QLabel> line;
        if (text) {
            line.emplace(QStringLiteral("Git, только понятнее."), &window);
            line->move(40, 40);
        }
        AfterPaint first(&window, {{[] { return true; }, [] {
                                         std::printf("FRAME %lld\n", monotonicNanoseconds());
                                         QCoreApplication::quit();
                                     }}});
        window.show();
        return app.exec();
    }
    icons::ensureFont();
    QtSystemEnvironment system;
    WidgetDialogHost dialogs;
    TarnwickApp window(system, dialogs);
    dialogs.attach(&window, [&window]() -> const Theme & { return window.theme(); });
    const auto frame = [] { std::printf("FRAME %lld\n", monotonicNanoseconds()); };
    const auto dashboard = [] {
        std::printf("DASHBOARD %lld\n", monotonicNanoseconds());
        // The peaks so far: this process's, and the largest of its git children's.
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        std::printf("MEMORY %lld %ld\n", bench::statusKilobytes("VmHWM:"), children.ru_maxrss);
        QCoreApplication::quit();
    };
    AfterPaint painted(&window, {{[] { return true; }, frame},
                                 {[&window] { return window.state().snapshot() != nullptr; }, dashboard}});
    window.show();
    return app.exec();
}

struct Start {
    double frame = 0;
    double dashboard = 0;
    double ownPeak = 0; // MB
    double childPeak = 0; // MB
};

Start startChild(const QString &mode, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    const qint64 launched = monotonicNanoseconds();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    process.waitForFinished(60000);
    Start start;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "MEMORY") {
            start.ownPeak = parts[1].toDouble() / 1024;
            start.childPeak = parts[2].toDouble() / 1024;
            continue;
        }
        if (parts.size() != 2)
            continue;
        const double milliseconds = double(parts[1].toLongLong() - launched) / 1e6;
        (parts[0] == "FRAME" ? start.frame : start.dashboard) = milliseconds;
    }
    return start;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, qstrcmp(argv[2], "empty") == 0, qstrcmp(argv[2], "text") == 0);

    QCoreApplication app(argc, argv);
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bench::ModeRepository chosen = bench::repositoryForMode(cache, mode);
    const QString repository = chosen.path;
    test::TestSandbox home;
    QDir().mkpath(home.pathFor(QStringLiteral("home/.tarnwick")));
    QFile settings(home.pathFor(QStringLiteral("home/.tarnwick/settings.json")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write(QStringLiteral("{\"lastPath\":\"%1\"}").arg(repository).toUtf8());
    settings.close();
    const QProcessEnvironment environment = home.environment();

    const int rounds = 7;
    QList<double> empty, text, frame, dashboard, ownPeak, childPeak;
    startChild(QStringLiteral("empty"), environment); // warm the caches
    startChild(QStringLiteral("tarnwick"), environment);
    for (int i = 0; i < rounds; ++i) {
        empty.append(startChild(QStringLiteral("empty"), environment).frame);
        if (mode.isEmpty())
            text.append(startChild(QStringLiteral("text"), environment).frame);
        const Start start = startChild(QStringLiteral("tarnwick"), environment);
        frame.append(start.frame);
        dashboard.append(start.dashboard);
        ownPeak.append(start.ownPeak);
        childPeak.append(start.childPeak);
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    GitService service(environment);
    test::await(service.checkGitInstallation());
    const double load = bench::medianMilliseconds(5, [&] { test::await(service.load(repository)); });
    const char *which = chosen.label;
    std::printf("%s: empty Qt window, first frame: %.0f ms\n", which, median(empty));
    std::printf("Tarnwick, first frame: %.0f ms; dashboard of the reopened repository: %.0f ms (load alone %.0f ms); "
                "peaks %.0f MB own, %.0f MB the largest git child\n",
                median(frame), median(dashboard), load, median(ownPeak), median(childPeak));
    if (mode.isEmpty()) {
        std::printf("ROW|cold start to the first drawn frame, last repository reopened|%.0f|%.0f|an empty Qt window's start|ms\n",
                    median(frame), median(empty));
        std::printf("ROW|the same empty window with one line of text, first frame|%.0f|%.0f|an empty Qt window's start|ms\n",
                    median(text), median(empty));
    }
    std::printf("ROW|cold start until the reopened repository is drawn, %s|%.0f|%.0f|the empty window's start + the load alone|ms\n",
                which, median(dashboard), median(empty) + load);
    std::printf("ROW|peak memory while reopening it, %s: Tarnwick's process + its largest git child|%.0f|-|-|MB\n", which,
                median(ownPeak) + median(childPeak));
    return 0;
}
