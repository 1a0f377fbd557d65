#pragma once

#include <QObject>

#include <memory>
#include <optional>

class FileItem;
class FileTableView;
class PaneNavigation;
class PaneRowState;
class RightButtonSelection;
class UserDefaults;

// What the mouse does to a pane's list rows: a left click moves the cursor
// and the selection (Shift adds the range from the cursor, Ctrl toggles the
// row, a plain click selects just that row, never the parent entry), a
// double click opens the row it was on, the right button paints the
// selection while the setting asks for it, and the back and forward buttons
// walk the pane's history. Group headers take no clicks.
class ListRowClicks : public QObject
{
    Q_OBJECT

public:
    ListRowClicks(PaneRowState& rows, PaneNavigation& navigation, FileTableView& list,
                  const UserDefaults& defaults, QObject* parent = nullptr);
    ~ListRowClicks() override;

    // A left click on row (-1 for none); time is the event's, in ms.
    void click(int row, Qt::KeyboardModifiers modifiers, quint64 time);
    // Opens the row, when its first click was on the same row and recent.
    void doubleClick(int row, quint64 time);
    // Rows chosen from outside the mouse, ascending: one is a plain click,
    // several become the selection with the cursor on the first.
    void selectRows(const QList<int>& rows);

Q_SIGNALS:
    // The pane's cursor or selection changed.
    void cursorOrSelectionChanged();
    void openRequested(const FileItem& item);

private:
    struct FirstClick
    {
        int row;
        quint64 time;
    };

    void plainClick(int row, quint64 time);
    void selectAsClicked(int row);
    void selectOnly(int row);
    bool isGroupHeaderRow(int row) const;

    PaneRowState& m_rows;
    PaneNavigation& m_navigation;
    std::unique_ptr<RightButtonSelection> m_rightSelection;
    std::optional<FirstClick> m_lastFirstClick;
};
