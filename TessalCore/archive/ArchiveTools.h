#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the archive service finds its tools. The system's own tools have
// fixed paths; 7z, unar and lsar, which the user installs separately, are
// looked for in the search folders, in order, at every call (nothing is
// cached). Tests pass a record with their own paths.
struct ArchiveTools
{
    QString zip = QStringLiteral("/usr/bin/zip");
    QString unzip = QStringLiteral("/usr/bin/unzip");
    QString zipinfo = QStringLiteral("/usr/bin/zipinfo");
    // bsdtar wherever a tar is run: GNU tar reads neither ZIP nor 7z and has
    // no "--options".
    QString tar = QStringLiteral("/usr/bin/bsdtar");
    QString gunzip = QStringLiteral("/usr/bin/gunzip");
    QString bunzip2 = QStringLiteral("/usr/bin/bunzip2");
    QStringList searchFolders{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};

    // The first search folder holding an item of the tool's name; only
    // existence counts, not whether it can run.
    std::optional<QString> find(const QString& tool) const;
    std::optional<QString> find7z() const { return find(QStringLiteral("7z")); }
    std::optional<QString> findUnar() const { return find(QStringLiteral("unar")); }
    std::optional<QString> findLsar() const { return find(QStringLiteral("lsar")); }

    // The tools of this system.
    static const ArchiveTools& system();
};
