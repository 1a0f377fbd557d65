/*
 * Lists a server's folders through curl and turns the lines into FileItems, with failures turned
 * into TessalErrors. Both entries() and find() take their bytes from listDirectory(), and the
 * isMLSD flag that comes with them must go along to each parsing step, since the two formats read
 * differently. What has been learnt about the server is shared between threads under m_mutex,
 * taken only to read or store a finding. Two threads may therefore both probe a new server, and
 * the later result is stored over the earlier.
 */
#include "TessalCore/ftp/FTPLister.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPCurlRunner.h"
#include "TessalCore/ftp/FTPListingParser.h"

namespace {

// The folder and the last component: "/" for "/a", "/" and "/" for "/".
std::pair<QString, QString> splitLast(QString path)
{
    // The size check keeps the root's own slash: "/a/b//" becomes "/a/b", while "//" becomes "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/") || path.isEmpty())
        return {QStringLiteral("/"), QStringLiteral("/")};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at 0 or none at all means the parent is the root; left(0) would give an empty folder
    // instead.
    if (slash <= 0)
        return {QStringLiteral("/"), path.mid(slash + 1)};
    return {path.left(slash), path.mid(slash + 1)};
}

std::optional<FileItem> parse(const QString& line, const QString& parent, bool isMLSD)
{
    return isMLSD ? FTPListingParser::parseMLSDLine(line, parent)
                  : FTPListingParser::parseListLine(line, parent);
}

}  // namespace

FTPLister::FTPLister(std::shared_ptr<const FTPCurlRunner> runner)
    : m_runner(std::move(runner))
{
}

bool FTPLister::mlsdUnsupported() const
{
    std::lock_guard lock(m_mutex);
    return m_mlsdUnsupported;
}

std::optional<double> FTPLister::listClockOffset() const
{
    std::lock_guard lock(m_mutex);
    return m_listClockOffset;
}

FTPLister::Listing FTPLister::listDirectory(const QString& path)
{
    if (mlsdUnsupported())
        return {m_runner->listDetailed(path, std::nullopt), false};
    CurlResult mlsd = m_runner->listDetailed(path, QStringLiteral("MLSD"));
    // Any other failure may just mean that the server does not know MLSD, so LIST gets its turn.
    if (mlsd.succeeded() || mlsd.isConnectionLoss() || mlsd.status == 67)
        return {std::move(mlsd), true};
    CurlResult list = m_runner->listDetailed(path, std::nullopt);
    // Only a LIST that works where MLSD has just failed proves MLSD missing. When both fail, the
    // folder itself may be the cause, and the next call tries MLSD again.
    if (list.succeeded()) {
        std::lock_guard lock(m_mutex);
        m_mlsdUnsupported = true;
    }
    return {std::move(list), false};
}

TessalError FTPLister::listingError(const CurlResult& result, const QString& path)
{
    if (result.isConnectionLoss() || result.status < 0) {
        const QString reason = result.errorText();
        return TessalError::connectionFailed(
            reason.isEmpty() ? QStringLiteral("The connection to the server was lost.") : reason);
    }
    if (result.status == 9) {
        // curl says 9 whenever the server refuses to enter the folder, also
        // when there is none: the parent's listing tells the two apart.
        if (path != QLatin1String("/") && !isListed(path))
            return TessalError::notFound(path);
        return TessalError::permissionDenied(path);
    }
    if (result.status == 67)
        return TessalError::authenticationRequired();
    return TessalError::notFound(path);
}

QList<FileItem> FTPLister::entries(const QString& path, bool includeHidden)
{
    const Listing listing = listDirectory(path);
    if (!listing.result.succeeded())
        throw listingError(listing.result, path);
    QList<FileItem> items;
    // Runs parallel to items, one flag per parsed item. Hidden items are therefore dropped only in
    // the last loop, and a hidden file can still serve to measure the clock.
    QList<bool> hasTime;
    for (const QString& line :
         FTPListingParser::entryLines(listing.result.output, listing.isMLSD, m_runner->encoding())) {
        if (std::optional<FileItem> item = parse(line, path, listing.isMLSD)) {
            items.append(*item);
            hasTime.append(!listing.isMLSD && FTPListingParser::carriesTimeOfDay(line));
        }
    }
    const double offset = listing.isMLSD ? 0 : measureListClockOffset(items, hasTime);
    QList<FileItem> shown;
    for (qsizetype i = 0; i < items.size(); ++i) {
        FileItem& item = items[i];
        if (item.isHidden() && !includeHidden)
            continue;
        // A server two hours ahead has offset 7200, so 7,200,000 ms are taken off. Items that show
        // only a year keep their date.
        if (hasTime[i] && offset != 0) {
            const QDateTime corrected = item.modificationDate().addMSecs(qint64(-offset * 1000));
            item.setModificationDate(corrected);
            item.setCreationDate(corrected);
        }
        shown.append(item);
    }
    return shown;
}

double FTPLister::measureListClockOffset(const QList<FileItem>& items, const QList<bool>& hasTime)
{
    if (const std::optional<double> known = listClockOffset())
        return *known;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!hasTime[i] || items[i].isDirectory())
            continue;
        const std::optional<QDateTime> truth = m_runner->fetchMDTM(items[i].path());
        // Nothing is stored here, so a later listing measures again.
        if (!truth)
            return 0;
        // Positive when the listing runs ahead: listed 14:00:00 against a true 12:00:20 gives 7180
        // seconds, which clockOffset() rounds to 7200.
        const double difference = double(truth->msecsTo(items[i].modificationDate())) / 1000.0;
        const double offset = FTPListingParser::clockOffset(difference);
        std::lock_guard lock(m_mutex);
        m_listClockOffset = offset;
        return offset;
    }
    return 0;
}

// find() answers a failed parent listing with notFound itself and does not call listingError(), so
// this check stops one level up instead of climbing to the root.
bool FTPLister::isListed(const QString& path)
{
    try {
        stat(path);
        return true;
    } catch (const TessalError&) {
        return false;
    }
}

FileItem FTPLister::stat(const QString& path)
{
    if (std::optional<Entry> found = find(path))
        return std::move(found->item);
    throw TessalError::notFound(path);
}

std::optional<FTPLister::Entry> FTPLister::find(const QString& path)
{
    const auto [parent, name] = splitLast(path);
    const Listing listing = listDirectory(parent);
    if (!listing.result.succeeded())
        throw TessalError::notFound(path);
    for (const QString& line :
         FTPListingParser::entryLines(listing.result.output, listing.isMLSD, m_runner->encoding())) {
        std::optional<FileItem> item = parse(line, parent, listing.isMLSD);
        if (!item || item->name() != name)
            continue;
        Entry entry{*item, FTPListingParser::listsMode(line, listing.isMLSD)};
        // MLSD times are already UTC. For a LIST file MDTM replaces the listed time; if it gives
        // none, the listed time stays.
        if (listing.isMLSD || item->isDirectory())
            return entry;
        if (const std::optional<QDateTime> time = m_runner->fetchMDTM(item->path())) {
            entry.item.setModificationDate(*time);
            entry.item.setCreationDate(*time);
        }
        return entry;
    }
    return std::nullopt;
}
