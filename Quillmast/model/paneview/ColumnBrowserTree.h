#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class LocalProvider;

// The folders the column browser shows, read straight from the local disk
// from "/" down, each read once on a worker and kept until the next
// rebuild: a file added on disk shows only after a rebuild. Within a folder,
// folders come before files, each in case-insensitive order of names. An
// unreadable folder has no children. GUI thread only.
class ColumnBrowserTree : public QObject
{
    Q_OBJECT

public:
    static inline const QString rootPath = QStringLiteral("/");

    explicit ColumnBrowserTree(QObject* parent = nullptr);
    ~ColumnBrowserTree() override;

    bool showsHidden() const { return m_showHidden; }
    // Forgets every folder read; later reads list hidden items when showHidden.
    void rebuild(bool showHidden);

    // The children of folder once read; null while unread.
    const QList<FileItem>* children(const QString& folder) const;
    // Starts reading folder unless it is read or being read; childrenLoaded
    // tells when it is known (unless a rebuild comes first).
    void request(const QString& folder);

    // "/", "/a", "/a/b" for "/a/b": the folders of the columns down to path.
    static QStringList folderChain(const QString& path);
    // The browser's order: folders first, then by name, ignoring case.
    static void sortChildren(QList<FileItem>& children);

Q_SIGNALS:
    // folder's children are known.
    void childrenLoaded(const QString& folder);

private:
    QCoro::Task<> read(QString folder);

    std::shared_ptr<LocalProvider> m_provider;
    QHash<QString, QList<FileItem>> m_children;
    QSet<QString> m_reading;
    quint64 m_generation = 0;
    bool m_showHidden = false;
};
