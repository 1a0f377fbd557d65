#pragma once

#include <QList>
#include <QObject>
#include <QScopedValueRollback>
#include <QSet>

class FileTableView;
class PaneRowState;

// Keeps a pane list's own row selection equal to the pane's selection, or
// to the cursor row while nothing is selected, so that accessibility
// clients read what the user sees; the parent entry and group headers are
// never reported as selected. What a client selects in the list comes
// back as rowsSelected. GUI thread only.
class ListSelectionMirror : public QObject
{
    Q_OBJECT

public:
    ListSelectionMirror(PaneRowState& pane, FileTableView& list, QObject* parent = nullptr);

    // Copies the pane's selection into the list when it changed since the
    // last copy, and tells clients where the cursor went.
    void mirror();
    // The list's rows were rebuilt: the next mirror copies everything again.
    void invalidate() { m_mirroredCursor = -1; }
    // Runs a change of the list's rows made by the pane itself: the
    // selection changes it causes are no client's.
    template <typename Change> void withoutReporting(Change change)
    {
        const QScopedValueRollback guard(m_isMirroring, true);
        change();
    }

Q_SIGNALS:
    // The rows a client selected, ascending, without group headers; never empty.
    void rowsSelected(const QList<int>& rows);

private:
    void listSelectionDidChange();
    void announceCursor();

    PaneRowState& m_pane;
    FileTableView& m_list;
    bool m_isMirroring = false;
    int m_mirroredCursor = -1;
    QSet<int> m_mirroredSelection;
};
