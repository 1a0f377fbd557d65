/*
 * Refuses all work with providerNotAvailable in two ways: blocking calls throw at once, while
 * calls that return a stream hand back a failed one, so their error reaches whoever reads the
 * stream.
 */
#include "TessalCore/core/UnavailableProvider.h"

#include "TessalCore/core/TessalError.h"

UnavailableProvider::UnavailableProvider(QString providerID, QString displayName, QString rootPath)
    : ProviderBase(std::move(providerID), std::move(displayName), std::move(rootPath))
{
}

// isConnectionLoss() is true for this error, yet connecting again only brings the same one.
void UnavailableProvider::connect()
{
    throw TessalError::providerNotAvailable();
}

AsyncStream<FileItem> UnavailableProvider::ls(const QString&, bool)
{
    // Returned, not thrown, so a caller must read the stream to learn of the failure.
    return AsyncStream<FileItem>::failed(TessalError::providerNotAvailable());
}

void UnavailableProvider::mkdir(const QString&, bool)
{
    throw TessalError::providerNotAvailable();
}

void UnavailableProvider::cp(const QString&, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::providerNotAvailable();
}

void UnavailableProvider::mv(const QString&, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::providerNotAvailable();
}

void UnavailableProvider::rm(const QString&, bool)
{
    throw TessalError::providerNotAvailable();
}

QByteArray UnavailableProvider::read(const QString&)
{
    throw TessalError::providerNotAvailable();
}

// TessalProvider::writeStream() drains its source before it gets here and fails.
void UnavailableProvider::write(const QString&, const QByteArray&, bool)
{
    throw TessalError::providerNotAvailable();
}

// TessalProvider::existence() turns this into unknown, since the kind is not notFound, whereas
// TessalProvider::exists() answers false.
FileItem UnavailableProvider::stat(const QString&)
{
    throw TessalError::providerNotAvailable();
}

AsyncStream<FileItem> UnavailableProvider::search(const QString&, const QString&, const SearchOptions&)
{
    return AsyncStream<FileItem>::failed(TessalError::providerNotAvailable());
}

AsyncStream<FileSystemEvent> UnavailableProvider::watch(const QString&)
{
    return AsyncStream<FileSystemEvent>::failed(TessalError::providerNotAvailable());
}
