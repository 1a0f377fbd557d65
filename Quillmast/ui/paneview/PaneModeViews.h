#pragma once

#include "Quillmast/model/pane/ViewMode.h"

#include <QObject>

class ColumnBrowserView;
class FileItem;
class IconCollectionView;
class PaneManager;
class QStackedWidget;
class RetroColumnView;
class Theme;
class ThemeManager;
class ThumbnailCache;
class UserDefaults;

// The file views of a pane's modes beside its list, each made the first
// time its mode is shown, and which of them the pane's stacked area shows.
// The column browser reads the local disk: a pane elsewhere shows its list
// in that mode.
class PaneModeViews : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ThumbnailCache* thumbnails = nullptr;
        const ThemeManager* themes = nullptr;
        const UserDefaults* defaults = nullptr;
    };

    PaneModeViews(PaneManager& pane, QStackedWidget& stack, QWidget& list, const Services& services,
                  QObject* parent = nullptr);

    IconCollectionView* iconView() const { return m_iconView; }
    RetroColumnView* retroView() const { return m_retroView; }
    ColumnBrowserView* columnBrowser() const { return m_browser; }
    QWidget* shown() const;

    // Shows the mode's view; a view that comes into sight takes the pane's
    // rows, the browser reads the disk anew.
    void show(ViewMode mode, bool isLocal);
    // Shows the mode's view with the pane's rows or folder.
    void reload(ViewMode mode, bool isLocal);
    // Shows the pane's cursor and selection in the view on screen.
    void refreshCursorAndSelection();
    void applyTheme(const Theme& theme);

Q_SIGNALS:
    // A mouse press in a view, before the view handles it.
    void clicked();
    // A row to open as the pane opens items.
    void openRequested(const FileItem& item);
    // A file of the browser that is not among the pane's rows.
    void openWithDefaultAppRequested(const FileItem& item);
    void quickFilterRequested();

private:
    QWidget* viewFor(ViewMode mode, bool isLocal);
    // Shows the mode's view; false when it was shown already.
    bool switchTo(ViewMode mode, bool isLocal);
    void reloadShown();

    PaneManager& m_pane;
    QStackedWidget& m_stack;
    QWidget& m_list;
    const Services m_services;
    IconCollectionView* m_iconView = nullptr;
    RetroColumnView* m_retroView = nullptr;
    ColumnBrowserView* m_browser = nullptr;
};
