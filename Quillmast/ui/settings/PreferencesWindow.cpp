/*
 * Builds a top-level window whose single layout gives the whole area to the tab widget, then adds
 * the transfers page as its tab.
 */
#include "Quillmast/ui/settings/PreferencesWindow.h"

#include "Quillmast/ui/settings/TransfersSettingsPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

PreferencesWindow::PreferencesWindow(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Preferences"));
    // Closing deletes the window and its pages, so a pointer kept elsewhere dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new TransfersSettingsPage(defaults);
    page->setObjectName(QStringLiteral("transfers"));
    m_tabs->addTab(page, QStringLiteral("Transfers"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    resize(760, 500);
}
