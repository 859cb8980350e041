#pragma once

#include <QByteArray>
#include <QString>

namespace cxycg {

// One complete, synchronous HTTP or HTTPS request. It blocks the calling thread until the reply
// has arrived or a time-out has passed, so callers run it off the user-interface thread.
struct HttpRequest {
    QString url;
    // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; anything else GET.
    int method = 0;
    QString bodyText; // sent as the body unless bodyBytes is not empty
    QByteArray bodyBytes;
    // Request header lines "Name: value" separated by CR LF; the browser-like defaults are added
    // to it (see completeHeaders) and it holds the complete set afterwards.
    QString headers;
    // Sent as the Cookie header when not empty; after the request it holds the cookies merged
    // with those the server set, when mergeCookies is on.
    QString cookies;
    bool mergeCookies = true;
    bool noRedirects = false;
    // "host:port" of an HTTP proxy; none when empty. Its credentials go to the proxy alone.
    QString proxy;
    QString proxyUser;
    QString proxyPassword;
    // -1: the defaults of an HTTP client (60 s to connect, 30 s without data); 0 or below, 15 s;
    // otherwise the seconds to connect and the seconds a transfer may stall. Every request also
    // has a total cap (see totalCapSeconds) for all of it, redirects included, so nothing waits
    // without end.
    int timeoutSeconds = 15;
};

struct HttpReply {
    QByteArray body;
    QString headers; // the final response's header lines, status line first, joined by CR LF
    QString cookies; // the cookies that response set, "name=value" joined by "; "
    int status = 0;  // 0 when the request failed, was refused or timed out
};

// Performs the request. Any failure leaves the body, headers and cookies empty and the status 0.
// A request whose URL, headers or cookies carry a CR or LF inside a value, or whose URL is not
// http or https, is refused before anything is sent.
HttpReply performRequest(HttpRequest &request);

// The method's name for the numbers above.
QString methodName(int method);

// The default-header rule: "Accept: */*", the Referer (the URL without its query, fragment or
// user information, which may carry secrets), "Accept-Language: zh-cn", the browser User-Agent
// and, for POST, the form content type, each unless the caller's text already names it
// (case-sensitively, anywhere in the text).
QString completeHeaders(const QString &headers, const QString &url, const QString &method);

// The URL as it may be shown to another host: without user information, query and fragment.
QString refererOf(const QString &url);

// The cookies of the Set-Cookie lines of a response's header text, each up to its first ";",
// joined by "; ".
QString cookiesOf(const QString &responseHeaders);

// Merges the cookies a server returned into the ones sent: new values win, old cookies the server
// did not mention are carried over, deleted ("=deleted") ones dropped, exact repeats removed.
QString mergeCookies(const QString &oldCookies, const QString &newCookies);

// The seconds after which a request with this time-out setting is cut off whatever happens.
int totalCapSeconds(int timeoutSeconds);

} // namespace cxycg
