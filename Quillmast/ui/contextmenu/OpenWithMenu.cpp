/*
 * Builds the submenu in two stages. The constructor adds the tools and "Other..." at once; the
 * first showing starts a coroutine that looks the applications up on an I/O pool and then inserts
 * them above what is already there. m_afterApplications marks that place, so late results still
 * come first. A choice hands the item and its provider to the opener, which is held weakly: once
 * it is gone, a choice does nothing.
 */
#include "Quillmast/ui/contextmenu/OpenWithMenu.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/externaltools/ExternalTool.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"
#include "TessalCore/core/TessalProvider.h"

#include <QDir>
#include <QIcon>

namespace {

QIcon iconOf(const DesktopApplication& application)
{
    if (application.icon.isEmpty())
        return QIcon();
    if (QDir::isAbsolutePath(application.icon))
        return QIcon(application.icon);
    return QIcon::fromTheme(application.icon);
}

}  // namespace

OpenWithMenu::OpenWithMenu(FileItem item, std::shared_ptr<TessalProvider> provider, FileOpener& opener,
                           QWidget* dialogParent, QWidget* parent, const QList<ExternalTool>& tools)
    : DesktopMenu(QStringLiteral("Open With"), parent)
    , m_item(std::move(item))
    , m_provider(std::move(provider))
    , m_opener(&opener)
    , m_dialogParent(dialogParent)
    , m_other(addAction(otherTitle))
    , m_afterApplications(m_other)
{
    for (const ExternalTool& tool : tools) {
        auto* action = new QAction(tool.name, this);
        connect(action, &QAction::triggered, this, [this, tool] {
            if (m_opener)
                m_opener->openFileWithTool(m_item, m_provider, tool);
        });
        insertAction(m_other, action);
        // The first tool becomes the insertion point and later tools leave it alone. With tools A
        // and B the finished menu reads: applications, separator, A, B, separator, "Other...".
        if (m_afterApplications == m_other)
            m_afterApplications = action;
    }
    if (!tools.isEmpty())
        insertSeparator(m_other);
    connect(m_other, &QAction::triggered, this, &OpenWithMenu::chooseOther);
    connect(this, &QMenu::aboutToShow, this, &OpenWithMenu::fillOnce);
}

void OpenWithMenu::fillOnce()
{
    if (m_filled)
        return;
    // Set before the lookup starts, so reopening the submenu while it still runs does not add the
    // applications twice.
    m_filled = true;
    fill();
}

QCoro::Task<> OpenWithMenu::fill()
{
    // The menu can be deleted during the lookup, so this guard is tested after the co_await,
    // before any member is touched.
    QPointer<OpenWithMenu> self(this);
    // A file only a copy can reach has its type guessed from its name: the
    // same path on this disk may be another file altogether.
    const std::optional<QString> local = FileOpener::localPath(*m_provider, m_item);
    const QString name = m_item.name();
    auto lookup = onIoPool([local, name] {
        return local ? DesktopApplications::forLocalFile(*local) : DesktopApplications::forFileName(name);
    });
    const DesktopApplications::ForFile found = co_await lookup;
    if (!self)
        co_return;
    const QList<OpenWithChoice> choices = DesktopApplications::arrange(found);
    for (const OpenWithChoice& choice : choices) {
        auto* action = new QAction(iconOf(choice.application), choice.title, this);
        const QString desktopId = choice.application.desktopId;
        connect(action, &QAction::triggered, this, [this, desktopId] {
            if (m_opener)
                m_opener->openFileWithApp(m_item, m_provider, desktopId);
        });
        // Inserting before the same action each time keeps the order that arrange() gave.
        insertAction(m_afterApplications, action);
    }
    if (!choices.isEmpty())
        insertSeparator(m_afterApplications);
    Q_EMIT applicationsListed();
}

void OpenWithMenu::chooseOther()
{
    auto* chooser = new ApplicationChooser(m_item.name(), m_dialogParent);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog can outlive this submenu, so the handler carries its own copies and not this.
    const QPointer<FileOpener> opener = m_opener;
    const FileItem item = m_item;
    const std::shared_ptr<TessalProvider> provider = m_provider;
    connect(chooser, &QDialog::accepted, chooser, [chooser, opener, item, provider] {
        const std::optional<DesktopApplication> application = chooser->chosen();
        if (application && opener)
            opener->openFileWithApp(item, provider, application->desktopId);
    });
    chooser->open();
}
