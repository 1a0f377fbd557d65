#pragma once

#include <QByteArray>
#include <QList>

// Answers of an SFTP (version 3) server as bytes on the wire, for the
// reader's tests and its fuzz target's seeds.
namespace test::SFTPPackets {

QByteArray uint32(quint32 value);
QByteArray string(const QByteArray& text);
// An attribute block with size, uid/gid, mode and times.
QByteArray attributes(quint64 size, quint32 mode, quint32 modified);
// length, type, then the body as given.
QByteArray packet(quint8 type, const QByteArray& body);

struct Entry
{
    QByteArray name;
    quint64 size;
    quint32 mode;
    quint32 modified;
};

QByteArray version();
QByteArray status(quint32 id, quint32 code, const QByteArray& message);
QByteArray handle(quint32 id, const QByteArray& handle);
QByteArray names(quint32 id, const QList<Entry>& entries);
QByteArray attrs(quint32 id, const Entry& entry);

}  // namespace test::SFTPPackets
