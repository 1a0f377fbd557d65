/*
 * Builds the errors of archive work and the message each one shows. The named factories are the
 * way to make one: they pass a kind and its details to the private constructor, which words the
 * message once through description and hands it to the TessalError base. The parts are also kept
 * on their own, so callers can test the kind or exit status without reading the text.
 */
#include "TessalCore/archive/ArchiveError.h"

#include <ostream>

namespace {

QString description(ArchiveError::Kind kind, const QString& reason, const QString& tool,
                    const QString& installHint)
{
    using Kind = ArchiveError::Kind;
    // There is no default case, so a compiler can warn when a new kind has no message. For
    // toolNotAvailable the parts join to "7z is not available. Install it with: sudo apt install
    // p7zip-full".
    switch (kind) {
    case Kind::creationFailed: return QStringLiteral("Failed to create archive: ") + reason;
    case Kind::extractionFailed: return QStringLiteral("Failed to extract archive: ") + reason;
    case Kind::toolNotAvailable: return tool + QStringLiteral(" is not available. ") + installHint;
    case Kind::noFilesSelected: return QStringLiteral("No files selected for archiving");
    case Kind::archiveNotFound: return QStringLiteral("Archive file not found");
    case Kind::passwordRequired: return QStringLiteral("This archive is encrypted and requires a password");
    case Kind::incorrectPassword: return QStringLiteral("Incorrect password for encrypted archive");
    }
    return {};
}

}  // namespace

// The base is initialized before the members, so description reads the strings before they are
// moved from. Moving them any earlier would leave the message without its details.
ArchiveError::ArchiveError(Kind kind, QString reason, QString tool, QString installHint)
    : TessalError(TessalError::Kind::unknown,
                  {domain, qint64(kind), description(kind, reason, tool, installHint), {}}, {})
    , m_kind(kind)
    , m_reason(std::move(reason))
    , m_tool(std::move(tool))
    , m_installHint(std::move(installHint))
{
}

ArchiveError ArchiveError::creationFailed(const QString& reason)
{
    return ArchiveError(Kind::creationFailed, reason);
}

ArchiveError ArchiveError::creationFailed(const QString& reason, int exitStatus)
{
    ArchiveError error(Kind::creationFailed, reason);
    // Set afterwards because the constructor takes no status; the message does not show it.
    error.m_exitStatus = exitStatus;
    return error;
}

ArchiveError ArchiveError::extractionFailed(const QString& reason)
{
    return ArchiveError(Kind::extractionFailed, reason);
}

ArchiveError ArchiveError::toolNotAvailable(const QString& tool, const QString& installHint)
{
    return ArchiveError(Kind::toolNotAvailable, {}, tool, installHint);
}

ArchiveError ArchiveError::noFilesSelected()
{
    return ArchiveError(Kind::noFilesSelected);
}

ArchiveError ArchiveError::archiveNotFound()
{
    return ArchiveError(Kind::archiveNotFound);
}

ArchiveError ArchiveError::passwordRequired()
{
    return ArchiveError(Kind::passwordRequired);
}

ArchiveError ArchiveError::incorrectPassword()
{
    return ArchiveError(Kind::incorrectPassword);
}

ArchiveError ArchiveError::sevenZipNotAvailable()
{
    return toolNotAvailable(QStringLiteral("7z"),
                            QStringLiteral("Install it with: sudo apt install p7zip-full"));
}

ArchiveError ArchiveError::unarNotAvailable()
{
    return toolNotAvailable(QStringLiteral("unar"), QStringLiteral("Install it with: sudo apt install unar"));
}

bool ArchiveError::operator==(const ArchiveError& other) const
{
    // The message is left out because it follows from these fields. Two creation failures with the
    // same reason still differ if only one has an exit status.
    return m_kind == other.m_kind && m_reason == other.m_reason && m_tool == other.m_tool
        && m_installHint == other.m_installHint && m_exitStatus == other.m_exitStatus;
}

// GoogleTest finds this function by its name and uses it to show the error in a failed assertion.
void PrintTo(const ArchiveError& error, std::ostream* os)
{
    *os << error.errorDescription().toStdString();
}
