/*
 * Rewrites log text in two separate ways: one swaps the account name in home-folder paths for a
 * fixed mark, the other swaps names and hosts for tokens. The second sends each line through three
 * passes, first paths, then text in curly quotes, then the host patterns in list order, and a
 * later pass sees what an earlier one wrote. One Tokens object with its salt and cache serves the
 * whole call, so a name keeps its token from line to line.
 */
#include "Quillmast/model/diagnostics/LogRedaction.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace {

constexpr auto kPatternOptions = QRegularExpression::UseUnicodePropertiesOption;

// The tokens of one redaction: each name or host gets one token, salted so
// that two uploads cannot be matched.
class Tokens
{
public:
    Tokens()
        : m_salt(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }

    // The hash covers the whole name, extension included, and a kept extension is then written
    // again in clear: "plan.txt" becomes six hex digits between the marks, followed by ".txt".
    QString token(const QString& name)
    {
        if (const auto cached = m_cache.constFind(name); cached != m_cache.cend())
            return *cached;
        QString token = QStringLiteral("\u2039") + digest(name) + QStringLiteral("\u203A");
        const QString extension = keptExtension(name);
        if (!extension.isEmpty())
            token += QLatin1Char('.') + extension;
        m_cache.insert(name, token);
        return token;
    }

    // The "host:" prefix keeps a host apart from a file name of the same text, both in the shared
    // cache and in the hash. No extension is kept, so a domain's ending does not show.
    QString hostToken(const QString& host)
    {
        const QString key = QStringLiteral("host:") + host;
        if (const auto cached = m_cache.constFind(key); cached != m_cache.cend())
            return *cached;
        const QString token = QStringLiteral("\u2039host-") + digest(key) + QStringLiteral("\u203A");
        m_cache.insert(key, token);
        return token;
    }

    // Empty components stay, so a leading, doubled or trailing slash survives the join. In
    // "/Users/[REDACTED]/Documents/plan.txt" just "plan.txt" gets a token.
    QString redactPath(const QString& path)
    {
        QStringList components = path.split(QLatin1Char('/'));
        for (QString& component : components) {
            if (!component.isEmpty() && !LogRedaction::structuralNames().contains(component))
                component = token(component);
        }
        return components.join(QLatin1Char('/'));
    }

private:
    QString digest(const QString& text) const
    {
        const QByteArray hash
            = QCryptographicHash::hash((m_salt + text).toUtf8(), QCryptographicHash::Sha256);
        // Three bytes give six hex digits, about 16.7 million values, so two names sharing a token
        // is rare but possible.
        return QString::fromLatin1(hash.left(3).toHex());
    }

    // The text after the last dot of a name that does not start with it,
    // kept when it is one to five letters or digits.
    static QString keptExtension(const QString& name)
    {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Covers both no dot (-1) and a leading dot (0), so ".bashrc" has no extension to keep.
        // "archive.tar.gz" keeps "gz".
        if (dot <= 0)
            return {};
        const QString extension = name.mid(dot + 1);
        if (extension.isEmpty() || extension.size() > 5)
            return {};
        for (const QChar c : extension) {
            if (!c.isLetterOrNumber())
                return {};
        }
        return extension;
    }

    QString m_salt;
    QHash<QString, QString> m_cache;
};

// Replaces the captured group of every match on line, from the last match
// to the first, so earlier positions stay valid.
void replaceMatches(QString& line, const QRegularExpression& pattern,
                    const std::function<void(QString&, const QRegularExpressionMatch&)>& replace)
{
    if (!pattern.isValid())
        return;
    QList<QRegularExpressionMatch> matches;
    for (auto found = pattern.globalMatch(line); found.hasNext();)
        matches.append(found.next());
    for (auto match = matches.crbegin(); match != matches.crend(); ++match)
        replace(line, *match);
}

const QRegularExpression& pathPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<=^|[\s=(\["'])/[^\n"']*?(?=\s->\s|\s[A-Za-z_]+=|:\s|,\s|\s\(|["')]|\s*$))"),
        kPatternOptions | QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& curlyQuotePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\u201C([^\u201D\\n]+)\u201D"), kPatternOptions);
    return pattern;
}

// URL (authority, then the optional path), user@host, IPv4, "host NAME".
const QList<QRegularExpression>& hostPatterns()
{
    // The order matters: a URL's authority, with user and port, is replaced before the narrower
    // patterns look at the line. A token's opening mark is no word character, so "host" followed
    // by a token does not match again. The IPv4 pattern refuses a neighbouring word character or
    // dot, so "1.2.3.4.5" does not match, and "host NAME" needs a dot in the name, so "host key"
    // stays.
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://([^\s/"'?#]+)(/[^\s"']*)?)"),
                           kPatternOptions),
        QRegularExpression(QStringLiteral("(?<![\\w.@\u2039-])([\\w.+-]+@[\\w-]+(?:\\.[\\w-]+)*)"),
                           kPatternOptions),
        QRegularExpression(QStringLiteral(R"((?<![\w.])(\d{1,3}(?:\.\d{1,3}){3})(?![\w.]))"),
                           kPatternOptions),
        QRegularExpression(QStringLiteral(R"((?i)\bhost(?:name)?\s+([\w-]+(?:\.[\w-]+)+))"), kPatternOptions),
    };
    return patterns;
}

void replaceCut(QString& text, const QString& from, const QString& to)
{
    text.replace(from + QLatin1Char('/'), to + QLatin1Char('/'));
    text.replace(from, to);
}

}  // namespace

QString LogRedaction::anonymize(const QString& text, const QString& home)
{
    const QString name = home.section(QLatin1Char('/'), -1);
    // A home that is empty or ends in "/" has no last component, and the text is returned as it
    // is; with an empty name the mark would go after each "/Users/".
    if (name.isEmpty())
        return text;
    QString result = text;
    replaceCut(result, QStringLiteral("/Users/") + name, QStringLiteral("/Users/[REDACTED]"));
    // The home folder where this system keeps it: /home/NAME, or wherever $HOME points.
    const QString parent = home.section(QLatin1Char('/'), 0, -2);
    replaceCut(result, parent + QLatin1Char('/') + name, parent + QStringLiteral("/[REDACTED]"));
    return result;
}

QString LogRedaction::redactPaths(const QString& text)
{
    Tokens tokens;
    QString result;
    result.reserve(text.size());
    for (QString line : text.split(QLatin1Char('\n'))) {
        replaceMatches(line, pathPattern(), [&](QString& target, const QRegularExpressionMatch& match) {
            target.replace(match.capturedStart(), match.capturedLength(),
                           tokens.redactPath(match.captured()));
        });
        // The path pattern does not start behind a curly quote, so a quoted path is handled here.
        // Other quoted text becomes one token as a whole, even with a slash inside.
        replaceMatches(line, curlyQuotePattern(), [&](QString& target, const QRegularExpressionMatch& match) {
            const QString quoted = match.captured(1);
            QString replacement = quoted;
            if (quoted.startsWith(QLatin1Char('/')))
                replacement = tokens.redactPath(quoted);
            else if (!structuralNames().contains(quoted))
                replacement = tokens.token(quoted);
            target.replace(match.capturedStart(1), match.capturedLength(1), replacement);
        });
        for (const QRegularExpression& pattern : hostPatterns()) {
            replaceMatches(line, pattern, [&](QString& target, const QRegularExpressionMatch& match) {
                // Group 2, the URL's path, lies behind group 1, so it is replaced first; the
                // host's token would shift its position. Patterns with one group, and URLs without
                // a path, skip this step.
                if (match.lastCapturedIndex() >= 2 && match.capturedStart(2) >= 0)
                    target.replace(match.capturedStart(2), match.capturedLength(2),
                                   tokens.redactPath(match.captured(2)));
                target.replace(match.capturedStart(1), match.capturedLength(1),
                               tokens.hostToken(match.captured(1)));
            });
        }
        result += line;
        result += QLatin1Char('\n');
    }
    // Splitting gives one piece more than there are newlines, so the last one added is surplus. An
    // empty text comes out empty.
    result.chop(1);
    return result;
}

const QSet<QString>& LogRedaction::structuralNames()
{
    // A name added here becomes readable in paths and in curly quotes alike. "[REDACTED]" is
    // listed so that the mark anonymize() writes is not turned into a token.
    static const QSet<QString> names{
        // Where the other desktop platform keeps things.
        QStringLiteral("Users"), QStringLiteral("[REDACTED]"), QStringLiteral("Volumes"),
        QStringLiteral("Library"), QStringLiteral("Application Support"), QStringLiteral("Mobile Documents"),
        QStringLiteral("com~apple~CloudDocs"), QStringLiteral("CloudStorage"), QStringLiteral("Containers"),
        QStringLiteral("Group Containers"), QStringLiteral("Caches"), QStringLiteral("Logs"),
        QStringLiteral("Preferences"), QStringLiteral("Desktop"), QStringLiteral("Documents"),
        QStringLiteral("Downloads"), QStringLiteral("Pictures"), QStringLiteral("Movies"),
        QStringLiteral("Music"), QStringLiteral("Public"), QStringLiteral("Applications"),
        QStringLiteral("System"), QStringLiteral("private"), QStringLiteral("var"), QStringLiteral("tmp"),
        QStringLiteral("etc"), QStringLiteral("opt"), QStringLiteral("usr"), QStringLiteral("bin"),
        QStringLiteral("sbin"), QStringLiteral("home"), QStringLiteral("root"), QStringLiteral("srv"),
        QStringLiteral("mnt"), QStringLiteral("www"), QStringLiteral("html"), QStringLiteral("public_html"),
        QStringLiteral(".Trash"), QStringLiteral("Trash"), QStringLiteral("Quillmast"),
        QStringLiteral("Plugins"), QStringLiteral("Themes"), QStringLiteral("Shared"),
        QStringLiteral("folders"), QStringLiteral("T"),
        // And where this one does, so a redacted Linux path stays readable.
        QStringLiteral(".config"), QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("state"),
        QStringLiteral(".cache"), QStringLiteral("quillmast"), QStringLiteral("logs"), QStringLiteral("run"),
        QStringLiteral("media"), QStringLiteral("proc"), QStringLiteral("dev"), QStringLiteral("lib"),
        QStringLiteral("lib64")};
    return names;
}
