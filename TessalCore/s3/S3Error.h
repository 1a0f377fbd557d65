#pragma once

#include "TessalCore/core/TessalError.h"

#include <QString>

#include <iosfwd>
#include <optional>

// What an S3 server refused: its error code (such as "NoSuchKey" or
// "SignatureDoesNotMatch"), the HTTP status, and the bucket and key the
// request was about. A 200 answer whose body is an <Error> is one too. It
// counts as TessalError::unknown with toPlatformError() as the cause; its
// subject is the bucket and key.
class S3Error : public TessalError
{
public:
    S3Error(QString code, int httpStatus, QString bucket, QString key, QString message = {});

    // The error an <Error> body describes (also under a 200, as CopyObject
    // may answer); nothing for any other body.
    static std::optional<S3Error> fromXml(const QByteArray& body, int httpStatus, const QString& bucket,
                                          const QString& key);

    const QString& code() const { return m_code; }
    int httpStatus() const { return m_httpStatus; }
    const QString& bucket() const { return m_bucket; }
    const QString& key() const { return m_key; }
    const QString& message() const { return m_message; }

    // Domain "S3", the HTTP status as the code.
    PlatformError toPlatformError() const;

private:
    QString m_code;
    int m_httpStatus;
    QString m_bucket;
    QString m_key;
    QString m_message;
};

void PrintTo(const S3Error& error, std::ostream* os);
