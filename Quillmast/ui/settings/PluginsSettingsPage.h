#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/plugins/LoadedPlugin.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DesktopOpener;
class PluginManager;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct WindowContext;

struct PluginsSettingsServices
{
    // The shared manager when null.
    PluginManager* manager = nullptr;
    // Where the tab asks: the settings window's context.
    const WindowContext* context = nullptr;
    // Where the shell switch is kept.
    AppContext app = AppContext::shared();
    // The desktop's own opener when null.
    DesktopOpener* opener = nullptr;
    // Asks for the ZIP file to install; a file dialog when empty.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseZip;
};

// The Plugins tab of the Settings window: the manager's plug-ins with their
// state and permissions, each turned on and off by its check box; install
// from a ZIP file, remove, reload, open the plug-ins folder, and the switch
// that lets plug-ins run shell commands. The list is refreshed when one of
// the page's own operations ends and when a guard stopped a plug-in, not
// on the manager's other changes.
class PluginsSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PluginsSettingsPage(PluginsSettingsServices services, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QLabel* detailsLabel() const { return m_details; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* openFolderButton() const { return m_openFolder; }
    QPushButton* installButton() const { return m_install; }
    QPushButton* removeButton() const { return m_remove; }
    QCheckBox* shellCheckBox() const { return m_shell; }
    const QList<LoadedPlugin>& plugins() const { return m_plugins; }
    // The check box of a row's "enabled" column.
    QCheckBox* enabledBox(int row) const;

    QCoro::Task<> loadPlugins();
    QCoro::Task<> reloadPlugins();
    QCoro::Task<> installPlugin();
    QCoro::Task<> removePlugin();
    QCoro::Task<> togglePlugin(int row, bool on);
    QCoro::Task<> toggleShellPermission(bool on);
    QCoro::Task<> openPluginsFolder();

private:
    void refresh();
    void fillRow(int row);
    void selectionChanged();
    // The stopped plug-in's row, and its details when it is selected.
    void showStop(const QString& id);
    PluginManager& manager() const;

    PluginsSettingsServices m_services;
    QTableWidget* m_table;
    QLabel* m_details;
    QPushButton* m_reload;
    QPushButton* m_openFolder;
    QPushButton* m_install;
    QPushButton* m_remove;
    QCheckBox* m_shell;
    QList<LoadedPlugin> m_plugins;
};
