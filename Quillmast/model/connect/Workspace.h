#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Where one pane of a saved workspace stood: a folder, on the local disk or
// on a saved connection.
struct WorkspacePane
{
    QString path;
    // Absent for the local disk.
    std::optional<StoredCredential> connection;

    // With a copy of the connection whose password is cleared: a workspace
    // never carries one, the keychain gives it again on restore.
    static WorkspacePane make(QString path, std::optional<StoredCredential> connection = std::nullopt);

    // The path, or the connection's one-line description, ":" and the path.
    QString locationText() const;

    // "path", and "connection" (without password) when there is one.
    QJsonObject toJson() const;
    // None unless "path" is a text and "connection", when present and not
    // null, is a readable connection.
    static std::optional<WorkspacePane> fromJson(const QJsonObject& object);

    bool operator==(const WorkspacePane&) const = default;
};

// A named pair of pane locations the user saved to reopen both panes. The
// two panes come first so a bare pair of locations still makes one.
struct Workspace
{
    WorkspacePane left;
    WorkspacePane right;
    QUuid id = QUuid::createUuid();
    QString name;
    // A key text bound to the workspace; at most one workspace holds each.
    std::optional<QString> shortcut;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();

    // With a fresh random id, made now.
    static Workspace make(QString name, WorkspacePane left, WorkspacePane right,
                          std::optional<QString> shortcut = std::nullopt);

    const QString& leftPath() const { return left.path; }
    const QString& rightPath() const { return right.path; }

    // "id" (upper-case UUID), "name", "left", "right", "createdAt" (seconds
    // since 2001-01-01 UTC), and "shortcut" when present.
    QJsonObject toJson() const;
    // None when "id", "name" or "createdAt" is missing or malformed, or
    // "shortcut" is neither absent, null nor a text. Without both "left" and
    // "right", the older form's "leftPath" and "rightPath" give two local panes.
    static std::optional<Workspace> fromJson(const QJsonObject& object);

    bool operator==(const Workspace&) const = default;
};

void PrintTo(const Workspace& workspace, std::ostream* os);
