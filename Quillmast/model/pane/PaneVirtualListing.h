#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class NotificationCenter;
class PaneLoadState;
class PaneLocation;
class PaneRowState;
class TagSearch;

// A pane's virtual listings: items handed over by a caller (search results)
// or the local items that carry a tag, shown under a label while the pane's
// provider and folder stay as they were. GUI thread only.
class PaneVirtualListing : public QObject
{
    Q_OBJECT

public:
    // Where tag searches look; TagSearch::defaultRoots() when empty.
    using SearchRoots = std::function<QStringList()>;

    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneLoadState& load;
        NotificationCenter& notifications;
        Clock& clock;
    };

    // pane posts the pane's notifications and ends with it.
    PaneVirtualListing(QObject& pane, Parts parts, SearchRoots searchRoots = {});
    ~PaneVirtualListing();
    PaneVirtualListing(const PaneVirtualListing&) = delete;
    PaneVirtualListing& operator=(const PaneVirtualListing&) = delete;

    void loadVirtualResults(const QString& label, QList<FileItem> items);
    // Shows "Tag: " + name, filled in batches as the search finds items.
    void searchByTag(const QString& name);
    // Instead of listing the provider while a virtual listing is shown: a
    // tag search searches again; local results that went are dropped, as
    // checked on the I/O pool. A check overtaken by new rows changes nothing.
    QCoro::Task<> refreshVirtualView();
    // Ends the virtual listing and stops its tag search, listing nothing:
    // the caller lists the folder it shows next.
    void leaveWithoutRefresh();

    const std::optional<QString>& activeTagSearchName() const { return m_activeTagSearchName; }

Q_SIGNALS:
    void tagSearchQueryChanged();
    void activeTagSearchNameChanged();

private:
    void setActiveTagSearchName(std::optional<QString> name);
    void stopTagSearch();
    void cancelRunningListing();
    void processTagSearchResults();
    void postStateDidChange();

    QObject& m_pane;
    Parts m_parts;
    SearchRoots m_searchRoots;
    std::unique_ptr<TagSearch> m_tagSearchQuery;
    std::optional<QString> m_activeTagSearchName;
};
