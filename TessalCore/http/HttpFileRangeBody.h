#pragma once

#include "TessalCore/http/HttpBodySource.h"

#include <QByteArray>
#include <QString>

// A byte range of a local file as a request body, read from disk as it is
// sent, or once into memory (load) where its bytes are wanted twice, to hash
// and to send. The range is cut to the file's length when opened (a file
// that shrank sends what is left). Owns its descriptor; each part of an
// upload opens its own.
class HttpFileRangeBody : public HttpBodySource
{
public:
    // Throws what RegularFileReader::open throws: notFound(path) for a
    // missing file, notAFile(path) for a folder, FIFO, socket or device.
    HttpFileRangeBody(const QString& path, qint64 offset, qint64 length);
    ~HttpFileRangeBody() override;
    HttpFileRangeBody(const HttpFileRangeBody&) = delete;
    HttpFileRangeBody& operator=(const HttpFileRangeBody&) = delete;

    qint64 size() const override { return m_length; }
    void restart() override { m_position = 0; }
    qint64 read(char* data, qint64 maxSize) override;
    // The loaded bytes, once load() has run.
    const char* inMemory() const override { return m_isLoaded ? m_loaded.constData() : nullptr; }

    // Reads the whole range into memory with one pass, hashing each piece
    // as it arrives; read() and sha256Hex() then serve those bytes and the
    // file is read no more. The bytes go into storage, whose memory is
    // reused where nothing else holds it (a sender's buffer from part to
    // part), and the body shares them. Throws the file system's error, EIO
    // for a file cut short meanwhile.
    void load(QByteArray& storage);
    void load();

    // The SHA-256 of the range in lower-case hex: of the bytes loaded, else
    // read through once.
    QByteArray sha256Hex();

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_offset = 0;
    qint64 m_length = 0;
    qint64 m_position = 0;
    QByteArray m_loaded;
    QByteArray m_loadedHash;
    bool m_isLoaded = false;
};
