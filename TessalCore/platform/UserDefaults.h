#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CoalescingFileWriter;

// The user's settings: one JSON file that keeps each value's type, so an
// integer, a double and a Boolean stay apart across restarts. No defaults are
// registered: an absent Boolean reads as false, and readers that treat other
// values in their own way can ask for the stored type. Reads come from memory
// and a set changes memory at once; the file follows on a thread of its own
// shortly after the last change, in one atomic replace readable by the user
// only, so no caller waits for the disk and a crash loses at most that short
// while, never the file. A file that cannot be read as settings is moved
// aside to "<file>.corrupt" and never overwritten. Thread-safe.
class UserDefaults
{
public:
    // 200 ms: long enough to gather the keys a navigation sets, and a held
    // key's run of navigations, into one write; short enough that a crash
    // loses next to nothing.
    static constexpr std::chrono::milliseconds defaultWriteDelay{200};

    enum class StoredType {
        absent,
        boolean,
        integer,
        real,
        string,
        data,
        array,
        dictionary,
    };

    // The application's defaults in $XDG_CONFIG_HOME/quillmast/defaults.json.
    // Never destroyed: the application flushes it as it quits.
    static UserDefaults& standard();

    // Puts the file's new contents in place; throws TessalError, with the
    // system's reason as its cause where there is one.
    using FileReplace = std::function<void(const QString& filePath, const QByteArray& contents)>;
    // Told the system's reason why the settings cannot be saved.
    using SaveFailureHandler = std::function<void(const QString& reason)>;

    // Defaults kept in filePath, read once now; tests make their own. The
    // file is written writeDelay after the last change, by replace (an
    // atomic replace of the file when empty). Another object of this
    // process on the same file first writes what it holds unwritten, so
    // this one reads it, as a restart would.
    explicit UserDefaults(QString filePath, std::chrono::milliseconds writeDelay = defaultWriteDelay,
                          FileReplace replace = {});
    // Writes what is still unwritten.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    // Every stored key, in sorted order.
    QStringList keys() const;
    StoredType typeOf(const QString& key) const;

    // The value as bool, qlonglong, double, QString, QByteArray, QVariantList
    // or QVariantMap (nested values likewise); invalid when absent.
    QVariant value(const QString& key) const;

    // Each typed reader answers only for a value stored with its own type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    // False when absent or not a Boolean.
    bool boolForKey(const QString& key) const;

    // Stores a Boolean, an integral number, a floating-point number, text,
    // bytes, or a list or map of those. An invalid QVariant removes the key.
    // Throws std::invalid_argument, naming the key, for any other type.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes at once and returns when every change made before the call is
    // in the file (or its write failed, which a warning reports).
    void flush() const;
    // How many times the file was written, failed writes included.
    qint64 writeCount() const;

    // The name the file was set aside as because it could not be read as
    // settings; none when it was read, or there was none.
    std::optional<QString> setAsidePath() const { return m_setAsidePath; }
    // Calls handler when saving starts to fail, once per run of failed
    // writes (a write that succeeds ends the run), on the writer's thread;
    // while a run is under way, once at once. The handler must return soon
    // and leave this object alone. An empty one stops the calls: once this
    // returns, no call of the earlier handler runs.
    void setSaveFailureHandler(SaveFailureHandler handler);

private:
    struct OpenFiles;

    void load();
    void moveAside();
    void scheduleWrite();
    QByteArray encodedSnapshot() const;
    void noteSaveFailure(std::optional<QString> reason);

    const QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    // False once the file could not be read or moved aside: writing would destroy it.
    bool m_mayWrite = true;
    std::optional<QString> m_setAsidePath;
    QMutex m_saveFailureMutex;
    // The reason of the run of failed writes under way.
    std::optional<QString> m_saveFailure;
    SaveFailureHandler m_onSaveFailure;
    // Last, so it goes first and its final write still finds the values.
    std::unique_ptr<CoalescingFileWriter> m_writer;
};
