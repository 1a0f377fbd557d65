#pragma once

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/StoredCredential.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Shows a saved connection's extras for editing, window-modal over
// parentWindow: the extras as entered on Save, none on Cancel.
class ConnectionDetailsEditor
{
public:
    virtual ~ConnectionDetailsEditor() = default;

    virtual QCoro::Task<std::optional<ConnectionExtras>>
    edit(StoredCredential connection, QStringList groupNames, QPointer<QObject> parentWindow) = 0;

    // "Details for “nickname”", the name when there is no nickname.
    static QString titleFor(const StoredCredential& connection)
    {
        const QString nickname = connection.nickname.value_or(QString());
        return QStringLiteral("Details for \u201c") + (nickname.isEmpty() ? connection.name : nickname)
            + QStringLiteral("\u201d");
    }
};
