#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QTest>

namespace test {

// Two panes at a private home ("a.txt", "b.txt", "sub/inner.txt", "empty"),
// the commands' registry, a scripted prompter, undo, a real transfer engine
// and a window context that asks through the prompter.
class PaneToolsFixture : public MenuFixture
{
protected:
    PaneToolsFixture()
        : m_window(makeWindow())
    {
    }

    PaneManager& pane() { return m_window->activePaneManager(); }
    PaneManager& other() { return m_window->inactivePaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    void cursorOn(PaneManager& on, const QString& name) { on.setCursorIndex(rowOf(on, name)); }
    // Runs the command until every scripted answer was used and done() holds.
    // Wrap it in ASSERT_NO_FATAL_FAILURE where the test reads what it waited for.
    void run(CommandId command, const std::function<bool()>& done, int timeoutMs = 5000)
    {
        ASSERT_TRUE(m_registry.run(command));
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }, timeoutMs));
    }
    QStringList selectedNames(PaneManager& on) const
    {
        QStringList names;
        for (const FileItem& item : on.selectedItems())
            names.append(item.name());
        names.sort();
        return names;
    }

    ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .defaults = &m_defaults, .notifications = &m_center};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_home.path() + QStringLiteral("/diagnostic.log"), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
};

}  // namespace test
