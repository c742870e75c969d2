/*
 * Tests the project search dialog offscreen against a HostingSearchService whose GitHub and GitLab
 * endpoints point at a local HttpResponder. Each test swaps the responder's answer callback to
 * script replies per provider, and githubAnswer builds the JSON the GitHub side returns. The first
 * test walks the dialog through idle, no-provider, partial-failure, cached, all-failed and empty
 * states. The second opens the dialog through WidgetDialogHost and checks that a card's clone
 * button resolves the host's task with that card's clone URL.
 */
#include "dialogs/ProjectSearchDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "widgets/Theme.h"

#include "Await.h"
#include "HttpResponder.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Item i is named kit<i>, clones from kit<i>.git and has 100 - i stars, so githubAnswer(3) gives
// 100, 99 and 98 stars; each item lists topics entries kit-0 up to kit-(topics-1).
QByteArray githubAnswer(int count, int topics = 0)
{
    QByteArrayList items;
    for (int i = 0; i < count; ++i) {
        QByteArrayList topicList;
        for (int t = 0; t < topics; ++t)
            topicList << "\"kit-" + QByteArray::number(t) + "\"";
        items << "{\"id\":" + QByteArray::number(i) + ",\"name\":\"kit" + QByteArray::number(i) + "\",\"full_name\":\"team/kit"
                     + QByteArray::number(i) + "\",\"html_url\":\"h\",\"clone_url\":\"https://example.invalid/kit" + QByteArray::number(i)
                     + ".git\",\"stargazers_count\":" + QByteArray::number(100 - i) + ",\"description\":\"A kit\",\"topics\":["
                     + topicList.join(',') + "]}";
    }
    // With count 0 this yields {"items":[]}, the same body the empty-result case serves directly.
    return "{\"items\":[" + items.join(',') + "]}";
}

} // namespace

// The project search dialog offscreen, with the real service pointed at a local server.
class ProjectSearchTest : public QObject
{
    Q_OBJECT

    struct Harness {
        TestSandbox sandbox;
        HttpResponder server;
        // Members are constructed in declaration order, so sandbox and server exist before the
        // service reads them. GitHub lives under /gh and GitLab under /gl, and the answer
        // callbacks tell providers apart by these prefixes.
        HostingSearchService service{sandbox.environment(),
                                     HostingEndpoints{QUrl(server.root() + u"/gh"_s), QUrl(server.root() + u"/gl"_s)}};
        Harness() { service.headTimeout = std::chrono::milliseconds(400); }
    };

    static QString centreText(ProjectSearchDialog &dialog)
    {
        // The central status label, checked here for the idle, all-failed and empty states.
        return dialog.findChild<QLabel *>(u"searchCentreText"_s)->text();
    }
    static QStringList errorLines(ProjectSearchDialog &dialog)
    {
        QStringList lines;
        // Collects every searchError label; callers compare a single line or use contains, so the
        // order findChildren returns does not matter.
        for (QLabel *line : dialog.findChildren<QLabel *>(u"searchError"_s))
            lines << line->text();
        return lines;
    }

private Q_SLOTS:
    void statesAndProviders()
    {
        Harness h;
        // GitLab requests for "slow" get the answer built with a trailing true, other GitLab
        // requests get HTTP 500 with an HTML body, and GitHub always gets two items with twelve
        // topics each.
        h.server.answer = [](const QByteArray &target) {
            if (target.startsWith("/gl"))
                return target.contains("search=slow") ? HttpAnswer{200, {}, {}, true} : HttpAnswer{500, "<html>", {}};
            return HttpAnswer{200, githubAnswer(2, 12)};
        };
        ProjectSearchDialog dialog(h.service, Theme::lightTheme());
        dialog.show();
        auto *query = dialog.findChild<QLineEdit *>(u"searchQuery"_s);
        dialog.activateWindow();
        // QTRY waits because focus arrives asynchronously after activation.
        QTRY_VERIFY(query->hasFocus());
        QCOMPARE(centreText(dialog), u"Введите ключевое слово и нажмите «Найти»."_s);
        QTest::keyClick(query, Qt::Key_Return); // blank: nothing
        // An empty targets list shows that no request reached the server.
        QVERIFY(h.server.targets.isEmpty());

        auto *github = dialog.findChild<QAbstractButton *>(u"chipGitHub"_s);
        auto *gitlab = dialog.findChild<QAbstractButton *>(u"chipGitLab"_s);
        // Both chips start selected, so these two clicks leave no provider, which shows
        // noProviders and disables the search button.
        QTest::mouseClick(github, Qt::LeftButton);
        QTest::mouseClick(gitlab, Qt::LeftButton);
        QVERIFY(dialog.findChild<QLabel *>(u"noProviders"_s)->isVisible());
        QVERIFY(!dialog.findChild<QAbstractButton *>(u"searchButton"_s)->isEnabled());
        QTest::keyClicks(query, u"kit"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QVERIFY(h.server.targets.isEmpty());
        // GitLab first now: selected first, searched and reported first.
        QTest::mouseClick(gitlab, Qt::LeftButton);
        QTest::mouseClick(github, Qt::LeftButton);
        // providers() keeps the order of selection rather than a fixed order.
        QCOMPARE(dialog.providers(), (QList<HostingProvider>{HostingProvider::gitlab, HostingProvider::github}));
        QTest::keyClick(query, Qt::Key_Return);
        QVERIFY(dialog.searching());
        // Provider chips are disabled while a search is running.
        QVERIFY(!github->isEnabled());
        QTRY_VERIFY(!dialog.searching());
        QCOMPARE(errorLines(dialog), QStringList{u"GitLab: GitLab: HTTP 500"_s});
        // The two cards come from GitHub's two items; the notice stays hidden because the answer
        // is fresh.
        QCOMPARE(dialog.findChildren<HostedProjectCard *>().size(), 2);
        QVERIFY(!dialog.findChild<QWidget *>(u"cachedNotice"_s)->isVisible());
        // At most eight topics on a card.
        QCOMPARE(dialog.findChildren<HostedProjectCard *>().first()->findChildren<QLabel *>(u"projectTopic"_s).size(), 8);

        // GitHub alone, again: from the cache, with the notice.
        QTest::mouseClick(gitlab, Qt::LeftButton);
        QVERIFY(!dialog.findChild<QWidget *>(u"cachedNotice"_s)->isVisible()); // errors still shown
        QTest::keyClick(query, Qt::Key_Return);
        QTRY_VERIFY(!dialog.searching());
        // The same GitHub query is served again from the cache, so the notice appears and the
        // earlier GitLab error is cleared.
        QVERIFY(dialog.findChild<QWidget *>(u"cachedNotice"_s)->isVisible());
        QVERIFY(errorLines(dialog).isEmpty());

        // Every provider failing: the error lines and "Не удалось получить результаты."
        QTest::mouseClick(gitlab, Qt::LeftButton);
        query->setText(u"slow"_s);
        h.server.answer = [](const QByteArray &target) {
            return target.startsWith("/gl") ? HttpAnswer{200, {}, {}, true} : HttpAnswer{403, "{}", {}};
        };
        QTest::keyClick(query, Qt::Key_Return);
        QTRY_VERIFY(!dialog.searching());
        QCOMPARE(errorLines(dialog).size(), 2);
        QCOMPARE(centreText(dialog), u"Не удалось получить результаты."_s);
        QVERIFY(errorLines(dialog).contains(u"GitHub: Сервис ограничил частоту поиска. Попробуйте позже."_s));

        h.server.answer = [](const QByteArray &) { return HttpAnswer{200, "{\"items\":[]}"}; };
        // Deselects GitLab again, so only GitHub is asked and returns the empty list.
        QTest::mouseClick(gitlab, Qt::LeftButton);
        query->setText(u"nothing"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QTRY_VERIFY(!dialog.searching());
        QCOMPARE(centreText(dialog), u"Ничего не найдено."_s);
    }

    void cloneThroughTheRealHost()
    {
        Harness h;
        h.server.answer = [](const QByteArray &target) {
            // GitLab returns an empty array and GitHub returns three items, giving three cards.
            return target.startsWith("/gl") ? HttpAnswer{200, "[]"} : HttpAnswer{200, githubAnswer(3)};
        };
        QWidget window;
        window.resize(1000, 800);
        window.show();
        WidgetDialogHost host;
        host.attach(&window, []() -> const Theme & { return Theme::lightTheme(); });
        // The task starts before the dialog exists; the dialog is then found as a child of the
        // attached window.
        QCoro::Task<std::optional<QString>> asked = host.showProjectSearch(h.service);
        ProjectSearchDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<ProjectSearchDialog *>()) && dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"searchQuery"_s), u"kit"_s);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"searchButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog->findChildren<HostedProjectCard *>().size(), 3);
        // The second card holds item 1, so its clone button should yield kit1.git.
        QTest::mouseClick(dialog->findChildren<HostedProjectCard *>()[1]->findChild<QAbstractButton *>(u"projectClone"_s),
                          Qt::LeftButton);
        // await runs the task until the clone click resolves it.
        QCOMPARE(await(std::move(asked)), std::optional<QString>(u"https://example.invalid/kit1.git"_s));
    }
};

QTEST_MAIN(ProjectSearchTest)
#include "tst_projectsearch.moc"
