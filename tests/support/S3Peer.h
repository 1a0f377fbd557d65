#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace test {

// The private S3 server of tests/peers/s3.sh: s3rver behind the tests' own
// Signature V4 check, on 127.0.0.1, with the buckets "qm-tests",
// "qm.dotted.tests" and "qm-bench". Each test program starts its own on
// first use and stops it when it ends: one s3rver for all the programs
// answered 500 when their requests met in its store (it read a bucket's
// JSON while another request wrote it). Each test works below a prefix of
// its own. A test that
// fails on a 5xx answer prints the end of the server's log, which says what
// went wrong inside it; with QM_S3_LOG_DIR set the log is kept there.
class S3Peer
{
public:
    static S3Peer& shared();
    ~S3Peer();
    S3Peer(const S3Peer&) = delete;
    S3Peer& operator=(const S3Peer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    const QString& accessKeyId() const { return m_key; }
    const QString& secretAccessKey() const { return m_secret; }
    static QString bucket() { return QStringLiteral("qm-tests"); }
    static QString dottedBucket() { return QStringLiteral("qm.dotted.tests"); }

    // Puts count small objects prefix00000, prefix00001, ... straight into
    // the store; false with failure() set when that failed.
    bool seed(const QString& bucket, const QString& prefix, int count);
    // Makes the next count requests whose address holds prefix answer
    // status (500 or 503) with S3's error text; false with failure() set
    // when the server did not take it.
    bool fault(const QString& prefix, int status, int count);
    // How many of those faults are still to come, -1 when unknown.
    int faultsLeft(const QString& prefix);
    // A prefix no other test of this run uses, ending in "/".
    static QString uniquePrefix(const QString& name);
    // The last lines of the server's log.
    QString logTail(int lines = 40) const;

private:
    S3Peer();
    void read(const QString& lines);
    // The fault switch's answer to a request with that method and query.
    std::optional<QString> askFaults(const QString& method, const QString& query);

    QTemporaryDir m_ownDir;
    QString m_dir;
    QString m_key;
    QString m_secret;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_failure;
};

}  // namespace test
