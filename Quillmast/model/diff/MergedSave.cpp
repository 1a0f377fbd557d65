/*
 * Saves in two passes: the first checks every side against its stamp and encodes it, the second
 * writes. A refusal in the first pass therefore leaves all files as they were, even when only the
 * last side is at fault. The closing comparison also supplies fresh stamps, which a following save
 * needs because the old ones describe the replaced files.
 */
#include "Quillmast/model/diff/MergedSave.h"

#include "Quillmast/model/diff/DiffEngine.h"
#include "Quillmast/model/diff/LocalBytes.h"
#include "Quillmast/model/diff/LocalText.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/SafeFileWriter.h"

#include <QCryptographicHash>

bool MergedSave::isUnchanged(const QString& path, const std::optional<DiffFileStamp>& stamp)
{
    // Without a stamp there is nothing to compare with, so the side counts as changed and save()
    // refuses it.
    if (!stamp)
        return false;
    const LocalBytes now = LocalBytes::read(path, LocalText::maxBytes);
    return now.problem.isEmpty() && !now.tooLarge && now.bytes.size() == stamp->size
        && now.modifiedNs == stamp->modifiedNs
        && QCryptographicHash::hash(now.bytes, QCryptographicHash::Sha256) == stamp->digest;
}

MergedSaveOutcome MergedSave::save(const QList<MergedSide>& sides, const QString& leftPath,
                                   const QString& rightPath)
{
    MergedSaveOutcome outcome;
    QList<QByteArray> contents;
    for (const MergedSide& side : sides) {
        if (!isUnchanged(side.path, side.stamp)) {
            outcome.changedPath = side.path;
            return outcome;
        }
        const std::optional<QByteArray> bytes = DiffEngine::encode(side.text, side.encoding);
        if (!bytes) {
            outcome.error = side.path + QStringLiteral(": the merged text has characters ")
                + QString::fromLatin1(side.encoding) + QStringLiteral(" cannot hold.");
            return outcome;
        }
        contents.append(*bytes);
    }
    for (qsizetype i = 0; i < sides.size(); ++i) {
        try {
            SafeFileWriter::write(sides.at(i).path, contents.at(i), true);
        } catch (const TessalError& error) {
            // Sides already written stay written, and comparison stays empty.
            outcome.error = error.errorDescription();
            return outcome;
        }
    }
    outcome.comparison = FileComparison::read(leftPath, rightPath);
    return outcome;
}
