#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/ItemTransferRun.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QTest>

namespace test {

// A progress window that is never cancelled and keeps nothing.
class QuietProgress : public ProgressPresenter
{
public:
    std::unique_ptr<OperationProgressView> show(FileOperationType, int, std::optional<qint64>,
                                                QPointer<QObject>) override
    {
        return std::make_unique<View>();
    }

private:
    class View : public OperationProgressView
    {
    public:
        void updateProgress(const QString&, qint64, qint64, int, int) override { }
        bool isCancelled() const override { return false; }
        void dismiss() override { }
    };
};

// Two panes at a private home ("a.txt", "b.txt", "sub/inner.txt", "empty"),
// the commands' registry, a scripted prompter, undo and a real transfer engine.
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
    ItemTransferRunServices transfers()
    {
        return {&m_prompter, &m_progress, &m_undo, &m_engine, &m_defaults, nullptr};
    }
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
    QuietProgress m_progress;
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_home.path() + QStringLiteral("/diagnostic.log"), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
};

}  // namespace test
