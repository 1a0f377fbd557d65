#pragma once

#include "TessalCore/core/TessalError.h"

#include <QString>

#include <iosfwd>
#include <optional>

// What an archive tool run failed with. Failures of the file system met
// outside the tool (making the destination folder, say) are not wrapped in
// it: they reach the caller as they are. It counts as TessalError::unknown,
// in its own words.
class ArchiveError : public TessalError
{
public:
    // The domain of the cause the error carries as a TessalError.
    static inline const QString domain = QStringLiteral("Archive");

    enum class Kind {
        creationFailed,
        extractionFailed,
        toolNotAvailable,
        noFilesSelected,
        archiveNotFound,
        passwordRequired,
        incorrectPassword,
    };

    // The reason enters the message unchanged, an empty one included.
    static ArchiveError creationFailed(const QString& reason);
    // A creation whose tool ended with a nonzero exit status.
    static ArchiveError creationFailed(const QString& reason, int exitStatus);
    static ArchiveError extractionFailed(const QString& reason);
    static ArchiveError toolNotAvailable(const QString& tool, const QString& installHint);
    static ArchiveError noFilesSelected();
    static ArchiveError archiveNotFound();
    static ArchiveError passwordRequired();
    static ArchiveError incorrectPassword();
    // toolNotAvailable for 7z and for unar, with the Debian package to install.
    static ArchiveError sevenZipNotAvailable();
    static ArchiveError unarNotAvailable();

    Kind kind() const { return m_kind; }
    // The reason of creationFailed and extractionFailed, else empty.
    const QString& reason() const { return m_reason; }
    // The tool's nonzero exit status, where a creation failed by it.
    std::optional<int> exitStatus() const { return m_exitStatus; }
    // The tool and hint of toolNotAvailable, else empty.
    const QString& tool() const { return m_tool; }
    const QString& installHint() const { return m_installHint; }

    bool operator==(const ArchiveError& other) const;

private:
    explicit ArchiveError(Kind kind, QString reason = {}, QString tool = {}, QString installHint = {});

    Kind m_kind;
    QString m_reason;
    QString m_tool;
    QString m_installHint;
    std::optional<int> m_exitStatus;
};

void PrintTo(const ArchiveError& error, std::ostream* os);
