#pragma once

#include "Quillmast/model/externaltools/ExternalTool.h"
#include "Quillmast/ui/menu/DesktopMenu.h"
#include "TessalCore/core/FileItem.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class FileOpener;
class TessalProvider;

// The "Open With" submenu of one file: the desktop's applications for the
// file's type, the default first, then the user's external tools for it,
// then "Other..." for any application. The
// applications are looked up once, off the GUI thread, when the submenu
// first opens. A server's or an archive's file opens as a private local
// copy, never as a local file that happens to have its path.
class OpenWithMenu : public DesktopMenu
{
    Q_OBJECT

public:
    static inline const QString otherTitle = QStringLiteral("Other...");

    // dialogParent is where "Other..." shows its chooser.
    OpenWithMenu(FileItem item, std::shared_ptr<TessalProvider> provider, FileOpener& opener,
                 QWidget* dialogParent, QWidget* parent = nullptr, const QList<ExternalTool>& tools = {});

    // Starts the lookup, once; what opening the submenu does.
    void fillOnce();

Q_SIGNALS:
    // The applications are in the submenu (none, when the desktop knows none).
    void applicationsListed();

private:
    QCoro::Task<> fill();
    void chooseOther();

    FileItem m_item;
    std::shared_ptr<TessalProvider> m_provider;
    QPointer<FileOpener> m_opener;
    QPointer<QWidget> m_dialogParent;
    QAction* m_other;
    // What the applications go before: the first tool, else "Other...".
    QAction* m_afterApplications;
    bool m_filled = false;
};
