/*
 * Composes the message about colliding names once, at construction, so that what can hand out
 * stored bytes without allocating or throwing.
 */
#include "Quillmast/model/transfer/NameCollisionError.h"

#include "Quillmast/model/alerts/DisplayName.h"

// m_what must stay the last member declared: errorDescription reads the other three, and members
// are initialised in order of declaration.
NameCollisionError::NameCollisionError(QString sourceFolder, QStringList names, QString destinationFolder)
    : m_sourceFolder(std::move(sourceFolder))
    , m_names(std::move(names))
    , m_destinationFolder(std::move(destinationFolder))
    , m_what(errorDescription().toUtf8())
{
}

QString NameCollisionError::errorDescription() const
{
    QStringList quoted;
    for (const QString& name : m_names)
        quoted.append(DisplayName::quoted(name));
    return quoted.join(QStringLiteral(" and ")) + QStringLiteral(" in ") + DisplayName::quoted(m_sourceFolder)
        + QStringLiteral(" would get the same name in ") + DisplayName::quoted(m_destinationFolder)
        + QStringLiteral(", so one would replace the other. Rename one of them first.");
}
