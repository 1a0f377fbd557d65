/*
 * Builds errors whose user text is fixed at creation. The named factories fill the fields of their
 * case and then call finish(), which phrases the text through describe() and keeps a UTF-8 copy
 * for what(). The protected constructor skips that path and takes the cause's own words.
 */
#include "TessalCore/core/TessalError.h"

#include "TessalCore/core/PathComponents.h"

#include <ostream>

namespace {

const QString kJsPluginDomain = QStringLiteral("JSPlugin");

// Three skipped paths give "3 items", the last part of the first path in quotes and "and 2 more";
// a single one gives "1 item" and no "more".
QString partialMessage(const QStringList& skipped, const QString& reason)
{
    const qsizetype count = skipped.size();
    QString list = QLatin1Char('"') + PathComponents::last(skipped.value(0)) + QLatin1Char('"');
    if (count != 1)
        list += QStringLiteral(" and %1 more").arg(count - 1);
    // All four texts go into one arg() call, which replaces the markers in a single pass, so a
    // "%1" inside a file name or reason stays as it is.
    return QStringLiteral("Completed, but %1 item%2 could not be copied (%3): %4")
        .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"), list, reason);
}

}  // namespace

// m_subject copies m_text, not the moved-from text, which relies on m_text being declared first.
// The description stays empty until finish() runs.
TessalError::TessalError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_subject(m_text)
{
}

// Each later member is built from an earlier one, so the declaration order of m_underlying,
// m_description and m_what matters. m_text stays empty, so path() is empty and the subject alone
// says what the error is about.
TessalError::TessalError(Kind kind, PlatformError underlying, QString subject)
    : m_kind(kind)
    , m_underlying(std::move(underlying))
    , m_subject(std::move(subject))
    , m_description(m_underlying->localizedDescription())
    , m_what(m_description.toUtf8())
{
}

// Must come after the last field is set, because describe() reads the reason, skipped paths and
// cause. Storing the bytes lets what() return a pointer that lives as long as the error.
void TessalError::finish()
{
    m_description = describe();
    m_what = m_description.toUtf8();
}

// The path becomes both path() and subject(), as the constructor copies its text into each.
#define QM_PATH_CASE(name)                                  \
    TessalError TessalError::name(const QString& path)      \
    {                                                       \
        TessalError error(Kind::name, path);                \
        error.finish();                                     \
        return error;                                       \
    }
QM_PATH_CASE(notFound)
QM_PATH_CASE(permissionDenied)
QM_PATH_CASE(alreadyExists)
QM_PATH_CASE(notADirectory)
QM_PATH_CASE(notAFile)
QM_PATH_CASE(invalidPath)
#undef QM_PATH_CASE

#define QM_PLAIN_CASE(name)                 \
    TessalError TessalError::name()         \
    {                                       \
        TessalError error(Kind::name);      \
        error.finish();                     \
        return error;                       \
    }
QM_PLAIN_CASE(operationCancelled)
QM_PLAIN_CASE(quotaExceeded)
QM_PLAIN_CASE(providerNotAvailable)
QM_PLAIN_CASE(authenticationRequired)
QM_PLAIN_CASE(timeout)
#undef QM_PLAIN_CASE

TessalError TessalError::connectionFailed(const QString& reason)
{
    TessalError error(Kind::connectionFailed);
    error.m_reason = reason;
    error.finish();
    return error;
}

TessalError TessalError::networkError(const PlatformError& underlying)
{
    TessalError error(Kind::networkError);
    error.m_underlying = underlying;
    // The subject comes from the cause, while path() stays empty for this case.
    error.m_subject = underlying.path;
    error.finish();
    return error;
}

TessalError TessalError::unknown(const PlatformError& underlying)
{
    TessalError error(Kind::unknown);
    error.m_underlying = underlying;
    error.m_subject = underlying.path;
    error.finish();
    return error;
}

TessalError TessalError::partiallyCompleted(const QStringList& skippedPaths, const QString& reason)
{
    // The message names the first skipped path, so the list must hold at least one.
    Q_ASSERT(!skippedPaths.isEmpty());
    TessalError error(Kind::partiallyCompleted);
    error.m_skippedPaths = skippedPaths;
    error.m_reason = reason;
    error.finish();
    return error;
}

const QString& TessalError::reason() const
{
    return m_reason;
}

// Reads only the fields that belong to the kind. The switch has no default, so a new Kind needs
// its own case here or its message is empty.
QString TessalError::describe() const
{
    const QString underlyingText = m_underlying ? m_underlying->localizedDescription() : QString();
    switch (m_kind) {
    case Kind::notFound: return QStringLiteral("File not found: ") + m_text;
    case Kind::permissionDenied: return QStringLiteral("Permission denied: ") + m_text;
    case Kind::alreadyExists: return QStringLiteral("File already exists: ") + m_text;
    case Kind::notADirectory: return QStringLiteral("Not a directory: ") + m_text;
    case Kind::notAFile: return QStringLiteral("Not a file: ") + m_text;
    case Kind::connectionFailed: return QStringLiteral("Connection failed: ") + m_reason;
    case Kind::invalidPath: return QStringLiteral("Invalid path: ") + m_text;
    case Kind::networkError: return QStringLiteral("Network error: ") + underlyingText;
    case Kind::unknown:
        // Plug-in errors show their own message without the "Unknown error: " prefix.
        if (m_underlying && m_underlying->domain == kJsPluginDomain)
            return underlyingText;
        return QStringLiteral("Unknown error: ") + underlyingText;
    case Kind::partiallyCompleted: return partialMessage(m_skippedPaths, m_reason);
    case Kind::operationCancelled: return QStringLiteral("Operation was cancelled");
    case Kind::quotaExceeded: return QStringLiteral("Storage quota exceeded");
    case Kind::providerNotAvailable: return QStringLiteral("Provider is not available");
    case Kind::authenticationRequired: return QStringLiteral("Authentication required");
    case Kind::timeout: return QStringLiteral("Operation timed out");
    }
    return {};
}

// Decides by kind alone, so a subclass counts through the kind it was built with; a new kind is no
// connection loss until listed here.
bool TessalError::isConnectionLoss() const
{
    switch (m_kind) {
    case Kind::connectionFailed:
    case Kind::networkError:
    case Kind::providerNotAvailable:
    case Kind::authenticationRequired:
    case Kind::timeout:
        return true;
    default:
        return false;
    }
}

// Subject and wording are left out: a subclass error equals a networkError() with the same cause,
// even though their messages differ.
bool TessalError::operator==(const TessalError& other) const
{
    return m_kind == other.m_kind && m_text == other.m_text && m_reason == other.m_reason
        && m_skippedPaths == other.m_skippedPaths && m_underlying == other.m_underlying;
}

void PrintTo(const TessalError& error, std::ostream* os)
{
    *os << "TessalError(" << error.what() << ")";
}
