#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// One matching line as rg prints it with "--null": the path, a NUL, then
// line number ":" text. The path is read whole (a line break in it stays),
// then split as the line "path:number:text" would be at every ":", so a
// path holding ":" is cut at its first one.
struct RipgrepHit
{
    QString path;
    std::optional<qint64> line;
    // The text up to its first line break, trimmed and cut to 80
    // characters; none when it is blank.
    std::optional<QString> context;

    // None when the line holds fewer than three fields.
    static std::optional<RipgrepHit> parse(QByteArrayView path, QByteArrayView rest);
};
