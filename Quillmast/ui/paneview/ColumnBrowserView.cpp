#include "Quillmast/ui/paneview/ColumnBrowserView.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/paneview/ColumnBrowserTree.h"
#include "Quillmast/ui/paneview/ColumnBrowserModel.h"

#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// The stock view slides to its new place over a few frames; a scroll that
// lands at once can be put on a column's edge.
class UnanimatedStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Widget_Animation_Duration || hint == SH_Widget_Animate)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

ColumnBrowserView::ColumnBrowserView(PaneManager& pane, QWidget* parent)
    : QColumnView(parent)
    , m_pane(pane)
    , m_tree(new ColumnBrowserTree(this))
    , m_model(new ColumnBrowserModel(*m_tree, this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeGripsVisible(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* style = new UnanimatedStyle;
    style->setParent(this);
    setStyle(style);
    setModel(m_model);
    connect(m_tree, &ColumnBrowserTree::childrenLoaded, this, [this](const QString& folder) {
        if (!m_foldersToSync.isEmpty() && m_foldersToSync.first() == folder)
            continueSync();
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        itemClicked(index.data(ColumnBrowserModel::PathRole).toString());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        itemDoubleClicked(index.data(ColumnBrowserModel::PathRole).toString());
    });
}

void ColumnBrowserView::rebuild()
{
    m_showedHidden = m_pane.showHiddenFiles();
    m_tree->rebuild(m_showedHidden);
    m_model->reset();
    syncToCurrentPath();
}

void ColumnBrowserView::reloadIfNeeded()
{
    if (m_showedHidden != m_pane.showHiddenFiles()) {
        rebuild();
        return;
    }
    if (m_syncedPath == m_pane.currentPath())
        return;
    syncToCurrentPath();
}

// The sync follows the tree's signal rather than awaiting it, so a view that
// goes mid-sync leaves no suspended wait behind.
void ColumnBrowserView::syncToCurrentPath()
{
    const QString path = m_pane.currentPath();
    m_syncedPath = path;
    m_syncTarget = path;
    m_foldersToSync = ColumnBrowserTree::folderChain(path);
    continueSync();
}

// Each column's folder is read before the browser can select in it.
void ColumnBrowserView::continueSync()
{
    while (!m_foldersToSync.isEmpty()) {
        const QString folder = m_foldersToSync.first();
        if (!m_tree->children(folder)) {
            m_tree->request(folder);
            return;
        }
        m_foldersToSync.removeFirst();
        m_model->fetchMore(m_model->indexOf(folder));
    }
    {
        const QScopedValueRollback<bool> suppress(m_suppressAction, true);
        setCurrentIndex(m_model->indexOf(m_syncTarget));
    }
    if (m_pane.columnBrowserSelection())
        m_pane.setColumnBrowserSelection(std::nullopt);
    Q_EMIT synced();
}

// The stock view puts the right edge of the column after the current one at
// the viewport's edge, which leaves a sliver of some earlier column at the
// left; the left edge goes back to where that column starts.
void ColumnBrowserView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QColumnView::scrollTo(index, hint);
    // The stock view finishes a change of folder (the new folder's column
    // shown, the selection handed to its parent's column) when its slide
    // ends or when it need not scroll; a scroll without a slide skips it.
    QMetaObject::invokeMethod(this, "_q_changeCurrentColumn");
    QScrollBar* bar = horizontalScrollBar();
    int edge = 0;
    for (const int width : columnWidths()) {
        if (edge + width > bar->value())
            break;
        edge += width;
    }
    bar->setValue(edge);
}

std::optional<FileItem> ColumnBrowserView::itemAt(const QString& path) const
{
    const QModelIndex index = m_model->indexOf(path);
    if (!index.isValid())
        return std::nullopt;
    return m_model->item(index);
}

void ColumnBrowserView::itemClicked(const QString& path)
{
    if (m_suppressAction)
        return;
    const std::optional<FileItem> item = itemAt(path);
    if (!item)
        return;
    m_pane.setColumnBrowserSelection(QList<FileItem>{*item});
    // The next view update must not pull the browser back to the old folder.
    m_syncedPath = item->parentPath();
    moveToParentAndSelect(*item);
}

QCoro::Task<> ColumnBrowserView::moveToParentAndSelect(FileItem item)
{
    QPointer<ColumnBrowserView> self(this);
    const QString parent = item.parentPath();
    if (m_pane.currentPath() != parent) {
        auto navigation = m_pane.navigate(parent);
        co_await navigation;
        if (!self)
            co_return;
    }
    selectLeafInPane(item.path());
}

void ColumnBrowserView::selectLeafInPane(const QString& path)
{
    const QList<FileItem>& rows = m_pane.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).path() == path) {
            m_pane.setCursorIndex(row);
            m_pane.setSelectedIndices({row});
            return;
        }
    }
}

void ColumnBrowserView::itemDoubleClicked(const QString& path)
{
    const std::optional<FileItem> item = itemAt(path);
    if (!item)
        return;
    if (item->isDirectory()) {
        m_syncedPath = item->path();
        m_pane.navigate(item->path());
        return;
    }
    for (const FileItem& row : m_pane.filteredItems()) {
        if (row.path() == item->path()) {
            Q_EMIT openRequested(row);
            return;
        }
    }
    Q_EMIT openWithDefaultAppRequested(*item);
}
