#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class PaneManager;
class PaneStatusOverlay;
class QString;
class QWidget;
class UserPrompter;
struct StoredCredential;

// What the status overlay's main button does: connects a restored
// connection that still waits (asking for its secret when it has none
// stored), reconnects a lost one, or lists the folder again. The overlay's
// buttons stay disabled while it runs; the pane's next reload decides what
// the overlay shows then. Its questions are sheets of the pane's window;
// a failure is told through the prompter, which must outlive the run.
class StatusOverlayAction
{
public:
    static QCoro::Task<> run(PaneManager& pane, PaneStatusOverlay& overlay, QWidget* window,
                             UserPrompter& prompter);

private:
    static QCoro::Task<std::optional<QString>> promptForConnectionPassword(StoredCredential credential,
                                                                           QWidget* window);
};
