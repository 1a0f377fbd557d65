#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class UserDefaults;
class UserPrompter;

// Select by Pattern and Deselect by Pattern: asks for wildcard patterns
// (the last ten confirmed are offered again, and whether folders count is
// remembered), marks or unmarks the active pane's matching rows and says
// in the status bar how many. GUI thread only.
class SelectByPatternCommand : public QObject
{
    Q_OBJECT

public:
    static inline const QString historyKey = QStringLiteral("selectPatternHistory");
    static inline const QString includesFoldersKey = QStringLiteral("selectPatternIncludesFolders");
    static constexpr int historyLimit = 10;

    SelectByPatternCommand(DualPaneController& panes, UserPrompter& prompter, UserDefaults& defaults,
                           QPointer<QObject> window, QObject* parent = nullptr);

    // selectByPattern and deselectByPattern.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> showSelectByPatternDialog(bool deselect);

    // The confirmed pattern first, then the older entries that differ from
    // it, at most historyLimit.
    static QStringList updatedHistory(const QStringList& history, const QString& pattern);
    // "Selected 3 items matching "*.txt"", "No items match "*.md"".
    static QString report(bool deselect, int count, const QString& pattern);

private:
    QStringList history() const;

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    QPointer<QObject> m_window;
};
