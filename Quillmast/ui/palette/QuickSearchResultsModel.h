#pragma once

#include <QAbstractListModel>
#include <QIcon>

#include <functional>

class FileItem;
class QuickSearchController;

// The rows of a Quick Search panel: its controller's results, each named
// (a folder with "/" after it) and given its icon only when a view asks for
// the row, so a folder of 100,000 items costs the rows on screen.
class QuickSearchResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using IconSource = std::function<QIcon(const FileItem&)>;

    QuickSearchResultsModel(const QuickSearchController& controller, IconSource icons,
                            QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The controller's results changed.
    void reload();

private:
    const QuickSearchController& m_controller;
    const IconSource m_icons;
};
