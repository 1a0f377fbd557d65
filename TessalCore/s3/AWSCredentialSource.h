#pragma once

#include "TessalCore/s3/AWSCredentials.h"

#include <QUrl>

#include <functional>
#include <optional>

class HttpClient;

// Where an S3 client's keys come from, as a function asked before every
// request: a static pair, or a profile of the user's AWS shared files.
namespace AWSCredentialSource {

using Source = std::function<AWSCredentials()>;

Source staticKeys(const QString& accessKeyId, const QString& secretAccessKey);

// A profile's static keys (with aws_session_token when it has one); for a
// single sign-on profile, role keys fetched with the token that
// "aws sso login" left in ~/.aws/sso/cache, kept until five minutes before
// they expire. Throws TessalError::connectionFailed naming the profile when
// it has neither, or the login is missing or expired. portal: the SSO
// portal's address, https://portal.sso.<sso_region>.amazonaws.com when absent.
Source profile(const QString& name, HttpClient* http = nullptr, std::optional<QUrl> portal = std::nullopt);

}  // namespace AWSCredentialSource
