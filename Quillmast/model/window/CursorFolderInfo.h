#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class PaneLocation;
class PaneRowState;

// How many entries the local folder under a pane's cursor holds, counted
// on the I/O pool a moment after the cursor stopped, so that running the
// cursor over many folders counts none of them.
class CursorFolderInfo : public QObject
{
    Q_OBJECT

public:
    // The wait after each cursor move; a timer of 120 ms when empty.
    explicit CursorFolderInfo(Pause pause = {}, QObject* parent = nullptr);

    // Drops the count under way; starts a new one when the cursor is on a
    // local folder (not the ".." row), else clears the text at once. Hidden
    // entries count when the pane shows them.
    void refresh(const PaneRowState& rows, const PaneLocation& location, bool showsHiddenFiles);

    // The entries of a folder, hidden ones only when asked; none when it
    // cannot be listed.
    static std::optional<int> countEntries(const QString& path, bool includeHidden);

Q_SIGNALS:
    // "17 items", or an empty text that hides the information.
    void textChanged(const QString& text);

private:
    QCoro::Task<> count(QPointer<const PaneRowState> rows, QString path, bool includeHidden,
                        quint64 generation);

    Pause m_pause;
    // Bumped to drop the count under way.
    quint64 m_generation = 0;
};
