/*
 * Reads a narrow subset of XML in one pass, from pieces that may be cut anywhere, and reports
 * elements and text to a handler. feed splits the input at "<" and ">", passing text to readText
 * and each whole tag to readMarkup. Anything outside the subset turns the state to unsure, which
 * is final, though the handler may already have received events by then. Open elements and
 * declared prefixes are kept as two stacks that grow in readStartTag and shrink in closeElement.
 */
#include "TessalCore/webdav/WebDAVMultistatusScanner.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

bool isBlank(char c)
{
    // Carriage returns are missing here and in isPlainText, so input holding one ends as unsure;
    // XML would require them to be turned into line feeds.
    return c == ' ' || c == '\t' || c == '\n';
}

bool isNameStart(char c)
{
    // Only ASCII names are read, and a name with any other letter makes the scanner unsure.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Printable ASCII without the characters that start markup or references;
// ">" is left out too, so that "]]>" never needs a look-behind.
bool isPlainText(char c)
{
    return (c >= ' ' && c <= '~' && c != '<' && c != '&' && c != '>') || c == '\t' || c == '\n';
}

// The end of the name without a colon that starts at `at`, or `at`.
qsizetype nameEnd(QByteArrayView text, qsizetype at)
{
    if (at >= text.size() || !isNameStart(text[at]))
        return at;
    qsizetype end = at + 1;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return end;
}

qsizetype blanksEnd(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// A name with at most one colon, split into prefix (maybe empty) and local name.
struct QualifiedName
{
    QByteArrayView prefix;
    QByteArrayView local;
    qsizetype end = 0;
};

std::optional<QualifiedName> qualifiedName(QByteArrayView text, qsizetype at)
{
    // In "<D:href>" read from 1, the prefix is "D", the local name "href" and the end 7. The views
    // point into the text, so they last only as long as its buffer.
    const qsizetype first = nameEnd(text, at);
    if (first == at)
        return std::nullopt;
    if (first < text.size() && text[first] == ':') {
        const qsizetype second = nameEnd(text, first + 1);
        // Refuses "D:" with nothing after the colon, and "a:b:c" with a second one.
        if (second == first + 1 || (second < text.size() && text[second] == ':'))
            return std::nullopt;
        return QualifiedName{text.sliced(at, first - at), text.sliced(first + 1, second - first - 1), second};
    }
    return QualifiedName{{}, text.sliced(at, first - at), first};
}

// A quoted attribute value from `at`, its end just past the closing quote.
std::optional<std::pair<QByteArrayView, qsizetype>> quoted(QByteArrayView text, qsizetype at)
{
    if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
        return std::nullopt;
    const char quote = text[at];
    qsizetype end = at + 1;
    while (end < text.size() && text[end] != quote) {
        // XML turns tabs and line feeds in attribute values into spaces, which a view of the
        // original bytes cannot show, so they are refused. The other kind of quote may appear
        // inside.
        if (!isPlainText(text[end]) || text[end] == '\t' || text[end] == '\n')
            return std::nullopt;
        ++end;
    }
    if (end == text.size())
        return std::nullopt;
    return std::pair{text.sliced(at + 1, end - at - 1), end + 1};
}

QLatin1StringView latin1(QByteArrayView bytes)
{
    return QLatin1StringView(bytes.data(), bytes.size());
}

bool isReservedPrefix(QByteArrayView prefix)
{
    return prefix == "xml" || prefix == "xmlns";
}

}  // namespace

WebDAVMultistatusScanner::WebDAVMultistatusScanner(qsizetype textLimit)
    : m_textLimit(textLimit)
{
}

WebDAVMultistatusScanner::State WebDAVMultistatusScanner::feed(QByteArrayView piece, Handler& handler)
{
    const char* at = piece.data();
    const char* const end = at + piece.size();
    // Once the state leaves reading, this loop does not run again, so later calls return the same
    // state and ignore their bytes.
    while (m_state == State::reading && at < end) {
        // A tag begun in an earlier piece is gathered in m_markup until its ">" arrives. The size
        // is checked on each piece, so a tag that never closes cannot fill memory.
        if (m_inMarkup) {
            const void* found = std::memchr(at, '>', size_t(end - at));
            const char* close = found ? static_cast<const char*>(found) : end;
            m_markup.append(at, close - at);
            if (m_markup.size() > m_textLimit)
                m_state = State::unsure;
            if (!found || m_state == State::unsure)
                return m_state;
            m_markup.append('>');
            at = close + 1;
            m_inMarkup = false;
            readWholeMarkup(m_markup, handler);
            // Emptied only after the handler has run, since the names it was given are views of
            // this buffer.
            m_markup.resize(0);
        } else {
            const void* found = std::memchr(at, '<', size_t(end - at));
            const char* open = found ? static_cast<const char*>(found) : end;
            if (!readText(QByteArrayView(at, open - at), handler))
                m_state = State::unsure;
            // Even a blank before it rules out an XML declaration, which must be the very first
            // thing in a document.
            m_begun = m_begun || open > at;
            at = open;
            if (!found || m_state != State::reading)
                continue;
            // A tag whole within the piece is read where it stands.
            const void* close = std::memchr(open, '>', size_t(end - open));
            // at still points to the "<", so the next round copies the tag from its beginning into
            // m_markup.
            if (!close) {
                m_inMarkup = true;
                continue;
            }
            // The first ">" is taken as the end even if it stands inside a quoted value. The quote
            // then has no closing partner and the tag is refused, so a wrong cut is never misread.
            at = static_cast<const char*>(close) + 1;
            readWholeMarkup(QByteArrayView(open, at - open), handler);
        }
    }
    // A reader that has seen the root element end and runs out of bytes
    // ends the document: what a later piece holds is never read.
    if (m_state == State::reading && m_rootEnded)
        m_state = State::ended;
    return m_state;
}

bool WebDAVMultistatusScanner::readText(QByteArrayView text, Handler& handler)
{
    if (text.isEmpty())
        return true;
    // The count runs on over pieces and end tags and goes back to zero only at the next start tag.
    m_textLength += text.size();
    if (m_textLength > m_textLimit)
        return false;
    const bool outside = m_depth == 0;
    for (const char c : text) {
        // Outside the root element only blanks may stand, and they are not reported.
        if (outside ? !isBlank(c) : !isPlainText(c))
            return false;
    }
    // Text cut by a piece boundary arrives in several calls, so the handler has to join them.
    if (!outside)
        handler.characters(latin1(text));
    return true;
}

void WebDAVMultistatusScanner::readWholeMarkup(QByteArrayView markup, Handler& handler)
{
    // Tags read straight from a piece never passed the check in feed, so the limit is applied here
    // for both ways.
    if (markup.size() > m_textLimit || !readMarkup(markup, handler))
        m_state = State::unsure;
    // Set after the read, because readMarkup needs to know whether this markup is the first thing
    // in the document.
    m_begun = true;
}

bool WebDAVMultistatusScanner::readMarkup(QByteArrayView markup, Handler& handler)
{
    // The size test refuses "<>" and makes the index below valid. After the root has ended, no
    // further markup is accepted, not even a comment.
    if (markup.size() < 3 || m_rootEnded)
        return false;
    switch (markup[1]) {
    case '?': return !m_begun && readDeclaration(markup);
    case '/': return readEndTag(markup, handler);
    // Comments, CDATA sections and document types come here too; "!" cannot start a name, so
    // readStartTag refuses them.
    default: return readStartTag(markup, handler);
    }
}

// <?xml version="1.0" encoding="utf-8"?>, the encoding optional.
bool WebDAVMultistatusScanner::readDeclaration(QByteArrayView markup)
{
    // Reads one name="value" that must be preceded by a blank, and returns the offset just past
    // its closing quote. Only version 1.0 and utf-8, in any case, are accepted as values.
    const auto pseudoAttribute = [&](qsizetype at, QByteArrayView name) -> std::optional<qsizetype> {
        const qsizetype start = blanksEnd(markup, at);
        if (start == at || !markup.sliced(start).startsWith(name))
            return std::nullopt;
        qsizetype next = blanksEnd(markup, start + name.size());
        if (next >= markup.size() || markup[next] != '=')
            return std::nullopt;
        const auto value = quoted(markup, blanksEnd(markup, next + 1));
        if (!value)
            return std::nullopt;
        const bool known = name == "version" ? value->first == "1.0"
                                             : value->first.compare("utf-8", Qt::CaseInsensitive) == 0;
        return known ? std::optional<qsizetype>(value->second) : std::nullopt;
    };
    if (!markup.startsWith("<?xml"))
        return false;
    // 5 is the length of "<?xml".
    std::optional<qsizetype> at = pseudoAttribute(5, "version");
    if (!at)
        return false;
    // If this fails, at stays put. An absent encoding then leaves only "?>", which passes, while
    // another encoding or a further attribute is left over and fails the comparison below.
    if (const std::optional<qsizetype> encoding = pseudoAttribute(*at, "encoding"))
        at = encoding;
    return markup.sliced(blanksEnd(markup, *at)) == "?>";
}

bool WebDAVMultistatusScanner::readStartTag(QByteArrayView markup, Handler& handler)
{
    const std::optional<QualifiedName> name = qualifiedName(markup, 1);
    if (!name)
        return false;
    // Marks where this tag's own prefixes begin, both for finding duplicates and for dropping them
    // when the element closes.
    const size_t firstOfTag = m_prefixes.size();
    bool defaultDeclared = false;
    qsizetype at = name->end;
    for (;;) {
        const qsizetype next = blanksEnd(markup, at);
        const QByteArrayView rest = markup.sliced(next);
        if (rest == ">" || rest == "/>")
            break;
        // At least one blank must separate an attribute from what stands before it.
        const std::optional<QualifiedName> attribute = next > at ? qualifiedName(markup, next) : std::nullopt;
        if (!attribute)
            return false;
        const qsizetype equals = blanksEnd(markup, attribute->end);
        if (equals >= markup.size() || markup[equals] != '=')
            return false;
        const auto value = quoted(markup, blanksEnd(markup, equals + 1));
        // An empty value would undo a namespace declaration, which is not tracked here.
        if (!value || value->first.isEmpty())
            return false;
        if (attribute->prefix.isEmpty() && attribute->local == "xmlns") {
            // exchange reads and sets the flag in one step, so a second default declaration in the
            // same tag is refused.
            if (std::exchange(defaultDeclared, true) || !bind({}, value->first, firstOfTag))
                return false;
        } else if (attribute->prefix != "xmlns" || !bind(attribute->local, value->first, firstOfTag)) {
            return false;
        }
        at = value->second;
    }
    // Checked after the attributes because a tag may declare the prefix of its own name, as in
    // <D:multistatus xmlns:D="DAV:">.
    if (!name->prefix.isEmpty() && (isReservedPrefix(name->prefix) || !isBound(name->prefix)))
        return false;
    // m_depth counts the open elements, while m_open keeps closed entries so that their strings
    // can be reused at the same depth.
    if (m_depth == m_open.size())
        m_open.emplace_back();
    Element& element = m_open[m_depth++];
    // The name is copied because the markup's bytes may be gone when the end tag arrives in a
    // later piece.
    element.qualifiedName.assign(markup.data() + 1, size_t(name->end - 1));
    element.bindings = firstOfTag;
    m_textLength = 0;
    handler.startElement(latin1(name->local));
    // An empty element reports its start and its end at once, so the handler sees the same pair as
    // for <a></a>.
    if (markup.endsWith("/>"))
        closeElement(latin1(name->local), handler);
    return true;
}

bool WebDAVMultistatusScanner::readEndTag(QByteArrayView markup, Handler& handler)
{
    const std::optional<QualifiedName> name = qualifiedName(markup, 2);
    if (!name || m_depth == 0 || markup.sliced(blanksEnd(markup, name->end)) != ">")
        return false;
    // Names are compared as written, prefix included, as XML demands: </E:a> does not close <D:a>
    // even if both prefixes stand for one namespace.
    const std::string& open = m_open[m_depth - 1].qualifiedName;
    if (QByteArrayView(open.data(), qsizetype(open.size())) != markup.sliced(2, name->end - 2))
        return false;
    closeElement(latin1(name->local), handler);
    return true;
}

// Declarations whose refusal differs between readers are left to the full
// reader: an empty or reserved name or namespace, or a prefix declared twice.
bool WebDAVMultistatusScanner::bind(QByteArrayView name, QByteArrayView value, size_t firstOfTag)
{
    if (value == "http://www.w3.org/XML/1998/namespace" || value == "http://www.w3.org/2000/xmlns/")
        return false;
    // The default namespace needs no entry, since names without a prefix are never looked up.
    if (name.isEmpty())
        return true;
    if (isReservedPrefix(name))
        return false;
    // Only this tag's own declarations are searched, so an inner element may declare an outer
    // prefix again.
    for (size_t i = firstOfTag; i < m_prefixes.size(); ++i) {
        if (QByteArrayView(m_prefixes[i].data(), qsizetype(m_prefixes[i].size())) == name)
            return false;
    }
    m_prefixes.emplace_back(name.data(), size_t(name.size()));
    return true;
}

bool WebDAVMultistatusScanner::isBound(QByteArrayView prefix) const
{
    // Prefixes of all open elements count, as a declaration holds for everything inside its
    // element.
    return std::any_of(m_prefixes.rbegin(), m_prefixes.rend(), [&](const std::string& bound) {
        return QByteArrayView(bound.data(), qsizetype(bound.size())) == prefix;
    });
}

void WebDAVMultistatusScanner::closeElement(QLatin1StringView localName, Handler& handler)
{
    // Lowers the depth first, then cuts the prefixes back to the count before this element's tag.
    // If the root declared D and a child R, the child's mark is 1, so closing it drops R and keeps
    // D.
    m_prefixes.resize(m_open[--m_depth].bindings);
    handler.endElement(localName);
    if (m_depth == 0)
        m_rootEnded = true;
}
