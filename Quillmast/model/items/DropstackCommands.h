#pragma once

#include <QObject>

#include <functional>

class CommandRegistry;
class DropstackManager;
class DualPaneController;

// The drop stack's commands: Toggle Dropstack shows or hides its panel,
// Add to Dropstack adds the active pane's selection (or the cursor's item),
// Clear Dropstack empties it. Only items of the local disk (or of a share
// mounted here) can go on it: a server's path would name some other local
// item when the stack is copied. GUI thread only.
class DropstackCommands : public QObject
{
    Q_OBJECT

public:
    static inline const QString localItemsOnlyMessage
        = QStringLiteral("The Dropstack takes items of this computer only");

    // toggle shows or hides the panel.
    DropstackCommands(DualPaneController& panes, DropstackManager& stack, std::function<void()> toggle,
                      QObject* parent = nullptr);

    void registerOn(CommandRegistry& registry);

    void addSelectedToDropstack();

private:
    DualPaneController& m_panes;
    DropstackManager& m_stack;
    std::function<void()> m_toggle;
};
