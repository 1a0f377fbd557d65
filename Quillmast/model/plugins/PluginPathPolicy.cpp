/*
 * Decides whether a path may be read, written or deleted by comparing its canonical form with
 * lists of refused places. allowedPluginPath is the gate: it resolves the path through
 * canonicalPath, lower-cases a copy and tests that against the restricted roots, then, for writing
 * and deleting, against the home folder's dot entries and a few further roots. The roots pass
 * through the same resolution and lower-casing, since both sides must have one form for a text
 * comparison to mean anything. They are rebuilt on each call from the environment and the disk.
 */
#include "Quillmast/model/plugins/PluginPathPolicy.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

// Only "~" and "~/..." are expanded. "~name/x" stays as written, hence relative, and canonicalPath
// then refuses it.
QString expandHome(const QString& path)
{
    if (path == QLatin1String("~"))
        return AppPaths::homeDir();
    if (path.startsWith(QLatin1String("~/")))
        return AppPaths::homeDir() + path.mid(1);
    return path;
}

// Collapses doubled separators and "." and resolves ".." by the text alone;
// ".." above the root stays at the root.
QString standardised(const QString& absolute)
{
    // "/a/./b//../c" keeps a, adds b, drops b again and adds c, giving "/a/c".
    QStringList parts;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// The parent of "/a" and of "/" is "/"; that fixed point is what ends the climb in canonicalPath.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString linuxPrivateTemp()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative or unset XDG_RUNTIME_DIR is ignored in favour of the cache folder.
    if (runtime.startsWith(QLatin1Char('/')))
        return runtime + QStringLiteral("/quillmast");
    return AppPaths::cacheDir() + QStringLiteral("/tmp");
}

QStringList linuxPaths()
{
    return {AppPaths::configDir(),
            AppPaths::dataDir(),
            AppPaths::stateDir(),
            AppPaths::cacheDir(),
            linuxPrivateTemp(),
            QStringLiteral("~/.local/share/keyrings"),
            QStringLiteral("~/.password-store"),
            QStringLiteral("~/.mozilla"),
            QStringLiteral("~/.config/google-chrome"),
            QStringLiteral("~/.config/chromium"),
            QStringLiteral("~/.config/BraveSoftware"),
            QStringLiteral("~/.config/microsoft-edge"),
            QStringLiteral("~/.config/autostart"),
            QStringLiteral("~/.config/systemd"),
            QStringLiteral("~/.config/environment.d"),
            QStringLiteral("~/.config/fish"),
            QStringLiteral("~/.bash_login"),
            QStringLiteral("~/.bash_logout"),
            QStringLiteral("~/.bash_aliases"),
            QStringLiteral("~/.xprofile"),
            QStringLiteral("~/.xsessionrc"),
            QStringLiteral("~/.xinitrc"),
            QStringLiteral("~/.pam_environment"),
            QStringLiteral("/proc"),
            QStringLiteral("/sys"),
            QStringLiteral("/dev"),
            QStringLiteral("/run"),
            QStringLiteral("/boot"),
            QStringLiteral("/root")};
}

// The slash keeps "/etcetera" from counting as inside "/etc".
bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The form in which roots are compared: canonical and lower-cased. Where canonicalPath gives
// nothing, as for a root that is a dangling link, the tidied text stands in, so the root stays on
// the list instead of dropping out.
QString comparisonForm(const QString& path)
{
    return PluginPathPolicy::canonicalPath(path).value_or(standardised(expandHome(path))).toLower();
}

// Programs run what they find there, and no list could name it all: the
// entries of the home folder whose names begin with "." are checked apart.
QStringList writeRestrictedRoots()
{
    QStringList roots;
    for (const QString& path : {QStringLiteral("~/bin"), AppPaths::xdgConfigHome(), AppPaths::xdgDataHome()})
        roots.append(comparisonForm(path));
    return roots;
}

// Only names directly in the home folder count: with the home "/home/u", "/home/u/.foo/x" matches
// and "/home/u/docs/.git" does not. A home of "/" gets no second slash, or the prefix would match
// nothing.
bool isInHomeDotEntry(const QString& lower)
{
    const QString home = comparisonForm(AppPaths::homeDir());
    const QString prefix = home == QLatin1String("/") ? home : home + QLatin1Char('/');
    return lower.startsWith(prefix + QLatin1Char('.'));
}

bool refusesWriting(const QString& lower, bool deleting)
{
    if (isInHomeDotEntry(lower))
        return true;
    for (const QString& root : writeRestrictedRoots()) {
        // Deleting a folder takes its contents along, so an ancestor of a root is refused as well;
        // writing next to a root inside that ancestor is not.
        if (isInside(lower, root) || (deleting && root.startsWith(lower + QLatin1Char('/'))))
            return true;
    }
    return false;
}

// Removable drives are mounted below /run/media; the rest of /run is the system's.
bool isRemovableMedia(const QString& lower)
{
    return isInside(lower, QStringLiteral("/run/media"));
}

}  // namespace

namespace PluginPathPolicy {

const QStringList& restrictedPaths()
{
    static const QStringList paths = {
        QStringLiteral("~/.ssh"),
        QStringLiteral("~/.gnupg"),
        QStringLiteral("~/.gpg"),
        QStringLiteral("~/.aws"),
        QStringLiteral("~/.config/gcloud"),
        QStringLiteral("~/.config/gh"),
        QStringLiteral("~/.azure"),
        QStringLiteral("~/.kube"),
        QStringLiteral("~/.docker"),
        QStringLiteral("~/.netrc"),
        QStringLiteral("~/.git-credentials"),
        QStringLiteral("~/.zshrc"),
        QStringLiteral("~/.zprofile"),
        QStringLiteral("~/.zshenv"),
        QStringLiteral("~/.bashrc"),
        QStringLiteral("~/.bash_profile"),
        QStringLiteral("~/.profile"),
        QStringLiteral("/etc"),
        QStringLiteral("/System"),
        QStringLiteral("/Library/Keychains"),
        QStringLiteral("~/Library/Keychains"),
        QStringLiteral("~/Library/Application Support/MobileSync"),
        QStringLiteral("~/Library/Cookies"),
        QStringLiteral("~/Library/Safari"),
        QStringLiteral("~/Library/Containers/com.apple.Safari"),
        QStringLiteral("~/Library/Application Support/Google/Chrome"),
        QStringLiteral("~/Library/Application Support/Firefox"),
        QStringLiteral("~/Library/Application Support/BraveSoftware"),
        QStringLiteral("~/Library/Application Support/Microsoft Edge"),
        QStringLiteral("~/Library/Application Support/Arc"),
        QStringLiteral("~/Library/LaunchAgents"),
        QStringLiteral("/Library/LaunchAgents"),
        QStringLiteral("/Library/LaunchDaemons"),
        QStringLiteral("/Library/PrivilegedHelperTools"),
        QStringLiteral("~/Library/Application Support/Quillmast"),
        QStringLiteral("~/Library/Preferences"),
        QStringLiteral("~/Library/Logs/Quillmast"),
        QStringLiteral("/private/var"),
        QStringLiteral("/var"),
    };
    return paths;
}

QStringList restrictedRoots()
{
    QStringList roots;
    // The order of the two lists is kept. A place that is itself a link is entered as its target,
    // because the paths tested against it have had their links resolved too.
    for (const QString& path : restrictedPaths() + linuxPaths())
        roots.append(comparisonForm(path));
    return roots;
}

// Climbs from the full path to the deepest part that exists, resolves that with realpath and puts
// the missing names back. If only "/data" exists and links to "/mnt/d", "/data/new/x.txt" becomes
// "/mnt/d/new/x.txt". This lets a file that is yet to be created be checked by where it would
// land.
std::optional<QString> canonicalPath(const QString& path)
{
    const QString expanded = expandHome(path);
    // The system calls below stop at a NUL, so they would look at a shorter path than the one
    // given.
    if (!expanded.startsWith(QLatin1Char('/')) || expanded.contains(QChar(0)))
        return std::nullopt;
    // ".." is removed before links are resolved: "/a/link/.." becomes "/a" wherever the link
    // points.
    QString probe = standardised(expanded);
    QStringList missing;
    struct stat status
    {
    };
    // lstat and not stat: a dangling link counts as existing, so realpath fails on it and the path
    // is refused. Treated as a missing name, it would be approved as plain text although a write
    // through it lands at the link's target.
    while (::lstat(PathCodec::encode(probe).constData(), &status) != 0) {
        const QString parent = parentOf(probe);
        if (parent == probe)
            break;
        // Prepending keeps the names in path order, since the climb meets the last one first.
        missing.prepend(probe.mid(probe.lastIndexOf(QLatin1Char('/')) + 1));
        probe = parent;
    }
    char resolved[PATH_MAX];
    if (!::realpath(PathCodec::encode(probe).constData(), resolved))
        return std::nullopt;
    QString canonical = PathCodec::decode(resolved);
    for (const QString& component : std::as_const(missing))
        canonical = joined(canonical, component);
    return canonical;
}

std::optional<QString> allowedPluginPath(const QString& path, bool deleting, bool writes)
{
    const auto canonical = canonicalPath(path);
    if (!canonical)
        return std::nullopt;
    const QString lower = canonical->toLower();
    // Needs its own test: the ancestor check below would look for roots beginning with "//" and
    // find none.
    if (deleting && lower == QLatin1String("/"))
        return std::nullopt;
    for (const QString& root : restrictedRoots()) {
        // Skips only the "/run" root itself. Other roots that lie below it, such as the private
        // temp folder in XDG_RUNTIME_DIR, are still compared.
        if (root == QLatin1String("/run") && isRemovableMedia(lower))
            continue;
        if (isInside(lower, root))
            return std::nullopt;
        // Refuses an ancestor of a restricted place: deleting "/home/u/.config" would take
        // "/home/u/.config/gh" with it.
        if (deleting && root.startsWith(lower + QLatin1Char('/')))
            return std::nullopt;
    }
    if ((writes || deleting) && refusesWriting(lower, deleting))
        return std::nullopt;
    // Returned in its original case; the lower-cased copy served only the comparisons and may name
    // a different file on a case-sensitive file system.
    return canonical;
}

}  // namespace PluginPathPolicy
