/*
 * Puts a finished item in a destination's place and clears away what stood there. replace() picks
 * the way: one rename when neither side is a folder, otherwise an exchange, and two renames when
 * the exchange fails with EINVAL. Errors are returned until the new item holds the destination
 * name; after that removeOld() logs a PlatformException instead of passing it on. Between these
 * calls step() tells the environment which stage was reached.
 */
#include "TessalCore/local/LocalReplace.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

bool isFolder(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// The environment is kept by reference, so it must outlive this object.
LocalReplace::LocalReplace(const LocalCopyEnvironment& environment, QString category)
    : m_environment(environment)
    , m_category(std::move(category))
{
}

std::optional<PlatformError> LocalReplace::replace(const QString& item, const QString& destination) const
{
    step(ReplaceStep::staged);
    // lstat does not follow links, so a link to a folder takes the single rename too. A file over
    // a real folder cannot: rename() refuses that pair, hence the exchange below.
    if (!isFolder(item) && !isFolder(destination)) {
        if (auto error = LocalRename::replacing(item, destination))
            return error;
        step(ReplaceStep::replaced);
        return std::nullopt;
    }
    if (const auto error = LocalRename::exchanging(item, destination)) {
        if (error->code != EINVAL)
            return error;
        log(QStringLiteral("replace: the file system cannot exchange %1 and %2; replacing by two renames")
                .arg(item, destination));
        return replaceByTwoRenames(item, destination);
    }
    step(ReplaceStep::exchanged);
    // The item's name now holds the old one. Under its "old" name a later
    // operation in this folder knows it for a replaced item it may remove.
    const QString old = LocalSiblings::siblingPath(destination, LocalSiblings::oldTag);
    // A returned error means the old item kept the item's name, so it is removed from there and
    // setAside is not reported.
    if (LocalRename::withoutReplacing(item, old)) {
        removeOld(item);
    } else {
        step(ReplaceStep::setAside);
        removeOld(old);
    }
    step(ReplaceStep::replaced);
    return std::nullopt;
}

// Between the two renames nothing holds the destination name. Both refuse to replace, so an item
// that appears there meanwhile makes the second one fail, and the old item is then renamed back.
std::optional<PlatformError> LocalReplace::replaceByTwoRenames(const QString& item,
                                                               const QString& destination) const
{
    const QString old = LocalSiblings::siblingPath(destination, LocalSiblings::oldTag);
    if (auto error = LocalRename::withoutReplacing(destination, old))
        return error;
    step(ReplaceStep::setAside);
    if (auto error = LocalRename::withoutReplacing(item, destination)) {
        // Never over something that took the destination's place meanwhile:
        // the old item then stays safe under its sibling name.
        if (const auto restoreError = LocalRename::withoutReplacing(old, destination))
            log(QStringLiteral("could not restore %1 from %2: %3")
                    .arg(destination, old, restoreError->localizedDescription()));
        return error;
    }
    removeOld(old);
    step(ReplaceStep::replaced);
    return std::nullopt;
}

void LocalReplace::removeOld(const QString& old) const
{
    try {
        TreeRemover::remove(old);
    } catch (const PlatformException& failure) {
        log(QStringLiteral("replace: could not remove previous item %1: %2")
                .arg(old, failure.error().localizedDescription()));
    }
}

void LocalReplace::step(ReplaceStep reached) const
{
    if (m_environment.replaceStep)
        m_environment.replaceStep(reached);
}

void LocalReplace::log(const QString& message) const
{
    if (m_environment.log)
        m_environment.log->log(m_category, message);
}
