#include "TessalCore/webdav/WebDAVXMLParser.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/http/HttpReplyLimit.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Whole replies are read in pieces of this size, as they would arrive.
constexpr qsizetype kPieceBytes = 64 * 1024;

QString lastComponent(const QString& path)
{
    return path == QLatin1String("/") ? QString() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether text matches form, where "d" stands for one ASCII digit.
bool hasForm(QStringView text, QStringView form)
{
    if (text.size() != form.size())
        return false;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] == u'd' ? !(text[i] >= u'0' && text[i] <= u'9') : text[i] != form[i])
            return false;
    }
    return true;
}

// The elements whose text an entry takes.
template <typename View> bool isValueElement(View name)
{
    return name == QLatin1String("href") || name == QLatin1String("getcontentlength")
        || name == QLatin1String("getlastmodified") || name == QLatin1String("creationdate");
}

// A date's text as the HTTP date parser reads it: trimmed, and each
// character beyond Latin-1 as "?", written into a buffer of the caller's
// so that the thousands of dates of a listing need no allocation.
QByteArrayView latin1Of(QStringView text, std::array<char, 64>& buffer, QByteArray& longer)
{
    const QStringView trimmed = text.trimmed();
    char* out = buffer.data();
    if (trimmed.size() > qsizetype(buffer.size())) {
        longer = trimmed.toLatin1();
        return longer;
    }
    for (const QChar c : trimmed)
        *out++ = c.unicode() < 256 ? char(c.unicode()) : '?';
    return QByteArrayView(buffer.data(), trimmed.size());
}

}  // namespace

WebDAVXMLParser::WebDAVXMLParser(WebDAVAddress address, QDateTime now, qsizetype keptBytes)
    : m_address(std::move(address))
    , m_now(std::move(now))
    , m_scanner(HttpReplyLimit::xmlRun)
    , m_keptLimit(keptBytes)
{
}

std::optional<qint64> WebDAVXMLParser::contentLength(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype digits = !trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-') ? 1 : 0;
    if (trimmed.size() == digits || !allDigits(trimmed.mid(digits)))
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QDateTime> WebDAVXMLParser::creationDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss.f... then Z or +hh:mm / -hh:mm.
    const QStringView trimmed = text.trimmed();
    if (trimmed.size() < 21 || !hasForm(trimmed.left(20), u"dddd-dd-ddTdd:dd:dd."))
        return std::nullopt;
    qsizetype end = 20;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    const QStringView zone = trimmed.mid(end);
    if (end == 20 || !(zone == u"Z" || hasForm(zone, u"+dd:dd") || hasForm(zone, u"-dd:dd")))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(trimmed.toString(), Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

std::vector<FileItem> WebDAVXMLParser::parse(const QByteArray& body, const WebDAVAddress& address,
                                             const QDateTime& now)
{
    WebDAVXMLParser parser(address, now);
    for (qsizetype at = 0; at < body.size(); at += kPieceBytes)
        parser.addData(body.mid(at, kPieceBytes));
    return parser.finish();
}

void WebDAVXMLParser::addData(QByteArrayView piece)
{
    if (m_ended || (m_xml.hasError() && !m_xml.isWaiting()))
        return;
    countBytes(piece);
    if (m_scanning)
        scan(piece);
    else
        readWithReader(piece.toByteArray());
}

void WebDAVXMLParser::scan(QByteArrayView piece)
{
    // Grown by append alone, the kept bytes move to fresh memory at each
    // step, whose pages the system must first clear; reserve grows them in
    // place where the allocator can.
    if (m_kept.capacity() - m_kept.size() < piece.size())
        m_kept.reserve(std::max(m_kept.size() + piece.size(), 2 * m_kept.capacity()));
    m_kept.append(piece);
    m_keptPieceSizes.push_back(piece.size());
    switch (m_scanner.feed(piece, *this)) {
    case WebDAVMultistatusScanner::State::ended:
        m_ended = true;
        m_kept = QByteArray();
        m_keptPieceSizes = {};
        return;
    case WebDAVMultistatusScanner::State::unsure: readKeptWithReader(); return;
    case WebDAVMultistatusScanner::State::reading:
        if (m_kept.size() > m_keptLimit)
            readKeptWithReader();
        return;
    }
}

// The scanner's entries go; the reader starts from the first piece, as if
// it had read the reply from the start.
void WebDAVXMLParser::readKeptWithReader()
{
    m_scanning = false;
    m_items.clear();
    m_values = {};
    m_text.resize(0);
    m_textLength = 0;
    m_openValues = 0;
    const QByteArray kept = std::exchange(m_kept, QByteArray());
    const std::vector<qsizetype> sizes = std::exchange(m_keptPieceSizes, {});
    qsizetype at = 0;
    for (const qsizetype size : sizes) {
        if (m_ended || (m_xml.hasError() && !m_xml.isWaiting()))
            return;
        readWithReader(kept.mid(at, size));
        at += size;
    }
}

void WebDAVXMLParser::readWithReader(const QByteArray& piece)
{
    // The reader keeps what it has not read yet, and the caller's buffer
    // is reused once addData returns: hence a copy of its own.
    m_xml.addData(piece);
    readAvailable();
}

// The reader keeps a token's bytes until the token ends, so a node that
// never ends would hold the whole reply.
void WebDAVXMLParser::countBytes(QByteArrayView piece)
{
    m_received += piece.size();
    if (m_received > HttpReplyLimit::streamedMultistatus)
        throw HttpReplyLimit::exceeded();
    const char* at = piece.data();
    const char* const end = at + piece.size();
    // memchr finds the markup far faster than a look at each byte.
    const auto next = [end](const char* from, char c) {
        const void* found = std::memchr(from, c, size_t(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    const char* open = next(at, '<');
    const char* close = next(at, '>');
    while (at < end) {
        const char* mark = std::min(open, close);
        if (m_run + (mark - at) > HttpReplyLimit::xmlRun)
            throw HttpReplyLimit::exceeded();
        if (mark == end) {
            m_run += mark - at;
            return;
        }
        m_run = 0;
        at = mark + 1;
        if (mark == open)
            open = next(at, '<');
        if (mark == close)
            close = next(at, '>');
    }
}

void WebDAVXMLParser::readAvailable()
{
    QXmlStreamReader& xml = m_xml.reader();
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (xml.hasError())
            return;
        if (token == QXmlStreamReader::EndDocument) {
            m_ended = true;
            return;
        }
        if (token == QXmlStreamReader::StartElement)
            startElementNamed(xml.name());
        else if (token == QXmlStreamReader::Characters)
            charactersOf(xml.text());
        else if (token == QXmlStreamReader::EndElement)
            endElementNamed(xml.name());
    }
}

template <typename View> void WebDAVXMLParser::startElementNamed(View name)
{
    // resize keeps the buffer that clear() would give back.
    m_text.resize(0);
    m_textLength = 0;
    if (name == QLatin1String("response"))
        m_values = {};
    else if (name == QLatin1String("collection"))
        m_values.isCollection = true;
    else if (isValueElement(name))
        ++m_openValues;
}

// Text is only gathered where an entry may take it, but counted
// everywhere, so a reply passes or fails the limit as before.
template <typename View> void WebDAVXMLParser::charactersOf(View text)
{
    m_textLength += text.size();
    if (m_textLength > HttpReplyLimit::xmlRun)
        throw HttpReplyLimit::exceeded();
    if (m_openValues > 0)
        m_text += text;
}

template <typename View> void WebDAVXMLParser::endElementNamed(View name)
{
    if (isValueElement(name))
        --m_openValues;
    if (name == QLatin1String("href")) {
        m_values.href = QStringView(m_text).trimmed().toString();
    } else if (name == QLatin1String("getcontentlength")) {
        m_values.contentLength = contentLength(m_text);
    } else if (name == QLatin1String("getlastmodified")) {
        std::array<char, 64> buffer;
        QByteArray longer;
        m_values.lastModified = HttpDate::parse(latin1Of(m_text, buffer, longer), m_now);
    } else if (name == QLatin1String("creationdate")) {
        m_values.creationDate = creationDate(m_text);
    } else if (name == QLatin1String("response") && m_values.href) {
        if (std::optional<FileItem> item = entryOf(m_values))
            m_items.push_back(std::move(*item));
    }
}

void WebDAVXMLParser::startElement(QLatin1StringView name)
{
    startElementNamed(name);
}

void WebDAVXMLParser::characters(QLatin1StringView text)
{
    charactersOf(text);
}

void WebDAVXMLParser::endElement(QLatin1StringView name)
{
    endElementNamed(name);
}

std::optional<FileItem> WebDAVXMLParser::entryOf(const ResponseValues& values) const
{
    const std::optional<QString> path = m_address.providerPath(*values.href);
    if (!path)
        return std::nullopt;
    FileItem item;
    item.setName(lastComponent(*path));
    item.setPath(*path);
    item.setDirectory(values.isCollection || values.href->endsWith(QLatin1Char('/')));
    item.setSize(values.contentLength.value_or(0));
    item.setModificationDate(values.lastModified.value_or(m_now));
    item.setCreationDate(values.creationDate.value_or(values.lastModified.value_or(m_now)));
    item.setPosixPermissions(0644);
    return item;
}

std::vector<FileItem> WebDAVXMLParser::finish()
{
    // The reader words a reply cut short as it always has.
    if (m_scanning && !m_ended)
        readKeptWithReader();
    // Bytes that never reached the root element's end are a reply cut short.
    if (!m_ended && !m_xml.hasError())
        m_xml.reader().raiseError(QStringLiteral("Premature end of document."));
    if (m_xml.hasError()) {
        QXmlStreamReader& xml = m_xml.reader();
        throw TessalError::unknown(
            PlatformError{QStringLiteral("WebDAV"),
                          -1,
                          QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber()),
                          {}});
    }
    return std::move(m_items);
}
