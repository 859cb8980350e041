// The request routine against a loopback server: the headers it sends, cookies, time-outs,
// redirects, the proxy's credentials and the refusal of header injection.

#include "loopback_server.h"
#include "voice/http_request.h"

#include <QElapsedTimer>
#include <QTest>

using namespace cxycg;

namespace {

// Handler for tests that only care about what arrives: every request gets a 200 with the two-byte
// body "ok", and httpReply adds Content-Length: 2 and Connection: close, so the routine knows
// where the reply ends.
QByteArray okReply(const ReceivedRequest &)
{
    return httpReply(200, {"Content-Type: text/plain"}, "ok");
}

// The User-Agent the routine is expected to send when the caller's header text names none; the
// "own agent" row below checks that a caller's own agent replaces it.
const QByteArray browserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

} // namespace

class HttpRequestTest : public QObject {
    Q_OBJECT

private slots:
    // The URL carries a query and a fragment: the server must see the query but not "#part",
    // because a fragment never travels. The headers are compared as a whole list in order, so any
    // extra, missing or reordered header fails the test.
    void getSendsExactlyTheDefaultHeaders()
    {
        LoopbackServer server(okReply);
        HttpRequest request;
        request.url = server.url("/path?client_secret=s3cret#part");
        const HttpReply reply = performOffThread(request);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("ok"));
        // reply.headers is the raw status line and header block as text, so a prefix check is
        // enough; the " X" reason phrase that httpReply writes is not checked.
        QVERIFY(reply.headers.startsWith(QLatin1String("HTTP/1.1 200")));
        QVERIFY(reply.headers.contains(QLatin1String("Content-Type: text/plain")));
        QCOMPARE(server.requests().size(), 1);
        const ReceivedRequest &got = server.requests().first();
        QCOMPARE(got.method, QByteArray("GET"));
        QCOMPARE(got.target, QByteArray("/path?client_secret=s3cret"));
        // Host is built from server.port() because the server listens on port 0 and is given a
        // free port at run time.
        const QList<QPair<QByteArray, QByteArray>> expected = {
            {"Host", "127.0.0.1:" + QByteArray::number(server.port())},
            {"Accept", "*/*"},
            // The Referer must not copy the query: it would carry the secret to the next host.
            {"Referer", server.base() + "/path"},
            {"Accept-Language", "zh-cn"},
            {"User-Agent", browserAgent},
        };
        QCOMPARE(got.headers, expected);
    }

    // Each row gives the caller's raw header text, then the Content-Type and User-Agent the server
    // must see. With no text the routine's defaults apply. A header the caller names replaces the
    // default of the same name. The third row also shows that two CRLF-separated caller headers
    // are both read.
    void postKeepsTheCallersHeaders_data()
    {
        QTest::addColumn<QString>("extraHeaders");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("userAgent");
        QTest::newRow("none: the form type and the browser agent")
            << QString() << QByteArray("application/x-www-form-urlencoded") << browserAgent;
        QTest::newRow("own content type") << QStringLiteral("Content-Type: text/plain")
                                          << QByteArray("text/plain") << browserAgent;
        QTest::newRow("own agent")
            << QStringLiteral("X-Trace: 7\r\nUser-Agent: cxycg-test/1.0")
            << QByteArray("application/x-www-form-urlencoded") << QByteArray("cxycg-test/1.0");
    }

    void postKeepsTheCallersHeaders()
    {
        QFETCH(QString, extraHeaders);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, userAgent);
        LoopbackServer server(okReply);
        HttpRequest request;
        request.url = server.url("/form");
        // As the check of got.method shows, method 1 makes the routine send a POST.
        request.method = 1;
        request.headers = extraHeaders;
        // The body is non-ASCII, and the comparison with toUtf8() shows it is sent as UTF-8 bytes.
        // Its byte length becomes the Content-Length that the loopback server uses to cut the body
        // out of its buffer.
        request.bodyText = QStringLiteral("名=值");
        QCOMPARE(performOffThread(request).status, 200);
        // value(0) rather than first(): if no request arrived, the comparisons below fail instead
        // of the test crashing on an empty list.
        const ReceivedRequest got = server.requests().value(0);
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.header("Content-Type"), contentType);
        QCOMPARE(got.header("User-Agent"), userAgent);
        QCOMPARE(got.body, QStringLiteral("名=值").toUtf8());
        // The caller's text holds the complete header set afterwards.
        QVERIFY(request.headers.contains(QLatin1String("Accept-Language: zh-cn")));
        QVERIFY(request.headers.contains(QLatin1String("Content-Type:")));
    }

    // Rows for cookiesOf. Each Set-Cookie value is cut at its first ";" and the pairs are joined
    // with "; ". In the third row only the exact name Set-Cookie counts: Set-Cookie2, X-Set-Cookie
    // and the lower-case set-cookie are all ignored, and the spaces around "c=3" are trimmed away.
    void cookieParse_data()
    {
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("cookies");
        QTest::newRow("attributes cut at the first semicolon")
            << QStringLiteral("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2")
            << QStringLiteral("a=1; b=2");
        QTest::newRow("none") << QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html")
                              << QString();
        QTest::newRow("other names are not cookies")
            << QStringLiteral("Set-Cookie2: x=1\r\nX-Set-Cookie: y=2\r\nset-cookie: z=3\r\n"
                              "Set-Cookie:  c=3 ;HttpOnly")
            << QStringLiteral("c=3");
    }

    void cookieParse()
    {
        QFETCH(QString, headers);
        QFETCH(QString, cookies);
        QCOMPARE(cookiesOf(headers), cookies);
    }

    // Rows for mergeCookies(old, new). A name in the new string wins and old names missing from it
    // are kept; every row's result is ordered by name. A new value of "deleted" drops the name
    // altogether, so "a=1; c=3" merged with "a=deleted" leaves "c=3". In the third row spaces
    // inside "x = 1" vanish and the repeated "b=2" appears once.
    void cookieMerge_data()
    {
        QTest::addColumn<QString>("oldCookies");
        QTest::addColumn<QString>("newCookies");
        QTest::addColumn<QString>("merged");
        QTest::newRow("new value wins, old carried over")
            << QStringLiteral("a=1; c=3") << QStringLiteral("a=9; b=2")
            << QStringLiteral("a=9; b=2; c=3");
        QTest::newRow("deleted cookie dropped with its old value")
            << QStringLiteral("a=1; c=3") << QStringLiteral("a=deleted") << QStringLiteral("c=3");
        QTest::newRow("spaces removed, repeats kept once")
            << QStringLiteral("x = 1") << QStringLiteral("b=2; b=2;  d=4")
            << QStringLiteral("b=2; d=4; x=1");
        QTest::newRow("nothing new") << QStringLiteral("a=1") << QString() << QStringLiteral("a=1");
    }

    void cookieMerge()
    {
        QFETCH(QString, oldCookies);
        QFETCH(QString, newCookies);
        QFETCH(QString, merged);
        QCOMPARE(mergeCookies(oldCookies, newCookies), merged);
    }

    // merge decides what request.cookies holds after the call. With merging, the sent "a=1; c=3"
    // and the received "a=9; b=2" combine to "a=9; b=2; c=3". Without it, the caller's string is
    // left untouched and reply.cookies holds only what the server set.
    void cookiesTravelBothWays_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("cookiesAfter");
        QTest::addColumn<QString>("returned");
        QTest::newRow("merged") << true << QStringLiteral("a=9; b=2; c=3")
                                << QStringLiteral("a=9; b=2; c=3");
        QTest::newRow("not merged")
            << false << QStringLiteral("a=1; c=3") << QStringLiteral("a=9; b=2");
    }

    void cookiesTravelBothWays()
    {
        QFETCH(bool, merge);
        QFETCH(QString, cookiesAfter);
        QFETCH(QString, returned);
        LoopbackServer server([](const ReceivedRequest &) {
            return httpReply(200, {"Set-Cookie: a=9; path=/", "Set-Cookie: b=2"}, "x");
        });
        HttpRequest request;
        request.url = server.url("/");
        request.cookies = QStringLiteral("a=1; c=3");
        request.mergeCookies = merge;
        const HttpReply reply = performOffThread(request);
        // In both rows the Cookie header sent is the caller's string exactly as given, before any
        // reply has been seen.
        QCOMPARE(server.requests().value(0).header("Cookie"), QByteArray("a=1; c=3"));
        QCOMPARE(reply.cookies, returned);
        QCOMPARE(request.cookies, cookiesAfter);
    }

    // The handler's empty reply makes LoopbackServer write nothing and keep the socket open, so
    // only the routine's own time-outs can end the request.
    void silentServerTimesOutWithinTheCap()
    {
        // Accepts the connection and never answers.
        LoopbackServer server([](const ReceivedRequest &) { return QByteArray(); });
        HttpRequest request;
        request.url = server.url("/slow");
        request.timeoutSeconds = 3;
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = performOffThread(request);
        const qint64 elapsed = clock.elapsed();
        // Status 0 with empty body and headers is how the routine reports a request that never got
        // an answer.
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(reply.headers.isEmpty());
        QCOMPARE(server.requests().size(), 1);
        // The stall limit (3 s) ends it; the total cap (12 s) is the bound, with slack.
        QVERIFY2(elapsed < totalCapSeconds(3) * 1000 + 3000, qPrintable(QString::number(elapsed)));
        // The lower bound checks that the routine really waited out the stall limit rather than
        // failing at once; 500 ms of the 3 s is allowed as slack.
        QVERIFY(elapsed >= 2500);
    }

    void slowRedirectChainEndsAtTheCapOfTheWholeRequest()
    {
        // Each hop answers well within the stall limit, but the hops together take longer than
        // the cap of the one request they make up.
        LoopbackServer server([](const ReceivedRequest &got) {
            // The hop number is the path after "/": "/0" gives 0, and each answer points to the
            // next number until "/9" answers 200. Ten hops at 600 ms each need about 6 s, and the
            // test expects the cap for a 1 s limit to end the chain first, so the status is 0 and
            // fewer than ten requests arrive.
            const int hop = got.target.mid(1).toInt();
            if (hop < 9)
                return httpReply(302, {"Location: /" + QByteArray::number(hop + 1)}, "moved");
            return httpReply(200, {}, "arrived");
        });
        server.setReplyDelay(600);
        HttpRequest request;
        request.url = server.url("/0");
        // Each 600 ms reply delay is below this 1 s stall limit, so the stall limit alone never
        // fires and only the cap of the whole request can stop it.
        request.timeoutSeconds = 1;
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = performOffThread(request);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(server.requests().size() < 10);
        QVERIFY2(elapsed < totalCapSeconds(1) * 1000 + 1500, qPrintable(QString::number(elapsed)));
    }

    // "followed" sees two requests and ends with the target's body. In "not followed", noRedirects
    // makes the 302 itself the result, with body "moved" and a single request.
    void redirects_data()
    {
        QTest::addColumn<bool>("noRedirects");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requestsSeen");
        QTest::newRow("followed") << false << 200 << QByteArray("target") << 2;
        QTest::newRow("not followed") << true << 302 << QByteArray("moved") << 1;
    }

    void redirects()
    {
        QFETCH(bool, noRedirects);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requestsSeen);
        LoopbackServer server([](const ReceivedRequest &got) {
            if (got.target.startsWith("/start"))
                return httpReply(302, {"Location: /target"}, "moved");
            return httpReply(200, {}, "target");
        });
        HttpRequest request;
        // The query carries "secret", and the loop below checks that no request, including the one
        // made after the redirect, repeats it in a Referer.
        request.url = server.url("/start?tok=secret");
        request.noRedirects = noRedirects;
        const HttpReply reply = performOffThread(request);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
        QCOMPARE(server.requests().size(), requestsSeen);
        for (const ReceivedRequest &got : server.requests())
            QVERIFY(!got.header("Referer").contains("secret"));
    }

    void redirectToAnotherHostCarriesNoCookie()
    {
        // "localhost" and "127.0.0.1" are different hosts to a browser, and so to the routine.
        LoopbackServer other([](const ReceivedRequest &) { return httpReply(200, {}, "other"); },
                             QHostAddress::Any);
        const QByteArray otherUrl = other.base("localhost") + "/landing";
        // The first server redirects twice. "/same" goes to "/again" on the same host, where the
        // cookie must still be sent. "/again" goes to the other host, where neither the cookie nor
        // the caller's Authorization header may follow. Any other target gets 404.
        LoopbackServer first([otherUrl](const ReceivedRequest &got) {
            if (got.target == "/same")
                return httpReply(302, {"Location: /again"}, {});
            if (got.target == "/again")
                return httpReply(302, {"Location: " + otherUrl}, {});
            return httpReply(404, {}, {});
        });
        HttpRequest request;
        request.url = first.url("/same");
        request.cookies = QStringLiteral("session=abc");
        request.headers = QStringLiteral("Authorization: Bearer t0k");
        const HttpReply reply = performOffThread(request);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("other"));
        QCOMPARE(first.requests().size(), 2);
        // The second request to the same host still carries the cookie: it is dropped only when
        // the host changes.
        QCOMPARE(first.requests().at(1).header("Cookie"), QByteArray("session=abc"));
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.requests().first().has("Cookie"));
        QVERIFY(!other.requests().first().has("Authorization"));
    }

    // Each row redirects to a scheme other than http. The routine must not follow it, and it
    // reports status 0 with an empty body instead of the 302.
    void redirectOnlyToWebAddresses_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/x");
        QTest::newRow("gopher") << QByteArray("gopher://127.0.0.1/");
    }

    void redirectOnlyToWebAddresses()
    {
        QFETCH(QByteArray, location);
        LoopbackServer server([location](const ReceivedRequest &) {
            return httpReply(302, {"Location: " + location}, "m");
        });
        HttpRequest request;
        request.url = server.url("/");
        const HttpReply reply = performOffThread(request);
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
    }

    // The origin's host ends in ".invalid", a name reserved so that it never resolves, so the 200
    // can only have come through the proxy. The proxy records the CONNECT, answers it with 200,
    // and then answers the tunnelled request with okReply.
    void proxyCredentialsGoToTheProxyAlone()
    {
        LoopbackServer proxy(okReply);
        HttpRequest request;
        request.url = QStringLiteral("http://origin.invalid:8080/speak?x=1");
        request.proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        request.proxyUser = QStringLiteral("用户");
        request.proxyPassword = QStringLiteral("pa:ss");
        // A hand-made proxy header from the caller would reach the origin: it is not sent.
        request.headers = QStringLiteral("Proxy-Authorization: Basic bGVhaw==");
        const HttpReply reply = performOffThread(request);
        QCOMPARE(reply.status, 200);
        QCOMPARE(proxy.requests().size(), 2);
        const ReceivedRequest &connect = proxy.requests().at(0);
        QCOMPARE(connect.method, QByteArray("CONNECT"));
        QCOMPARE(connect.target, QByteArray("origin.invalid:8080"));
        // The credentials are user and password joined by ":", encoded as UTF-8, then as base64.
        // The password's own ":" is sent as it is.
        QCOMPARE(connect.header("Proxy-Authorization"),
                 "Basic " + QStringLiteral("用户:pa:ss").toUtf8().toBase64());
        const ReceivedRequest &origin = proxy.requests().at(1);
        QVERIFY(origin.tunnelled);
        QCOMPARE(origin.target, QByteArray("/speak?x=1"));
        // The tunnelled request names only the path and query, not the absolute URL. It carries no
        // Proxy-Authorization, neither the routine's credentials nor the caller's hand-made
        // header.
        QVERIFY(!origin.has("Proxy-Authorization"));
    }

    // Each row puts a bare LF, a bare CR or a CRLF in a value that would become part of the
    // request head: the caller's header text, the cookies or the URL path.
    void lineBreaksAreRefused_data()
    {
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("cookies");
        QTest::addColumn<QString>("path");
        QTest::newRow("LF in a header value")
            << QStringLiteral("X-A: 1\nX-Injected: 2") << QString() << QStringLiteral("/");
        QTest::newRow("CR in a header value")
            << QStringLiteral("X-A: 1\rX-Injected: 2") << QString() << QStringLiteral("/");
        QTest::newRow("CR LF in the cookies")
            << QString() << QStringLiteral("a=1\r\nX-Injected: 2") << QStringLiteral("/");
        QTest::newRow("CR LF in the URL")
            << QString() << QString() << QStringLiteral("/a\r\nX-Injected: 2");
    }

    void lineBreaksAreRefused()
    {
        QFETCH(QString, headers);
        QFETCH(QString, cookies);
        QFETCH(QString, path);
        LoopbackServer server(okReply);
        HttpRequest request;
        // The path goes into the URL raw, with its CR LF unencoded.
        request.url = server.url(path.toUtf8());
        request.headers = headers;
        request.cookies = cookies;
        const HttpReply reply = performOffThread(request);
        // A status of 0 together with no connection at all shows the request was refused before
        // any connection was opened. The 50 ms wait gives the server's event loop time to count a
        // connection that arrives late.
        QCOMPARE(reply.status, 0);
        QTest::qWait(50);
        QCOMPARE(server.connections(), 0);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication: the loopback server and
// performOffThread need an event loop but no window system.
QTEST_GUILESS_MAIN(HttpRequestTest)
#include "tst_http_request.moc"
