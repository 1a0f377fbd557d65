/*
 * Gives a plug-in's script its network functions and carries a request from the script to a worker
 * and back. fetch reads the script's values into an HttpRequest on the calling thread and hands a
 * copy to the pool. There perform turns the result, good or bad, into an Outcome that holds no
 * script values. The mailbox then brings the Outcome back, and only at that point are script
 * objects made from it. get and post send nothing themselves: they build an options object and go
 * through fetch. The requests of one install share one cookie jar.
 */
#include "Quillmast/model/plugins/PluginHttpBridge.h"

#include "Quillmast/model/plugins/CompletionMailbox.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginWorkPool.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpCookieJar.h"
#include "TessalCore/http/HttpRequest.h"

#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>

#include <variant>

namespace PluginHttpBridge {

namespace {

// Has no base class, so perform can tell the size limit from a failed transfer by type alone.
struct ResponseTooLarge
{
};

// Keeps the body until it passes the limit, then stops the transfer.
class CappedSink : public HttpBodySink
{
public:
    void write(const char* data, qsizetype size) override
    {
        // Checked before the append, so the buffer stays within the limit: a body of exactly
        // 33,554,432 bytes passes, and one byte more throws.
        if (m_bytes.size() + size > PluginHttpBridge::maxBodyBytes)
            throw ResponseTooLarge();
        m_bytes.append(data, size);
    }
    // Moves the bytes out and leaves the sink empty, so a large body is not copied here.
    QByteArray take() { return std::exchange(m_bytes, {}); }

private:
    QByteArray m_bytes;
};

// Never destroyed: a request may still be running on a worker at exit.
HttpClient& pluginClient()
{
    // Built on the first call. Workers that arrive together wait for that one construction,
    // because the language guards a local static's initialisation.
    static auto* client = new HttpClient;
    return *client;
}

bool isToken(const QByteArray& text)
{
    // The punctuation HTTP allows in a token beside letters and digits.
    static const QByteArray others = QByteArrayLiteral("!#$%&'*+-.^_`|~");
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        // Plain ASCII ranges, so the locale plays no part and the bytes of a non-ASCII letter
        // fail: "GET" passes, "GÉT" does not.
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && !others.contains(c))
            return false;
    }
    return true;
}

// What a worker hands back. It is plain data, so it can cross threads; failure has a meaning when
// fulfilled is false, the remaining fields when it is true.
struct Outcome
{
    bool fulfilled = false;
    QString failure;
    int status = 0;
    QByteArray reason;
    std::optional<QByteArray> body;
};

// Runs on a worker and turns the exceptions it catches into text, since nobody up the worker's
// stack could pass them to the script. It does not judge the status: whatever response send
// returns counts as fulfilled.
Outcome perform(HttpClient& client, const HttpRequest& request)
{
    Outcome outcome;
    CappedSink sink;
    try {
        const HttpResponse response = client.send(request, sink);
        // Set after send has returned, so a throw leaves the outcome unfulfilled.
        outcome.fulfilled = true;
        outcome.status = response.statusCode;
        outcome.reason = response.reasonPhrase;
        outcome.body = sink.take();
    } catch (const ResponseTooLarge&) {
        outcome.failure = QStringLiteral("Response too large");
    } catch (const TessalError& error) {
        outcome.failure = error.errorDescription();
    } catch (const std::exception& error) {
        // errorDescription is already a QString, but what() gives bytes, which are read here in
        // the system's local encoding.
        outcome.failure = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

JSValueRef responseObject(JSContextRef ctx, const Outcome& outcome)
{
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    // Both ends are included: 200 and 299 are ok, 199 and 304 are not.
    ScriptValues::set(ctx, object, "ok",
                      JSValueMakeBoolean(ctx, outcome.status >= 200 && outcome.status <= 299));
    ScriptValues::set(ctx, object, "status", JSValueMakeNumber(ctx, outcome.status));
    ScriptValues::set(ctx, object, "statusText",
                      ScriptValues::text(ctx, QString::fromLatin1(outcome.reason)));
    if (outcome.body) {
        // Stateless makes a sequence cut off at the end of the body an error instead of input held
        // back for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(*outcome.body);
        // Asked after the assignment above, which is what performs the conversion. A body that is
        // not UTF-8 gives an empty text, while data still carries its exact bytes in Base64.
        if (decoder.hasError())
            text.clear();
        ScriptValues::set(ctx, object, "text", ScriptValues::text(ctx, text));
        ScriptValues::set(ctx, object, "data",
                          ScriptValues::text(ctx, QString::fromLatin1(outcome.body->toBase64())));
    }
    return object;
}

// The request the options describe, or the reason to refuse it.
std::variant<HttpRequest, QString> requestFor(PluginBridges& self, JSContextRef ctx, const QString& urlText,
                                              JSValueRef options, std::shared_ptr<HttpCookieJar> cookies)
{
    const QUrl url(urlText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is checked on its own because a URL such as "http:/path" can parse without one.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Invalid URL");
    HttpRequest request;
    request.url = url;
    request.maxRedirects = 10;
    request.idleTimeout = std::chrono::seconds(60);
    request.cookies = std::move(cookies);
    // fetch passes a null pointer when the script gave one argument; that, undefined and null all
    // leave the request with its default method, headers and body.
    if (!options || JSValueIsUndefined(ctx, options) || JSValueIsNull(ctx, options))
        return request;
    if (const auto method = self.stringOption(options, "method")) {
        // Upper-cased before the check, so "patch" goes out as PATCH.
        request.method = method->toUpper().toUtf8();
        if (!isToken(request.method))
            return QStringLiteral("Invalid method");
    }
    JSValueRef headers = self.context()->property(options, "headers");
    if (headers && JSValueIsObject(ctx, headers)) {
        JSObjectRef object = JSValueToObject(ctx, headers, nullptr);
        // The caller owns this list, so both the early return for a bad header and the normal path
        // have to release it.
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, object);
        HttpHeaders set;
        bool allText = true;
        for (size_t index = 0; index < JSPropertyNameArrayGetCount(names); ++index) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, index);
            JSValueRef value = JSObjectGetProperty(ctx, object, name, nullptr);
            // One value that is not a string drops the whole set, not just itself: {"A": "1", "B":
            // 2} sends neither header, and the request still goes out. An invalid header met
            // earlier in the loop refuses the request instead.
            if (!value || !JSValueIsString(ctx, value)) {
                allText = false;
                break;
            }
            const QByteArray nameBytes = ScriptValues::fromJSString(name).toUtf8();
            const QByteArray valueBytes = self.context()->text(value).value_or(QString()).toUtf8();
            if (!HttpHeaders::isValidName(nameBytes) || !HttpHeaders::isValidValue(valueBytes)) {
                JSPropertyNameArrayRelease(names);
                return QStringLiteral("Invalid header: ") + QString::fromUtf8(nameBytes);
            }
            set.add(nameBytes, valueBytes);
        }
        JSPropertyNameArrayRelease(names);
        if (allText)
            request.headers = set;
    }
    JSValueRef body = self.context()->property(options, "body");
    // Any other kind of value is not converted and leaves the request's body as it was.
    if (body && JSValueIsString(ctx, body))
        request.body = self.context()->text(body).value_or(QString()).toUtf8();
    return request;
}

JSValueRef fetch(PluginBridges& self, JSContextRef ctx, size_t count, const JSValueRef arguments[],
                 const std::shared_ptr<HttpCookieJar>& cookies)
{
    const auto urlText = self.argumentText(count, arguments, 0);
    if (!urlText)
        return nullptr;
    auto made = requestFor(self, ctx, *urlText, count > 1 ? arguments[1] : nullptr, cookies);
    // Reading the options can run the script's own getters, and the guard may have stopped the
    // script in one of them. No request is started then.
    if (self.context()->stopped() != ScriptStop::none)
        return nullptr;
    // A refused request reaches the script as a rejected promise, the same way as a failed
    // transfer.
    if (const QString* refusal = std::get_if<QString>(&made))
        return self.createRejectedPromise(ctx, *refusal);
    const HttpRequest request = std::get<HttpRequest>(std::move(made));
    const std::shared_ptr<CompletionMailbox> mailbox = self.mailbox();
    // Null when the manager was given no client of its own; the worker then uses the shared one.
    HttpClient* client = self.httpClient();
    return self.createAsyncPromise(
        ctx, [request, mailbox, client](PluginBridges::Settle resolve, PluginBridges::Settle reject) {
            // The settles move on to the GUI thread: they must be dropped there.
            PluginWorkPool::pool().start([request, mailbox, client, resolve = std::move(resolve),
                                          reject = std::move(reject)]() mutable {
                // The shared client reads the system's certificates when it is
                // made: here, not inside the script's run on the GUI thread.
                const Outcome outcome = perform(client ? *client : pluginClient(), request);
                // The worker makes no script values. Both callbacks carry plain copies and build
                // their value from the context they are given when the promise is settled.
                mailbox->post([outcome, resolve = std::move(resolve), reject = std::move(reject)] {
                    if (outcome.fulfilled)
                        resolve([outcome](JSContextRef context) { return responseObject(context, outcome); });
                    else
                        reject([failure = outcome.failure](JSContextRef context) {
                            return ScriptValues::text(context, failure);
                        });
                });
            });
        });
}

}  // namespace

void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef http)
{
    // Without the permission nothing is added to http, and no cookie jar is made.
    if (!bridges.holds(Permission::network))
        return;
    // get and post read fetch from this object at each call, even once the
    // script has let go of it.
    JSValueProtect(ctx, http);
    // This activation's own: no other plug-in's login rides on its requests,
    // and none outlives the plug-in's run but in a request still going.
    auto cookies = std::make_shared<HttpCookieJar>();
    bridges.addFunction(ctx, http, "fetch",
                        [cookies](PluginBridges& self, JSContextRef context, size_t count,
                                  const JSValueRef arguments[],
                                  JSValueRef*) { return fetch(self, context, count, arguments, cookies); });
    bridges.addFunction(
        ctx, http, "get",
        [http](PluginBridges&, JSContextRef context, size_t count, const JSValueRef arguments[],
               JSValueRef* exception) -> JSValueRef {
            JSObjectRef options = JSObjectMake(context, nullptr, nullptr);
            ScriptValues::set(context, options, "method", ScriptValues::text(context, QStringLiteral("GET")));
            // A missing argument is passed on as undefined, which leaves the decision about it to
            // fetch.
            JSValueRef url = count > 0 ? arguments[0] : JSValueMakeUndefined(context);
            JSValueRef function
                = JSObjectGetProperty(context, http, ScriptValues::String("fetch").get(), exception);
            // If the script removed fetch, the value is undefined; the conversion then fails and
            // reports a TypeError through exception.
            JSObjectRef callable = function ? JSValueToObject(context, function, exception) : nullptr;
            if (!callable)
                return nullptr;
            const JSValueRef passed[] = {url, options};
            return JSObjectCallAsFunction(context, callable, http, 2, passed, exception);
        });
    bridges.addFunction(
        ctx, http, "post",
        [http](PluginBridges& self, JSContextRef context, size_t count, const JSValueRef arguments[],
               JSValueRef* exception) -> JSValueRef {
            JSObjectRef options = JSObjectMake(context, nullptr, nullptr);
            ScriptValues::set(context, options, "method",
                              ScriptValues::text(context, QStringLiteral("POST")));
            // Without a second argument, or with undefined, the POST carries neither body nor
            // Content-Type. null is not undefined and goes on to argumentText.
            if (count > 1 && !JSValueIsUndefined(context, arguments[1])) {
                const auto body = self.argumentText(count, arguments, 1);
                if (!body)
                    return nullptr;
                ScriptValues::set(context, options, "body", ScriptValues::text(context, *body));
                // The type is set for whatever text is given, and nothing here serialises it:
                // post(url, '{"a":1}') passes on those seven characters.
                JSObjectRef headers = JSObjectMake(context, nullptr, nullptr);
                ScriptValues::set(context, headers, "Content-Type",
                                  ScriptValues::text(context, QStringLiteral("application/json")));
                ScriptValues::set(context, options, "headers", headers);
            }
            JSValueRef url = count > 0 ? arguments[0] : JSValueMakeUndefined(context);
            JSValueRef function
                = JSObjectGetProperty(context, http, ScriptValues::String("fetch").get(), exception);
            JSObjectRef callable = function ? JSValueToObject(context, function, exception) : nullptr;
            if (!callable)
                return nullptr;
            const JSValueRef passed[] = {url, options};
            return JSObjectCallAsFunction(context, callable, http, 2, passed, exception);
        });
}

bool waitForRequests(int milliseconds)
{
    // Waits for the workers alone; the result of a finished request may still be on its way to the
    // script.
    return PluginWorkPool::waitForDone(milliseconds);
}

}  // namespace PluginHttpBridge
