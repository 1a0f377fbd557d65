/*
 * Gives the panel one text key per tab and session kind, and asks it to show the one for the
 * active pane's active tab. Tab and provider signals from both panes are merged through
 * scheduleApply, while a change of active pane and an answered offer go straight to
 * applyActiveTerminalSession. That method leaves a pending choice behind, which
 * handleTerminalSSHChoice answers by storing the result and applying again. Keys it hands to the
 * panel as new sessions are remembered, so that sessions whose tab is gone can be closed
 * afterwards.
 */
#include "Quillmast/model/terminal/TerminalTabSessions.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/terminal/PaneSSHServer.h"
#include "Quillmast/model/terminal/TerminalSessionPanel.h"
#include "Quillmast/model/window/DualPaneController.h"

#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QVariantMap>

namespace {

// Both the keys and the set of open tabs use this exact spelling, because closeVanishedTabSessions
// compares them as text.
QString tabIdText(const Tab& tab)
{
    return tab.id.toString(QUuid::WithoutBraces).toUpper();
}

// The fields of a key split at ":" at most twice, empty ones left out.
QStringList keyFields(const QString& key)
{
    QStringList fields;
    qsizetype start = 0;
    // The limit counts the fields kept, not the colons passed. "a:b:c:d" gives "a", "b" and "c:d";
    // ":b:c" gives "b" and "c".
    for (qsizetype colon = key.indexOf(QLatin1Char(':')); colon >= 0 && fields.size() < 2;
         colon = key.indexOf(QLatin1Char(':'), start)) {
        if (colon > start)
            fields.append(key.mid(start, colon - start));
        start = colon + 1;
    }
    if (start < key.size())
        fields.append(key.mid(start));
    return fields;
}

// The tab id must stay the second field, where closeVanishedTabSessions looks for it.
QString sessionKey(PaneSide side, const Tab& tab, const QString& kind)
{
    return toRaw(side) + QLatin1Char(':') + tabIdText(tab) + QLatin1Char(':') + kind;
}

}  // namespace

TerminalTabSessions::TerminalTabSessions(DualPaneController& panes, TerminalSessionPanel& panel,
                                         UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_panel(panel)
    , m_defaults(defaults)
{
}

void TerminalTabSessions::observeTerminalSessionKey()
{
    // An absent setting is not equal to false, so sessions per tab are on unless they were turned
    // off.
    if (m_defaults.boolValue(perTabTerminalKey) == false)
        return;
    observe(m_panes.leftPaneManager());
    observe(m_panes.rightPaneManager());
    m_panes.notifications().addObserver(this, DualPaneController::activePaneDidChange, nullptr,
                                        [this](const Notification&) { applyActiveTerminalSession(); });
    // The connections above report later changes only, so the tab already active is applied here.
    applyActiveTerminalSession();
}

void TerminalTabSessions::observe(PaneManager& pane)
{
    connect(&pane, &PaneManager::activeTabIndexChanged, this, &TerminalTabSessions::scheduleApply);
    connect(&pane, &PaneManager::tabsChanged, this, &TerminalTabSessions::scheduleApply);
    connect(&pane, &PaneManager::providerChanged, this, &TerminalTabSessions::scheduleApply);
}

// A run of changes (a closed tab changes the tabs, the active index and the
// provider) is answered once, after it, on the GUI thread.
void TerminalTabSessions::scheduleApply()
{
    // The first change of a run finds the flag false and queues the call; the following ones find
    // it true and add nothing.
    if (std::exchange(m_applyScheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change raised while applying queues a new run
            // instead of being dropped.
            m_applyScheduled = false;
            applyActiveTerminalSession();
        },
        Qt::QueuedConnection);
}

QString TerminalTabSessions::shownHost(const SFTPConnectionConfig& config)
{
    return config.port == 22 ? config.sshTarget()
                             : config.sshTarget() + QLatin1Char(':') + QString::number(config.port);
}

void TerminalTabSessions::applyActiveTerminalSession()
{
    PaneManager& pane = m_panes.activePaneManager();
    const std::optional<Tab> tab = pane.activeTab();
    if (!tab)
        return;
    // The old offer belongs to what was shown before. On a tab without a server it stays empty,
    // and handleTerminalSSHChoice then does nothing.
    m_pendingTerminalSSHChoice.reset();
    const PaneSide side = pane.side();
    const QString localKey = sessionKey(side, *tab, QStringLiteral("local"));
    QString key = localKey;
    TerminalSessionMode mode = TerminalSessionMode::local();
    std::optional<QString> initialPath;
    if (const std::optional<SFTPConnectionConfig> server = paneSSHServer(pane.location())) {
        const QString fingerprint = server->sessionFingerprint();
        const QString sshKey = sessionKey(side, *tab, fingerprint);
        const QString host = shownHost(*server);
        // Set even when an answer exists, so that handleTerminalSSHChoice can also change an
        // earlier one.
        m_pendingTerminalSSHChoice = PendingChoice{sshKey, fingerprint};
        // There are three outcomes: true opens ssh, false shows the server as declined, and no
        // answer shows the offer. The last two both keep a local shell on screen.
        const std::optional<bool> choice = terminalSSHChoice(sshKey, fingerprint);
        if (choice == true) {
            m_panel.setLocation({TerminalPanelLocation::Kind::ssh, host});
            key = sshKey;
            mode = TerminalSessionMode::ssh(*server);
            initialPath = pane.currentPath();
        } else {
            m_panel.setLocation(
                {choice ? TerminalPanelLocation::Kind::declinedSSH : TerminalPanelLocation::Kind::offerSSH,
                 host});
            // The user keeps the local shell on screen while asked.
            if (m_panel.activeSessionIsLiveLocal())
                return;
            // An earlier local session is preferred to a new one. If there is none, the code goes
            // on with localKey and without an initial path, since the pane's path lies on the
            // server.
            if (const std::optional<QString> last = m_panel.lastLocalSessionKey()) {
                m_panel.setActiveSession(*last, TerminalSessionMode::local(), std::nullopt);
                return;
            }
        }
    } else {
        m_panel.setLocation(TerminalPanelLocation::local());
        // The tab's folder: a new tab's listing, and so the pane's path,
        // arrives after its session is made.
        if (ProviderTraits::of(pane.provider().get()).isLocalDisk)
            initialPath = tab->path;
    }
    // Remembered so that closeVanishedTabSessions can find the session once its tab is gone;
    // showing the same key again adds nothing to the set.
    m_knownTerminalTabKeys.insert(key);
    m_panel.setActiveSession(key, mode, initialPath);
    closeVanishedTabSessions();
}

void TerminalTabSessions::closeVanishedTabSessions()
{
    QSet<QString> ids;
    // Tabs of both panes go into one set and the side in a key is not compared, so an id found in
    // either pane keeps its sessions.
    for (const PaneManager* pane : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
        for (const Tab& tab : pane->tabs())
            ids.insert(tabIdText(tab));
    }
    // Only the first two colons separate fields: a fingerprint holds more.
    for (auto it = m_knownTerminalTabKeys.begin(); it != m_knownTerminalTabKeys.end();) {
        const QStringList fields = keyFields(*it);
        // The second field is the tab id. A key too short to have one cannot be matched to a tab
        // and is kept.
        if (fields.size() < 2 || ids.contains(fields[1])) {
            ++it;
            continue;
        }
        m_panel.closeSession(*it);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = m_knownTerminalTabKeys.erase(it);
    }
}

std::optional<QHash<QString, bool>> TerminalTabSessions::storedChoices() const
{
    if (m_defaults.typeOf(sshChoicesKey) != UserDefaults::StoredType::dictionary)
        return std::nullopt;
    QHash<QString, bool> choices;
    const QVariantMap stored = m_defaults.value(sshChoicesKey).toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // One value that is not a Boolean makes the whole dictionary count as absent.
        if (it->typeId() != QMetaType::Bool)
            return std::nullopt;
        choices.insert(it.key(), it->toBool());
    }
    return choices;
}

std::optional<bool> TerminalTabSessions::terminalSSHChoice(const QString& key,
                                                           const QString& fingerprint) const
{
    // An answer given in this run for this very tab and server wins over the one stored for the
    // server, so two tabs on the same server can differ.
    if (const auto answered = m_terminalSSHChoices.constFind(key);
        answered != m_terminalSSHChoices.constEnd())
        return *answered;
    const std::optional<QHash<QString, bool>> stored = storedChoices();
    if (!stored || !stored->contains(fingerprint))
        return std::nullopt;
    return stored->value(fingerprint);
}

void TerminalTabSessions::handleTerminalSSHChoice(bool openSSH, bool remember)
{
    if (!m_pendingTerminalSSHChoice)
        return;
    const PendingChoice pending = *m_pendingTerminalSSHChoice;
    // Kept by session key whether or not it is to be remembered, so the answer holds for this tab
    // until the program ends.
    m_terminalSSHChoices.insert(pending.key, openSSH);
    // An absent or mistyped dictionary starts out empty here, and the write below replaces it
    // whole.
    QHash<QString, bool> stored = storedChoices().value_or(QHash<QString, bool>());
    if (remember)
        stored.insert(pending.fingerprint, openSSH);
    else
        stored.remove(pending.fingerprint);
    QVariantMap written;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        written.insert(it.key(), it.value());
    m_defaults.set(sshChoicesKey, written);
    // Runs after both stores are updated, because it reads the answer back through
    // terminalSSHChoice.
    applyActiveTerminalSession();
    // Comes after the apply, so that the keyboard goes to the ssh session just shown.
    if (openSSH)
        m_panel.focusTerminal();
}
