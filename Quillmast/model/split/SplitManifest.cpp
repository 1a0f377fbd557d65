/*
 * Converts between manifest text and a list of part digests with an optional whole-file digest.
 * Both directions pass names through PathCodec, the same codec used for paths, so a name read here
 * can be matched with a file on disk.
 */
#include "Quillmast/model/split/SplitManifest.h"

#include "TessalCore/core/PathCodec.h"

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

}  // namespace

// Takes "AB12 *film.001" apart into the digest "ab12" and the name "film.001". Nothing is
// validated: the digest may have any length or characters, so callers must check both fields.
SplitManifest SplitManifest::parse(const QByteArray& bytes, const QString& baseName)
{
    const QString text = PathCodec::decode(bytes);
    SplitManifest manifest;
    qsizetype start = 0;
    const qsizetype end = text.size();
    while (start < end) {
        qsizetype stop = start;
        while (stop < end && !isLineBreak(text.at(stop)))
            ++stop;
        const QStringView line = QStringView(text).mid(start, stop - start);
        // A carriage return and line feed break once; an empty line between them is dropped anyway.
        start = stop + 1;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Skips empty lines as well as lines with a digest but no name.
        if (space < 0)
            continue;
        const QString digest = line.left(space).toString().toLower();
        qsizetype nameStart = space;
        while (nameStart < line.size() && line.at(nameStart) == QLatin1Char(' '))
            ++nameStart;
        if (nameStart < line.size() && line.at(nameStart) == QLatin1Char('*'))
            ++nameStart;
        const QString name = line.mid(nameStart).toString();
        // If several lines name the whole file, the last one wins. Part lines keep their order and
        // any duplicates.
        if (name == baseName)
            manifest.wholeDigest = digest;
        else
            manifest.parts.append({name, digest});
    }
    return manifest;
}

QByteArray SplitManifest::format(const QString& baseName) const
{
    QByteArray text;
    const auto line = [&text](const QString& digest, const QString& name) {
        text += PathCodec::encode(digest) + "  " + PathCodec::encode(name) + '\n';
    };
    for (const Entry& part : parts)
        line(part.digest, part.name);
    if (wholeDigest)
        line(*wholeDigest, baseName);
    return text;
}
