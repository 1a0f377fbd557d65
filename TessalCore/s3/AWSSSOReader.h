#pragma once

#include "TessalCore/s3/AWSCredentials.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The two JSON texts of an AWS single sign-on: the login that
// "aws sso login" leaves in ~/.aws/sso/cache, and the portal's answer with a
// role's keys.
namespace AWSSSOReader {

// The login's "accessToken" while "expiresAt" (ISO 8601) lies after now;
// nothing for a text without either, or a login that has expired.
std::optional<QByteArray> cachedToken(const QByteArray& json, const QDateTime& now);

// The keys of "roleCredentials"; nothing unless it holds both key parts. An
// "expiration" (milliseconds since 1970) beyond what a date can hold is left
// out, so the keys count as expired.
std::optional<AWSCredentials> roleCredentials(const QByteArray& json);

}  // namespace AWSSSOReader
