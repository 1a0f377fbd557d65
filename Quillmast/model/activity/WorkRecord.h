#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One piece of work a running process has going, as the work journal keeps it.
struct WorkRecord
{
    QUuid id;
    QString operation;
    QString source;
    QString destination;
    QDateTime started;
    qint64 pid = 0;
    // The kernel's boot id: after a restart, every pid names another process.
    QString bootId;
    // A private folder of the work's own, removed when the work was cut short.
    QString staging;

    bool operator==(const WorkRecord&) const = default;

    // The stored form: one JSON array of objects.
    static QByteArray encode(const QList<WorkRecord>& records);
    // Nothing when the data is not an array of records; records without an
    // id or a pid are left out.
    static std::optional<QList<WorkRecord>> decode(const QByteArray& data);
};
