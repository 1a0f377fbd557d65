#pragma once

#include "Quillmast/model/terminal/TerminalKey.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class SpawnedChild;

// A shell on two plain pipes, without a terminal: standard input is one,
// standard output and standard error share the other's handler. Output is
// read on a thread of its own and handed to the GUI thread chunk by chunk;
// each chunk is examined on its own for the shell's OSC 7 folder reports.
// The shell runs in its own session; stop() ends its process group.
class PTYManager : public QObject
{
    Q_OBJECT

public:
    explicit PTYManager(QString homeDirectory, QObject* parent = nullptr);
    // Drops the callbacks and leaves the shell running.
    ~PTYManager() override;

    bool isRunning() const { return m_isRunning; }
    QString currentDirectory() const { return m_currentDirectory; }
    qint32 shellPID() const { return m_shellPID; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    std::function<void(const QByteArray&)> onOutput;
    std::function<void(const QString&)> onOutputString;
    std::function<void(const QString&)> onDirectoryChange;
    std::function<void(qint32 status)> onExit;

    // Throws PTYError when no file is at the shell's path, TessalError when
    // it cannot be started. Does nothing while a shell runs.
    void start(const QString& shell, const QStringList& arguments, const QMap<QString, QString>& environment,
               const std::optional<QString>& workingDirectory);
    void stop();
    void write(const QString& text);
    void write(QByteArrayView bytes);
    void write(const QByteArray& bytes) { write(QByteArrayView(bytes)); }
    void sendKey(const TerminalKey& key);
    void sendInterrupt();
    void sendEOF();
    void sendSuspend();
    void changeDirectory(const QString& path);
    void resize(int columns, int rows);

    // The line that moves a shell to the folder: "cd '<path>'" and LF, each
    // "'" written as '\''. None for a path holding a control character,
    // which the terminal would act on even inside quotes.
    static std::optional<QByteArray> cdCommand(const QString& path);

Q_SIGNALS:
    void runningChanged(bool running);
    void currentDirectoryChanged(const QString& path);
    void shellPIDChanged(qint32 pid);
    void sizeChanged(int columns, int rows);

private:
    void handleOutput(const QByteArray& chunk);
    void parseOSC7(const QByteArray& chunk);
    void onChildExited(quint64 generation, qint32 status);
    void stopReader();
    void setRunning(bool running);
    void setShellPID(qint32 pid);

    std::shared_ptr<SpawnedChild> m_child;
    std::thread m_reader;
    int m_stopReader = -1;
    quint64 m_generation = 0;
    bool m_isRunning = false;
    QString m_currentDirectory;
    qint32 m_shellPID = 0;
    int m_columns = 80;
    int m_rows = 24;
};
