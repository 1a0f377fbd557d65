/*
 * Builds the key presses and the two-pane setup that the dispatch tests run on. The files are
 * created first, then the panes load them, and last the commands are registered for the handler to
 * run.
 */
#include "tests/Quillmast/keyboard/dispatch/DispatchFixture.h"

#include "Quillmast/model/keyboard/QtKeyCodes.h"
#include "Quillmast/model/panecommands/CursorCommands.h"
#include "Quillmast/model/panecommands/PaneCommands.h"

#include <QDir>

namespace test {

// Shift only changes the case of the character: code 0 gives "A" with plain text "a", while code
// 18 gives "1" for both. A key without a character, such as 36, carries two empty strings.
KeyPress press(quint16 keyCode, ModifierFlags modifiers)
{
    const std::optional<QChar> character = QtKeyCodes::character(keyCode);
    const QString plain = character ? QString(*character) : QString();
    const bool shifted = modifiers.contains(ModifierFlags::shift);
    return KeyPress{keyCode, modifiers, shifted ? plain.toUpper() : plain, plain};
}

KeyPress typing(const QString& text)
{
    return KeyPress{KeyPress::unknownKeyCode, {}, text, text.toLower()};
}

namespace {

// The entries must exist before loadListings() runs, and waitFor() blocks until that load is done,
// so the panes come back already filled.
std::unique_ptr<DualPaneController> makePanes(const PaneServices& services, const QString& home)
{
    QDir(home).mkpath(QStringLiteral("beta"));
    QDir(home).mkpath(QStringLiteral("gamma"));
    QStringList files{QStringLiteral("1st.txt"),  QStringLiteral("alpha.txt"), QStringLiteral("Bravo.txt"),
                      QStringLiteral("delta.gz"), QStringLiteral("pack.ZIP"),  QStringLiteral("src.tar.gz")};
    // Two digits padded with zero, so index 7 becomes "item07.txt" and name order equals number
    // order.
    for (int index = 0; index < 30; ++index)
        files.append(QStringLiteral("item%1.txt").arg(index, 2, 10, QLatin1Char('0')));
    for (const QString& name : files) {
        QFile file(QDir(home).filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    auto panes = std::make_unique<DualPaneController>(services);
    QCoro::waitFor(panes->loadListings());
    return panes;
}

}  // namespace

// Members are built in the order the header declares them: m_pauses and m_home must stay ahead of
// m_panes, which uses both.
DispatchFixture::DispatchFixture()
    : m_panes(makePanes(servicesWithManualPauses(), m_home.path()))
    , m_view(std::make_unique<FakeMainView>(*m_panes))
    , m_handler(*m_view, m_commands, m_shortcuts, m_sequence, m_defaults)
{
    PaneCommands::registerOn(m_commands, *m_panes);
    CursorCommands::registerOn(m_commands, *m_view, m_defaults);
    // The fake records the window's commands, the pane pair's among them,
    // instead of running them.
    m_view->recordOn(m_commands);
}

PaneServices DispatchFixture::servicesWithManualPauses()
{
    m_pause = m_pauses.pause();
    return services();
}

void DispatchFixture::usePreset(KeyboardPreset preset)
{
    m_shortcuts.applyPreset(preset);
}

// An empty result means the cursor is on no row, as with index -1 or one past the filtered items.
QString DispatchFixture::cursorName(const PaneManager& pane)
{
    const int row = pane.cursorIndex();
    return row >= 0 && row < pane.filteredItems().size() ? pane.filteredItems().at(row).name() : QString();
}

}  // namespace test
