#pragma once

#include "Quillmast/model/async/SerialWorker.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class Keychain;

// The tamper-evident record of everything done with administrator rights:
// one JSON line per operation in admin.log (mode 0600), each signed with
// HMAC-SHA256 over its own members and the MAC of the line before it, so an
// edited, deleted or reordered line breaks the chain. The key is the
// keychain item "com.quillmast.audit" / "hmac-key".
//
// The keychain may block, so record() takes the time on the caller's thread
// and hands key, MAC and write to the log's own worker, which keeps the
// lines in the order of the calls. Nothing here fails an operation.
class AdminAuditLog
{
public:
    struct Outcome
    {
        static Outcome ok() { return {}; }
        static Outcome err(const QString& description) { return {false, description}; }

        bool isOk = true;
        QString description;
    };

    struct Verification
    {
        bool ok = true;
        // The lines verified, or the 1-based number of the first bad one.
        int count = 0;
    };

    static inline const QString keyService = QStringLiteral("com.quillmast.audit");
    static inline const QString keyAccount = QStringLiteral("hmac-key");

    // Reads the last line's MAC from logPath (on the worker) before any line is written.
    AdminAuditLog(QString logPath, Keychain& keychain);
    // Writes the lines still queued.
    ~AdminAuditLog();
    AdminAuditLog(const AdminAuditLog&) = delete;
    AdminAuditLog& operator=(const AdminAuditLog&) = delete;

    // AppPaths::logsDir()/admin.log with the user's keychain.
    static AdminAuditLog& shared();

    QString path() const { return m_path; }

    // Appends one line; never blocks and never throws.
    void record(const QString& op, const QStringList& args, const Outcome& outcome);
    // Checks the whole chain after the lines recorded before the call are
    // written. A log that cannot be read verifies with count 0.
    QCoro::Task<Verification> verify();

    // Keys in code-point order, no spaces, values escaped.
    static QString canonicalJSON(const QMap<QString, QString>& members);
    static QString escape(const QString& text);
    // Checks the lines of a log's text with key; empty lines are skipped.
    static Verification verifyText(const QString& text, const QByteArray& key);
    // 64 lower-case hexadecimal digits.
    static QString hmac(const QString& message, const QByteArray& key);

private:
    // On the worker.
    QByteArray signingKey();
    void append(const QByteArray& line);
    Verification check();
    static std::optional<QString> lastLineMAC(const QString& path);

    QString m_path;
    Keychain& m_keychain;
    // Worker only.
    QString m_lastMAC;
    // Last, so it finishes its jobs while the members above still live.
    SerialWorker m_worker;
};
