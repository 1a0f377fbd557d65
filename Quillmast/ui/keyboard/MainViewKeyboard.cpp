/*
 * Wires the keyboard of one main window. Key presses go from the filters to m_handler,
 * function-key clicks go from the bar to m_actions, and both act on the same m_body and command
 * registry. The constructor registers the commands before it places the bar, so the bar's first
 * refresh already sees them; later changes arrive through availabilityChanged.
 */
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"
#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/panecommands/CursorCommands.h"
#include "Quillmast/model/panecommands/PaneCommands.h"
#include "Quillmast/ui/keyboard/DualPaneCommands.h"
#include "Quillmast/ui/keyboard/FileViewKeyFilter.h"
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"
#include "Quillmast/ui/keyboard/KeyDispatchFilter.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/FocusHints.h"

#include <QVBoxLayout>

MainViewKeyboard::MainViewKeyboard(DualPaneViewController& view, CommandRegistry& commands,
                                   std::function<void()> quit, const MainViewKeyboardServices& services,
                                   QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_body(std::make_unique<DualPaneCommands>(view, services.undo))
    , m_handler(std::make_unique<KeyboardHandler>(
          *m_body, commands, services.shortcuts ? *services.shortcuts : KeyboardShortcutSettings::shared(),
          services.typedSequence ? *services.typedSequence : TypedSequence::shared(), *services.app.defaults))
    , m_actions(std::make_unique<ResponderActions>(*m_body, commands))
    , m_filter(new KeyDispatchFilter(*m_handler, this))
{
    PaneCommands::registerOn(commands, view.controller());
    CursorCommands::registerOn(commands, *m_body, *services.app.defaults);
    m_body->registerOn(commands, std::move(quit));
    // A key that a table leaves alone travels up to the view, where the filter sees that the table
    // was already asked. A key from an unwatched child is first offered at the view.
    m_filter->watch(view.leftPaneController().tableView());
    m_filter->watch(view.rightPaneController().tableView());
    m_filter->watch(&view);
    new FileViewKeyFilter(*m_handler, {&view.leftPaneController(), &view.rightPaneController()}, this);
    placeFunctionKeyBar(view, *services.themes);
    // Picks the shortcut store by the same rule as m_handler, so both read the same one.
    m_focusHints = new FocusHints(
        view, services.shortcuts ? *services.shortcuts : KeyboardShortcutSettings::shared(),
        [this] { m_commands.run(CommandId::help); }, this);
    // A double-clicked file opens the way Enter opens it.
    for (PaneViewController* pane : {&view.leftPaneController(), &view.rightPaneController()}) {
        connect(pane, &PaneViewController::openRequested, this,
                [this, pane](ItemOpening opening, const FileItem& item) {
                    // An opening the body cannot carry out is dropped without a message.
                    if (m_body->canOpen(opening))
                        m_body->open(opening, item, pane->paneManager());
                });
    }
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
MainViewKeyboard::~MainViewKeyboard() = default;

void MainViewKeyboard::placeFunctionKeyBar(DualPaneViewController& view, ThemeManager& themes)
{
    QWidget* slot = view.functionKeyBarSlot();
    // The slot owns the bar, so m_bar is valid only while the view's slot exists.
    m_bar = new FunctionKeyBar(themes, slot);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    refreshFunctionKeys();
    connect(&m_commands, &CommandRegistry::availabilityChanged, this, &MainViewKeyboard::refreshFunctionKeys);
    // The click runs through the same m_actions whose canRun() decided whether the button is
    // enabled.
    connect(m_bar, &FunctionKeyBar::functionKeyPressed, this,
            [this](FunctionKey key) { m_actions->run(key); });
}

void MainViewKeyboard::refreshFunctionKeys()
{
    for (const FunctionKeyBar::Entry& entry : FunctionKeyBar::functionKeys())
        m_bar->setCommandEnabled(entry.command, m_actions->canRun(entry.command));
}
