#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUrlQuery>

namespace test {

// The small in-memory S3 of tests/peers/s3-fake.py, for the calls and faults
// s3rver lacks. One per test program, started on first use; each test
// resets it with the faults it wants. Signatures are not checked.
class S3FakePeer
{
public:
    static S3FakePeer& shared();
    ~S3FakePeer();
    S3FakePeer(const S3FakePeer&) = delete;
    S3FakePeer& operator=(const S3FakePeer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    static QString bucket() { return QStringLiteral("fake"); }

    // Empties the store and sets the faults (see the script), e.g.
    // {{"ignore-range", ""}, {"fail-part", "3"}}.
    void reset(const QUrlQuery& faults = {});
    // Sets the faults and zeroes the counters, keeping what is stored.
    void setFaults(const QUrlQuery& faults = {});
    // The counters: uploadParts, aborts, gets, puts, ranges (the Range
    // header of every GET).
    QJsonObject stats();
    // Blocks until the server says a request stalls; false after 30 s.
    bool waitForStall();

private:
    S3FakePeer();
    void post(const QString& path);

    QProcess m_process;
    int m_port = 0;
    QString m_failure;
};

}  // namespace test
