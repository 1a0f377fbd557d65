/*
 * Decides whether a path is excluded by applying rule lists in a fixed order, where the last
 * matching rule wins. The constructor looks for the repository around the search root and reads
 * its exclude file and the root's .qmignore; isIgnored() reads each .gitignore when first needed
 * and caches it by folder. The rules are tested against the given path alone, not the folders
 * above it, so a walk must itself stay out of an ignored folder. The cache has no lock, so calls
 * on one instance must not overlap.
 */
#include "Quillmast/model/search/IgnoreRules.h"

#include "Quillmast/model/search/LineBreaks.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kGitEntry = QStringLiteral(".git");

QStringList lines(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            result.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last line counts even without a line break; the empty one after a final break is dropped
    // by rule().
    result.append(text.mid(start));
    return result;
}

// The rest of path below base, or none when path is not below it.
std::optional<QString> relativeTo(const QString& base, const QString& path)
{
    // The slash keeps "/a/bc" from passing as below "/a/b"; the root "/" already ends with its
    // own.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return std::nullopt;
    return path.mid(prefix.size());
}

}  // namespace

// The repository is looked for from m_root, so m_root must be declared before m_repoRoot: members
// are initialised in declaration order.
IgnoreRules::IgnoreRules(const QString& searchRoot)
    : m_root(standardized(searchRoot))
    , m_repoRoot(findRepoRoot(m_root))
{
    if (m_repoRoot)
        m_excludeRules = parseFile(*m_repoRoot + QStringLiteral("/.git/info/exclude"));
    m_qmignoreRules = parseFile(m_root + QStringLiteral("/.qmignore"));
}

QString IgnoreRules::standardized(const QString& path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded.replace(0, 1, QDir::homePath());
    // Removes "..", doubled slashes and a trailing slash, as relativeTo() compares plain text.
    // Links are not resolved.
    return QDir::cleanPath(expanded);
}

std::optional<QString> IgnoreRules::findRepoRoot(const QString& from)
{
    QString folder = from;
    while (!folder.isEmpty()) {
        // A .git file counts as well as a folder; linked worktrees and submodules have one.
        if (QFileInfo::exists(folder + QLatin1Char('/') + kGitEntry))
            return folder;
        const QString parent = LocalPath::parent(folder);
        // A folder that is its own parent is the top; without this test the loop would not end
        // there.
        if (parent == folder)
            return std::nullopt;
        folder = parent;
    }
    return std::nullopt;
}

std::vector<IgnoreRules::Rule> IgnoreRules::parseFile(const QString& path)
{
    try {
        return parse(RegularFileReader::read(path));
    } catch (const TessalError&) {
        // An ignore file that cannot be read ignores nothing.
        return {};
    }
}

std::vector<IgnoreRules::Rule> IgnoreRules::parse(const QByteArray& contents)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(contents);
    // One byte sequence that is not UTF-8 discards every rule of the file, not just its line.
    if (decoder.hasError())
        return {};
    std::vector<Rule> rules;
    for (const QString& line : lines(text)) {
        if (std::optional<Rule> parsed = rule(line))
            rules.push_back(std::move(*parsed));
    }
    return rules;
}

std::optional<IgnoreRules::Rule> IgnoreRules::rule(QString line)
{
    // A space after "\" stays, with its "\": the glob reads the pair as a literal space.
    while (line.endsWith(QLatin1Char(' ')) && !line.endsWith(QLatin1String("\\ ")))
        line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool negated = false;
    if (line.startsWith(QLatin1Char('!'))) {
        negated = true;
        line.remove(0, 1);
    } else if (line.startsWith(QLatin1String("\\!")) || line.startsWith(QLatin1String("\\#"))) {
        // Drops only the backslash, after the tests for "#" and "!", so "\#x" names the file "#x"
        // instead of being a comment.
        line.remove(0, 1);
    }
    const bool directoryOnly = line.endsWith(QLatin1Char('/'));
    if (directoryOnly)
        line.chop(1);
    // Nothing is left of a line such as "/" or "!".
    if (line.isEmpty())
        return std::nullopt;
    // Tested after the trailing slash is gone and before the leading one goes: "build/" stays
    // unanchored and matches at any depth, while "/build" and "a/b" hold only from the rule file's
    // own folder.
    const bool anchored = line.contains(QLatin1Char('/'));
    if (line.startsWith(QLatin1Char('/')))
        line.remove(0, 1);
    return Rule{IgnoreGlob(line, anchored), negated, directoryOnly};
}

const std::vector<IgnoreRules::Rule>& IgnoreRules::gitignoreRules(const QString& folder)
{
    auto found = m_rulesByDirectory.find(folder);
    // A folder without a .gitignore is cached too, with an empty list, so its file is tried once.
    // Use the returned reference at once, since a later call may change the cache.
    if (found == m_rulesByDirectory.end())
        found = m_rulesByDirectory.insert(folder, parseFile(folder + QStringLiteral("/.gitignore")));
    return *found;
}

void IgnoreRules::apply(const std::vector<Rule>& rules, const QString& base, const QString& path,
                        bool isDirectory, bool& ignored)
{
    const std::optional<QString> relative = relativeTo(base, path);
    if (!relative)
        return;
    for (const Rule& rule : rules) {
        if (rule.directoryOnly && !isDirectory)
            continue;
        // No early exit, as a later rule may reverse this one: after "*.log", "!keep.log" takes
        // keep.log back. The flag also carries over from one rule list to the next.
        if (rule.glob.matches(*relative))
            ignored = !rule.negated;
    }
}

bool IgnoreRules::isIgnored(const QString& path, bool isDirectory)
{
    // Outside a repository and without a .qmignore nothing is excluded.
    if (!m_repoRoot && m_qmignoreRules.empty())
        return false;
    const QString tested = standardized(path);
    // Settled before any rule is read, so inside a repository no "!" pattern brings the .git
    // folder back.
    if (isDirectory && tested.section(QLatin1Char('/'), -1) == kGitEntry)
        return m_repoRoot.has_value();
    bool ignored = false;
    if (m_repoRoot) {
        apply(m_excludeRules, *m_repoRoot, tested, isDirectory, ignored);
        if (const std::optional<QString> below = relativeTo(*m_repoRoot, tested)) {
            QString folder = *m_repoRoot;
            const QStringList components = below->split(QLatin1Char('/'));
            // Goes from the repository root down to the folder holding the path, so deeper files
            // overrule higher ones. For a/b.txt in /r it applies the rules of /r, then of /r/a,
            // each against the path relative to that folder.
            for (qsizetype i = 0; i < components.size(); ++i) {
                if (i > 0)
                    folder = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'))
                        + components[i - 1];
                apply(gitignoreRules(folder), folder, tested, isDirectory, ignored);
            }
        }
    }
    // Applied last, so .qmignore overrules git's rules; its patterns are relative to the search
    // root, not the repository.
    apply(m_qmignoreRules, m_root, tested, isDirectory, ignored);
    return ignored;
}
