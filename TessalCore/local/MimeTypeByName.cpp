#include "TessalCore/local/MimeTypeByName.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>

namespace {

constexpr qsizetype kMaxCachedSuffixes = 4096;

// Each thread's last answer, in texts of its own: a folder's names mostly
// share a suffix, and the threads that list it would otherwise pass the
// lock's and the answer's counts back and forth between their caches on
// every name.
struct LastAnswer
{
    quint64 owner = 0;
    QString suffix;
    QString name;
};

thread_local LastAnswer t_lastAnswer;
std::atomic<quint64> g_nextOwner{1};

bool isWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

// Matches the one pattern element at p ("?", a bracket set or a character)
// against c and moves p past it.
bool elementMatches(QStringView pattern, qsizetype& p, QChar c)
{
    const QChar first = pattern[p];
    if (first == QLatin1Char('?')) {
        ++p;
        return true;
    }
    if (first != QLatin1Char('[')) {
        ++p;
        return first == c;
    }
    qsizetype i = p + 1;
    const bool negated
        = i < pattern.size() && (pattern[i] == QLatin1Char('!') || pattern[i] == QLatin1Char('^'));
    if (negated)
        ++i;
    const qsizetype setStart = i;
    bool inSet = false;
    while (i < pattern.size() && (pattern[i] != QLatin1Char(']') || i == setStart)) {
        if (i + 2 < pattern.size() && pattern[i + 1] == QLatin1Char('-')
            && pattern[i + 2] != QLatin1Char(']')) {
            inSet = inSet || (c >= pattern[i] && c <= pattern[i + 2]);
            i += 3;
        } else {
            inSet = inSet || c == pattern[i];
            ++i;
        }
    }
    if (i >= pattern.size()) {
        ++p;
        return c == QLatin1Char('[');
    }
    p = i + 1;
    return inSet != negated;
}

// Shell-style matching of a case-folded pattern against a name folded the
// same way, unit by unit.
bool globMatches(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = ++p;
            starN = n;
            continue;
        }
        qsizetype next = p;
        if (p < pattern.size() && elementMatches(pattern, next, name[n])) {
            p = next;
            ++n;
            continue;
        }
        if (starP < 0)
            return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// How many characters the pattern matches, none of its elements a star.
qsizetype elementCount(QStringView pattern)
{
    qsizetype count = 0;
    // An element's length does not depend on the character it is tried on.
    for (qsizetype p = 0; p < pattern.size(); ++count)
        elementMatches(pattern, p, QChar());
    return count;
}

// A star then tail, which holds no other: only the name's last characters,
// one per element of tail, can match tail, so no other split is tried.
bool starTailMatches(QStringView tail, qsizetype tailLength, QStringView name)
{
    if (name.size() < tailLength)
        return false;
    qsizetype p = 0;
    for (const QChar c : name.last(tailLength)) {
        if (!elementMatches(tail, p, c))
            return false;
    }
    return true;
}

QChar asciiLower(char16_t unit)
{
    return QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
}

// ASCII folds to its lower case; only other characters need Qt's tables.
QChar caseFolded(QChar c)
{
    return c.unicode() < 128 ? asciiLower(c.unicode()) : c.toCaseFolded();
}

int asciiIndex(QChar c)
{
    const char16_t folded = caseFolded(c).unicode();
    return folded < 128 ? folded : -1;
}

}  // namespace

MimeTypeByName& MimeTypeByName::shared()
{
    static MimeTypeByName instance;
    return instance;
}

MimeTypeByName::MimeTypeByName()
    : m_owner(g_nextOwner.fetch_add(1, std::memory_order_relaxed))
{
    for (const QString& pattern : globPatterns()) {
        const bool plainSuffix = pattern.startsWith(QLatin1String("*."))
            && std::none_of(pattern.begin() + 1, pattern.end(), isWildcard);
        if (!plainSuffix) {
            addOtherPattern(pattern.toCaseFolded());
            continue;
        }
        const QString suffix = pattern.mid(1).toLower();
        m_longestSuffix = std::max(m_longestSuffix, suffix.size());
        m_lowerSuffixes.insert(suffix);
    }
}

QStringList MimeTypeByName::globPatterns()
{
    // The globs2 files beside the database's caches list every pattern in a
    // few milliseconds; asking each QMimeType for its patterns parses one
    // XML file per type, a tenth of a second.
    const QStringList files
        = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
    QStringList patterns;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "weight:type:pattern[:flags]"
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            if (!line.startsWith('#') && fields.size() >= 3)
                patterns.append(QString::fromUtf8(fields[2]));
        }
    }
    if (!patterns.isEmpty())
        return patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        patterns += type.globPatterns();
    return patterns;
}

void MimeTypeByName::addOtherPattern(const QString& foldedPattern)
{
    if (foldedPattern.isEmpty())
        return;
    const QStringView tail = QStringView(foldedPattern).sliced(1);
    const bool starTail = foldedPattern.front() == QLatin1Char('*') && !tail.contains(QLatin1Char('*'));
    const Pattern pattern{foldedPattern, starTail ? elementCount(tail) : -1};
    const int first = isWildcard(foldedPattern.front()) ? -1 : asciiIndex(foldedPattern.front());
    const int last = isWildcard(foldedPattern.back()) ? -1 : asciiIndex(foldedPattern.back());
    if (first >= 0)
        m_byFirstChar[first].append(pattern);
    else if (last >= 0)
        m_byLastChar[last].append(pattern);
    else
        m_unanchored.append(pattern);
}

QString MimeTypeByName::nameFor(const QString& fileName)
{
    if (fileName.isEmpty() || hasOwnPattern(fileName))
        return lookUp(fileName);
    const QStringView key = suffixKey(fileName);
    LastAnswer& last = t_lastAnswer;
    if (last.owner != m_owner || last.suffix != key) {
        const QString name = nameForSuffix(fileName, key);
        last = {m_owner, key.toString(), QString(name.constData(), name.size())};
    }
    return last.name;
}

QString MimeTypeByName::nameForSuffix(const QString& fileName, QStringView key)
{
    {
        QReadLocker reader(&m_lock);
        const auto found = m_bySuffix.constFind(QString::fromRawData(key.data(), key.size()));
        if (found != m_bySuffix.constEnd())
            return *found;
    }
    const QString name = lookUp(fileName);
    QWriteLocker writer(&m_lock);
    if (m_bySuffix.size() >= kMaxCachedSuffixes)
        m_bySuffix.clear();
    m_bySuffix.insert(key.toString(), name);
    return name;
}

bool MimeTypeByName::anyMatches(const QList<Pattern>& patterns, QStringView name)
{
    for (const Pattern& pattern : patterns) {
        const bool matches = pattern.starTailLength >= 0
            ? starTailMatches(QStringView(pattern.text).sliced(1), pattern.starTailLength, name)
            : globMatches(pattern.text, name);
        if (matches)
            return true;
    }
    return false;
}

bool MimeTypeByName::hasOwnPattern(QStringView fileName) const
{
    // Folded once here, not again for every pattern tried.
    QVarLengthArray<QChar, 256> folded(fileName.size());
    std::transform(fileName.begin(), fileName.end(), folded.begin(), caseFolded);
    const QStringView name(folded.constData(), folded.size());
    const int first = asciiIndex(name.front());
    const int last = asciiIndex(name.back());
    return (first >= 0 && anyMatches(m_byFirstChar[first], name))
        || (last >= 0 && anyMatches(m_byLastChar[last], name)) || anyMatches(m_unanchored, name);
}

QStringView MimeTypeByName::suffixKey(QStringView fileName) const
{
    for (qsizetype i = std::max<qsizetype>(0, fileName.size() - m_longestSuffix); i < fileName.size(); ++i) {
        if (fileName[i] == QLatin1Char('.') && isKnownSuffix(fileName.mid(i)))
            return fileName.mid(i);
    }
    return {};
}

bool MimeTypeByName::isKnownSuffix(QStringView suffix) const
{
    // Each name is asked about a few candidates: an ASCII one is lowered on
    // the stack and looked up without a copy.
    QVarLengthArray<QChar, 64> lowered(suffix.size());
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        const char16_t unit = suffix[i].unicode();
        if (unit >= 128)
            return m_lowerSuffixes.contains(suffix.toString().toLower());
        lowered[i] = asciiLower(unit);
    }
    return m_lowerSuffixes.contains(QString::fromRawData(lowered.constData(), lowered.size()));
}

QString MimeTypeByName::lookUp(const QString& fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}
