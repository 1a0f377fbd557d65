/*
 * Turns bytes from a connection into one final HTTP response by driving llhttp, whose callbacks
 * run inside feed() and finish(). The callbacks gather pieces of names and values, storeField()
 * makes a header of them, and headersComplete() either passes over an informational response or
 * announces the head. Trouble inside a callback travels out as a return code, with a handler's
 * exception parked in m_handlerError, and is thrown only after llhttp has returned. Once the final
 * message is complete, feed() takes nothing more.
 */
#include "TessalCore/http/HttpResponseParser.h"

#include "TessalCore/http/NetworkError.h"

#include <llhttp.h>

struct HttpResponseParser::Callbacks
{
    static HttpResponseParser& self(llhttp_t* parser)
    {
        return *static_cast<HttpResponseParser*>(parser->data);
    }

    static int messageBegin(llhttp_t* parser)
    {
        HttpResponseParser& p = self(parser);
        p.m_started = true;
        // What an informational response left behind is cleared before the next one. m_headBytes
        // is not, so all heads read by one parser share the single 64 KiB allowance.
        p.m_reason.clear();
        p.m_headers = {};
        p.m_fieldName.clear();
        p.m_fieldValue.clear();
        p.m_inValue = false;
        return HPE_OK;
    }

    static int status(llhttp_t* parser, const char* at, size_t size)
    {
        HttpResponseParser& p = self(parser);
        p.m_reason.append(at, qsizetype(size));
        return p.countHeadBytes(size);
    }

    static int headerField(llhttp_t* parser, const char* at, size_t size)
    {
        HttpResponseParser& p = self(parser);
        // A name piece that follows a value means the previous field is complete. Until then
        // pieces are appended, as llhttp may hand over one name or value in several calls when it
        // spans two feeds.
        if (p.m_inValue) {
            if (const int result = p.storeField(); result != HPE_OK)
                return result;
        }
        p.m_fieldName.append(at, qsizetype(size));
        return p.countHeadBytes(size);
    }

    static int headerValue(llhttp_t* parser, const char* at, size_t size)
    {
        HttpResponseParser& p = self(parser);
        p.m_inValue = true;
        p.m_fieldValue.append(at, qsizetype(size));
        return p.countHeadBytes(size);
    }

    static int headersComplete(llhttp_t* parser)
    {
        HttpResponseParser& p = self(parser);
        // The last field has no name after it to trigger its storing.
        if (p.m_inValue) {
            if (const int result = p.storeField(); result != HPE_OK)
                return result;
        }
        p.m_statusCode = llhttp_get_status_code(parser);
        if (p.m_statusCode < 100 || p.m_statusCode > 999)
            return p.fail("the status line is malformed");
        // 101 ends HTTP on the connection; the caller sees it as the answer.
        p.m_informational = p.m_statusCode >= 100 && p.m_statusCode < 200 && p.m_statusCode != 101;
        // The head handler is not called and m_headComplete stays false, so the caller does not
        // see this response.
        if (p.m_informational)
            return 0;
        p.m_headComplete = true;
        if (const int result = p.run(p.m_handlers.head); result != HPE_OK)
            return result;
        // 1: no body follows, whatever Content-Length says.
        return p.m_toHeadRequest ? 1 : 0;
    }

    static int body(llhttp_t* parser, const char* at, size_t size)
    {
        HttpResponseParser& p = self(parser);
        return p.run([&p, at, size] { p.m_handlers.body(at, qsizetype(size)); });
    }

    static int messageComplete(llhttp_t* parser)
    {
        HttpResponseParser& p = self(parser);
        // Going on instead of pausing lets the same feed() continue into the response that
        // follows.
        if (p.m_informational)
            return HPE_OK;
        p.m_complete = true;
        // Stops here, so what follows is left unparsed and can be seen.
        return HPE_PAUSED;
    }

    static const llhttp_settings_t& settings()
    {
        // Built on first use and shared between parsers, as it holds no state of any one of them;
        // self() finds the instance through data.
        static const llhttp_settings_t table = [] {
            llhttp_settings_t s;
            llhttp_settings_init(&s);
            s.on_message_begin = messageBegin;
            s.on_status = status;
            s.on_header_field = headerField;
            s.on_header_value = headerValue;
            s.on_headers_complete = headersComplete;
            s.on_body = body;
            s.on_message_complete = messageComplete;
            return s;
        }();
        return table;
    }
};

HttpResponseParser::HttpResponseParser(QString host, bool toHeadRequest, Handlers handlers)
    : m_host(std::move(host))
    , m_toHeadRequest(toHeadRequest)
    , m_handlers(std::move(handlers))
    , m_parser(std::make_unique<llhttp_t>())
{
    llhttp_init(m_parser.get(), HTTP_RESPONSE, &Callbacks::settings());
    // llhttp keeps this address for self(), so the object must stay where it was constructed.
    m_parser->data = this;
}

HttpResponseParser::~HttpResponseParser() = default;

int HttpResponseParser::storeField()
{
    // llhttp lets through names and values that no header may hold.
    if (!HttpHeaders::isValidName(m_fieldName) || !HttpHeaders::isValidValue(m_fieldValue))
        return fail("a header field is malformed");
    // The exchange leaves both buffers empty, ready for the next field's pieces to be appended.
    m_headers.add(std::exchange(m_fieldName, {}), std::exchange(m_fieldValue, {}));
    m_inValue = false;
    return HPE_OK;
}

int HttpResponseParser::countHeadBytes(size_t size)
{
    // Counts the reason phrase, names and values, not the separators and line ends. A total of
    // 65536 still passes; 65537 fails.
    m_headBytes += qsizetype(size);
    if (m_headBytes > maxHeaderBytes)
        return fail("the response head is larger than 64 KiB");
    return HPE_OK;
}

int HttpResponseParser::fail(const char* reason)
{
    llhttp_set_error_reason(m_parser.get(), reason);
    // Distinct from the 1 that headersComplete() returns to say that no body follows.
    return HPE_USER;
}

int HttpResponseParser::run(const std::function<void()>& handler)
{
    if (!handler)
        return HPE_OK;
    // Nothing may unwind through llhttp's C frames: the error waits until
    // llhttp_execute() has returned.
    try {
        handler();
        return HPE_OK;
    } catch (...) {
        m_handlerError = std::current_exception();
        return fail("stopped by the receiver");
    }
}

qsizetype HttpResponseParser::feed(const char* data, qsizetype size)
{
    // After the end this returns 0 for any input, so a caller looping over its buffer must test
    // isComplete() as well.
    if (m_complete || size == 0)
        return 0;
    const llhttp_errno_t result = llhttp_execute(m_parser.get(), data, size_t(size));
    // The handler's own exception takes precedence over the NetworkError that its stop code would
    // lead to below. The exchange clears it, so it is thrown once.
    if (m_handlerError)
        std::rethrow_exception(std::exchange(m_handlerError, nullptr));
    if (result == HPE_OK)
        return size;
    // The pause position is the first byte after the response: if it ends 420 bytes into a feed of
    // 500, this returns 420 and the other 80 stay with the caller.
    if (result == HPE_PAUSED && m_complete)
        return qsizetype(llhttp_get_error_pos(m_parser.get()) - data);
    throw NetworkError(NetworkError::Code::badServerResponse, m_host,
                       QString::fromLatin1(llhttp_get_error_reason(m_parser.get())));
}

bool HttpResponseParser::finish()
{
    if (m_complete)
        return true;
    // A connection that closed before a response began gives false, not an exception; hasStarted()
    // tells this from a response cut short.
    if (!m_started)
        return false;
    const llhttp_errno_t result = llhttp_finish(m_parser.get());
    if (m_handlerError)
        std::rethrow_exception(std::exchange(m_handlerError, nullptr));
    // llhttp completes the message here only when the body runs to the close. One that is short of
    // its Content-Length leaves m_complete false.
    return (result == HPE_OK || result == HPE_PAUSED) && m_complete;
}

bool HttpResponseParser::keepAlive() const
{
    return m_complete && llhttp_should_keep_alive(m_parser.get());
}
