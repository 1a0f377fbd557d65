#include "Quillmast/ui/menu/MainMenu.h"

#include "Quillmast/model/app/LocalFolderOpening.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"
#include "Quillmast/model/menu/MenuKeyEquivalents.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/menu/TextEditing.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/NotificationCenter.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

QList<ThemeChoice> themeChoices(const ThemeManager& themes)
{
    QList<ThemeChoice> choices;
    for (const std::shared_ptr<const Theme>& theme : themes.availableThemes())
        choices.append({theme->id(), theme->name()});
    return choices;
}

std::optional<EditAction> paneEditAction(MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: return EditAction::undo;
    case MenuCommand::redo: return EditAction::redo;
    case MenuCommand::cut: return EditAction::cut;
    case MenuCommand::copy: return EditAction::copy;
    case MenuCommand::paste: return EditAction::paste;
    default: return std::nullopt;
    }
}

QString plainTitle(MenuCommand command)
{
    return command == MenuCommand::undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
}

DualPaneController* panesOf(MainWindow* window)
{
    return window ? &window->dualPaneController().controller() : nullptr;
}

}  // namespace

MainMenuServices MainMenuServices::shared()
{
    MainMenuServices services;
    services.defaults = &UserDefaults::standard();
    services.notifications = &NotificationCenter::defaultCenter();
    services.shortcuts = &KeyboardShortcutSettings::shared();
    services.themes = &ThemeManager::shared();
    return services;
}

MainMenu::MainMenu(MainMenuServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_validator(*m_services.defaults)
    , m_actions(*m_services.defaults, *m_services.notifications)
    , m_layout(MainMenuLayout::menus(themeChoices(*m_services.themes)))
{
    createActions(m_layout);
    refreshMenuShortcuts();
    m_services.notifications->addObserver(this, KeyboardShortcutSettings::shortcutsChanged, nullptr,
                                          [this](const Notification&) { refreshMenuShortcuts(); });
}

MainMenu::~MainMenu() = default;

// --- building ---

void MainMenu::createActions(const QList<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            createActions(entry.children);
            continue;
        }
        if (entry.isSeparator())
            continue;
        auto* action = new QAction(entry.title, this);
        action->setObjectName(toRaw(*entry.command));
        action->setData(entry.representedObject);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.initiallyChecked);
        action->setEnabled(isAvailable(*entry.command));
        if (entry.command == MenuCommand::closeTab) {
            // Closes a tab in a main window and closes any other window.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this, [this, action] { trigger(action); });
        m_entries.insert(action, &entry);
        m_actionList.append(action);
    }
}

void MainMenu::install(MainWindow& window)
{
    auto* bar = new QMenuBar(&window);
    for (const MenuEntry& menu : m_layout)
        bar->addMenu(buildMenu(menu, bar));
    window.setMenuBar(bar);
    m_windows.append(&window);
    QPointer<MainWindow> shown(&window);
    connect(&window.dualPaneController().controller(), &DualPaneController::commandRefused, this,
            [this, shown](const QString& title, const QString& text) {
                if (shown)
                    inform(shown, title, text);
            });
}

QMenu* MainMenu::buildMenu(const MenuEntry& menu, QWidget* parent)
{
    auto* built = new QMenu(menu.title, parent);
    built->setToolTipsVisible(true);
    for (const MenuEntry& child : menu.children) {
        if (child.isSeparator())
            built->addSeparator();
        else if (child.isSubmenu())
            built->addMenu(buildMenu(child, built));
        else
            built->addAction(m_entries.key(&child));
    }
    connect(built, &QMenu::aboutToShow, this, [this, built] { validateMenu(built); });
    connect(built, &QMenu::aboutToHide, this, [this, built] { releaseMenu(built); });
    return built;
}

QAction* MainMenu::action(const QString& title) const
{
    const MenuEntry* found = MainMenuLayout::find(m_layout, title);
    return found ? m_entries.key(found) : nullptr;
}

QList<QAction*> MainMenu::actions(MenuCommand command) const
{
    QList<QAction*> found;
    for (QAction* action : m_actionList) {
        if (m_entries.value(action)->command == command)
            found.append(action);
    }
    return found;
}

// --- keys ---

void MainMenu::refreshMenuShortcuts()
{
    const QHash<const MenuEntry*, QKeyCombination> keys
        = MenuKeyEquivalents::assign(MainMenuLayout::keyOrder(m_layout), *m_services.shortcuts);
    for (QAction* action : std::as_const(m_actionList)) {
        const auto key = keys.constFind(m_entries.value(action));
        action->setShortcut(key == keys.cend() ? QKeySequence() : QKeySequence(*key));
    }
}

// --- validation ---

MainWindow* MainMenu::targetWindow() const
{
    if (m_services.frontmostWindow)
        return m_services.frontmostWindow();
    if (auto* active = qobject_cast<MainWindow*>(QApplication::activeWindow()))
        return active;
    for (const QPointer<MainWindow>& window : m_windows) {
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

void MainMenu::validateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (m_entries.contains(action))
            validate(action);
    }
}

void MainMenu::releaseMenu(QMenu* menu)
{
    // A disabled action takes no key: between openings every available item
    // stays enabled, and its key is validated when it fires.
    for (QAction* action : menu->actions()) {
        if (const MenuEntry* entry = m_entries.value(action))
            action->setEnabled(isAvailable(*entry->command));
    }
}

void MainMenu::validate(QAction* action)
{
    const MenuItemState state = stateOf(*m_entries.value(action));
    action->setEnabled(state.enabled);
    if (state.checked)
        action->setChecked(*state.checked);
    if (state.toolTip)
        action->setToolTip(*state.toolTip);
    if (state.title)
        action->setText(*state.title);
}

MenuItemState MainMenu::stateOf(const MenuEntry& entry) const
{
    MainWindow* window = targetWindow();
    if (TextEditing::isEditingCommand(*entry.command))
        return editingState(*entry.command, window);
    return m_validator.validate(entry, panesOf(window), currentThemeId());
}

MenuItemState MainMenu::editingState(MenuCommand command, MainWindow* window) const
{
    MenuItemState state;
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    const std::optional<EditAction> paneAction = paneEditAction(command);
    if (const std::optional<bool> inField = TextEditing::canPerform(focus, command)) {
        state.enabled = *inField;
        if (command == MenuCommand::undo || command == MenuCommand::redo)
            state.title = plainTitle(command);
        return state;
    }
    if (!paneAction) {
        // Select All of the panes.
        state.enabled = window != nullptr;
        return state;
    }
    if (!window) {
        state.enabled = false;
        return state;
    }
    const EditActionState pane = window->keyboard().responderActions().validate(*paneAction);
    state.enabled = pane.enabled;
    if (!pane.title.isEmpty())
        state.title = pane.title;
    return state;
}

QString MainMenu::currentThemeId() const
{
    return m_services.themes->currentTheme()->id();
}

// --- commands ---

void MainMenu::trigger(QAction* action)
{
    const MenuEntry* entry = m_entries.value(action);
    if (!entry || !stateOf(*entry).enabled)
        return;
    perform(*entry);
}

void MainMenu::perform(const MenuEntry& entry)
{
    const MenuCommand command = *entry.command;
    MainWindow* window = targetWindow();
    if (TextEditing::isEditingCommand(command) && performEditing(command, window))
        return;
    if (command == MenuCommand::closeTab && closeOtherWindow())
        return;
    if (m_actions.perform(command, entry.representedObject, panesOf(window))) {
        afterPaneCommand(command, window);
        return;
    }
    performWindowCommand(entry, window);
}

bool MainMenu::performEditing(MenuCommand command, MainWindow* window)
{
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    if (TextEditing::perform(focus, command))
        return true;
    const std::optional<EditAction> paneAction = paneEditAction(command);
    if (!paneAction)
        return false;
    if (window)
        window->keyboard().responderActions().perform(*paneAction);
    return true;
}

bool MainMenu::closeOtherWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (!active || qobject_cast<MainWindow*>(active))
        return false;
    active->close();
    return true;
}

void MainMenu::afterPaneCommand(MenuCommand command, MainWindow* window)
{
    switch (command) {
    case MenuCommand::setViewModeList:
    case MenuCommand::setViewModeIcon:
    case MenuCommand::setViewModeColumn:
    case MenuCommand::setViewModeColumnBrowser:
    case MenuCommand::restoreDefaultViewSettings:
        if (window)
            window->dualPaneController().syncViewModeControl();
        break;
    case MenuCommand::toggleSizeBars:
        // The setting is the application's: every window shows it at once.
        for (const QPointer<MainWindow>& shown : std::as_const(m_windows)) {
            if (shown) {
                shown->dualPaneController().leftPaneController().reloadTableView();
                shown->dualPaneController().rightPaneController().reloadTableView();
            }
        }
        break;
    default: break;
    }
}

void MainMenu::performWindowCommand(const MenuEntry& entry, MainWindow* window)
{
    switch (*entry.command) {
    case MenuCommand::about:
        inform(window, QStringLiteral("About Quillmast"),
               QStringLiteral("Quillmast %1\nA keyboard-driven dual-pane file manager.")
                   .arg(QCoreApplication::applicationVersion()));
        break;
    case MenuCommand::checkForUpdates:
        if (m_services.checkForUpdates)
            m_services.checkForUpdates();
        else
            inform(window, updatesTitle, updatesText);
        break;
    case MenuCommand::terminate:
        if (m_services.quit)
            m_services.quit();
        else if (window)
            window->requestQuit();
        break;
    case MenuCommand::newWindow: openNewWindow(); break;
    case MenuCommand::openFolder: openFolder(window); break;
    case MenuCommand::cycleTheme: m_services.themes->cycleTheme(); break;
    case MenuCommand::selectTheme: m_services.themes->setTheme(entry.representedObject); break;
    default: break;
    }
    if (!window)
        return;
    switch (*entry.command) {
    case MenuCommand::calculateFolderSizes:
        window->dualPaneController().activePaneController().calculateFolderSizes();
        break;
    case MenuCommand::miniaturize: window->showMinimized(); break;
    case MenuCommand::zoom: window->isMaximized() ? window->showNormal() : window->showMaximized(); break;
    case MenuCommand::arrangeInFront:
        for (const QPointer<MainWindow>& shown : std::as_const(m_windows)) {
            if (shown && shown->isVisible())
                shown->raise();
        }
        window->raise();
        window->activateWindow();
        break;
    default: break;
    }
}

void MainMenu::openFolder(MainWindow* window)
{
    QFileDialog dialog(window, QStringLiteral("Choose a folder to open"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The dialog ran its own event loop: the window in front may have changed or gone.
    if (MainWindow* target = targetWindow())
        openLocalFolder(target->dualPaneController().activePaneManager(), dialog.selectedFiles().first());
}

void MainMenu::openNewWindow()
{
    if (m_services.newWindow) {
        m_services.newWindow();
        return;
    }
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    install(*window);
    window->show();
}

void MainMenu::inform(QWidget* parent, const QString& title, const QString& text) const
{
    if (m_services.inform)
        m_services.inform(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}
