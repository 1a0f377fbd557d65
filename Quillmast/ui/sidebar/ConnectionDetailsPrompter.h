#pragma once

#include "Quillmast/model/sidebar/ConnectionDetailsEditor.h"

// Edits a connection's extras in a ConnectionDetailsDialog, window-modal
// over the window that asked; the asking coroutine resumes when it closes.
class ConnectionDetailsPrompter : public ConnectionDetailsEditor
{
public:
    QCoro::Task<std::optional<ConnectionExtras>> edit(StoredCredential connection, QStringList groupNames,
                                                      QPointer<QObject> parentWindow) override;

    // The one the windows use; it keeps no state.
    static ConnectionDetailsPrompter& shared();
};
