#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where Full Search finds the tools the user installs: fd (also under
// Debian's name fdfind), rg and plocate, looked for in the search folders
// in order at every call (nothing is cached, never through PATH), and the
// index plocate reads. Tests pass a record with their own folders.
struct SearchTools
{
    QStringList searchFolders{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    QString locateDatabase = QStringLiteral("/var/lib/plocate/plocate.db");

    // The first of names, folder by folder, that is an executable file.
    std::optional<QString> find(const QStringList& names) const;
    std::optional<QString> fd() const { return find({QStringLiteral("fd"), QStringLiteral("fdfind")}); }
    std::optional<QString> rg() const { return find({QStringLiteral("rg")}); }
    // plocate, when its database can be read: by this user, or by plocate
    // itself through its set-group-id on the database's group.
    std::optional<QString> plocate() const;

    static const SearchTools& system();
};
