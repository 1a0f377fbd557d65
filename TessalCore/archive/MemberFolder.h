#pragma once

#include <QString>

#include <optional>

// A fresh private folder (mode 0700) in the application's temporary root
// that one member is extracted into. A tool writes whatever the archive
// says into it, so a file there is trusted only once its real path, links
// resolved, lies inside the folder. The folder goes with the object unless
// it is kept for the caller.
class MemberFolder
{
public:
    // prefix begins the folder's name, before a new UUID. Throws
    // PlatformException when the folder cannot be made.
    explicit MemberFolder(const QString& prefix);
    ~MemberFolder();
    MemberFolder(const MemberFolder&) = delete;
    MemberFolder& operator=(const MemberFolder&) = delete;

    const QString& path() const { return m_path; }
    // The real path of the regular file at relative inside the folder;
    // nothing when it is missing, not a plain file, or resolves outside.
    std::optional<QString> file(const QString& relative) const;
    // Leaves the folder in place when the object goes.
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};
