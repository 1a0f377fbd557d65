#pragma once

#include "Quillmast/model/clipboard/ClipboardFormats.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class ClipboardAccess;
class CommandRegistry;
class DualPaneController;
class FileItem;
class PaneRowState;
class PasteAndDrop;
class ProviderInstances;
class TessalProvider;

// Copy, Cut and Paste of files between the panes and the desktop's
// clipboard. Local items go on it as file URLs that other file managers
// read, with the cut state in the content itself; items of any other
// provider go as that provider instance's paths, never as file URLs of a
// local path that happens to read the same. A paste copies, or moves what
// was cut, into the active pane's folder and then empties the clipboard
// after a cut, unless something else was put on it meanwhile.
// GUI thread only.
class ClipboardCommands : public QObject
{
    Q_OBJECT

public:
    ClipboardCommands(DualPaneController& panes, ClipboardAccess& clipboard, PasteAndDrop& paste,
                      ProviderInstances& instances, QObject* parent = nullptr);

    // copyToClipboard, cutToClipboard and pasteFromClipboard.
    void registerOn(CommandRegistry& registry);

    // False when the active pane offers no item: the clipboard stays as it was.
    bool copySelectedToClipboard(bool cut);
    QCoro::Task<> pasteFromClipboard();
    // Whether a paste would find anything.
    bool canPaste() const;

    // The items a copy, cut or drag from pane takes: the selection, else the
    // cursor item; never the parent entry or a group header.
    static QList<FileItem> itemsToCarry(const PaneRowState& rows);
    // What a copy, cut or drag of items listed by provider carries.
    static ClipboardFormats formatsFor(const QList<FileItem>& items,
                                       const std::shared_ptr<TessalProvider>& provider, bool cut,
                                       ProviderInstances& instances);

private:
    DualPaneController& m_panes;
    ClipboardAccess& m_clipboard;
    PasteAndDrop& m_paste;
    ProviderInstances& m_instances;
};
