#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class QSocketNotifier;

// One child process on its own pseudo-terminal, which becomes its
// controlling terminal. The master is read through a socket notifier, so
// the GUI thread never waits on it; the end is reported once both the
// output has ended and the child has exited (its pidfd).
class PtyProcess : public QObject
{
    Q_OBJECT

public:
    struct Launch
    {
        QString program;
        // What the child sees as argv[0].
        QString programName;
        QStringList arguments;
        // Entries "NAME=value"; the child gets exactly these.
        QStringList environment;
        // The child's working folder; a missing one leaves it in ours.
        QString folder;
        int rows = 24;
        int columns = 80;
    };

    explicit PtyProcess(QObject* parent = nullptr);
    // Hangs up and reaps the child.
    ~PtyProcess() override;

    // Throws std::runtime_error naming the program when the pty cannot be made.
    void start(const Launch& launch);
    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Whether the terminal's foreground process group is the child's own
    // as it is read now, rather than one of a program the child runs.
    bool childHoldsForeground() const;
    void write(QByteArrayView bytes);
    void resize(int rows, int columns);
    // Closes the master (the child gets SIGHUP) and reaps the child off the
    // GUI thread; no finished() follows.
    void close();

Q_SIGNALS:
    void dataReceived(const QByteArray& bytes);
    void finished(std::optional<int> exitCode);

private:
    void onReadable();
    void onWritable();
    void onExited();
    void finishIfDone();
    void releaseNotifiers();

    int m_master = -1;
    int m_pidfd = -1;
    pid_t m_pid = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QSocketNotifier* m_exitNotifier = nullptr;
    QByteArray m_pendingInput;
    bool m_outputEnded = false;
    bool m_exited = false;
    std::optional<int> m_exitCode;
};
