#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>

#include <functional>

class CommandRegistry;
class DualPaneViewController;
class FileViewerManager;
class FileViewing;
class QuickLookCommand;
class QuickLookPreviewManager;
class QuickLookWindow;

// A main window's View (F3) and Quick Look (Ctrl+Y) commands: F3 hands the
// active pane's cursor file to the application's one viewer window, Quick
// Look shows the selection in a Quick Look window that follows the active
// pane's cursor while it is open.
class ViewerCommands : public QObject, public WindowPart
{
    Q_OBJECT

public:
    struct Services
    {
        OpeningServices opening;
        // The shared one when null.
        FileViewerManager* viewer = nullptr;
        std::function<void()> beep;
        // A single-shot QTimer when empty (see QuickLookCommand).
        std::function<void(std::function<void()>)> schedule;
    };

    ViewerCommands(DualPaneViewController& view, Services services, QObject* parent = nullptr);
    ~ViewerCommands() override;

    void registerOn(CommandRegistry& registry) override;

    FileViewing& viewing() const { return *m_viewing; }
    QuickLookCommand& quickLook() const { return *m_quickLook; }
    QuickLookPreviewManager& previews() const { return *m_previews; }
    QuickLookWindow& quickLookWindow();

private:
    DualPaneViewController& m_view;
    QuickLookPreviewManager* m_previews;
    FileViewing* m_viewing;
    QuickLookCommand* m_quickLook;
    QuickLookWindow* m_window = nullptr;
};
