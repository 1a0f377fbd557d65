#pragma once

#include "TessalCore/platform/PlatformError.h"

#include <QString>

#include <exception>
#include <iosfwd>
#include <optional>

// What an S3 server refused: its error code (such as "NoSuchKey" or
// "SignatureDoesNotMatch"), the HTTP status, and the bucket and key the
// request was about. A 200 answer whose body is an <Error> is one too.
class S3Error : public std::exception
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

    // The user message, naming the bucket and key.
    QString errorDescription() const;
    // Domain "S3", the HTTP status as the code.
    PlatformError toPlatformError() const;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    int m_httpStatus;
    QString m_bucket;
    QString m_key;
    QString m_message;
    QByteArray m_what;
};

void PrintTo(const S3Error& error, std::ostream* os);
