/*
 * Reads local files into text and lines two texts up as rows for a side-by-side view. Reading
 * finds the encoding and line ending and checks that the text can be written back to the same
 * bytes; if not, the file carries a note saying why. Comparing splits both texts into lines, turns
 * them into small ids through one shared table, gets the common ids from CommonLines and replays
 * them into two row lists of equal length.
 */
#include "Quillmast/model/diff/DiffEngine.h"

#include "Quillmast/model/diff/CommonLines.h"
#include "Quillmast/model/diff/LocalBytes.h"
#include "Quillmast/model/diff/LocalText.h"
#include "Quillmast/model/opening/ContentDigest.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray utf8 = QByteArrayLiteral("UTF-8");
const QByteArray utf16le = QByteArrayLiteral("UTF-16LE");
const QByteArray utf16be = QByteArrayLiteral("UTF-16BE");
const QByteArray windows1252 = QByteArrayLiteral("windows-1252");

// No encoding is set here; the reason goes into the note. Text is passed along when the file could
// be decoded, so it can still be compared.
DiffFile unsaveable(const QString& note, QString text = {}, const QString& lineEnding = QStringLiteral("\n"))
{
    DiffFile file;
    file.text = std::move(text);
    file.format.lineEnding = lineEnding;
    file.format.note = note;
    return file;
}

std::optional<QString> decodeStrictly(const QByteArray& bytes, const QByteArray& encoding)
{
    QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    // decode() returns a lazy object and the conversion to QString does the work, so hasError()
    // has to be asked after this line. Stateless makes a sequence cut off at the end an error as
    // well.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Windows-1252 gives every byte a character, so binary data would pass as
// text: only bytes without control characters other than tab, LF, FF, CR
// and ESC count.
bool looksLikePlainText(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        // char may be signed: without the cast 0xE9 would be negative, fall below 0x20 and count
        // as a control character.
        const auto value = static_cast<unsigned char>(byte);
        const bool control = value < 0x20 || value == 0x7f;
        if (control && value != '\t' && value != '\n' && value != '\f' && value != '\r' && value != 0x1b)
            return false;
    }
    return true;
}

// The encoding whose strict decoding reads the bytes, and the text.
std::optional<std::pair<QByteArray, QString>> detect(const QByteArray& bytes)
{
    // From strict to lenient: plain ASCII ends here as UTF-8, and the bytes FF and FE cannot occur
    // in UTF-8, so a text with a UTF-16 mark gets past it. Windows-1252 comes last because it
    // would accept nearly any bytes.
    if (auto text = decodeStrictly(bytes, utf8))
        return std::pair{utf8, *text};
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        const QByteArray encoding = bytes.startsWith("\xff\xfe") ? utf16le : utf16be;
        if (auto text = decodeStrictly(bytes, encoding))
            return std::pair{encoding, *text};
        return std::nullopt;
    }
    if (looksLikePlainText(bytes)) {
        if (auto text = decodeStrictly(bytes, windows1252))
            return std::pair{windows1252, *text};
    }
    return std::nullopt;
}

QString lineEndingOf(const QString& text)
{
    // CRLF is asked first since it contains a CR. A text without breaks gets LF; a mixed one is
    // caught by hasOnlyLineEnding().
    if (text.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    if (text.contains(QLatin1Char('\r')))
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

// Whether every line break of the text is the line ending, so that the
// lines joined with it give the text back.
bool hasOnlyLineEnding(const QString& text, const QString& lineEnding)
{
    if (lineEnding == QLatin1String("\n"))
        return !text.contains(QLatin1Char('\r'));
    if (lineEnding == QLatin1String("\r"))
        return !text.contains(QLatin1Char('\n'));
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    // A CR needs an LF after it and an LF a CR before it: "a\r\nb\n" fails at the last LF.
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\r') && (i + 1 == size || data[i + 1] != QLatin1Char('\n')))
            return false;
        if (data[i] == QLatin1Char('\n') && (i == 0 || data[i - 1] != QLatin1Char('\r')))
            return false;
    }
    return true;
}

// Each distinct line (by its NFC form) as a small number, the same on both sides.
class LineIds
{
public:
    explicit LineIds(qsizetype expectedLines) { m_ids.reserve(expectedLines); }

    CommonLines::Ids of(const QStringList& lines)
    {
        CommonLines::Ids ids;
        ids.reserve(lines.size());
        for (const QString& line : lines) {
            // A composed and a decomposed "é" thus count as the same line.
            const QString key = line.normalized(QString::NormalizationForm_C);
            const auto found = m_ids.constFind(key);
            if (found != m_ids.constEnd()) {
                ids.push_back(*found);
            } else {
                // Taken before the insert, so ids run from 0 without gaps: lines a, b and then b,
                // c give 0, 1 and 1, 2. The same object has to number both sides.
                const auto id = std::int32_t(m_ids.size());
                m_ids.insert(key, id);
                ids.push_back(id);
            }
        }
        return ids;
    }

private:
    QHash<QString, std::int32_t> m_ids;
};

}  // namespace

QStringList DiffEngine::splitLines(const QString& text)
{
    QStringList lines;
    // Every CR is counted too, as if none were followed by an LF.
    lines.reserve(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) + 1);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != QLatin1Char('\n') && data[i] != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The rest after the last break is a line too, even when empty: "a\n" gives "a" and "", and an
    // empty text gives one empty line.
    lines.append(text.mid(start));
    return lines;
}

std::optional<QByteArray> DiffEngine::encode(const QString& text, const QByteArray& encoding)
{
    // Only a byte-order mark read tells UTF-16 apart, so it is written back.
    const auto flags = encoding.startsWith("UTF-16")
        ? QStringConverter::Flag::Stateless | QStringConverter::Flag::WriteBom
        : QStringConverter::Flags(QStringConverter::Flag::Stateless);
    QStringEncoder encoder(encoding.constData(), flags);
    if (!encoder.isValid())
        return std::nullopt;
    // As in decoding, the conversion to QByteArray does the work; a character the encoding lacks
    // shows up in hasError() afterwards.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

DiffFile DiffEngine::decode(const QByteArray& bytes)
{
    const auto detected = detect(bytes);
    if (!detected)
        return unsaveable(QStringLiteral("is not text in an encoding Quillmast recognises"));
    const auto& [encoding, text] = *detected;
    const QString lineEnding = lineEndingOf(text);
    // Written back, the lines are joined with one ending: only a text that
    // holds no other gives its bytes again. Strictly decoded UTF-8 encodes
    // back to the same bytes but for a byte-order mark, which decoding drops.
    const bool writesBack = hasOnlyLineEnding(text, lineEnding)
        && (encoding == utf8 ? !bytes.startsWith("\xef\xbb\xbf") : encode(text, encoding) == bytes);
    if (!writesBack)
        return unsaveable(QStringLiteral("has mixed line endings"), text, lineEnding);
    DiffFile file;
    file.text = text;
    file.format.encoding = encoding;
    file.format.lineEnding = lineEnding;
    return file;
}

DiffFile DiffEngine::readFile(const QString& path)
{
    const LocalBytes read = LocalBytes::read(path, LocalText::maxBytes);
    if (read.tooLarge) {
        DiffFile file = unsaveable(QStringLiteral("is too large to compare here"));
        file.problem = LocalText::tooLargeProblem(path);
        return file;
    }
    if (read.notAFile) {
        DiffFile file = unsaveable(QStringLiteral("could not be read"));
        file.problem = read.problem;
        return file;
    }
    if (!read.problem.isEmpty())
        return unsaveable(QStringLiteral("could not be read"));
    DiffFile file = decode(read.bytes);
    ContentDigest digest;
    digest.add(read.bytes);
    // Made from the very bytes that were decoded, not from a second read, so stamp and text belong
    // together. A file that decode() gives a note gets a stamp too.
    file.stamp = DiffFileStamp{read.bytes.size(), read.modifiedNs, digest.finish()};
    return file;
}

DiffResult DiffEngine::diff(const QString& leftContent, const QString& rightContent, const QString& leftPath,
                            const QString& rightPath)
{
    const QStringList left = splitLines(leftContent);
    const QStringList right = splitLines(rightContent);
    LineIds lineIds(left.size() + right.size());
    const CommonLines::Ids a = lineIds.of(left);
    const CommonLines::Ids b = lineIds.of(right);
    const CommonLines::Ids common = CommonLines::find(a, b, maxTableCells);

    DiffResult result;
    result.leftPath = leftPath;
    result.rightPath = rightPath;
    // A common line takes one row, any other line a row of its own: 3 and 4 lines with 2 in common
    // make 5 rows.
    const qsizetype rows = left.size() + right.size() - qsizetype(common.size());
    result.leftLines.reserve(rows);
    result.rightLines.reserve(rows);
    const auto nL = std::size_t(left.size());
    const auto nR = std::size_t(right.size());
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t k = 0;
    // Both lists get a row each time, the missing side without number or text, so rows with the
    // same index face each other.
    const auto removed = [&] {
        result.leftLines.append({qint64(i) + 1, left.at(qsizetype(i)), DiffLineType::removed});
        result.rightLines.append({std::nullopt, {}, DiffLineType::removed});
        ++i;
    };
    const auto added = [&] {
        result.leftLines.append({std::nullopt, {}, DiffLineType::added});
        result.rightLines.append({qint64(j) + 1, right.at(qsizetype(j)), DiffLineType::added});
        ++j;
    };
    // Before a common line come the removed lines, then the added ones: A B C against A X C gives
    // A, B removed, X added, C. The common ids occur in order on both sides, so the inner loops
    // stop at the next one.
    while (i < nL || j < nR) {
        if (k < common.size()) {
            while (i < nL && a[i] != common[k])
                removed();
            while (j < nR && b[j] != common[k])
                added();
            if (i < nL && j < nR) {
                // Each side shows its own text, as lines equal in NFC form may differ in their
                // characters.
                result.leftLines.append({qint64(i) + 1, left.at(qsizetype(i)), DiffLineType::unchanged});
                result.rightLines.append({qint64(j) + 1, right.at(qsizetype(j)), DiffLineType::unchanged});
                ++i;
                ++j;
                ++k;
            }
        } else {
            while (i < nL)
                removed();
            while (j < nR)
                added();
        }
    }
    return result;
}
