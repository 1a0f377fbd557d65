/*
 * Presents one S3 bucket as a file tree. A path becomes an object key by losing its leading "/",
 * and a trailing "/" is what marks a folder for copy, move and recursive delete. connect() probes
 * the bucket and then publishes a client under the mutex; the operations fetch it through
 * client(), so they fail until a connect has succeeded. stat() fills a metadata cache, and the
 * methods that change objects drop the entries they touch. Transfers run their requests under a
 * cancellation token, given or bound to the calling thread, while ls() and search() list page by
 * page on the I/O pool.
 */
#include "TessalCore/s3/S3Provider.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/HttpResponse.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/s3/AWSCredentialSource.h"
#include "TessalCore/s3/AWSProfileLoader.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3DownloadSink.h"
#include "TessalCore/s3/S3Error.h"
#include "TessalCore/s3/S3MultipartCopy.h"
#include "TessalCore/s3/S3MultipartUpload.h"
#include "TessalCore/s3/S3UploadRecords.h"
#include "TessalCore/s3/SigV4Signer.h"
#include "TessalCore/s3/ThrottledByteBufferSequence.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>

const QString S3Provider::kProviderID = QStringLiteral("s3");

namespace {

const QString kSlash = QStringLiteral("/");

// Only one leading slash goes: "/docs/a.txt" gives "docs/a.txt", "//a" gives "/a", and the root
// "/" gives an empty key. A trailing slash stays, because callers read it as the sign of a folder.
QString keyOf(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

// The last component, a trailing "/" ignored; "/" for the root.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    // Stops at one character so that "/" survives for the root test below; "/docs/a//" ends up as
    // "/docs/a".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == kSlash)
        return kSlash;
    // Without any slash lastIndexOf gives -1, so mid(0) returns the whole text; a bare key such as
    // "a.txt" therefore works as well as a path.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

FileItem entry(const QString& name, const QString& path, bool isDirectory, qint64 size,
               const std::optional<QDateTime>& modified)
{
    FileItem item;
    item.setName(name);
    item.setPath(path);
    item.setDirectory(isDirectory);
    item.setSize(size);
    // Common prefixes in a listing carry no date, so folders show the current time, which differs
    // from one listing to the next. Nothing should compare it to detect a change.
    const QDateTime date = modified.value_or(QDateTime::currentDateTimeUtc());
    item.setModificationDate(date);
    item.setCreationDate(date);
    item.setPosixPermissions(0644);
    return item;
}

// Decides by HTTP status alone, not by the S3 error code, so any 404 counts as missing.
bool isMissing(const S3Error& error)
{
    return error.httpStatus() == 404;
}

// What a listing or search ends with when a request fails.
std::exception_ptr listingFailure(const std::exception_ptr& failure)
{
    // Rethrowing is how the stored exception's type is recovered. S3 and network errors turn into
    // TessalError, the type stream consumers also get when there is no connection; anything else
    // passes through unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const S3Error& error) {
        return std::make_exception_ptr(TessalError::unknown(error.toPlatformError()));
    } catch (const NetworkError& error) {
        return std::make_exception_ptr(TessalError::networkError(error.toPlatformError()));
    } catch (...) {
        return failure;
    }
}

// The listing prefix of a folder path: its key with one "/" at the end.
QString folderPrefix(const QString& path)
{
    // S3 keys here have no leading slash, so the root must list with an empty prefix; "/" would
    // match only keys that begin with a slash.
    if (path == kSlash)
        return {};
    QString key = keyOf(path);
    // The closing slash keeps a folder apart from its namesakes: "docs/" does not match
    // "docs-old/a.txt", whereas "docs" would. "/docs" and "/docs/" both give "docs/".
    if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    return key;
}

// Tells whether at least one key starts with prefix. One key is enough for the answer, so the page
// is limited to one, and no delimiter is set.
bool listsAnything(const S3Client& client, const QString& bucket, const QString& prefix)
{
    S3Client::ListRequest request;
    request.prefix = prefix;
    request.maxKeys = 1;
    const S3Client::ListPage page = client.listObjectsV2(bucket, request);
    return !page.contents.isEmpty() || !page.commonPrefixes.isEmpty();
}

// A token parameter left null means the token bound to the thread.
std::shared_ptr<TransferCancellationToken> boundOr(const std::shared_ptr<TransferCancellationToken>& token)
{
    // Has to run on the thread that called the provider, since current() looks at that thread's
    // binding. The result can still be null, which runCancellable accepts.
    return token ? token : TransferCancellationToken::current();
}

// Runs one request under token, so its cancel ends the request on the wire;
// whatever the request threw once the token is cancelled reads as a cancel.
template <typename Work>
auto runCancellable(const std::shared_ptr<TransferCancellationToken>& token, Work work)
{
    // With no token there is nothing to cancel, so the work runs in whatever scope the thread
    // already has.
    if (!token)
        return work();
    if (token->isCancelled())
        throw TessalError::operationCancelled();
    // The new scope replaces the token but hands on the current throttle; leaving the throttle out
    // would lift the caller's rate limit for this request.
    const TransferScope scope(token, TransferThrottle::current());
    try {
        return work();
    } catch (...) {
        // Cutting a request off surfaces as some network failure. Checking the token here keeps a
        // cancel from being reported as a broken connection, while a true failure is rethrown as
        // it was.
        if (token->isCancelled())
            throw TessalError::operationCancelled();
        throw;
    }
}

// Returns -1 when stat fails, which keeps a failure distinct from an empty file's 0. Symbolic
// links are followed.
qint64 fileSize(const QString& path)
{
    struct stat info = {};
    if (::stat(PathCodec::encode(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_size);
}

// Up to 1 MiB at a time, so a throttle holds the rate within a chunk.
constexpr qint64 kThrottledChunk = 1024 * 1024;

}  // namespace

// The base class is built before the members, so config.bucket is read for the display name before
// config is moved into m_config.
S3Provider::S3Provider(S3ConnectionConfig config, QString rootPath, Environment environment)
    : ProviderBase(kProviderID, QStringLiteral("S3: ") + config.bucket, std::move(rootPath))
    , m_config(std::move(config))
    , m_environment(std::move(environment))
{
}

S3Provider::~S3Provider() = default;

ProviderTraits S3Provider::traits() const
{
    ProviderTraits traits;
    traits.timedShareLinks = true;
    return traits;
}

// Requires the whole configuration to be equal, not only the bucket.
bool S3Provider::sharesStorageWith(const TessalProvider& other) const
{
    const auto* store = dynamic_cast<const S3Provider*>(&other);
    return store && m_config == store->m_config;
}

bool S3Provider::isSSOProfile(const QString& name)
{
    return AWSProfileLoader::isSSOProfile(name);
}

// Hands out a shared pointer, so an operation keeps its client alive even if disconnect() or a new
// connect() replaces m_client meanwhile. Take it once per operation and use that copy; reading
// m_client directly skips both the lock and the connected check.
std::shared_ptr<const S3Client> S3Provider::client() const
{
    std::lock_guard lock(m_mutex);
    if (!isConnected() || !m_client)
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    return m_client;
}

// Builds a client and proves it with a HEAD on the bucket before anything else can see it. On
// failure m_client is cleared, so client() throws even if an earlier connect had succeeded.
void S3Provider::connect()
{
    const std::optional<QString>& profile = m_config.profileName;
    const bool sso = profile && isSSOProfile(*profile);
    S3Client::Configuration configuration;
    configuration.region = m_config.region;
    if (m_config.endpoint)
        configuration.endpoint = QUrl(*m_config.endpoint);
    configuration.http = m_environment.http;
    configuration.clock = m_environment.clock;
    // A profile that is set but empty counts as no profile, and the static keys are used.
    configuration.credentials = profile && !profile->isEmpty()
        ? AWSCredentialSource::profile(*profile, m_environment.http, m_environment.ssoPortal)
        : AWSCredentialSource::staticKeys(m_config.accessKeyId, m_config.secretAccessKey);
    auto client = std::make_shared<const S3Client>(std::move(configuration));
    try {
        // Runs without the mutex, as this is a network round trip and other threads would
        // otherwise wait in client() for its whole length.
        client->headBucket(m_config.bucket);
    } catch (const std::exception& error) {
        {
            std::lock_guard lock(m_mutex);
            m_client.reset();
        }
        QString description;
        // The project's own error types carry a readable description that the std::exception
        // interface does not expose, hence the casts; what() serves for everything else.
        if (const auto* s3 = dynamic_cast<const S3Error*>(&error))
            description = s3->errorDescription();
        else if (const auto* network = dynamic_cast<const NetworkError*>(&error))
            description = network->errorDescription();
        else if (const auto* tessal = dynamic_cast<const TessalError*>(&error))
            description = tessal->errorDescription();
        else
            description = QString::fromUtf8(error.what());
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" that happens to
        // occur in the profile name or the error text is not replaced in turn.
        if (sso)
            throw TessalError::connectionFailed(
                QStringLiteral(
                    "Couldn't use the AWS SSO login for profile \"%1\". If it has expired, run: aws "
                    "sso login --profile %1\n\n%2")
                    .arg(*profile, description));
        throw TessalError::connectionFailed(QStringLiteral("Failed to access bucket: ") + description);
    }
    {
        // Client and connected flag change under one lock, because client() tests both and must
        // not see one without the other.
        std::lock_guard lock(m_mutex);
        m_client = std::move(client);
        setConnected(true);
    }
    // Only on the process's own defaults and log, which outlive any
    // provider; one given its own sweeps when told to.
    if (!m_environment.defaults && !m_environment.log)
        ioPool()->start([connection = m_client, config = m_config] {
            // Runs later on a pool thread, so the task captures the client and a copy of the
            // configuration instead of this; the provider may be gone by then.
            sweepExpiredUploads(*connection, config, UserDefaults::standard(), DiagnosticLog::shared());
        });
}

UserDefaults& S3Provider::defaults() const
{
    return m_environment.defaults ? *m_environment.defaults : UserDefaults::standard();
}

DiagnosticLog& S3Provider::log() const
{
    return m_environment.log ? *m_environment.log : DiagnosticLog::shared();
}

QString S3Provider::resumeKey(const QString& key) const
{
    return resumeKeyOf(m_config, key);
}

// Builds "where|bucket|key", for example "aws:eu-west-1|photos|a/b.jpg"; a custom endpoint takes
// the place of the "aws:" part. The key has to stay last, since sweepExpiredUploads() uses the
// form with an empty key as a prefix. Changing the format orphans the upload records already saved
// and alters the stamps of partial downloads.
QString S3Provider::resumeKeyOf(const S3ConnectionConfig& config, const QString& key)
{
    const QString where = config.endpoint ? *config.endpoint : QStringLiteral("aws:") + config.region;
    return where + QLatin1Char('|') + config.bucket + QLatin1Char('|') + key;
}

// The sweep for callers that supply their own defaults or log, for whom connect() does not start
// one. Without a connection it does nothing.
void S3Provider::abortExpiredUploads()
{
    std::shared_ptr<const S3Client> connection;
    try {
        connection = client();
    } catch (const TessalError&) {
        return;
    }
    sweepExpiredUploads(*connection, m_config, defaults(), log());
}

void S3Provider::sweepExpiredUploads(const S3Client& connection, const S3ConnectionConfig& config,
                                     UserDefaults& defaults, DiagnosticLog& log)
{
    const S3UploadRecords records(defaults);
    // With an empty key this is "aws:eu-west-1|photos|", which picks out the records of this
    // endpoint and bucket; those of other connections are left alone, as this client could not
    // abort their uploads.
    const QString prefix = resumeKeyOf(config, {});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& resume : records.resumeKeys()) {
        if (!resume.startsWith(prefix))
            continue;
        const std::optional<S3SavedUpload> record = records.savedUpload(resume);
        // A younger upload may still be resumed, or be running now, so it is kept. A listed key
        // whose record cannot be loaded goes past this test and is simply removed below.
        if (record && record->started.secsTo(now) < unfinishedUploadLifetime)
            continue;
        // Cuts the prefix off again: "aws:eu-west-1|photos|a/b.jpg" leaves "a/b.jpg". A "|" inside
        // the object key does no harm, because nothing is split on it.
        const QString key = resume.mid(prefix.size());
        if (record) {
            try {
                connection.abortMultipartUpload(config.bucket, key, record->uploadId);
            } catch (const std::exception&) {
                // Still listed: the server has it yet, so try again next time.
                if (S3MultipartUpload::uploadedParts(connection, config.bucket, key, record->uploadId))
                    continue;
            }
            log.log(QStringLiteral("s3"),
                    QStringLiteral("aborted unfinished upload of %1 after 7 days").arg(key));
        }
        records.setSavedUpload(resume, std::nullopt);
    }
}

// Operations already under way hold their own reference to the client and carry on; only later
// calls to client() fail.
void S3Provider::disconnect()
{
    std::lock_guard lock(m_mutex);
    m_client.reset();
    setConnected(false);
}

AsyncStream<FileItem> S3Provider::ls(const QString& path, bool includeHidden)
{
    std::shared_ptr<const S3Client> connection;
    try {
        // Taken before the pool task starts, so a missing connection gives a failed stream at
        // once. The task works on captured values and does not touch the provider.
        connection = client();
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
    const QString bucket = m_config.bucket;
    const QString prefix = folderPrefix(path);
    return AsyncStream<FileItem>::run(ioPool(), [connection, bucket, prefix, includeHidden](const auto& out) {
        // Lives across all pages, so a folder that turns up on more than one is yielded once.
        std::set<QString> folders;
        S3Client::ListRequest request;
        request.prefix = prefix;
        // The delimiter makes the server fold everything below the next "/" into common prefixes,
        // which become the folders; contents then holds just the objects directly in this one.
        request.delimiter = kSlash;
        try {
            do {
                const S3Client::ListPage page = connection->listObjectsV2(bucket, request);
                for (const QString& common : page.commonPrefixes) {
                    QString name = common.startsWith(prefix) ? common.mid(prefix.size()) : common;
                    if (name.endsWith(QLatin1Char('/')))
                        name.chop(1);
                    // The insert stands last in the chain because it has a side effect: only names
                    // that passed the other tests are remembered.
                    if (!RemoteNames::isSafeComponent(name)
                        || (!includeHidden && name.startsWith(QLatin1Char('.')))
                        || !folders.insert(name).second)
                        continue;
                    // The path keeps the prefix's trailing slash, as in "/docs/old/", although the
                    // name is "old". cp(), mv() and rm() recognise a folder by that slash.
                    out.yield(entry(name, kSlash + common, true, 0, std::nullopt));
                }
                for (const S3Client::ListedObject& object : page.contents) {
                    // The folder's own marker object, as mkdir() creates it, has the prefix itself
                    // as its key and is not an entry in the folder.
                    if (object.key == prefix)
                        continue;
                    const QString name
                        = object.key.startsWith(prefix) ? object.key.mid(prefix.size()) : object.key;
                    if (name.contains(QLatin1Char('/')) || !RemoteNames::isSafeComponent(name)
                        || (!includeHidden && name.startsWith(QLatin1Char('.'))))
                        continue;
                    out.yield(entry(name, kSlash + object.key, false, object.size.value_or(0),
                                    object.lastModified));
                }
                // A null token marks the last page. Cancelling is noticed only between pages, so
                // the page in hand is still yielded in full.
                request.continuationToken = page.nextContinuationToken;
            } while (request.continuationToken && !out.isCancelled());
        } catch (...) {
            out.finish(listingFailure(std::current_exception()));
        }
    });
}

// S3 has no directories; an empty object whose key ends in "/" stands for one, so an empty folder
// shows up in listings. Parents need no objects of their own, and the flag is ignored.
void S3Provider::mkdir(const QString& path, bool)
{
    const auto connection = client();
    QString key = keyOf(path);
    if (!key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    connection->putObject(m_config.bucket, key, QByteArray());
    m_metadataCache.drop(key);
}

void S3Provider::cp(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress)
{
    cp(source, destination, overwrite, progress, nullptr);
}

void S3Provider::cp(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress, const std::shared_ptr<TransferCancellationToken>& given)
{
    const auto token = boundOr(given);
    const auto connection = client();
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    if (!overwrite && exists(destination))
        throw TessalError::alreadyExists(destination);
    // The source's trailing slash alone chooses the folder copy; "/docs" without it is treated as
    // a single object named "docs".
    if (source.endsWith(QLatin1Char('/'))) {
        copyFolder(*connection, source, destination, progress, token);
        return;
    }
    const QString destinationKey = keyOf(destination);
    // The size decides between a single request and a multipart copy. It also makes a missing
    // source fail with notFound before the destination is touched.
    const qint64 size = runCancellable(token, [&] { return stat(source).size(); });
    // Dropped before the copy too: a copy that fails midway may have replaced it.
    m_metadataCache.drop(destinationKey);
    runCancellable(token, [&] { copyObject(*connection, keyOf(source), destinationKey, size); });
    // Dropped again because a stat() on another thread during the copy may have cached the old
    // object.
    m_metadataCache.drop(destinationKey);
}

void S3Provider::copyObject(const S3Client& connection, const QString& sourceKey,
                            const QString& destinationKey, qint64 size) const
{
    // A size exactly at the limit still goes as one request; only larger objects are copied in
    // parts.
    if (size > S3MultipartCopy::singleCopyLimit)
        S3MultipartCopy(connection, m_config.bucket).run(sourceKey, destinationKey, size);
    else
        connection.copyObject(m_config.bucket, sourceKey, destinationKey);
}

void S3Provider::mv(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress)
{
    // A move is a copy followed by a delete, so it is not atomic. If the copy throws, rm() is not
    // reached and the source stays whole, though a folder's destination may already hold some
    // copies.
    cp(source, destination, overwrite, progress);
    rm(source, source.endsWith(QLatin1Char('/')));
}

void S3Provider::copyFolder(const S3Client& connection, const QString& source, const QString& destination,
                            const ProgressCallback& progress,
                            const std::shared_ptr<TransferCancellationToken>& token)
{
    const QString from = folderPrefix(source);
    const QString into = folderPrefix(destination);
    // Refuses copying a folder onto or into itself: "a/" into "a/b/" is rejected, "a/" into "ab/"
    // is allowed. The root as source has an empty prefix, which everything starts with, so it is
    // always refused.
    if (into.startsWith(from))
        throw TessalError::invalidPath(destination);
    // Listed whole before the first copy, so the count is known and no copy
    // can turn up in a later page.
    QList<S3Client::ListedObject> objects;
    S3Client::ListRequest request;
    request.prefix = from;
    do {
        const S3Client::ListPage page
            = runCancellable(token, [&] { return connection.listObjectsV2(m_config.bucket, request); });
        objects += page.contents;
        request.continuationToken = page.nextContinuationToken;
    } while (request.continuationToken);
    m_metadataCache.dropPrefix(into);
    OperationProgress done;
    done.filesTotal = int(objects.size());
    for (const S3Client::ListedObject& object : objects)
        done.bytesTotal += object.size.value_or(0);
    for (const S3Client::ListedObject& object : objects) {
        // Swaps the prefix and keeps the rest: from "a/" into "b/", the key "a/x/y.txt" becomes
        // "b/x/y.txt". The marker "a/" becomes "b/", so empty folders are copied too.
        const QString copied = into + object.key.mid(from.size());
        done.currentFile = kSlash + copied;
        // Each object gets its own cancel check. A cancel or failure here leaves the objects
        // copied so far in place.
        runCancellable(token, [&] { copyObject(connection, object.key, copied, object.size.value_or(0)); });
        ++done.filesCompleted;
        done.bytesCompleted += object.size.value_or(0);
        if (progress)
            progress(done);
    }
    m_metadataCache.dropPrefix(into);
}

void S3Provider::rm(const QString& path, bool recursive)
{
    const auto connection = client();
    const QString key = keyOf(path);
    // Whole-tree deletion needs both the flag and a trailing slash. rm("/docs", true) deletes just
    // the object "docs", and rm("/docs/", false) just the marker "docs/".
    if (!recursive || !key.endsWith(QLatin1Char('/'))) {
        m_metadataCache.drop(key);
        connection->deleteObject(m_config.bucket, key);
        m_metadataCache.drop(key);
        return;
    }
    m_metadataCache.dropPrefix(key);
    S3Client::ListRequest request;
    request.prefix = key;
    QStringList refused;
    QString reason;
    do {
        const S3Client::ListPage page = connection->listObjectsV2(m_config.bucket, request);
        QStringList keys;
        for (const S3Client::ListedObject& object : page.contents)
            keys.append(object.key);
        if (!keys.isEmpty()) {
            // Keys the server refuses are collected and the loop goes on, so one protected object
            // does not stop the rest. The first refusal's text stands for all of them in the error
            // thrown at the end.
            for (const S3Client::DeleteFailure& failure : connection->deleteObjects(m_config.bucket, keys)) {
                refused.append(kSlash + failure.key);
                if (reason.isEmpty())
                    reason = failure.message.isEmpty() ? failure.code : failure.message;
            }
        }
        request.continuationToken = page.nextContinuationToken;
    } while (request.continuationToken);
    m_metadataCache.dropPrefix(key);
    if (!refused.isEmpty())
        throw TessalError::partiallyCompleted(refused, reason);
}

QByteArray S3Provider::read(const QString& path)
{
    return read(path, std::shared_ptr<TransferCancellationToken>());
}

QByteArray S3Provider::read(const QString& path, const std::shared_ptr<TransferCancellationToken>& given)
{
    const auto token = boundOr(given);
    const auto connection = client();
    try {
        return runCancellable(token, [&] { return connection->getObject(m_config.bucket, keyOf(path)); });
    } catch (const S3Error& error) {
        // Callers get notFound only for a 404; every other S3 error, a denied access for one,
        // reaches them unchanged.
        if (isMissing(error))
            throw TessalError::notFound(path);
        throw;
    }
}

void S3Provider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    write(path, data, overwrite, std::shared_ptr<TransferCancellationToken>());
}

void S3Provider::write(const QString& path, const QByteArray& data, bool overwrite,
                       const std::shared_ptr<TransferCancellationToken>& given)
{
    const auto token = boundOr(given);
    const auto connection = client();
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    if (!overwrite && exists(path))
        throw TessalError::alreadyExists(path);
    const QString key = keyOf(path);
    const std::shared_ptr<TransferThrottle> throttle = TransferThrottle::current();
    m_metadataCache.drop(key);
    runCancellable(token, [&] {
        // A throttle with a rate of 0 sets no limit, so the plain path is used. The streamed body
        // goes out in chunks, but its SHA-256 has to accompany the request, so it is computed over
        // all of the data first.
        if (throttle && throttle->bytesPerSecond() > 0)
            connection->putObject(m_config.bucket, key,
                                  S3Client::StreamedBody{std::make_shared<ThrottledByteBufferSequence>(
                                                             data, kThrottledChunk, throttle, token),
                                                         SigV4Signer::sha256Hex(data)});
        else
            connection->putObject(m_config.bucket, key, data);
    });
    m_metadataCache.drop(key);
}

void S3Provider::uploadFile(const QString& localPath, const QString& path, bool overwrite, bool resumable,
                            const Fraction& progress, const std::shared_ptr<TransferCancellationToken>& given)
{
    const auto token = boundOr(given);
    const auto connection = client();
    const qint64 size = fileSize(localPath);
    // Small files are read into memory and sent by write(), which makes the cancel and overwrite
    // checks itself; resumable has no effect on them. A failed stat gives -1 and also lands here,
    // which is why the length is clamped to 0.
    if (size < multipartThreshold) {
        auto file = HttpFileRangeBody(localPath, 0, std::max<qint64>(size, 0));
        QByteArray data(file.size(), Qt::Uninitialized);
        // read() may return fewer bytes than asked for, so the loop continues from where the last
        // call stopped.
        for (qint64 done = 0; done < data.size();)
            done += file.read(data.data() + done, data.size() - done);
        write(path, data, overwrite, token);
        if (progress)
            progress(1.0);
        return;
    }
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    if (!overwrite && exists(path))
        throw TessalError::alreadyExists(path);
    const QString key = keyOf(path);
    const S3UploadRecords records(defaults());
    // The upload keeps references to records and the log, so records must be declared first and
    // outlive it.
    const S3MultipartUpload upload({connection, m_config.bucket, key, resumeKey(key)}, records, log());
    m_metadataCache.drop(key);
    runCancellable(token, [&] {
        if (resumable)
            upload.runResumable(localPath, size, progress, token);
        else
            upload.runManaged(localPath, size, progress, token);
    });
    m_metadataCache.drop(key);
}

void S3Provider::downloadFileResumable(const QString& path, const QString& localPath, bool overwrite,
                                       const Fraction& progress,
                                       const std::shared_ptr<TransferCancellationToken>& given)
{
    const auto token = boundOr(given);
    const auto connection = client();
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    const QString key = keyOf(path);
    // The ETag and size fetched here identify the version being downloaded; both go into the
    // stamp, and the ETag accompanies the GET, so that old and new bytes are not joined in one
    // file.
    const S3Client::ObjectHead head
        = runCancellable(token, [&] { return connection->headObject(m_config.bucket, key); });
    const qint64 size = head.contentLength.value_or(0);
    // Extends the resume key, as in "aws:eu-west-1|photos|a/b.jpg|etag|1048576". An object
    // replaced on the server gets another ETag or size and with it another stamp.
    const QString stamp = resumeKey(key) + QLatin1Char('|') + head.etag.value_or(QString()) + QLatin1Char('|')
        + QString::number(size);
    PartialFile partial(localPath, stamp, size, 0);
    const qint64 offset = partial.offset();
    if (offset > 0)
        log().log(QStringLiteral("s3"),
                  QStringLiteral("resuming download of %1 at %2/%3").arg(key).arg(offset).arg(size));
    // When the partial file already holds everything, or the object is empty, no request is made
    // and only the finishing step remains.
    if (offset < size) {
        // There is no O_CREAT, so the partial file must exist by now, and O_NOFOLLOW makes the
        // open fail if a symbolic link sits at its path.
        const int fd
            = ::open(PathCodec::encode(partial.path()).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            throw TessalError::permissionDenied(partial.path());
        const auto closeLater = qScopeGuard([fd] { ::close(fd); });
        // The sink counts from offset, so the descriptor has to stand at the same byte, or the
        // resumed data would land in the wrong place.
        if (::lseek(fd, offset, SEEK_SET) != offset)
            throw PlatformException(PlatformError::fromErrno(errno, partial.path()));
        S3DownloadSink sink(fd, partial.path(), offset, size, progress, token);
        runCancellable(token, [&] { connection->getObject(m_config.bucket, key, sink, offset, head.etag); });
        // A body cut short, or longer than the object, is no copy of it.
        if (sink.position() != size)
            throw TessalError::connectionFailed(QStringLiteral("The download of %1 ended at %2 of %3 bytes")
                                                    .arg(path)
                                                    .arg(sink.position())
                                                    .arg(size));
    }
    // Reached only with the full size on disk and the descriptor closed, since the guard ended
    // with the block above. The overwrite choice is first applied here, after the transfer.
    partial.finish(overwrite);
    if (progress)
        progress(1.0);
}

void S3Provider::downloadToLocal(const QString& path, const QString& localPath,
                                 const FileTransferRequest& request)
{
    // The null token stands for the one bound to this thread. request.resume plays no part in
    // downloads.
    downloadFileResumable(path, localPath, request.overwrite, request.progress, nullptr);
}

void S3Provider::uploadFromLocal(const QString& localPath, const QString& path,
                                 const FileTransferRequest& request)
{
    uploadFile(localPath, path, request.overwrite, request.resume, request.progress, nullptr);
}

FileItem S3Provider::stat(const QString& path)
{
    const auto connection = client();
    const QString key = keyOf(path);
    // A hit costs no request, but it can be out of date if something other than this provider
    // changed the object.
    if (std::optional<FileItem> cached = m_metadataCache.lookup(key, path))
        return *cached;
    S3Client::ObjectHead head;
    try {
        head = connection->headObject(m_config.bucket, key);
    } catch (const S3Error& error) {
        // Looks for an object with exactly this key. A folder that exists only through the keys
        // below it has none, so stat() reports notFound where exists() says yes.
        if (isMissing(error))
            throw TessalError::notFound(path);
        throw;
    }
    const FileItem item = entry(lastComponent(path), path, path.endsWith(QLatin1Char('/')),
                                head.contentLength.value_or(0), head.lastModified);
    m_metadataCache.store(key, path, item);
    return item;
}

// Tries the exact key first and, on a 404, looks for keys below key + "/", so "docs" is found
// through "docs/a.txt" alone. S3 and network failures become unknown rather than no; other
// exceptions pass to the caller.
Existence S3Provider::lookFor(const S3Client& connection, const QString& key)
{
    try {
        if (key.endsWith(QLatin1Char('/')))
            return listsAnything(connection, m_config.bucket, key) ? Existence::yes() : Existence::no();
        try {
            connection.headObject(m_config.bucket, key);
            return Existence::yes();
        } catch (const S3Error& error) {
            if (!isMissing(error))
                throw;
        }
        return listsAnything(connection, m_config.bucket, key + kSlash) ? Existence::yes() : Existence::no();
    } catch (const S3Error& error) {
        return Existence::unknown(TessalError::unknown(error.toPlatformError()));
    } catch (const NetworkError& error) {
        return Existence::unknown(TessalError::networkError(error.toPlatformError()));
    }
}

bool S3Provider::exists(const QString& path)
{
    std::shared_ptr<const S3Client> connection;
    try {
        connection = client();
    } catch (const TessalError&) {
        return false;
    }
    // Folds unknown into false, as it does a missing connection. Use existence() where "absent"
    // and "could not tell" must be kept apart.
    return lookFor(*connection, keyOf(path)).answer == Existence::Answer::yes;
}

Existence S3Provider::existence(const QString& path)
{
    try {
        return lookFor(*client(), keyOf(path));
    } catch (const TessalError& error) {
        return Existence::unknown(error);
    }
}

AsyncStream<FileItem> S3Provider::search(const QString& query, const QString& in,
                                         const SearchOptions& options)
{
    std::shared_ptr<const S3Client> connection;
    try {
        connection = client();
    } catch (const TessalError& error) {
        return AsyncStream<FileItem>::failed(error);
    }
    const QString bucket = m_config.bucket;
    const QString prefix = in == kSlash ? QString() : keyOf(in);
    const Qt::CaseSensitivity sensitivity = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qint64 maxResults = options.maxResults;
    return AsyncStream<FileItem>::run(ioPool(), [=](const auto& out) {
        qint64 hits = 0;
        S3Client::ListRequest request;
        // No delimiter is set, so the listing runs through all levels below the prefix. The server
        // filters by prefix only; names are compared here, so a search costs as many requests as
        // there are pages.
        request.prefix = prefix;
        try {
            do {
                const S3Client::ListPage page = connection->listObjectsV2(bucket, request);
                for (const S3Client::ListedObject& object : page.contents) {
                    // Only the last component is matched: "report" finds "a/report.txt" but not
                    // "report/a.txt". A marker such as "a/report/" matches by its folder name.
                    const QString name = lastComponent(object.key);
                    if (!name.contains(query, sensitivity))
                        continue;
                    out.yield(entry(name, kSlash + object.key, object.key.endsWith(QLatin1Char('/')),
                                    object.size.value_or(0), object.lastModified));
                    // Compared after the hit, so a limit of 0 still gives one.
                    if (++hits >= maxResults)
                        return;
                }
                request.continuationToken = page.nextContinuationToken;
            } while (request.continuationToken && !out.isCancelled());
        } catch (...) {
            out.finish(listingFailure(std::current_exception()));
        }
    });
}

AsyncStream<FileSystemEvent> S3Provider::watch(const QString&)
{
    // Returns a stream that has already ended, so a consumer's loop stops at once instead of
    // waiting for events that would not come.
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    continuation.finish();
    return stream;
}

S3Provider::PresignedLink S3Provider::generatePresignedURL(const QString& path, double expiresIn)
{
    const auto connection = client();
    // NaN and infinity are refused first because converting them to an integer is undefined.
    // Lifetimes under a second are refused as well, as they would be cut to 0.
    if (!std::isfinite(expiresIn) || expiresIn < 1)
        throw TessalError::invalidPath(path);
    // Capped before the cast, so a huge value cannot overflow qint64. Fractions are cut off: 90.7
    // becomes 90.
    const auto seconds = qint64(std::min(expiresIn, double(S3Client::maxPresignSeconds)));
    const S3Client::PresignedURL presigned = connection->presignGet(m_config.bucket, keyOf(path), seconds);
    return {presigned.url, presigned.expiresAt};
}

ShareLink S3Provider::createShareLink(const QString& path, ShareAccessLevel accessLevel)
{
    if (accessLevel == ShareAccessLevel::editor)
        throw TessalError::connectionFailed(
            QStringLiteral("S3 share links are read-only. Editor access is not supported."));
    return createTimedShareLink(path, double(defaultPresignedExpiration));
}

ShareLink S3Provider::createTimedShareLink(const QString& path, double lifetime)
{
    const PresignedLink link = generatePresignedURL(path, lifetime);
    // The encoded form keeps the percent escapes; decoding them could change the query and break
    // the signature.
    return {QString::fromUtf8(link.url.toEncoded()), ShareAccessLevel::viewer, link.expiresAt};
}

void S3Provider::revokeShareLink(const QString&)
{
    throw TessalError::connectionFailed(
        QStringLiteral("Presigned URLs cannot be revoked. They expire automatically."));
}
