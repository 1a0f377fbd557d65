#pragma once

#include <QByteArray>

#include <functional>

// Bounded pieces of a file's content, so a transfer never holds a whole file.
namespace ByteStream {

// The size of the pieces the providers hand out and ask for.
inline constexpr qsizetype chunkBytes = 1024 * 1024;

// Takes the next piece of a file being read.
using Sink = std::function<void(const QByteArray& piece)>;
// Gives the next piece of a file being written; an empty piece ends it.
using Source = std::function<QByteArray()>;

}  // namespace ByteStream
