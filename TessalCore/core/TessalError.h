#pragma once

#include "TessalCore/platform/PlatformError.h"

#include <QStringList>

#include <exception>
#include <iosfwd>
#include <optional>

// The error every operation of the library throws. Its user text is phrased
// in one place, errorDescription(). A platform, network or S3 failure is a
// subclass that counts as one of the cases, its cause in underlying().
class TessalError : public std::exception
{
public:
    enum class Kind {
        notFound,
        permissionDenied,
        alreadyExists,
        notADirectory,
        notAFile,
        connectionFailed,
        invalidPath,
        networkError,
        unknown,
        partiallyCompleted,
        operationCancelled,
        quotaExceeded,
        providerNotAvailable,
        authenticationRequired,
        timeout,
    };

    static TessalError notFound(const QString& path);
    static TessalError permissionDenied(const QString& path);
    static TessalError alreadyExists(const QString& path);
    static TessalError notADirectory(const QString& path);
    static TessalError notAFile(const QString& path);
    static TessalError connectionFailed(const QString& reason);
    static TessalError invalidPath(const QString& path);
    static TessalError networkError(const PlatformError& underlying);
    static TessalError unknown(const PlatformError& underlying);
    // Raised only with at least one skipped path.
    static TessalError partiallyCompleted(const QStringList& skippedPaths, const QString& reason);
    static TessalError operationCancelled();
    static TessalError quotaExceeded();
    static TessalError providerNotAvailable();
    static TessalError authenticationRequired();
    static TessalError timeout();

    Kind kind() const { return m_kind; }
    // The path of the path-carrying cases, else empty.
    const QString& path() const { return m_text; }
    // The reason of connectionFailed and partiallyCompleted, else empty.
    const QString& reason() const;
    const QStringList& skippedPaths() const { return m_skippedPaths; }
    // The wrapped error of networkError and unknown.
    const std::optional<PlatformError>& underlying() const { return m_underlying; }

    // The user message of the case, always present.
    QString errorDescription() const { return m_description; }
    // What the error is about: the path, host or bucket; empty when it
    // names none.
    const QString& subject() const { return m_subject; }
    // The failures after which a pane tries to reconnect.
    bool isConnectionLoss() const;

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const TessalError& other) const;

protected:
    // A cause of its own counted as kind, in the cause's own words.
    TessalError(Kind kind, PlatformError underlying, QString subject);

private:
    explicit TessalError(Kind kind, QString text = {});
    void finish();
    QString describe() const;

    Kind m_kind;
    QString m_text;
    QString m_reason;
    QStringList m_skippedPaths;
    std::optional<PlatformError> m_underlying;
    QString m_subject;
    QString m_description;
    QByteArray m_what;
};

// Lets gtest print errors by their message.
void PrintTo(const TessalError& error, std::ostream* os);

// Code that includes this header catches PlatformException too.
#include "TessalCore/platform/PlatformException.h"
