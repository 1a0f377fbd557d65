#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The SHA-256 of a content given piece by piece, so a file's content can be
// recognised again without keeping it in memory.
class ContentDigest
{
public:
    ContentDigest();
    ~ContentDigest();
    ContentDigest(ContentDigest&&) noexcept;
    ContentDigest& operator=(ContentDigest&&) noexcept;

    void add(const QByteArray& piece);
    // The digest of everything added; the object is spent afterwards.
    QByteArray finish();

    // The digest of a local file, read in bounded pieces. Blocking; throws
    // TessalError naming the path when the file cannot be read.
    static QByteArray ofFile(const QString& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
