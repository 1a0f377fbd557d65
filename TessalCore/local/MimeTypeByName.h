#pragma once

#include <QHash>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

// The MIME type name that a file name implies by the shared MIME database's
// glob patterns alone (QMimeDatabase::MatchExtension). Globbing costs a few
// microseconds under the database's global lock, so results are kept per
// suffix: a listing of 100,000 files globs once per kind of file. Names that
// a pattern matches by more than a suffix ("CMakeLists.txt", "README*",
// "Makefile.*") are looked up one by one. Thread-safe.
class MimeTypeByName
{
public:
    static MimeTypeByName& shared();

    MimeTypeByName();

    QString nameFor(const QString& fileName);

private:
    // A case-folded pattern other than a plain "*.suffix".
    struct Pattern
    {
        QString text;
        // For a star then elements that hold no other, how many characters
        // those match; -1 for any other pattern.
        qsizetype starTailLength = -1;
    };

    static bool anyMatches(const QList<Pattern>& patterns, QStringView name);
    // Whether a pattern other than a plain "*.suffix" could match the name.
    bool hasOwnPattern(QStringView fileName) const;
    // The longest suffix, from a dot, that a plain suffix pattern names; it
    // decides the result of every other name.
    QStringView suffixKey(QStringView fileName) const;
    bool isKnownSuffix(QStringView suffix) const;
    // The name that every name of this suffix key has, fileName among them.
    QString nameForSuffix(const QString& fileName, QStringView key);
    static QString lookUp(const QString& fileName);
    // Every glob pattern of the shared MIME database.
    static QStringList globPatterns();

    void addOtherPattern(const QString& foldedPattern);

    QSet<QString> m_lowerSuffixes;
    qsizetype m_longestSuffix = 0;
    // Other patterns, case-folded, found by their first or last literal
    // character; the rest are tried on every name.
    std::array<QList<Pattern>, 128> m_byFirstChar;
    std::array<QList<Pattern>, 128> m_byLastChar;
    QList<Pattern> m_unanchored;
    // Tells this instance's answers apart in each thread's last one.
    const quint64 m_owner;

    QReadWriteLock m_lock;
    QHash<QString, QString> m_bySuffix;
};
