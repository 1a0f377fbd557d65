#pragma once

#include <QWidget>

#include <functional>

class BookmarkManager;
class BookmarksListModel;
class QPushButton;
class QTableView;

// The bookmarks panel: the store's bookmarks, opened by double-click,
// Return or a bookmark's digit (in the other pane while Alt is held), with
// letters selecting the next bookmark whose name begins with them, Add
// Current for the folder the window was opened for, Remove, and drag to
// reorder. Choosing a bookmark or Escape closes it. It floats above its
// main window and deletes itself when closed. GUI thread.
class BookmarksWindow : public QWidget
{
    Q_OBJECT

public:
    // path, and whether it is for the pane that is not active.
    using OnSelected = std::function<void(const QString& path, bool otherPane)>;
    // Keeps a folder as a bookmark; the window shows the list again after it.
    using AddFolder = std::function<void(const QString& folder)>;

    BookmarksWindow(BookmarkManager& store, QString currentPath, OnSelected onSelected, AddFolder addFolder,
                    QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    BookmarksListModel* model() const { return m_model; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    const QString& currentPath() const { return m_currentPath; }

    // Centred on the screen, in front and active, with the list read anew.
    void showCentered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the key was the window's.
    bool handleKey(const QKeyEvent& key);
    void selectBookmark(int row, bool openInOtherPane);
    void addCurrentLocation();
    void removeSelected();
    int selectedRow() const;
    void selectRow(int row);
    bool openByShortcut(const QString& digit);
    void selectByLetter(const QString& letter);

    BookmarkManager& m_store;
    const QString m_currentPath;
    OnSelected m_onSelected;
    AddFolder m_addFolder;
    BookmarksListModel* m_model;
    QTableView* m_table;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
};
