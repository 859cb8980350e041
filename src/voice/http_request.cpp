#include "voice/http_request.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// A reply larger than this is no reply of ours: the transfer stops instead of filling memory.
constexpr qsizetype maxBodyBytes = 32 * 1024 * 1024;
constexpr int maxRedirects = 10;

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

bool initialiseCurl()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

struct Transfer {
    QByteArray body;
    QStringList headerLines;
    bool tooLarge = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qsizetype(bytes) > maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t writeHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    QString line = QString::fromLatin1(data, qsizetype(bytes));
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    // An interim reply (100 Continue) is followed by the real one: keep the last reply's lines.
    if (line.startsWith("HTTP/"_L1))
        transfer->headerLines.clear();
    if (!line.isEmpty())
        transfer->headerLines.append(line);
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

struct HeaderLine {
    QByteArray name;
    QByteArray value;
};

// The caller's header lines as name and value, or false when one cannot be sent as it is.
bool parseHeaderLines(const QString &headers, QList<HeaderLine> *lines)
{
    for (const QString &line : headers.split("\r\n"_L1)) {
        if (line.trimmed().isEmpty())
            continue;
        if (hasLineBreak(line))
            return false;
        const qsizetype colon = line.indexOf(u':');
        const QString name = (colon < 0 ? line : line.left(colon)).trimmed();
        if (name.isEmpty() || name.contains(u' ') || name.contains(u'\t'))
            return false;
        // The proxy's credentials go through the proxy authentication alone; as an ordinary
        // header they would reach the origin too.
        if (name.compare("Proxy-Authorization"_L1, Qt::CaseInsensitive) == 0)
            continue;
        lines->append(
            {name.toLatin1(), colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed().toUtf8()});
    }
    return true;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https"_L1 ? 443 : 80) ==
               b.port(b.scheme() == "https"_L1 ? 443 : 80);
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == "http"_L1 || url.scheme() == "https"_L1);
}

// The URL as sent: as the caller wrote it when it is plain ASCII, so that its percent-encoding
// stays byte for byte (a service may want "%31" where a normalised URL has "1"); otherwise with
// what needs encoding encoded.
QByteArray wireFormOf(const QString &text, const QUrl &parsed)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return parsed.toString(QUrl::FullyEncoded).toLatin1();
    }
    return text.toLatin1();
}

// The limits of one hop: its own connect and stall limits, and what is left of the whole
// request's cap, so that a chain of slow redirects ends when the cap does, not a cap per hop.
void setTimeouts(CURL *curl, int timeoutSeconds, const QDeadlineTimer &wholeRequest)
{
    const long connect = timeoutSeconds == -1 ? 60 : timeoutSeconds <= 0 ? 15 : timeoutSeconds;
    const long stall = timeoutSeconds == -1 ? 30 : connect;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect);
    // Less than one byte a second for the stall time counts as a dead server.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, wholeRequest.remainingTime())));
}

} // namespace

QString methodName(int method)
{
    static const char *const names[] = {"GET",     "POST",   "HEAD",  "PUT",
                                        "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    return QString::fromLatin1(method >= 0 && method <= 7 ? names[method] : names[0]);
}

QString refererOf(const QString &url)
{
    return QUrl(url)
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QString completeHeaders(const QString &headers, const QString &url, const QString &method)
{
    QString result = headers;
    if (result.isEmpty())
        result = "Accept: */*"_L1;
    else if (!result.contains("Accept:"_L1))
        result += "\r\nAccept: */*"_L1;
    if (!result.contains("Referer:"_L1))
        result += "\r\nReferer: "_L1 + refererOf(url);
    if (!result.contains("Accept-Language:"_L1))
        result += "\r\nAccept-Language: zh-cn"_L1;
    if (!result.contains("User-Agent:"_L1))
        result += "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"_L1;
    if (method == "POST"_L1 && !result.contains("Content-Type:"_L1))
        result += "\r\nContent-Type: application/x-www-form-urlencoded"_L1;
    return result;
}

QString cookiesOf(const QString &responseHeaders)
{
    QStringList cookies;
    for (const QString &line : responseHeaders.split("\r\n"_L1)) {
        const qsizetype separator = line.indexOf(": "_L1);
        if (separator < 0 || line.left(separator) != "Set-Cookie"_L1)
            continue;
        const QString rest = line.mid(line.indexOf(u':') + 1);
        const qsizetype semicolon = rest.indexOf(u';');
        cookies.append((semicolon < 0 ? rest : rest.left(semicolon)).trimmed());
    }
    return cookies.join("; "_L1);
}

QString mergeCookies(const QString &oldCookies, const QString &newCookies)
{
    const auto split = [](QString text) {
        text.remove(u' ');
        return text.split(u';', Qt::SkipEmptyParts);
    };
    const auto nameOf = [](const QString &cookie) {
        return cookie.section(u'=', 0, 0).trimmed();
    };
    QStringList merged = split(newCookies);
    QStringList newNames;
    for (const QString &cookie : merged)
        newNames.append(nameOf(cookie));
    for (const QString &cookie : split(oldCookies)) {
        if (!newNames.contains(nameOf(cookie)))
            merged.append(cookie);
    }
    QStringList kept;
    for (const QString &cookie : merged) {
        if (!cookie.endsWith("=deleted"_L1) && !kept.contains(cookie))
            kept.append(cookie);
    }
    return kept.join("; "_L1);
}

int totalCapSeconds(int timeoutSeconds)
{
    // Resolving, connecting, sending and receiving each had their own limit; together they may
    // take four times one of them, and never longer.
    if (timeoutSeconds == -1)
        return 120;
    return 4 * (timeoutSeconds <= 0 ? 15 : timeoutSeconds);
}

HttpReply performRequest(HttpRequest &request)
{
    QString method = methodName(request.method);
    request.headers = completeHeaders(request.headers, request.url, method);
    QList<HeaderLine> headerLines;
    const QUrl firstUrl(request.url, QUrl::StrictMode);
    if (hasLineBreak(request.url) || hasLineBreak(request.cookies) || hasLineBreak(request.proxy) ||
        hasLineBreak(request.proxyUser) || hasLineBreak(request.proxyPassword) ||
        !isWebUrl(firstUrl) || !parseHeaderLines(request.headers, &headerLines) ||
        !initialiseCurl()) {
        return {};
    }
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return {};

    QByteArray body = request.bodyBytes.isEmpty() ? request.bodyText.toUtf8() : request.bodyBytes;
    QUrl url = firstUrl;
    QString urlText = request.url;
    Transfer transfer;
    const QDeadlineTimer wholeRequest(qint64(totalCapSeconds(request.timeoutSeconds)) * 1000);
    for (int hop = 0;; ++hop) {
        if (hop > maxRedirects || wholeRequest.hasExpired())
            return {};
        curl_easy_reset(curl.get());
        CURL *c = curl.get();
        const QByteArray urlBytes = wireFormOf(urlText, url);
        curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        setTimeouts(c, request.timeoutSeconds, wholeRequest);

        // Whatever the environment says, a proxy is used only when the caller names one; the
        // request is tunnelled through it, so the proxy sees the host and its credentials, and
        // the origin sees neither.
        const QByteArray proxy =
            request.proxy.isEmpty() ? QByteArray() : "http://" + request.proxy.toUtf8();
        const QByteArray proxyUser = request.proxyUser.toUtf8();
        const QByteArray proxyPassword = request.proxyPassword.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!proxy.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
            curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
            if (!proxyUser.isEmpty()) {
                curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
                curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
                curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            }
        }

        // Cookies and authorisation belong to the host they were given for: a redirect to
        // another host does not carry them.
        const bool firstOrigin = sameOrigin(url, firstUrl);
        curl_slist *rawList = nullptr;
        const auto add = [&rawList](const QByteArray &line) {
            if (curl_slist *longer = curl_slist_append(rawList, line.constData()))
                rawList = longer;
        };
        for (const HeaderLine &line : std::as_const(headerLines)) {
            const bool hostBound = line.name.compare("Cookie", Qt::CaseInsensitive) == 0 ||
                                   line.name.compare("Authorization", Qt::CaseInsensitive) == 0;
            if (hostBound && !firstOrigin)
                continue;
            // "Name;" is how the library sends a header with an empty value.
            add(line.value.isEmpty() ? line.name + ';' : line.name + ": " + line.value);
        }
        if (!request.cookies.isEmpty() && firstOrigin)
            add("Cookie: " + request.cookies.toUtf8());
        add("Expect:");
        const HeaderList list(rawList);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

        const QByteArray methodBytes = method.toLatin1();
        if (method == "GET"_L1) {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD"_L1) {
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        } else {
            if (method != "POST"_L1)
                curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, methodBytes.constData());
            if (method == "POST"_L1 || !body.isEmpty()) {
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
                curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.constData());
            }
        }

        transfer = Transfer();
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, writeHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        if (curl_easy_perform(c) != CURLE_OK)
            return {};

        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char *location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (request.noRedirects || !redirect || !location) {
            HttpReply reply;
            reply.status = int(status);
            reply.body = transfer.body;
            reply.headers = transfer.headerLines.join("\r\n"_L1);
            reply.cookies = cookiesOf(reply.headers);
            if (request.mergeCookies && !request.cookies.isEmpty()) {
                request.cookies = mergeCookies(request.cookies, reply.cookies);
                reply.cookies = request.cookies;
            }
            return reply;
        }
        const QUrl next(QString::fromUtf8(location), QUrl::StrictMode);
        // Only web addresses are followed: never a file, a mail or another protocol.
        if (!isWebUrl(next))
            return {};
        // As browsers do: after 303, and after 301 or 302 of a POST, the next request is a GET.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST"_L1)) {
            method = "GET"_L1;
            body.clear();
        }
        url = next;
        urlText = QString::fromUtf8(location);
    }
}

} // namespace cxycg
