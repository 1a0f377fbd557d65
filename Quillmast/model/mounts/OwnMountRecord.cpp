/*
 * Holds the addresses in memory and mirrors them to a file. The constructor reads the file once;
 * from then on lookups use the list in memory, and add and remove write it out whole when it has
 * changed. One mutex covers both the list and the write.
 */
#include "Quillmast/model/mounts/OwnMountRecord.h"

#include "Quillmast/model/mounts/OwnMountAddresses.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/CoalescingFileWriter.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcMountRecord, "quillmast.mounts")

}  // namespace

OwnMountRecord::OwnMountRecord(QString filePath)
    : m_filePath(std::move(filePath))
{
    // No lock is needed here, as no other thread can know the object yet.
    const std::optional<QByteArray> data
        = RegularFileReader::readSmall(m_filePath, OwnMountAddresses::largestFile);
    if (!data)
        return;
    if (std::optional<QStringList> addresses = OwnMountAddresses::decode(*data))
        m_addresses = std::move(*addresses);
    else
        qCWarning(lcMountRecord) << "Unreadable record of mounted shares ignored:" << m_filePath;
}

QString OwnMountRecord::defaultPath()
{
    return LocalPath::child(AppPaths::stateDir(), QStringLiteral("mounted-shares.json"));
}

QStringList OwnMountRecord::addresses() const
{
    QMutexLocker lock(&m_mutex);
    // The caller gets its own copy, so it can go through the list while other threads add or
    // remove.
    return m_addresses;
}

bool OwnMountRecord::contains(const QString& address) const
{
    QMutexLocker lock(&m_mutex);
    return m_addresses.contains(address);
}

void OwnMountRecord::add(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    // Returning early for a known address also spares a rewrite of the file.
    if (m_addresses.contains(address) || !OwnMountAddresses::isShareAddress(address))
        return;
    m_addresses << address;
    save(m_addresses);
}

void OwnMountRecord::remove(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    // Removing an address that is not listed leaves the file untouched.
    if (m_addresses.removeAll(address) > 0)
        save(m_addresses);
}

// Written under the lock, so the file never goes back to an older list.
void OwnMountRecord::save(const QStringList& addresses) const
{
    try {
        CoalescingFileWriter::replaceAtomically(m_filePath, OwnMountAddresses::encode(addresses));
    } catch (const TessalError& error) {
        // The shares still go at this run's quit; only a crash would leave them.
        qCWarning(lcMountRecord) << error.errorDescription();
    }
}
