/*
 * Pulls searchable text out of zipped office documents. Given a path, text() lists the container
 * with unzip, lets textParts choose members from that listing, prints each one and passes it
 * through extract, joining the results with line feeds. Inside extract a TextScanner steps from
 * tag to tag, and a depth count, moved by the rules of the document family, decides whether
 * character data is kept. The overload for bytes writes a temporary file and goes the same way.
 */
#include "Quillmast/model/search/OfficeDocumentText.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/process/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <cctype>

namespace {

constexpr qsizetype kListingLimit = 4 * 1024 * 1024;
constexpr qsizetype kMemberLimit = 100 * 1024 * 1024;
constexpr qsizetype kTextLimit = 20 * 1024 * 1024;
constexpr int kXmlWindow = 64;
// Bytes searched after an ampersand for the semicolon, so a name has at most 12; the longest
// scalar in hexadecimal, #x10FFFF, takes 8.
constexpr int kEntityReach = 13;

std::optional<QByteArray> runUnzip(QStringList arguments, qsizetype limit)
{
    // -Z1 must come first to switch unzip to listing mode; the other calls get -qq, which quiets
    // unzip's messages.
    if (arguments.value(0) != QLatin1String("-Z1"))
        arguments.prepend(QStringLiteral("-qq"));
    ProcessRequest request;
    request.program = QStringLiteral("/usr/bin/unzip");
    request.arguments = arguments;
    request.outputLimit = limit;
    try {
        ProcessResult result = ProcessRunner::run(request);
        // A run stopped by the output limit still counts: what arrived before the stop is a prefix
        // that the scanner can read.
        if (result.stoppedBy != ProcessResult::Stop::outputLimit && !result.succeeded())
            return std::nullopt;
        return std::move(result.standardOutput);
    } catch (...) {
        qCDebug(lcSearch) << "unzip gave no text:" << arguments << UserFacingError::ofCurrent().description;
        // Full Search reports no per-file failure: the document gives no text.
        return std::nullopt;
    }
}

// Skips white space and the bytes of a UTF-8 byte order mark, then wants "<". UTF-16 data with a
// mark begins with 0xFF or 0xFE and is turned away.
bool looksLikeXML(const QByteArray& data)
{
    const qsizetype window = std::min<qsizetype>(data.size(), kXmlWindow);
    for (qsizetype i = 0; i < window; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ' || byte == 0xEF || byte == 0xBB
            || byte == 0xBF)
            continue;
        return byte == '<';
    }
    return false;
}

std::optional<qsizetype> find(const QByteArray& data, qsizetype from, const char* marker)
{
    const QByteArrayView needle(marker);
    if (needle.isEmpty() || from > data.size() - needle.size())
        return std::nullopt;
    const qsizetype at = data.indexOf(needle, from);
    return at < 0 ? std::nullopt : std::optional(at);
}

// A decimal or hexadecimal reference (the name after "&" holds its "#"),
// when its digits read as a Unicode scalar.
std::optional<char32_t> characterReference(const QByteArray& name)
{
    const bool hex = name.startsWith("#x") || name.startsWith("#X");
    const QByteArray digits = name.mid(hex ? 2 : 1);
    // toUInt would also take a sign, spaces or a "0x", which a reference has not.
    const bool onlyDigits = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [hex](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return hex ? std::isxdigit(byte) : std::isdigit(byte);
    });
    bool ok = false;
    const uint value = onlyDigits ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
    // Surrogates and values from 0x110000 up are no scalars; toUInt leaves ok false when the
    // digits overflow.
    if (!ok || value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

// The UTF-8 bytes for a name without its "&" and ";": one of the five names XML predefines or a
// numeric reference, such as "#65" or "#x41" for "A". Other names give none, and appendDecoded
// then keeps them as written.
std::optional<QByteArray> entity(const QByteArray& name)
{
    if (name == "lt")
        return QByteArray("<");
    if (name == "gt")
        return QByteArray(">");
    if (name == "amp")
        return QByteArray("&");
    if (name == "quot")
        return QByteArray("\"");
    if (name == "apos")
        return QByteArray("'");
    if (!name.startsWith('#'))
        return std::nullopt;
    const std::optional<char32_t> scalar = characterReference(name);
    if (!scalar)
        return std::nullopt;
    return QString::fromUcs4(&*scalar, 1).toUtf8();
}

// Copies [start, end) with references replaced in one pass, so decoded output is not decoded
// again: "&amp;lt;" becomes "&lt;", not "<".
void appendDecoded(const QByteArray& data, qsizetype start, qsizetype end, QByteArray& into)
{
    qsizetype i = start;
    while (i < end) {
        const qsizetype amp = data.indexOf('&', i);
        if (amp < 0 || amp >= end) {
            into.append(QByteArrayView(data).sliced(i, end - i));
            return;
        }
        into.append(QByteArrayView(data).sliced(i, amp - i));
        const qsizetype reach = std::min(end, amp + 1 + kEntityReach);
        const qsizetype found = QByteArrayView(data).sliced(amp + 1, reach - amp - 1).indexOf(';');
        const qsizetype semicolon = found < 0 ? -1 : amp + 1 + found;
        if (semicolon < 0) {
            into.append('&');
            i = amp + 1;
            continue;
        }
        const QByteArray name = QString::fromUtf8(data.mid(amp + 1, semicolon - amp - 1)).toUtf8();
        const std::optional<QByteArray> decoded = entity(name);
        into.append(decoded ? *decoded : data.mid(amp, semicolon - amp + 1));
        i = semicolon + 1;
    }
}

bool isNameEnd(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// The first ">" after start outside a quoted attribute value.
std::optional<qsizetype> tagEnd(const QByteArray& data, qsizetype start)
{
    // The quote character that opened the value; the other kind inside it is ordinary. In t="x>y"
    // the ">" is passed over.
    char quote = 0;
    for (qsizetype i = start + 1; i < data.size(); ++i) {
        const char c = data[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::nullopt;
}

// Appends the text of the elements the document family marks as text.
class TextScanner
{
public:
    TextScanner(const QByteArray& data, bool openDocument)
        : m_data(data)
        , m_openDocument(openDocument)
    {
        m_out.reserve(std::min<qsizetype>(data.size() / 2, kTextLimit));
    }

    QString run()
    {
        qsizetype i = 0;
        // Each step returns a position past i, so the loop ends. The limit is tested between
        // steps, hence the truncation below for a last step that ran over it.
        while (i < m_data.size() && m_out.size() < kTextLimit) {
            const std::optional<qsizetype> next = step(i);
            if (!next)
                break;
            i = *next;
        }
        if (m_out.size() > kTextLimit)
            m_out.truncate(kTextLimit);
        return QString::fromUtf8(m_out).trimmed();
    }

private:
    enum class Tag { opening, closing, selfClosing };

    // Where scanning goes on, or none where it stops.
    std::optional<qsizetype> step(qsizetype i)
    {
        if (m_data[i] != '<') {
            qsizetype end = m_data.indexOf('<', i);
            if (end < 0)
                end = m_data.size();
            if (m_depth > 0)
                appendDecoded(m_data, i, end, m_out);
            return end;
        }
        const QByteArrayView rest = QByteArrayView(m_data).sliced(i);
        if (rest.startsWith("<!--")) {
            const std::optional<qsizetype> close = find(m_data, i + 4, "-->");
            return close ? std::optional(*close + 3) : std::nullopt;
        }
        if (rest.startsWith("<![CDATA[")) {
            // CDATA is literal, so it is appended without decoding references; an unclosed section
            // runs to the end of the data.
            const qsizetype end = find(m_data, i + 9, "]]>").value_or(m_data.size());
            if (m_depth > 0)
                m_out.append(QByteArrayView(m_data).sliced(i + 9, end - i - 9));
            return std::min(end + 3, m_data.size());
        }
        // A "<" as the last byte has no tag after it, and the reads of i + 1 below need another
        // byte.
        if (i == m_data.size() - 1)
            return std::nullopt;
        // Declarations and processing instructions; comments and CDATA also begin with "<!", so
        // they must be tested before this.
        if (m_data[i + 1] == '!' || m_data[i + 1] == '?') {
            const qsizetype close = m_data.indexOf('>', i + 1);
            return close < 0 ? m_data.size() : close + 1;
        }
        const std::optional<qsizetype> end = tagEnd(m_data, i);
        if (!end)
            return std::nullopt;
        element(i, *end);
        return *end + 1;
    }

    // start is at "<" and end at ">". For "<w:tab/>" at 0, end is 7, byte 6 marks it self-closing,
    // the name spans 1 to 5 and the part after the colon is "tab", so the rules work whatever
    // prefix a document uses.
    void element(qsizetype start, qsizetype end)
    {
        const bool closing = m_data[start + 1] == '/';
        const Tag tag = closing ? Tag::closing : (m_data[end - 1] == '/' ? Tag::selfClosing : Tag::opening);
        qsizetype nameStart = start + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < end && !isNameEnd(m_data[nameEnd]))
            ++nameEnd;
        const QByteArrayView name = QByteArrayView(m_data).sliced(nameStart, nameEnd - nameStart);
        const qsizetype colon = name.lastIndexOf(':');
        const QByteArrayView local = colon < 0 ? name : name.sliced(colon + 1);
        if (m_openDocument)
            openDocumentRule(local, tag);
        else
            officeOpenXmlRule(local, tag);
    }

    // Only "t" raises the depth, so a cell's "v" value adds no text; shared strings come from
    // their own member. A row of inline strings "x" and "y" gives "x", tab, "y", tab, line feed.
    // In a Word table the paragraph inside a cell ends first, and after its line feed the cell
    // adds no tab.
    void officeOpenXmlRule(QByteArrayView local, Tag tag)
    {
        if (local == "t") {
            if (tag == Tag::opening)
                ++m_depth;
            else if (tag == Tag::closing)
                leaveText();
        } else if (local == "p" || local == "si" || local == "row" || local == "br" || local == "cr") {
            if (tag != Tag::opening)
                lineBreak();
        } else if (local == "c" || local == "tc") {
            if (tag != Tag::opening)
                separator();
        } else if (local == "tab" && tag == Tag::selfClosing) {
            separator();
        }
    }

    // Paragraphs and headings hold the text, with nested ones counted by depth: when an inner
    // paragraph closes, 2 falls to 1 and the rest of the outer one is still kept. A self-closing
    // one never raised the depth, so it only breaks the line.
    void openDocumentRule(QByteArrayView local, Tag tag)
    {
        if (local == "p" || local == "h") {
            if (tag == Tag::opening) {
                ++m_depth;
            } else {
                if (tag == Tag::closing)
                    leaveText();
                lineBreak();
            }
        } else if (local == "line-break" || local == "tab" || local == "s") {
            // Appended without the duplicate check of separator(), since repeated spaces or tabs
            // inside a paragraph are content.
            if (m_depth > 0)
                m_out.append(local == "line-break" ? '\n' : (local == "tab" ? '\t' : ' '));
        } else if (local == "table-cell" || local == "covered-table-cell") {
            if (tag != Tag::opening)
                separator();
        } else if (local == "table-row" && tag == Tag::closing) {
            lineBreak();
        }
    }

    // Stops at 0, so a stray closing tag cannot hide the next text element.
    void leaveText() { m_depth = std::max(0, m_depth - 1); }

    // No break at the start or after another, so empty paragraphs leave no blank lines.
    void lineBreak()
    {
        if (!m_out.isEmpty() && !m_out.endsWith('\n'))
            m_out.append('\n');
    }

    // Runs of empty cells collapse to one tab: "A", empty, "B" gives "A", tab, "B", so tabs do not
    // count columns.
    void separator()
    {
        if (!m_out.isEmpty() && !m_out.endsWith('\n') && !m_out.endsWith('\t'))
            m_out.append('\t');
    }

    const QByteArray& m_data;
    const bool m_openDocument;
    QByteArray m_out;
    // Text elements open at this point; character data is kept only above 0.
    int m_depth = 0;
};

// A name with a further "/" after the prefix is left out. Plain string order would put slide10
// before slide2, hence naturalCompare.
QStringList numbered(const QStringList& names, const QString& prefix)
{
    QStringList found;
    for (const QString& name : names) {
        if (name.startsWith(prefix) && name.endsWith(QLatin1String(".xml"))
            && !QStringView(name).sliced(prefix.size()).contains(QLatin1Char('/')))
            found.append(name);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return found;
}

QStringList present(const QStringList& names, const QString& name)
{
    return names.contains(name) ? QStringList{name} : QStringList();
}

}  // namespace

namespace OfficeDocumentText {

const QSet<QString>& extensions()
{
    static const QSet<QString> all{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"),
                                   QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp")};
    return all;
}

QStringList textParts(const QString& extension, const QStringList& names)
{
    if (extension == QLatin1String("docx"))
        return present(names, QStringLiteral("word/document.xml"))
            + numbered(names, QStringLiteral("word/header")) + numbered(names, QStringLiteral("word/footer"))
            + present(names, QStringLiteral("word/footnotes.xml"))
            + present(names, QStringLiteral("word/endnotes.xml"));
    if (extension == QLatin1String("xlsx"))
        return present(names, QStringLiteral("xl/sharedStrings.xml"))
            + numbered(names, QStringLiteral("xl/worksheets/sheet"));
    if (extension == QLatin1String("pptx"))
        return numbered(names, QStringLiteral("ppt/slides/slide"))
            + numbered(names, QStringLiteral("ppt/notesSlides/notesSlide"));
    if (extension == QLatin1String("odt") || extension == QLatin1String("ods")
        || extension == QLatin1String("odp"))
        return present(names, QStringLiteral("content.xml"));
    return {};
}

QString extract(const QByteArray& xml, bool openDocument)
{
    return TextScanner(xml, openDocument).run();
}

std::optional<QString> text(const QString& filePath)
{
    const QString extension = QFileInfo(filePath).suffix().toLower();
    if (!extensions().contains(extension))
        return std::nullopt;
    const QString archive = InfoZip::literal(filePath);
    const std::optional<QByteArray> listing = runUnzip({QStringLiteral("-Z1"), archive}, kListingLimit);
    if (!listing || listing->isEmpty())
        return std::nullopt;
    // Stateless makes a character cut off at the end of the listing an error. The conversion to
    // QString on the next line does the decoding, so hasError must be read after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString names = decoder.decode(*listing);
    if (decoder.hasError())
        return std::nullopt;
    const bool openDocument = extension.startsWith(QLatin1String("od"));
    QByteArray document;
    for (const QString& part : textParts(extension, names.split(QLatin1Char('\n'), Qt::SkipEmptyParts))) {
        const std::optional<QByteArray> xml
            = runUnzip({QStringLiteral("-p"), archive, InfoZip::literal(part)}, kMemberLimit);
        if (!xml || xml->isEmpty() || !looksLikeXML(*xml))
            continue;
        const QString memberText = extract(*xml, openDocument);
        if (memberText.isEmpty())
            continue;
        if (!document.isEmpty())
            document.append('\n');
        document.append(memberText.toUtf8());
        // Tested after the append, so the last member stays whole and the total can pass
        // kTextLimit by up to its size.
        if (document.size() >= kTextLimit)
            break;
    }
    if (document.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(document);
}

std::optional<QString> text(const QByteArray& data, const QString& extension)
{
    const QString lower = extension.toLower();
    if (!extensions().contains(lower))
        return std::nullopt;
    // text() reads the type from the file name, so the name ends in the extension; NewOnly below
    // makes an existing file a failure.
    const QString path
        = QDir(AppPaths::tempRoot())
              .filePath(QStringLiteral("qm-search-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                        + QLatin1Char('.') + lower);
    QFile file(path);
    // Owner only: the document may be private.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    file.close();
    std::optional<QString> result = text(path);
    QFile::remove(path);
    return result;
}

}  // namespace OfficeDocumentText
