#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text of bytes that are valid UTF-8, nothing otherwise: for what tools
// print and files hold as text. File names go through PathCodec instead.
std::optional<QString> decodeStrictUtf8(const QByteArray& bytes);
