#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class PaneDefaults;
class PaneLoadState;
class PaneLocation;
class PaneNavigator;
class PaneRefresher;
class PaneRowState;
class PaneVirtualListing;
class ProviderSwitcher;

// A pane's tab operations, which the pane forwards here: adding, closing,
// moving and switching tabs, and the listing each inactive tab was left
// with, shown at once when the tab is entered again. GUI thread only.
class PaneTabs : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneLoadState& load;
        PaneRefresher& refresher;
        PaneNavigator& navigator;
        ProviderSwitcher& switcher;
        PaneVirtualListing& virtualListing;
        // Where the tabs are written, under the side's keys.
        PaneDefaults& defaults;
    };

    PaneTabs(PaneSide side, Parts parts);

    void addTab(const std::optional<QString>& path);
    void closeTab(int index);
    void moveTab(int from, int to);
    void switchTab(int index);
    void nextTab();
    void previousTab();
    // Shows the active tab's folder: a refresh when the pane shows it
    // already, else a navigation there.
    void showActiveTab();
    // Writes the tabs under the side's keys: local tabs by path, server
    // tabs with their saved record (never its password); tabs without a
    // record to reopen are left out.
    void persist();

    // Whether a tab has a listing kept from when it was left.
    bool hasCachedListing(const QUuid& tab) const { return m_listings.contains(tab); }

Q_SIGNALS:
    // A tab's listing was kept or let go.
    void tabListingsChanged();

private:
    struct Listing
    {
        QString path;
        QList<FileItem> items;
        qint64 totalSize = 0;
    };

    void cacheLeavingTab();
    void showCachedListing(const QUuid& tab, const QString& path);

    const PaneSide m_side;
    Parts m_parts;
    QHash<QUuid, Listing> m_listings;
};
