/*
 * Caches folder listings by path and fills the cache from worker threads. A request starts a read
 * only for a path that is neither cached nor in progress; the listing is sorted on the worker,
 * stored back on the calling side and then announced by signal. A generation counter ties each
 * read to the rebuild it began under, so late results of an earlier one are discarded.
 */
#include "Quillmast/model/paneview/ColumnBrowserTree.h"

#include "Quillmast/model/async/Background.h"
#include "TessalCore/local/LocalProvider.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>

namespace {

// Light records: the browser needs names, kinds, sizes and dates, not tags.
QList<FileItem> readFolder(LocalProvider& provider, const QString& folder, bool showHidden)
{
    QList<FileItem> children;
    try {
        for (FileItem& item : provider.lsFast(folder, showHidden).drain())
            children.append(std::move(item));
    } catch (const std::exception&) {
        // Entries gathered before the error are dropped too. The empty list is cached like any
        // other, so the folder is not tried again until a rebuild.
        return {};
    }
    ColumnBrowserTree::sortChildren(children);
    return children;
}

}  // namespace

ColumnBrowserTree::ColumnBrowserTree(QObject* parent)
    : QObject(parent)
    , m_provider(std::make_shared<LocalProvider>(rootPath))
{
}

ColumnBrowserTree::~ColumnBrowserTree() = default;

void ColumnBrowserTree::rebuild(bool showHidden)
{
    m_showHidden = showHidden;
    m_children.clear();
    m_reading.clear();
    // Makes reads still under way stale: a read begun at generation 4 finds 5 on return and stores
    // nothing.
    ++m_generation;
}

const QList<FileItem>* ColumnBrowserTree::children(const QString& folder) const
{
    const auto found = m_children.constFind(folder);
    // The pointer leads into the hash, so use it before the next insert or rebuild and do not keep
    // it.
    return found == m_children.cend() ? nullptr : &*found;
}

void ColumnBrowserTree::request(const QString& folder)
{
    if (!m_children.contains(folder) && !m_reading.contains(folder))
        read(folder);
}

QCoro::Task<> ColumnBrowserTree::read(QString folder)
{
    QPointer<ColumnBrowserTree> self(this);
    const quint64 generation = m_generation;
    m_reading.insert(folder);
    // Everything is captured by value, and the shared provider stays alive even if the tree is
    // destroyed during the read.
    auto work = onIoPool([provider = m_provider, folder, hidden = m_showHidden] {
        return readFolder(*provider, folder, hidden);
    });
    QList<FileItem> children = co_await work;
    // A stale read must not touch m_reading, since the same folder may already be in it again for
    // a newer read.
    if (!self || generation != m_generation)
        co_return;
    m_reading.remove(folder);
    // Stored before the signal, so a listener can call children(folder) at once.
    m_children.insert(folder, std::move(children));
    Q_EMIT childrenLoaded(folder);
}

QStringList ColumnBrowserTree::folderChain(const QString& path)
{
    QStringList chain{rootPath};
    QString folder;
    // Skipping empty parts makes "/a//b/" give "/", "/a", "/a/b", and "/" give the root alone.
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + component;
        chain.append(folder);
    }
    return chain;
}

void ColumnBrowserTree::sortChildren(QList<FileItem>& children)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that collate as equal, such as those differing only in case, keep the order they were
    // listed in.
    std::stable_sort(children.begin(), children.end(), [&collator](const FileItem& a, const FileItem& b) {
        if (a.isDirectory() != b.isDirectory())
            return a.isDirectory();
        return collator.compare(a.name(), b.name()) < 0;
    });
}
