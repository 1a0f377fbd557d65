#pragma once

#include "Quillmast/model/search/IgnoreGlob.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Whether paths below one search root are excluded by ignore files: the
// repository's ".git/info/exclude", every ".gitignore" from the repository
// root down to the tested item's folder (folders above the search root
// included) and the search root's own ".qmignore". The repository root is
// the nearest folder at or above the search root holding a ".git" entry;
// outside a repository only ".qmignore" counts. Missing, unreadable or
// non-UTF-8 files give no rules. Not thread-safe: ".gitignore" files are
// read on first need and kept for the object's life.
class IgnoreRules
{
public:
    struct Rule
    {
        IgnoreGlob glob;
        // The line began with "!": a match re-includes the path.
        bool negated = false;
        // The line ended with "/": the rule applies to folders only.
        bool directoryOnly = false;
    };

    explicit IgnoreRules(const QString& searchRoot);

    // Judges this one path: a file below an excluded folder is not itself
    // excluded, so a walk prunes excluded folders itself.
    bool isIgnored(const QString& path, bool isDirectory);

    const QString& root() const { return m_root; }
    const std::optional<QString>& repoRoot() const { return m_repoRoot; }

    // The rules of an ignore file's bytes, in file order.
    static std::vector<Rule> parse(const QByteArray& contents);
    // The rule of one line, none for a blank line, a comment or no pattern.
    static std::optional<Rule> rule(QString line);
    // "~" expanded, empty, "." and ".." components resolved, no trailing "/".
    static QString standardized(const QString& path);

private:
    static std::optional<QString> findRepoRoot(const QString& from);
    static std::vector<Rule> parseFile(const QString& path);
    const std::vector<Rule>& gitignoreRules(const QString& folder);
    static void apply(const std::vector<Rule>& rules, const QString& base, const QString& path,
                      bool isDirectory, bool& ignored);

    QString m_root;
    std::optional<QString> m_repoRoot;
    QHash<QString, std::vector<Rule>> m_rulesByDirectory;
    std::vector<Rule> m_excludeRules;
    std::vector<Rule> m_qmignoreRules;
};
