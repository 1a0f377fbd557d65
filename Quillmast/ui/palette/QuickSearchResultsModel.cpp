/*
 * Adapts the controller's results to a flat Qt list model without keeping a copy: row count, name
 * and icon are read from the controller at each request.
 */
#include "Quillmast/ui/palette/QuickSearchResultsModel.h"

#include "Quillmast/model/palette/QuickSearchController.h"
#include "TessalCore/core/PathCodec.h"

QuickSearchResultsModel::QuickSearchResultsModel(const QuickSearchController& controller, IconSource icons,
                                                 QObject* parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
    , m_icons(std::move(icons))
{
}

int QuickSearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_controller.resultCount();
}

// The cell shows the name alone, also for results deep in the subtree.
QVariant QuickSearchResultsModel::data(const QModelIndex& index, int role) const
{
    // A view may still ask for a row that the controller has since dropped, before reload
    // announces the change.
    if (!index.isValid() || index.row() >= m_controller.resultCount())
        return {};
    const FileItem& item = m_controller.resultAt(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = PathCodec::displayText(item.name());
        return item.isDirectory() ? name + QLatin1Char('/') : name;
    }
    case Qt::DecorationRole: return m_icons(item);
    default: return {};
    }
}

void QuickSearchResultsModel::reload()
{
    // The controller has already changed, so the reset encloses nothing and just makes views
    // discard their indexes and ask again.
    beginResetModel();
    endResetModel();
}
