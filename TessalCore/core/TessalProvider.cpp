/*
 * Supplies the defaults a provider inherits when it has nothing better. They rest on the pure
 * virtual calls: the existence checks on stat(), the streams on read() and write(), so overriding
 * those changes these too.
 */
#include "TessalCore/core/TessalProvider.h"

#include "TessalCore/core/CaughtError.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcProvider, "qm.provider", QtInfoMsg)

}  // namespace

TessalProvider::~TessalProvider() = default;

QString TessalProvider::scheme() const
{
    return providerID();
}

ProviderTraits TessalProvider::traits() const
{
    return {};
}

bool TessalProvider::sharesStorageWith(const TessalProvider&) const
{
    return false;
}

std::optional<ServerLogin> TessalProvider::serverLogin() const
{
    return std::nullopt;
}

void TessalProvider::removeEmptyDirectory(const QString& path)
{
    rm(path, false);
}

bool TessalProvider::exists(const QString& path)
{
    try {
        stat(path);
        return true;
    } catch (...) {
        // The exception is logged because the false result hides its cause.
        qCDebug(lcProvider) << "taken as absent:" << path << CaughtError::describe(std::current_exception());
        return false;
    }
}

Existence TessalProvider::existence(const QString& path)
{
    try {
        stat(path);
        return Existence::yes();
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::notFound)
            return Existence::no();
        // Only notFound proves absence; a timeout, for example, comes back as unknown with its
        // error.
        return Existence::unknown(error);
    }
}

void TessalProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    const QByteArray content = read(path);
    // Content of two chunks plus one byte reaches sink as three pieces, the last of one byte; an
    // empty file never calls sink.
    for (qsizetype start = 0; start < content.size(); start += ByteStream::chunkBytes)
        sink(content.mid(start, ByteStream::chunkBytes));
}

void TessalProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    QByteArray content;
    // If source throws, write() is never reached, so path stays untouched.
    for (QByteArray piece = source(); !piece.isEmpty(); piece = source())
        content.append(piece);
    write(path, content, overwrite);
}
