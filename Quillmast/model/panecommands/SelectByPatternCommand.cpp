/*
 * Two registry commands feed one dialog coroutine, and its flag decides between selecting and
 * deselecting. The coroutine fills an alert from the stored defaults, suspends until the prompter
 * answers, saves the confirmed pattern and folder choice, and then lets the active pane do the
 * matching. The pane's count is turned into a sentence and sent out through the pane controller.
 * The history and wording rules sit in static functions that touch no object state.
 */
#include "Quillmast/model/panecommands/SelectByPatternCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QVariant>

#include <chrono>

namespace {

// Spaces and tabs only: a line break may be part of a name.
QString trimmedOfBlanks(const QString& text)
{
    // The kept range is [start, end) and shrinks from both ends. For " *.txt" start becomes 1 and
    // end stays 6, so mid takes 5 characters. Text made only of blanks brings start up to end and
    // gives an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

SelectByPatternCommand::SelectByPatternCommand(DualPaneController& panes, UserPrompter& prompter,
                                               UserDefaults& defaults, QPointer<QObject> window,
                                               QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_defaults(defaults)
    , m_window(std::move(window))
{
}

void SelectByPatternCommand::registerOn(CommandRegistry& registry)
{
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // without its handle.
    registry.add(CommandId::selectByPattern,
                 [this](const CommandContext&) { showSelectByPatternDialog(false); });
    registry.add(CommandId::deselectByPattern,
                 [this](const CommandContext&) { showSelectByPatternDialog(true); });
}

QStringList SelectByPatternCommand::history() const
{
    QStringList entries;
    for (const QVariant& entry : m_defaults.value(historyKey).toList()) {
        // Entries of another type are skipped, so one odd stored value does not cost the rest of
        // the list.
        if (entry.typeId() == QMetaType::QString)
            entries.append(entry.toString());
    }
    return entries;
}

QStringList SelectByPatternCommand::updatedHistory(const QStringList& history, const QString& pattern)
{
    // The new pattern takes the first slot and counts towards the limit. With ten older entries
    // that all differ from it, the last one falls off; if it was among the ten, the other nine all
    // stay. The comparison is case-sensitive.
    QStringList updated{pattern};
    for (const QString& entry : history) {
        if (updated.size() == historyLimit)
            break;
        if (entry != pattern)
            updated.append(entry);
    }
    return updated;
}

QString SelectByPatternCommand::report(bool deselect, int count, const QString& pattern)
{
    const QString quoted = DisplayName::quoted(pattern);
    if (count == 0)
        return QStringLiteral("No items match ") + quoted;
    return (deselect ? QStringLiteral("Deselected ") : QStringLiteral("Selected ")) + QString::number(count)
        + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral(" matching ")
        + quoted;
}

QCoro::Task<> SelectByPatternCommand::showSelectByPatternDialog(bool deselect)
{
    // The command can be destroyed while the dialog is open, so this guard must be tested before
    // any member is used after the await.
    QPointer<SelectByPatternCommand> self(this);
    const QStringList earlier = history();
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = deselect ? QStringLiteral("Deselect by Pattern") : QStringLiteral("Select by Pattern");
    alert.informativeText = QStringLiteral(
        "Use * for any characters and ? for one character. Separate several patterns with \";\" — for "
        "example *.jpg; *.png. A pattern without wildcards matches names containing it.");
    alert.addButton(deselect ? QStringLiteral("Deselect") : QStringLiteral("Select"));
    alert.addButton(QStringLiteral("Cancel"));
    // Index of the confirming button, which is added first and is therefore also the one compared
    // with firstButtonResponse below.
    alert.defaultButton = 0;
    AlertTextField field;
    field.initialText = earlier.isEmpty() ? QStringLiteral("*") : earlier.first();
    field.history = earlier;
    alert.textField = field;
    alert.checkBox
        = AlertCheckBox{QStringLiteral("Include folders"), m_defaults.boolForKey(includesFoldersKey), {}};
    alert.parentWindow = m_window;
    auto asking = m_prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    // Any answer but the first button leaves both the stored settings and the selection as they
    // were.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    const QString pattern = trimmedOfBlanks(answer.text);
    if (pattern.isEmpty())
        co_return;
    const bool includeFolders = answer.checkBoxChecked;
    m_defaults.set(includesFoldersKey, includeFolders);
    QVariantList stored;
    for (const QString& entry : updatedHistory(earlier, pattern))
        stored.append(entry);
    m_defaults.set(historyKey, stored);
    // Looked up only after the answer, so the pane that is active at that moment is the one
    // changed.
    PaneManager& pane = m_panes.activePaneManager();
    const int count = deselect ? pane.deselectByPattern(pattern, includeFolders)
                               : pane.selectByPattern(pattern, includeFolders);
    Q_EMIT m_panes.temporaryMessageRequested(report(deselect, count, pattern), std::chrono::seconds(2));
}
