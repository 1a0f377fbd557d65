#pragma once

#include <QByteArray>
#include <QString>

// The file an archive tool writes while it creates an archive: a hidden
// sibling of the final archive, unique to the run, that takes the final
// name by one rename only once the tool has succeeded. Until then the final
// name holds what it held before; a partial archive dropped before commit()
// is removed. A replaced archive keeps its mode (and owner, where allowed),
// and a link at the final name is written through to its target.
class PartialArchive
{
public:
    // Throws ArchiveError::creationFailed naming finalPath when a folder or
    // another item that is not a file stands there: it is never removed.
    explicit PartialArchive(const QString& finalPath);
    ~PartialArchive();
    PartialArchive(const PartialArchive&) = delete;
    PartialArchive& operator=(const PartialArchive&) = delete;

    // Where the tool writes; it ends with the final name, suffix included.
    QString path() const;
    // Renames the written partial archive over the final name. Throws
    // TessalError naming the final path.
    void commit();
    // Names the written partial archive only where nothing stands: an item
    // that took the final name meanwhile stays and the partial archive goes.
    // Throws TessalError naming the final path.
    void commitAsNew();

private:
    QString m_finalPath;
    QByteArray m_target;
    QByteArray m_partial;
    bool m_committed = false;
};
