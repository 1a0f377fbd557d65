#pragma once

#include "TessalCore/sftp/CommandResult.h"
#include "TessalCore/sftp/SFTPPacketReader.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

struct SSHToolRun;

// Speaks the SFTP protocol (version 3) with a server's SFTP subsystem over
// one ssh run: folder listings (OPENDIR, READDIR, CLOSE) and LSTAT, with
// names as exact bytes. Operations are queued, then serve() logs in once and
// runs them in order; a callback may queue more (a walk down a tree stays
// one login). Callbacks run on the thread that calls serve().
class SFTPSubsystemClient
{
public:
    // How one operation ended: the server's status code and message.
    struct Outcome
    {
        quint32 code = SFTPReply::ok;
        QString message;

        bool succeeded() const { return code == SFTPReply::ok; }
    };
    using EntryHandler = std::function<void(const SFTPName&)>;
    using ListEnd = std::function<void(const Outcome&)>;
    using StatEnd = std::function<void(const Outcome&, const SFTPAttributes&)>;

    // The bytes the server takes for path: "~" and "~/..." are the login
    // folder, where the subsystem starts. Throws invalidPath for a path
    // holding a NUL or a line break, as SSHQuoting::sftpPath does.
    static QByteArray remotePath(const QString& path);

    // Every entry of the folder, "." and ".." included, then its end.
    void listFolder(const QByteArray& path, EntryHandler onEntry, ListEnd onEnd);
    // The item itself, a link not followed.
    void lstat(const QByteArray& path, StatEnd onEnd);

    // Runs run (ssh carrying the subsystem) until every queued operation has
    // ended. Operations that did not end (the login failed, the connection
    // broke, the server answered out of the protocol) never call back: the
    // result then says why, its status being ssh's or -1.
    CommandResult serve(SSHToolRun run);
    // After serve(): whether the server named this extension when it started.
    bool offers(const QByteArray& extension) const { return m_extensions.contains(extension); }

private:
    struct Operation
    {
        enum class Kind { list, lstat } kind;
        // Where a listing stands: which request it awaits the answer of.
        enum class Stage { opening, reading, closing };
        QByteArray path;
        EntryHandler onEntry;
        ListEnd onListEnd;
        StatEnd onStatEnd;
        Stage stage = Stage::opening;
        QByteArray handle;
        Outcome outcome;
    };

    std::optional<QByteArray> take(const QByteArray& bytes);
    void handle(const SFTPReply& reply);
    void handleListing(Operation& operation, const SFTPReply& reply);
    void startNext();
    // By value: the outcome may live in the operation that this pops.
    void finishFront(Outcome outcome, SFTPAttributes attributes = {});
    void send(quint8 type, const QByteArray& body);

    std::deque<Operation> m_queue;
    SFTPPacketReader m_reader;
    QByteArray m_outgoing;
    quint32 m_nextId = 1;
    quint32 m_awaitedId = 0;
    bool m_started = false;
    bool m_done = false;
    std::optional<QString> m_broken;
    QList<QByteArray> m_extensions;
};
