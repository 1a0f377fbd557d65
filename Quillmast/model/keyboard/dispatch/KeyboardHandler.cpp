#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/KeyPress.h"
#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QHash>

#include <algorithm>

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
        // Plain F9, whatever the bindings: compares.
        compareKey,
        // Ctrl with a digit 1 to 9 that names a bookmark.
        bookmarkDigit,
        // As exact, on a pane whose file system has permissions to set.
        permissions,
    };

    Test test;
    // What the key tests look for, and the command they run.
    KeyboardAction action;
};

const QList<KeyboardHandler::ChainRow>& KeyboardHandler::chain()
{
    using T = ChainRow::Test;
    static const QList<ChainRow> rows = [] {
        QList<ChainRow> list;
        for (const CommandId command : CommandTable::dispatchOrder()) {
            switch (command) {
            case CommandId::moveUp:
            case CommandId::moveDown: list.append(ChainRow{T::ignoringShift, command}); break;
            case CommandId::compareFiles: list.append(ChainRow{T::compareKey, command}); break;
            case CommandId::setPermissions: list.append(ChainRow{T::permissions, command}); break;
            default: list.append(ChainRow{T::exact, command}); break;
            }
            // A digit names a bookmark only where no binding of the rows
            // before took the chord.
            if (command == CommandId::addBookmark)
                list.append(ChainRow{T::bookmarkDigit, CommandId::bookmarks});
        }
        return list;
    }();
    return rows;
}

KeyboardHandler::KeyboardHandler(MainViewCommands& view, CommandRegistry& commands,
                                 const KeyboardShortcutSettings& settings, TypedSequence& sequence,
                                 const UserDefaults& defaults)
    : m_view(view)
    , m_commands(commands)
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
    if (runRows(chain(), dispatch))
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
    m_commands.run(CommandId::toggleTerminal);
    return true;
}

bool KeyboardHandler::runRows(const QList<ChainRow>& rows, const Dispatch& dispatch)
{
    return std::any_of(rows.begin(), rows.end(),
                       [this, &dispatch](const ChainRow& row) { return takes(row, dispatch); });
}

bool KeyboardHandler::takes(const ChainRow& row, const Dispatch& dispatch)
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
    case ChainRow::Test::permissions:
        if (!matches(dispatch, row.action) || !hasPermissions(dispatch.pane))
            return false;
        break;
    }
    // The key is taken whether or not the command can run now.
    m_commands.run(row.action, {{}, dispatch.press.modifiers.contains(ModifierFlags::shift)});
    return true;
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

bool KeyboardHandler::hasPermissions(const PaneManager& pane)
{
    return ProviderTraits::of(pane.provider().get()).setsPermissions;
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
