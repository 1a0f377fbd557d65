#pragma once

#include "TessalCore/s3/S3Client.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

// Reads the XML bodies an S3 server answers with, through SafeXmlReader.
// A size below zero is not taken as one. Pure functions: the client sends,
// these read.
namespace S3AnswerReader {

// A ListObjectsV2 page; throws S3Error "MalformedListing" naming bucket.
S3Client::ListPage listPage(const QByteArray& body, const QString& bucket);
// A ListParts page; throws S3Error "MalformedListing" naming bucket and key.
S3Client::PartsPage partsPage(const QByteArray& body, const QString& bucket, const QString& key);
// The text of the first element named name directly below the root.
std::optional<QString> rootChildText(const QByteArray& body, QLatin1String name);
// The keys a DeleteObjects answer says were not deleted.
QList<S3Client::DeleteFailure> deleteFailures(const QByteArray& body);

}  // namespace S3AnswerReader
