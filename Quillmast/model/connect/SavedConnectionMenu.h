#pragma once

#include "TessalCore/sftp/SSHConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

struct StoredCredential;

// The "Saved:" list every connection dialog opens with: "New Connection", a
// separator, the saved connections (the first nine with their Ctrl+digit
// hint), and, where the dialog offers them, the host aliases of the user's
// ssh client configuration under a header of their own.
struct SavedConnectionMenu
{
    struct Entry
    {
        enum class Kind { newConnection, separator, savedConnection, header, configHost };

        Kind kind;
        QString title;
        // Of a saved connection.
        QUuid id;
        // Of a configuration host: its place in configHosts.
        int hostIndex = -1;

        bool isSelectable() const { return kind != Kind::separator; }
    };

    static inline const QString newConnectionTitle = QStringLiteral("New Connection");
    static inline const QString configHeaderTitle = QStringLiteral("From ~/.ssh/config");

    // "New Connection" alone.
    SavedConnectionMenu();
    explicit SavedConnectionMenu(const QList<StoredCredential>& saved,
                                 std::vector<SSHConfigHost> configHosts = {});

    // The title of the saved connection at position index (from 0): its
    // nickname, else its name, with its one-line description, and for the
    // first nine the key that picks it.
    static QString savedTitle(const StoredCredential& credential, int index);
    static QString configHostTitle(const SSHConfigHost& host);

    // The entry Ctrl+digit picks: entry digit + 1, when there is one and it
    // is no separator.
    std::optional<int> entryForDigit(int digit) const;

    QList<Entry> entries;
    std::vector<SSHConfigHost> configHosts;
};
