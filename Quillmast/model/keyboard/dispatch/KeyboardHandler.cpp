#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"

#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"
#include "Quillmast/model/keyboard/dispatch/KeyPress.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <QHash>

#include <algorithm>
#include <typeinfo>

namespace {

constexpr quint16 kF9KeyCode = 101;

// The digit row of the ANSI layout, 1 to 9: what bookmark shortcuts name.
const QHash<quint16, QString>& bookmarkDigits()
{
    static const QHash<quint16, QString> digits{
        {18, QStringLiteral("1")}, {19, QStringLiteral("2")}, {20, QStringLiteral("3")},
        {21, QStringLiteral("4")}, {23, QStringLiteral("5")}, {22, QStringLiteral("6")},
        {26, QStringLiteral("7")}, {28, QStringLiteral("8")}, {25, QStringLiteral("9")},
    };
    return digits;
}

bool isSingleLetterOrNumber(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    return codePoints.size() == 1 && QChar::isLetterOrNumber(codePoints.first());
}

}  // namespace

struct KeyboardHandler::Dispatch
{
    const KeyPress& press;
    std::optional<KeyboardAction> sequenceAction;
    PaneManager& pane;
};

struct KeyboardHandler::ChainRow
{
    enum class Test {
        // One of the action's chords equals the key exactly.
        exact,
        // As exact, but Shift may be held.
        ignoringShift,
        // Plain F9, whatever the bindings.
        compareKey,
        // Ctrl with a digit 1 to 9.
        bookmarkDigit,
    };

    Test test;
    // What exact and ignoringShift test; the own tests ignore it.
    KeyboardAction action;
    // The row's own command; a window command when null.
    RowCommand run = nullptr;
    MainCommand command = MainCommand::quit;
};

const QList<KeyboardHandler::ChainRow>& KeyboardHandler::chain()
{
    using T = ChainRow::Test;
    using A = KeyboardAction;
    using C = MainCommand;
    const auto own = [](A action, RowCommand run) { return ChainRow{T::exact, action, run}; };
    const auto window = [](A action, C command) { return ChainRow{T::exact, action, nullptr, command}; };
    // The order decides which action a shared chord runs: backtick toggles
    // the terminal before it could go home.
    static const QList<ChainRow> rows{
        own(A::visualMode, &KeyboardHandler::toggleVisualMode),
        ChainRow{T::ignoringShift, A::moveUp, &KeyboardHandler::moveUp},
        ChainRow{T::ignoringShift, A::moveDown, &KeyboardHandler::moveDown},
        own(A::goParent, &KeyboardHandler::goParent),
        own(A::enterItem, &KeyboardHandler::enterItem),
        own(A::pageUp, &KeyboardHandler::pageUp),
        own(A::pageDown, &KeyboardHandler::pageDown),
        own(A::jumpToTop, &KeyboardHandler::jumpToTop),
        own(A::jumpToBottom, &KeyboardHandler::jumpToBottom),
        own(A::jumpToVisibleTop, &KeyboardHandler::jumpToVisibleTop),
        own(A::jumpToVisibleMiddle, &KeyboardHandler::jumpToVisibleMiddle),
        own(A::jumpToVisibleBottom, &KeyboardHandler::jumpToVisibleBottom),
        own(A::scrollCursorToCenter, &KeyboardHandler::scrollCursorToCenter),
        own(A::scrollCursorToTop, &KeyboardHandler::scrollCursorToTop),
        own(A::scrollCursorToBottom, &KeyboardHandler::scrollCursorToBottom),
        own(A::scrollLineDown, &KeyboardHandler::scrollLineDown),
        own(A::scrollLineUp, &KeyboardHandler::scrollLineUp),
        own(A::previousFilterMatch, &KeyboardHandler::previousFilterMatch),
        own(A::nextFilterMatch, &KeyboardHandler::nextFilterMatch),
        own(A::toggleSelect, &KeyboardHandler::toggleSelect),
        own(A::selectAll, &KeyboardHandler::selectAll),
        own(A::invertSelection, &KeyboardHandler::invertSelection),
        own(A::deselectAll, &KeyboardHandler::deselectAll),
        window(A::selectByPattern, C::selectByPattern),
        window(A::deselectByPattern, C::deselectByPattern),
        own(A::clearFilter, &KeyboardHandler::clearFilter),
        own(A::switchPane, &KeyboardHandler::switchPane),
        own(A::newTab, &KeyboardHandler::newTab),
        own(A::closeTab, &KeyboardHandler::closeTab),
        own(A::nextTab, &KeyboardHandler::nextTab),
        own(A::previousTab, &KeyboardHandler::previousTab),
        window(A::copyToPane, C::copyToOtherPane),
        window(A::copyToClipboard, C::copyToClipboard),
        window(A::pasteFromClipboard, C::pasteFromClipboard),
        window(A::cutToClipboard, C::cutToClipboard),
        window(A::moveToPane, C::moveToOtherPane),
        window(A::deleteImmediately, C::deletePermanently),
        window(A::deleteFiles, C::deleteToTrash),
        window(A::makeDirectory, C::createDirectory),
        window(A::rename, C::rename),
        own(A::refresh, &KeyboardHandler::refresh),
        window(A::duplicate, C::duplicate),
        window(A::newFolderWithSelection, C::newFolderWithSelection),
        window(A::copyToPaneAs, C::copyToOtherPaneAs),
        window(A::viewFile, C::viewFile),
        window(A::editFile, C::editFile),
        ChainRow{T::compareKey, A::viewFile, nullptr, C::compareFiles},
        own(A::toggleHidden, &KeyboardHandler::toggleHidden),
        own(A::toggleSplit, &KeyboardHandler::toggleSplit),
        window(A::syncPanes, C::syncPanes),
        window(A::swapPanes, C::swapPanes),
        window(A::toggleTerminal, C::toggleTerminal),
        window(A::focusTerminal, C::focusTerminal),
        window(A::focusSidebar, C::focusSidebar),
        window(A::cycleTheme, C::cycleTheme),
        own(A::goHome, &KeyboardHandler::goHome),
        own(A::goRoot, &KeyboardHandler::goRoot),
        window(A::fullSearch, C::showFullSearch),
        window(A::quickSearch, C::showSearch),
        window(A::quickFilter, C::showQuickFilter),
        window(A::undo, C::undo),
        window(A::redo, C::redo),
        window(A::bookmarks, C::showBookmarks),
        window(A::addBookmark, C::addBookmark),
        ChainRow{T::bookmarkDigit, A::bookmarks},
        window(A::goTo, C::showGoToDialog),
        window(A::quickLook, C::showQuickLook),
        window(A::fileInfo, C::showFileInfo),
        own(A::setPermissions, &KeyboardHandler::setPermissions),
        window(A::batchRename, C::showBatchRename),
        window(A::createArchive, C::createArchive),
        window(A::extractArchive, C::extractArchive),
        window(A::gitPanel, C::showGitPanel),
        window(A::help, C::toggleShortcutsHelp),
    };
    return rows;
}

// The chain leaves these to the menu, whose items carry only an action's
// first chord; testing them here lets their other chords and their typed
// sequences run them too.
const QList<KeyboardHandler::ChainRow>& KeyboardHandler::untestedActions()
{
    using T = ChainRow::Test;
    using A = KeyboardAction;
    using C = MainCommand;
    static const QList<ChainRow> rows{
        ChainRow{T::exact, A::goBack, &KeyboardHandler::goBack},
        ChainRow{T::exact, A::goForward, &KeyboardHandler::goForward},
        ChainRow{T::exact, A::increaseTerminalFont, nullptr, C::increaseTerminalFont},
        ChainRow{T::exact, A::decreaseTerminalFont, nullptr, C::decreaseTerminalFont},
        ChainRow{T::exact, A::increaseListText, nullptr, C::increaseListText},
        ChainRow{T::exact, A::decreaseListText, nullptr, C::decreaseListText},
        ChainRow{T::exact, A::resetListText, nullptr, C::resetListText},
        ChainRow{T::exact, A::sftpConnect, nullptr, C::connectSftp},
        ChainRow{T::exact, A::quickOpen, nullptr, C::showQuickOpen},
    };
    return rows;
}

KeyboardHandler::KeyboardHandler(MainViewCommands& view, const KeyboardShortcutSettings& settings,
                                 TypedSequence& sequence, const UserDefaults& defaults)
    : m_view(view)
    , m_settings(settings)
    , m_sequence(sequence)
    , m_defaults(defaults)
{
}

bool KeyboardHandler::handleKeyDown(const KeyPress& press)
{
    if (m_view.isEditingText() && m_view.isTerminalVisible())
        return handleWhileEditingWithTerminal(press);

    const TypedSequence::Outcome sequence = m_sequence.press(press, m_settings);
    if (sequence.consumed)
        return true;
    const Dispatch dispatch{press, sequence.action, m_view.panes().activePaneManager()};
    if (runRows(chain(), dispatch) || runRows(untestedActions(), dispatch))
        return true;
    // A completed sequence is taken even when its action could not run.
    if (dispatch.sequenceAction)
        return true;
    return typeAhead(dispatch);
}

bool KeyboardHandler::handleWhileEditingWithTerminal(const KeyPress& press)
{
    if (!m_settings.matches(press.chord(), KeyboardAction::toggleTerminal))
        return false;
    return perform(MainCommand::toggleTerminal);
}

bool KeyboardHandler::runRows(const QList<ChainRow>& rows, const Dispatch& dispatch)
{
    return std::any_of(rows.begin(), rows.end(),
                       [this, &dispatch](const ChainRow& row) { return succeeds(row, dispatch); });
}

bool KeyboardHandler::succeeds(const ChainRow& row, const Dispatch& dispatch)
{
    switch (row.test) {
    case ChainRow::Test::exact:
        if (!matches(dispatch, row.action))
            return false;
        break;
    case ChainRow::Test::ignoringShift:
        if (!matchesIgnoringShift(dispatch, row.action))
            return false;
        break;
    case ChainRow::Test::compareKey:
        // Only plain F9 compares: with a modifier, F9 is whatever chord the
        // preset binds (Alt+F9 unpacks under Ledger Commander).
        if (dispatch.press.keyCode != kF9KeyCode || !dispatch.press.modifiers.isEmpty())
            return false;
        break;
    case ChainRow::Test::bookmarkDigit: {
        const ModifierFlags held = dispatch.press.modifiers
            & (ModifierFlags::shift | ModifierFlags::option | ModifierFlags::command);
        const auto digit = bookmarkDigits().constFind(dispatch.press.keyCode);
        return held == ModifierFlags::command && digit != bookmarkDigits().constEnd()
            && m_view.navigateToBookmark(*digit);
    }
    }
    return row.run ? (this->*row.run)(dispatch) : perform(row.command);
}

bool KeyboardHandler::matches(const Dispatch& dispatch, KeyboardAction action) const
{
    if (dispatch.sequenceAction)
        return *dispatch.sequenceAction == action;
    return m_settings.matches(dispatch.press.chord(), action);
}

bool KeyboardHandler::matchesIgnoringShift(const Dispatch& dispatch, KeyboardAction action) const
{
    if (dispatch.sequenceAction)
        return *dispatch.sequenceAction == action;
    return m_settings.matchesIgnoringShift(dispatch.press.chord(), action);
}

bool KeyboardHandler::perform(MainCommand command)
{
    if (!m_view.canPerform(command))
        return false;
    m_view.perform(command);
    return true;
}

bool KeyboardHandler::typeAhead(const Dispatch& dispatch)
{
    const QString& typed = dispatch.press.characters;
    if (!isSingleLetterOrNumber(typed) || typed.size() != 1)
        return false;
    if (m_defaults.boolValue(typeAheadSearchEnabledKey) == false)
        return false;
    dispatch.pane.quickSearch(typed.front());
    return true;
}

// --- cursor and visual mode ---

bool KeyboardHandler::toggleVisualMode(const Dispatch& dispatch)
{
    dispatch.pane.toggleVisualMode();
    return true;
}

bool KeyboardHandler::moveUp(const Dispatch& dispatch)
{
    PaneManager& pane = dispatch.pane;
    if (!pane.isVisualMode()) {
        pane.moveCursor(-1, dispatch.press.modifiers.contains(ModifierFlags::shift));
        return true;
    }
    pane.setCursorIndex(std::max(pane.cursorIndex() - 1, 0));
    pane.updateVisualSelection(pane.cursorIndex());
    return true;
}

bool KeyboardHandler::moveDown(const Dispatch& dispatch)
{
    PaneManager& pane = dispatch.pane;
    if (!pane.isVisualMode()) {
        pane.moveCursor(1, dispatch.press.modifiers.contains(ModifierFlags::shift));
        return true;
    }
    // Never below row 0, even in an empty folder.
    const int last = std::max(int(pane.filteredItems().size()) - 1, 0);
    pane.setCursorIndex(std::min(pane.cursorIndex() + 1, last));
    pane.updateVisualSelection(pane.cursorIndex());
    return true;
}

bool KeyboardHandler::pageUp(const Dispatch& dispatch)
{
    dispatch.pane.moveCursorPageUp(pageSize);
    return true;
}

bool KeyboardHandler::pageDown(const Dispatch& dispatch)
{
    dispatch.pane.moveCursorPageDown(pageSize);
    return true;
}

bool KeyboardHandler::jumpToTop(const Dispatch& dispatch)
{
    dispatch.pane.setCursorIndex(0);
    return true;
}

bool KeyboardHandler::jumpToBottom(const Dispatch& dispatch)
{
    dispatch.pane.moveCursorToEnd();
    return true;
}

bool KeyboardHandler::jumpToVisibleTop(const Dispatch& dispatch)
{
    const VisibleRows rows = m_view.visibleRows();
    dispatch.pane.moveCursorTo(rows.length < 1 ? 0 : rows.location);
    return true;
}

bool KeyboardHandler::jumpToVisibleMiddle(const Dispatch& dispatch)
{
    const VisibleRows rows = m_view.visibleRows();
    const int first = rows.length < 1 ? 0 : rows.location;
    const int last = rows.length < 1 ? 0 : rows.location + rows.length - 1;
    dispatch.pane.moveCursorTo((first + last) / 2);
    return true;
}

bool KeyboardHandler::jumpToVisibleBottom(const Dispatch& dispatch)
{
    const VisibleRows rows = m_view.visibleRows();
    dispatch.pane.moveCursorTo(rows.length < 1 ? 0 : rows.location + rows.length - 1);
    return true;
}

// --- scrolling ---

bool KeyboardHandler::scrollCursorToCenter(const Dispatch&)
{
    m_view.scrollCursorToCenter();
    return true;
}

bool KeyboardHandler::scrollCursorToTop(const Dispatch&)
{
    m_view.scrollCursorToTop();
    return true;
}

bool KeyboardHandler::scrollCursorToBottom(const Dispatch&)
{
    m_view.scrollCursorToBottom();
    return true;
}

bool KeyboardHandler::scrollLineDown(const Dispatch&)
{
    m_view.scrollByLines(1);
    return true;
}

bool KeyboardHandler::scrollLineUp(const Dispatch&)
{
    m_view.scrollByLines(-1);
    return true;
}

// --- filter and selection ---

bool KeyboardHandler::previousFilterMatch(const Dispatch& dispatch)
{
    if (dispatch.pane.filterText().isEmpty())
        return perform(MainCommand::showQuickFilter);
    dispatch.pane.previousFilterMatch();
    return true;
}

bool KeyboardHandler::nextFilterMatch(const Dispatch& dispatch)
{
    if (dispatch.pane.filterText().isEmpty())
        return perform(MainCommand::showQuickFilter);
    dispatch.pane.nextFilterMatch();
    return true;
}

bool KeyboardHandler::toggleSelect(const Dispatch& dispatch)
{
    dispatch.pane.toggleSelection(dispatch.pane.cursorIndex());
    dispatch.pane.moveCursor(1, false);
    return true;
}

bool KeyboardHandler::selectAll(const Dispatch& dispatch)
{
    dispatch.pane.selectAll();
    return true;
}

bool KeyboardHandler::invertSelection(const Dispatch& dispatch)
{
    dispatch.pane.invertSelection();
    return true;
}

bool KeyboardHandler::deselectAll(const Dispatch& dispatch)
{
    dispatch.pane.deselectAll();
    return true;
}

// Leaves the filter text alone: Escape first undoes a selection.
bool KeyboardHandler::clearFilter(const Dispatch& dispatch)
{
    if (dispatch.pane.isVisualMode())
        dispatch.pane.exitVisualMode();
    else
        dispatch.pane.deselectAll();
    return true;
}

// --- panes and tabs ---

bool KeyboardHandler::switchPane(const Dispatch&)
{
    m_view.panes().toggleActivePane();
    return true;
}

bool KeyboardHandler::newTab(const Dispatch& dispatch)
{
    dispatch.pane.addTab(std::nullopt);
    return true;
}

bool KeyboardHandler::closeTab(const Dispatch& dispatch)
{
    dispatch.pane.closeTab(dispatch.pane.activeTabIndex());
    return true;
}

bool KeyboardHandler::nextTab(const Dispatch& dispatch)
{
    dispatch.pane.nextTab();
    return true;
}

bool KeyboardHandler::previousTab(const Dispatch& dispatch)
{
    dispatch.pane.previousTab();
    return true;
}

bool KeyboardHandler::toggleHidden(const Dispatch& dispatch)
{
    const bool show = !dispatch.pane.showHiddenFiles();
    m_view.panes().leftPaneManager().setShowHiddenFiles(show);
    m_view.panes().rightPaneManager().setShowHiddenFiles(show);
    return true;
}

bool KeyboardHandler::toggleSplit(const Dispatch&)
{
    m_view.panes().toggleSplitOrientation();
    return true;
}

// --- navigation: tasks on the pane of the key press ---

bool KeyboardHandler::goParent(const Dispatch& dispatch)
{
    dispatch.pane.goUp();
    return true;
}

bool KeyboardHandler::enterItem(const Dispatch& dispatch)
{
    PaneManager& pane = dispatch.pane;
    const int row = pane.cursorIndex();
    if (row < 0 || row >= pane.filteredItems().size())
        return true;
    const FileItem item = pane.filteredItems().at(row);
    const bool archivesAsFolders = m_defaults.boolValue(openArchivesAsFoldersKey).value_or(true);
    switch (EnterItemRule::step(item, archivesAsFolders)) {
    case EnterStep::goUp: pane.goUp(); return true;
    case EnterStep::openFolder: pane.navigate(item.path()); return true;
    case EnterStep::openArchive: return openItem(ItemOpening::openArchive, item, pane);
    case EnterStep::extractArchive: return openItem(ItemOpening::extractArchive, item, pane);
    case EnterStep::openWithDefaultApp: return openItem(ItemOpening::openWithDefaultApp, item, pane);
    }
    return false;
}

bool KeyboardHandler::openItem(ItemOpening opening, const FileItem& item, PaneManager& pane)
{
    if (!m_view.canOpen(opening))
        return false;
    m_view.open(opening, item, pane);
    return true;
}

bool KeyboardHandler::refresh(const Dispatch& dispatch)
{
    // The listing reconnects a dropped server connection by itself.
    dispatch.pane.refresh();
    return true;
}

bool KeyboardHandler::goHome(const Dispatch& dispatch)
{
    dispatch.pane.goHome();
    return true;
}

bool KeyboardHandler::goRoot(const Dispatch& dispatch)
{
    dispatch.pane.goToRoot();
    return true;
}

bool KeyboardHandler::goBack(const Dispatch& dispatch)
{
    dispatch.pane.goBack();
    return true;
}

bool KeyboardHandler::goForward(const Dispatch& dispatch)
{
    dispatch.pane.goForward();
    return true;
}

// Only the local disk and SFTP servers have permissions to set.
bool KeyboardHandler::setPermissions(const Dispatch& dispatch)
{
    const TessalProvider* provider = dispatch.pane.provider().get();
    if (!provider)
        return false;
    const std::type_info& type = typeid(*provider);
    if (type != typeid(LocalProvider) && type != typeid(SFTPProvider))
        return false;
    return perform(MainCommand::showPermissions);
}
