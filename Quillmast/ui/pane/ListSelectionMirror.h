#pragma once

#include <QList>
#include <QObject>
#include <QSet>

class FileTableView;
class PaneManager;

// Keeps a pane list's own row selection equal to the pane's selection, or
// to the cursor row while nothing is selected, so that accessibility
// clients read what the user sees; the parent entry and group headers are
// never reported as selected. What a client selects in the list comes
// back as rowsSelected. GUI thread only.
class ListSelectionMirror : public QObject
{
    Q_OBJECT

public:
    ListSelectionMirror(PaneManager& pane, FileTableView& list, QObject* parent = nullptr);

    // Copies the pane's selection into the list when it changed since the
    // last copy, and tells clients where the cursor went.
    void mirror();
    // The list's rows were rebuilt: the next mirror copies everything again.
    void invalidate() { m_mirroredCursor = -1; }
    // Whether the list's selection is being changed by the pane itself;
    // changes made meanwhile are not a client's.
    bool isMirroring() const { return m_isMirroring; }
    void setMirroring(bool mirroring) { m_isMirroring = mirroring; }

Q_SIGNALS:
    // The rows a client selected, ascending, without group headers; never empty.
    void rowsSelected(const QList<int>& rows);

private:
    void listSelectionDidChange();
    void announceCursor();

    PaneManager& m_pane;
    FileTableView& m_list;
    bool m_isMirroring = false;
    int m_mirroredCursor = -1;
    QSet<int> m_mirroredSelection;
};
