#pragma once

#include "Quillmast/model/clipboard/ClipboardContent.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

struct Alert;
class PaneManager;
class PasteAndDrop;
class ProviderInstances;
class UserDefaults;
class UserPrompter;

// Files dropped on a pane's list: which folder takes them, whether they
// move or are copied, and carrying the drop out through the paste batch
// after the question the user may want first. The drop itself is taken
// at once; the transfer runs afterwards. GUI thread only.
class PaneDrop : public QObject
{
    Q_OBJECT

public:
    static inline const QString confirmSettingKey = QStringLiteral("confirmDragAndDrop");

    // What is known of a drag while it hovers over a list.
    struct Source
    {
        // It started in a pane's list of this application.
        bool isPaneList = false;
        // Its source lets the items be moved.
        bool offersMove = false;
        // Alt or Ctrl is held.
        bool copyKeyHeld = false;
    };

    PaneDrop(PasteAndDrop& paste, ProviderInstances& instances, UserPrompter& prompter,
             UserDefaults& defaults, QPointer<QObject> window, QObject* parent = nullptr);

    // Between the panes a move unless Alt or Ctrl asks for a copy; from
    // other applications always a copy.
    static bool isMove(const Source& source);
    // The folder a drop on row goes into: the row's own path for a folder
    // row (the parent entry's is the parent folder); the pane's folder for
    // no row, a row below the last or a group header; none for a file row.
    static std::optional<QString> targetFolder(const PaneManager& pane, int row);
    // Whether content may go into folder of pane: local files, or items of
    // a connection that is still open, but never a folder into itself or
    // below itself.
    bool accepts(const ClipboardContent& content, const PaneManager& pane, const QString& folder) const;
    // "Move 3 items to “Documents”?", with the folder's path below.
    static Alert confirmation(int count, const QString& folder, bool isMove);

    // Asks first when the user wants it, then transfers. Returns when the
    // transfer ended, or at once when the user cancelled or the pane closed.
    QCoro::Task<> carryOut(ClipboardContent content, QString folder, PaneManager& pane, bool isMove);

private:
    PasteAndDrop& m_paste;
    ProviderInstances& m_instances;
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    QPointer<QObject> m_window;
};
