/*
 * Supplies the default bodies of a vendor's operations, which ignore their arguments and refuse
 * the call through notSupportedYet(). A vendor class therefore overrides just what it serves, with
 * verify() the one method it has to supply.
 */
#include "TessalCore/cloud/CloudDriveInterface.h"

#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/core/TessalError.h"

CloudDriveInterface::CloudDriveInterface(std::shared_ptr<CloudDriveSession> session)
    : m_session(std::move(session))
{
}

CloudDriveInterface::~CloudDriveInterface() = default;

void CloudDriveInterface::notSupportedYet() const
{
    // The order decides which reason the caller sees: without an open session even an operation
    // the vendor does not serve reads as "Not connected".
    if (!m_session->isOpen())
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    throw TessalError::connectionFailed(QStringLiteral("Not supported yet"));
}

QList<FileItem> CloudDriveInterface::list(const QString&, bool)
{
    // No return statement is needed after this call because notSupportedYet() is [[noreturn]]. If
    // it ever came back, this and the other defaults with a result would run off their end, which
    // is undefined behaviour.
    notSupportedYet();
}

QList<FileItem> CloudDriveInterface::search(const QString&, const QString&, const SearchOptions&)
{
    notSupportedYet();
}

FileItem CloudDriveInterface::stat(const QString&)
{
    notSupportedYet();
}

void CloudDriveInterface::makeFolder(const QString&)
{
    notSupportedYet();
}

void CloudDriveInterface::copy(const QString&, const QString&, bool)
{
    notSupportedYet();
}

void CloudDriveInterface::move(const QString&, const QString&, bool)
{
    notSupportedYet();
}

void CloudDriveInterface::remove(const QString&)
{
    notSupportedYet();
}

void CloudDriveInterface::removeEmptyFolder(const QString&)
{
    notSupportedYet();
}

void CloudDriveInterface::readStream(const QString&, const ByteStream::Sink&)
{
    notSupportedYet();
}

void CloudDriveInterface::write(const QString&, const QByteArray&, bool)
{
    notSupportedYet();
}

void CloudDriveInterface::writeStream(const QString&, const ByteStream::Source&, bool)
{
    notSupportedYet();
}

void CloudDriveInterface::upload(const QString&, const QString&, const FileTransferRequest&)
{
    notSupportedYet();
}

ShareLink CloudDriveInterface::createShareLink(const QString&, ShareAccessLevel)
{
    notSupportedYet();
}

void CloudDriveInterface::revokeShareLink(const QString&)
{
    notSupportedYet();
}
