#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The user's settings: one JSON file that keeps each value's type, so an
// integer, a double and a Boolean stay apart across restarts. No defaults are
// registered: an absent Boolean reads as false, and readers that treat other
// values in their own way can ask for the stored type. Every set is written through
// at once, atomically and readable by the user only. A file that cannot be
// read as settings is moved aside to "<file>.corrupt" and never overwritten.
// Thread-safe.
class UserDefaults
{
public:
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
    static UserDefaults& standard();

    // Defaults kept in filePath, read once now; tests make their own.
    explicit UserDefaults(QString filePath);

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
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

private:
    void load();
    void moveAside();
    void save() const;

    const QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    // False once the file could not be read or moved aside: writing would destroy it.
    bool m_mayWrite = true;
};
