/*
 * Pairs the kind of a split or combine failure with the name it concerns and words the message
 * when asked. The constructor is private, so errors are made by the factory that fits the kind,
 * which also decides what the subject means.
 */
#include "Quillmast/model/split/SplitCombineError.h"

#include <QFileInfo>

SplitCombineError::SplitCombineError(Kind kind, QString subject)
    : m_kind(kind)
    , m_subject(std::move(subject))
{
}

SplitCombineError SplitCombineError::cannotOpen(const QString& path)
{
    return {Kind::cannotOpen, path};
}

SplitCombineError SplitCombineError::noParts(const QString& baseName)
{
    return {Kind::noParts, baseName};
}

SplitCombineError SplitCombineError::missingPart(const QString& partName)
{
    return {Kind::missingPart, partName};
}

SplitCombineError SplitCombineError::checksumMismatch(const QString& name)
{
    return {Kind::checksumMismatch, name};
}

QString SplitCombineError::errorDescription() const
{
    switch (m_kind) {
    case Kind::cannotOpen:
        // For "/tmp/a.iso" the message names "a.iso", while subject() still returns the full path.
        return QStringLiteral("Couldn’t open ") + QFileInfo(m_subject).fileName() + QStringLiteral(".");
    case Kind::noParts: return QStringLiteral("No parts found for “") + m_subject + QStringLiteral("”.");
    case Kind::missingPart: return QStringLiteral("Part “") + m_subject + QStringLiteral("” is missing.");
    case Kind::checksumMismatch:
        // The last sentence holds because a combine checks its digests before it renames the
        // temporary to the output.
        return QStringLiteral("Checksum mismatch in “") + m_subject
            + QStringLiteral("” — it’s corrupt or from a different split. Nothing was written.");
    }
    return {};
}
