#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// What a remote-edit session keeps beside its copy, so that a later run can
// still send the copy's changes where they belong: the saved connection the
// file came from (what names the server, never a secret), the file's path
// there, the copy's name, and what the server held when the copy was last
// in step with it. Paths and names are kept as their exact bytes.
struct RemoteEditRecord
{
    struct Connection
    {
        QUuid id;
        // StoredCredential::toRaw of its kind.
        QString kind;
        QString name;
        QString host;
        qint64 port = 0;
        QString user;
        QString path;

        bool operator==(const Connection&) const = default;
    };

    QString remotePath;
    QString name;
    // None for a file that came from no saved connection (a typed address,
    // an archive, a plug-in): a later run cannot reach it again.
    std::optional<Connection> connection;
    // The SHA-256 of what the server holds as far as the session knew, and
    // what its listing said then.
    QByteArray digest;
    bool serverExists = true;
    qint64 serverSize = 0;
    QDateTime serverModified;
    // The run that wrote it.
    QUuid run;

    // This process's run.
    static QUuid currentRun();
    // The record of the copy in folder sits beside that folder.
    static QString pathFor(const QString& folder);

    QByteArray toJson() const;
    // None for bytes that are no record of this form.
    static std::optional<RemoteEditRecord> fromJson(const QByteArray& bytes);

    bool operator==(const RemoteEditRecord&) const = default;
};
