/*
 * Drives HostingSearchService against a local HttpResponder through Harness, which holds a
 * sandboxed home folder, the fake server and a settable clock handed to the service as a lambda.
 * Each search is awaited to completion; the tests then read the request targets and heads the
 * server received, the merged HostedSearchResult, and the cache file written under the sandbox
 * home. The pure helpers mergeOutcomes, decodeCache, store and prune are also tested directly,
 * without a network.
 */
#include "search/HostingSearchService.h"
#include "search/ProviderAnswers.h"
#include "search/ResultMerge.h"
#include "search/SearchCache.h"

#include "Await.h"
#include "HttpResponder.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Registering these types lets them serve as QTest data columns, whose values travel inside
// QVariant.
Q_DECLARE_METATYPE(tarnwick::test::HttpAnswer)
Q_DECLARE_METATYPE(QList<tarnwick::search::ProviderOutcome>)

namespace {

// Builds one GitHub search item as JSON bytes. extra is pasted verbatim before the closing brace,
// so a non-empty value must begin with a comma, as the cache test's topics do.
QByteArray githubItem(int id, const QString &name, int stars, const QString &extra = QString())
{
    return u"{\"id\":%1,\"name\":\"%2\",\"full_name\":\"team/%2\",\"html_url\":\"https://github.com/team/%2\","
           "\"clone_url\":\"https://github.com/team/%2.git\",\"stargazers_count\":%3,\"language\":\"C++\"%4}"_s
        .arg(id)
        .arg(name)
        .arg(stars)
        .arg(extra)
        .toUtf8();
}

// Builds a HostedProject in which only provider, id, name and stars vary. The id is passed a
// second time and every other field is fixed, so merge rows differ only where they mean to.
HostedProject project(HostingProvider provider, const QString &id, qint64 stars, const QString &name = QString())
{
    return HostedProject{provider, id, name, id, {}, u"w"_s, u"c"_s, {}, stars, std::nullopt};
}

} // namespace

// The project search against a local HTTP server: requests sent, answers kept, failures, the rate
// limit through an injected clock, and the cache file.
class SearchTest : public QObject
{
    Q_OBJECT

    struct Harness {
        TestSandbox sandbox;
        HttpResponder server;
        // A fixed UTC start time. Tests move it forward with addSecs, and the service reads it
        // through the lambda at each call, so time passes without waiting.
        QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
        // Declared after the sandbox, server and clock that make() uses. Members are initialised
        // in declaration order, so moving this line up would hand make() members not yet
        // constructed.
        std::unique_ptr<HostingSearchService> service = make();

        // Builds a fresh service over the same sandbox and server. fifthSearchInAMinute replaces
        // the service this way to show that what carries over lives in the cache file.
        std::unique_ptr<HostingSearchService> make()
        {
            auto made = std::make_unique<HostingSearchService>(
                sandbox.environment(),
                HostingEndpoints{QUrl(server.root() + u"/gh"_s), QUrl(server.root() + u"/gl"_s)}, [this] { return now; });
            // Bounds how long the service waits for a response head, so a server that never sends
            // one fails the search quickly.
            made->headTimeout = std::chrono::milliseconds(300);
            return made;
        }
        HostedSearchResult search(const QString &query, QList<HostingProvider> providers = {HostingProvider::github})
        {
            return await(service->search(query, providers));
        }
        QByteArray cacheBytes() const
        {
            // The service places its cache under HOME from the sandbox environment. A missing file
            // reads as empty bytes, so a comparison against expected content still fails cleanly.
            QFile file(sandbox.pathFor(u"home/.tarnwick/project_search_cache.json"_s));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
    };

private Q_SLOTS:
    void requestsAndKeptProjects()
    {
        Harness h;
        // The answer separates the GitHub name search (carrying the encoded in:name qualifier)
        // from the GitHub topic search and from GitLab's projects endpoint. Anything else gets a
        // 404.
        h.server.answer = [](const QByteArray &target) {
            if (target.startsWith("/gh/search/repositories") && target.contains("in%3Aname"))
                return HttpAnswer{200, "{\"items\":[" + githubItem(1, u"rust-cli"_s, 5) + "," + githubItem(2, u"cli-rust"_s, 50)
                                           + ",{\"id\":3,\"name\":\"rust cli\",\"html_url\":\"h\"}," // no clone address
                                           + "{\"name\":\"other\",\"html_url\":\"h\",\"clone_url\":\"c\"}]}"};
            if (target.startsWith("/gh/search/repositories"))
                return HttpAnswer{200, "{\"items\":[" + githubItem(1, u"rust-cli"_s, 7)
                                           + ",{\"name\":\"tool\",\"html_url\":\"h\",\"clone_url\":\"c\",\"topics\":[\"Rust-CLI-kit\"]}]}"};
            if (target.startsWith("/gl/api/v4/projects"))
                return HttpAnswer{200, "[{\"id\":9,\"name\":\"Rust CLI\",\"path_with_namespace\":\"g/rust-cli\",\"web_url\":\"w\","
                                       "\"http_url_to_repo\":\"c\",\"star_count\":20,\"programming_language\":null}]"};
            return HttpAnswer{404, {}, {}};
        };
        // Runs of spaces and tabs collapse to single plus signs in the text search. The topic form
        // lowercases the words and joins them with a hyphen, as the expected targets show.
        const HostedSearchResult result = h.search(u"  Rust \t  CLI "_s, {HostingProvider::github, HostingProvider::gitlab});
        // Two providers with two requests each: a name or text search and a topic search.
        QCOMPARE(h.server.targets.size(), 4);
        QVERIFY(h.server.targets.contains("/gh/search/repositories?q=Rust+CLI+in%3Aname+is%3Apublic&sort=stars&order=desc&per_page=30"));
        QVERIFY(h.server.targets.contains("/gh/search/repositories?q=topic%3Arust-cli+is%3Apublic&sort=stars&order=desc&per_page=30"));
        QVERIFY(h.server.targets.contains("/gl/api/v4/projects?simple=true&per_page=30&order_by=star_count&sort=desc&visibility=public&search=Rust+CLI"));
        QVERIFY(h.server.targets.contains("/gl/api/v4/projects?simple=true&per_page=30&order_by=star_count&sort=desc&visibility=public&topic=rust-cli"));
        // Only the first request's head is checked for the user agent and the JSON accept header.
        const QByteArray head = h.server.requests.first().toLower();
        QVERIFY(head.contains("user-agent: tarnwick/0.2.1"));
        QVERIFY(head.contains("accept: application/json"));

        QStringList names;
        for (const HostedProject &project : result.projects)
            names << providerName(project.provider) + u':' + project.id + u'=' + QString::number(project.stars);
        // Ordered by stars; GitHub's id 1 once, with the later answer's values; the topic match kept;
        // the item without a clone address dropped; one without "id" keyed by its full name.
        QCOMPARE(names, (QStringList{u"github:2=50"_s, u"gitlab:9=20"_s, u"github:1=7"_s, u"github:tool=0"_s}));
        QVERIFY(result.errors.isEmpty());
        // GitLab's null programming_language decodes to an empty optional, not to an empty string.
        QVERIFY(!result.projects[1].language.has_value());
        // The item with neither id nor full_name takes its name as its full name as well as its
        // key.
        QCOMPARE(result.projects[3].fullName, u"tool"_s);

        // The same words in another case within the hour: from the cache, nothing sent.
        const HostedSearchResult again = h.search(u"rust cli"_s, {HostingProvider::github, HostingProvider::gitlab});
        QCOMPARE(h.server.targets.size(), 4);
        // cachedProviders lists the providers answered from the cache, in the order they were
        // requested.
        QCOMPARE(again.cachedProviders, (QList<HostingProvider>{HostingProvider::github, HostingProvider::gitlab}));
        QCOMPARE(again.projects.size(), 4);

        // A query that is only whitespace returns no projects and sends no request.
        QCOMPARE(h.search(u" \t "_s).projects.size(), 0);
        QCOMPARE(h.server.targets.size(), 4);
    }

    // Each row gives GitLab's answer, the error expected for GitLab, and whether that error is
    // remembered so that a repeat search sends nothing. In these rows only the 403 and 429 rate
    // limits are remembered.
    void failures_data()
    {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remembered");
        // The Retry-After seconds are carried into the message.
        QTest::newRow("403 with retry-after") << HttpAnswer{403, "{}", {{"Retry-After", "42"}}}
                                              << u"Сервис ограничил поиск. Повторите через 42 сек."_s << true;
        QTest::newRow("403 without") << HttpAnswer{403, "{\"message\":\"no\"}", {}}
                                     << u"Сервис ограничил частоту поиска. Попробуйте позже."_s << true;
        QTest::newRow("429") << HttpAnswer{429, "", {}} << u"Сервис ограничил частоту поиска. Попробуйте позже."_s << true;
        // For other HTTP failures the JSON message field follows the service name; without
        // readable JSON the status code is shown instead.
        QTest::newRow("500 with a message") << HttpAnswer{500, "{\"message\":\"boom\"}", {}} << u"GitLab: boom"_s << false;
        QTest::newRow("500 without JSON") << HttpAnswer{500, "<html>", {}} << u"GitLab: HTTP 500"_s << false;
        QTest::newRow("invalid JSON") << HttpAnswer{200, "{not json", {}}
                                      << u"Не удалось связаться с сервисом. Проверьте подключение к интернету."_s << false;
        // The row name says no head is sent; like malformed JSON, this yields the connection
        // message and is not remembered.
        QTest::newRow("no head") << HttpAnswer{200, {}, {}, true}
                                 << u"Не удалось связаться с сервисом. Проверьте подключение к интернету."_s << false;
    }
    void failures()
    {
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, message);
        QFETCH(bool, remembered);
        Harness h;
        // Only GitLab gets the row's answer. GitHub always succeeds, showing that one provider's
        // failure does not drop the other's projects.
        h.server.answer = [answer](const QByteArray &target) {
            return target.startsWith("/gl") ? answer : HttpAnswer{200, "{\"items\":[" + githubItem(1, u"kit"_s, 3) + "]}"};
        };
        const HostedSearchResult result = h.search(u"kit"_s, {HostingProvider::gitlab, HostingProvider::github});
        QCOMPARE(result.errors, (QList<std::pair<HostingProvider, QString>>{{HostingProvider::gitlab, message}}));
        QCOMPARE(result.projects.size(), 1); // the other service still answers
        const qsizetype sent = h.server.targets.size();
        // A differently cased query is served from the remembered GitLab outcome when there is
        // one; otherwise the service asks again and the same failure repeats.
        const HostedSearchResult again = h.search(u"KIT"_s, {HostingProvider::gitlab});
        QCOMPARE(again.errors.value(0).second, message);
        // Equal counts mean the repeat search sent no request.
        QCOMPARE(h.server.targets.size() == sent, remembered);
    }

    // Both requests of one service fail: the failure that came first in time is the one reported
    // (and remembered, when it is a rate limit), whichever request it was.
    void firstFailureInTime_data()
    {
        QTest::addColumn<bool>("topicFailsFirst");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("topic request limited first") << true << u"Сервис ограничил поиск. Повторите через 42 сек."_s << true;
        QTest::newRow("name request failed first") << false << u"GitHub: boom"_s << false;
    }
    void firstFailureInTime()
    {
        QFETCH(bool, topicFailsFirst);
        QFETCH(QString, message);
        QFETCH(bool, remembered);
        Harness h;
        h.server.answer = [](const QByteArray &target) {
            return target.contains("in%3Aname") ? HttpAnswer{500, "{\"message\":\"boom\"}", {}}
                                                : HttpAnswer{403, "{}", {{"Retry-After", "42"}}};
        };
        // The delayed request answers 600 ms later, so the other request's failure is the first in
        // time.
        h.server.delay = [topicFailsFirst](const QByteArray &target) {
            return target.contains("in%3Aname") == topicFailsFirst ? 600 : 0;
        };
        QCOMPARE(h.search(u"kit"_s).errors.value(0).second, message);
        const qsizetype sent = h.server.targets.size();
        // When the failure was not remembered, the repeat sends both requests again under the same
        // delays, and the name request's 500 is again the error reported.
        QCOMPARE(h.search(u"kit"_s).errors.value(0).second, remembered ? message : u"GitHub: boom"_s);
        QCOMPARE(h.server.targets.size() == sent, remembered);
    }

    // An answer past the bound is not read whole: the search fails with a clear line.
    void answerTooLarge()
    {
        Harness h;
        // Nine mebibytes of padding go past the 8 MB bound that the expected message names.
        const QByteArray huge = "{\"items\":[],\"padding\":\"" + QByteArray(9 * 1024 * 1024, 'x') + "\"}";
        h.server.answer = [huge](const QByteArray &) { return HttpAnswer{200, huge, {}}; };
        const HostedSearchResult result = h.search(u"kit"_s);
        QCOMPARE(result.errors.value(0).second, u"Ответ сервиса слишком большой (больше 8 МБ)."_s);
    }

    void fifthSearchInAMinute()
    {
        Harness h;
        h.server.answer = [](const QByteArray &) { return HttpAnswer{200, "{\"items\":[]}"}; };
        // Searches at 0, 10, 20 and 30 seconds all succeed; the clock then stands at 40.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(h.search(u"word%1"_s.arg(i)).errors.isEmpty());
            h.now = h.now.addSecs(10);
        }
        QVERIFY(h.search(u"WORD0"_s).errors.isEmpty()); // from the cache: not counted, not refused
        const HostedSearchResult refused = h.search(u"word4"_s);
        // The four searches fill the minute's budget. The first one leaves it at 60 seconds, and
        // the clock is at 40, so the wait is 20 seconds.
        QCOMPARE(refused.errors.value(0).second, u"Слишком частый поиск. Повторите через 20 сек."_s);
        // The times survive a restart within the minute.
        h.service = h.make();
        QCOMPARE(h.search(u"word5"_s).errors.value(0).second, u"Слишком частый поиск. Повторите через 20 сек."_s);
        // At 61 seconds the first search has left the minute, so word5 goes through.
        h.now = h.now.addSecs(21);
        QVERIFY(h.search(u"word5"_s).errors.isEmpty());
    }

    // The providers' outcomes as one result, apart from the network.
    void mergedOutcomes_data()
    {
        using search::ProviderOutcome;
        const auto github = HostingProvider::github;
        const auto gitlab = HostingProvider::gitlab;
        QTest::addColumn<QList<ProviderOutcome>>("outcomes");
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QList<HostingProvider>>("cached");
        QTest::addColumn<QStringList>("errors");
        // b and d tie at 5 stars and keep their merged order, GitHub's list before GitLab's; a and
        // c tie at 1 the same way.
        QTest::newRow("most stars first, ties in merged order")
            << QList<ProviderOutcome>{{github, false, {project(github, u"a"_s, 1), project(github, u"b"_s, 5),
                                                      project(github, u"c"_s, 1)}, std::nullopt},
                                      {gitlab, false, {project(gitlab, u"d"_s, 5)}, std::nullopt}}
            << QStringList{u"github:b"_s, u"gitlab:d"_s, u"github:a"_s, u"github:c"_s} << QList<HostingProvider>{}
            << QStringList{};
        // Projects are keyed by provider as well as id, so equal ids on two services stay
        // separate.
        QTest::newRow("the same id on two services is two projects")
            << QList<ProviderOutcome>{{gitlab, true, {project(gitlab, u"1"_s, 2)}, std::nullopt},
                                      {github, false, {project(github, u"1"_s, 2)}, std::nullopt}}
            << QStringList{u"gitlab:1"_s, u"github:1"_s} << QList<HostingProvider>{gitlab} << QStringList{};
        // The repeat keeps the first copy's position but takes the later copy's fields, and GitHub
        // appears once in cachedProviders.
        QTest::newRow("a repeated project: the later one, in the first place")
            << QList<ProviderOutcome>{{github, true, {project(github, u"1"_s, 3, u"old"_s), project(github, u"2"_s, 3)}, std::nullopt},
                                      {github, false, {project(github, u"1"_s, 3, u"new"_s)}, std::nullopt}}
            << QStringList{u"github:1:new"_s, u"github:2"_s} << QList<HostingProvider>{github} << QStringList{};
        // A provider with an error contributes its message and none of its projects, even though
        // it returned some.
        QTest::newRow("a failed provider gives its error, not its projects")
            << QList<ProviderOutcome>{{github, false, {project(github, u"1"_s, 9)}, u"down"_s},
                                      {gitlab, true, {project(gitlab, u"2"_s, 1)}, std::nullopt}}
            << QStringList{u"gitlab:2"_s} << QList<HostingProvider>{gitlab} << QStringList{u"github=down"_s};
    }
    void mergedOutcomes()
    {
        QFETCH(QList<search::ProviderOutcome>, outcomes);
        QFETCH(QStringList, projects);
        QFETCH(QList<HostingProvider>, cached);
        QFETCH(QStringList, errors);
        const HostedSearchResult result = search::mergeOutcomes(outcomes);
        QStringList keys;
        for (const HostedProject &each : result.projects)
            keys << providerName(each.provider) + u':' + each.id + (each.name.isEmpty() ? QString() : u':' + each.name);
        QCOMPARE(keys, projects);
        QCOMPARE(result.cachedProviders, cached);
        QStringList messages;
        for (const auto &[provider, message] : result.errors)
            messages << providerName(provider) + u'=' + message;
        QCOMPARE(messages, errors);
    }

    void cacheFileBytes()
    {
        Harness h;
        h.server.answer = [](const QByteArray &target) {
            if (target.startsWith("/gl"))
                return HttpAnswer{429, {}, {}};
            // The topics array mixes a string and a number; the cache file keeps only the string.
            return HttpAnswer{200, "{\"items\":[" + githubItem(1, u"kit"_s, 3, u",\"topics\":[\"a\",1]"_s) + "]}"};
        };
        // GitLab's 429 is stored as an entry with no projects and the error text, beside GitHub's
        // projects, under the same fetch time.
        h.search(u"kit"_s, {HostingProvider::github, HostingProvider::gitlab});
        // Entries are keyed by provider and query. Times are written as UTC with milliseconds, and
        // __recentSearches records each provider's request times for the per-minute limit.
        QCOMPARE(h.cacheBytes(),
                 QByteArray("{\"github:kit\":{\"fetchedAt\":\"2026-12-15T10:00:00.000Z\",\"projects\":[{\"provider\":\"github\","
                            "\"id\":\"1\",\"name\":\"kit\",\"fullName\":\"team/kit\",\"description\":\"\","
                            "\"webUrl\":\"https://github.com/team/kit\",\"cloneUrl\":\"https://github.com/team/kit.git\","
                            "\"topics\":[\"a\"],\"stars\":3,\"language\":\"C++\"}]},"
                            "\"gitlab:kit\":{\"fetchedAt\":\"2026-12-15T10:00:00.000Z\",\"projects\":[],"
                            "\"error\":\"Сервис ограничил частоту поиска. Попробуйте позже.\"},"
                            "\"__recentSearches\":{\"github\":[\"2026-12-15T10:00:00.000Z\"],"
                            "\"gitlab\":[\"2026-12-15T10:00:00.000Z\"]}}"));
    }

    void loadingTheFile()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
        // fetchedAt is spliced in raw, so callers pass a quoted string for a date, or a bare
        // number to test the wrong type.
        const auto entry = [](const QString &fetchedAt, const QByteArray &projects = "[]") {
            return "{\"fetchedAt\":" + fetchedAt.toUtf8() + ",\"projects\":" + projects + "}";
        };
        // A top-level array is not a cache object and yields no entries.
        QCOMPARE(search::decodeCache("[1,2]", now).entries.size(), 0);
        const search::LoadedCache ages = search::decodeCache(
            "{\"github:a\":" + entry(u"\"2026-12-15T11:01:00.000Z\""_s) + ",\"github:b\":" + entry(u"\"2026-12-15T10:59:00.000Z\""_s)
                + ",\"github:c\":" + entry(u"\"not a date\""_s) + ",\"github:d\":{\"projects\":[]}}",
            now);
        QCOMPARE(ages.entries.size(), 1); // 59 minutes old stays; 61 minutes, a bad and a missing date go
        QCOMPARE(ages.entries.first().first, u"github:a"_s);
        // A numeric fetchedAt is rejected like a missing one.
        QCOMPARE(search::decodeCache("{\"github:a\":" + entry(u"12"_s) + "}", now).entries.size(), 0);

        // stars given as a string decodes to 0, and a null language to no value.
        const QByteArray project = R"({"provider":"gitlab","id":"7","name":"n","fullName":"g/n","webUrl":"w","cloneUrl":"c","stars":"9","language":null})";
        const search::LoadedCache projects = search::decodeCache(
            "{\"gitlab:n\":" + entry(u"\"2026-12-15T11:30:00.000Z\""_s, "[" + project + R"(,{"provider":"gitlab","id":"8"}])") + "}",
            now);
        QCOMPARE(projects.entries.first().second.projects.size(), 1);
        const HostedProject loaded = projects.entries.first().second.projects.first();
        QCOMPARE(loaded.stars, 0);
        QVERIFY(!loaded.language);
        // toJson writes an absent language as an explicit null rather than omitting the key.
        QCOMPARE(QByteArray::fromStdString(loaded.toJson().dump()).right(16), QByteArray("\"language\":null}"));

        search::CacheEntries many;
        // 121 entries, each fetched one second after the one before.
        for (int i = 0; i < 121; ++i)
            search::store(many, u"github:%1"_s.arg(i), {now.addSecs(i), {}, std::nullopt});
        // At 200 seconds every entry is still within the hour, so only the count bound applies:
        // prune keeps 120 and drops the oldest, github:0.
        search::prune(many, now.addSecs(200));
        QCOMPARE(many.size(), 120);
        QCOMPARE(many.first().first, u"github:1"_s);
    }

    // With HOME removed, the service takes its cache folder from USERPROFILE and has created that
    // folder by the time construction returns.
    void cacheFolderFromUserProfile()
    {
        TestSandbox sandbox;
        QProcessEnvironment environment = sandbox.environment();
        environment.remove(u"HOME"_s);
        environment.insert(u"USERPROFILE"_s, sandbox.makeFolder(u"profile"_s));
        HostingSearchService service(environment);
        QCOMPARE(service.cacheFile(), sandbox.pathFor(u"profile/.tarnwick/project_search_cache.json"_s));
        QVERIFY(QDir(sandbox.pathFor(u"profile/.tarnwick"_s)).exists());
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
