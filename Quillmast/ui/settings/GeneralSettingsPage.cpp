/*
 * Builds the General tab as one scrolling column of sections and stores a choice as soon as the
 * user makes it. The constructor first fills in missing services, then builds the controls, then
 * asks for the two states that live outside the preferences: the desktop's folder handler and the
 * login item. Those are read and changed on the I/O pool by coroutines that return to the page
 * afterwards, so they check that it still exists before touching it. Simple check boxes write
 * their own key, while those with further effects pass a callback that does the writing.
 */
#include "Quillmast/ui/settings/GeneralSettingsPage.h"

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/TransferBatch.h"
#include "Quillmast/model/clipboard/PaneDrop.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/foldersize/FolderSizeMode.h"
#include "Quillmast/model/items/FileCommands.h"
#include "Quillmast/model/keyboard/GlobalHotKey.h"
#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"
#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/panecommands/CursorCommands.h"
#include "Quillmast/model/panecommands/ListAppearanceCommands.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/paneview/RightButtonSelection.h"
#include "Quillmast/model/settings/DefaultFolderHandler.h"
#include "Quillmast/model/settings/GioFolderHandlerRegistry.h"
#include "Quillmast/model/settings/LoginItem.h"
#include "Quillmast/model/tips/TipOfTheDay.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/feedback/DebugOverlay.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/settings/AdminSettingsSection.h"
#include "Quillmast/ui/settings/HotKeyRecorder.h"
#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "Quillmast/ui/terminal/TerminalPanelController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString folderSortPlacementKey = QStringLiteral("folderSortPlacement");
const QString sshStrictHostKeyCheckingKey = QStringLiteral("sshStrictHostKeyChecking");
const QString perTabTerminalKey = QStringLiteral("perTabTerminal");

// A limit of 0 stands for no limit. The other values count a megabyte as 1024 * 1024 bytes, so 5
// MB/s is 5 * 1048576 = 5242880.
struct ThrottleItem
{
    const char* title;
    qint64 bytesPerSecond;
};

constexpr ThrottleItem throttleItems[]
    = {{"Unlimited", 0},      {"1 MB/s", 1048576},     {"5 MB/s", 5242880},    {"10 MB/s", 10485760},
       {"50 MB/s", 52428800}, {"100 MB/s", 104857600}, {"250 MB/s", 262144000}};

// The word is also the ending of the preference keys, as in "startupMode.left" and
// "startupCustomPath.right", so changing it would lose the stored choices.
QString sideWord(PaneSide side)
{
    return side == PaneSide::left ? QStringLiteral("left") : QStringLiteral("right");
}

// The positions must match the order in which makeStartupPopup adds its items and the index tests
// in startupModeChanged. Change all three together.
int startupIndex(StartupMode mode)
{
    switch (mode) {
    case StartupMode::restore: return 0;
    case StartupMode::home: return 1;
    case StartupMode::custom: return 2;
    }
    return 0;
}

// On when absent or stored as anything but a Boolean.
bool onWhenAbsent(const UserDefaults& defaults, const QString& key)
{
    return defaults.boolValue(key).value_or(true);
}

}  // namespace

// The fallbacks come first because buildContent hands these services to the sections it creates.
// The defaults, the notification center and the window context get no fallback here: the caller
// has to supply them, and the defaults and context are already dereferenced during construction.
GeneralSettingsPage::GeneralSettingsPage(GeneralSettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    if (!m_services.hotKey)
        m_services.hotKey = &GlobalHotKey::shared();
    if (!m_services.admin)
        m_services.admin = &AdminModeManager::shared();
    if (!m_services.audit)
        m_services.audit = &AdminAuditLog::shared();
    if (!m_services.loginItem)
        m_services.loginItem = &LoginItem::shared();
    if (!m_services.folderHandlers)
        m_services.folderHandlers = &GioFolderHandlerRegistry::shared();
    if (!m_services.reveal)
        m_services.reveal = [](const QString& path) { revealInDesktop(path); };
    if (!m_services.openFolder)
        m_services.openFolder
            = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    if (!m_services.beep)
        m_services.beep = [] { QApplication::beep(); };
    // Shared ownership lets a job on the I/O pool hold its own copy and finish after the page is
    // gone. The defaults and the registry are not owned by the page and must outlive such a job
    // too.
    m_folderHandler
        = std::make_shared<DefaultFolderHandler>(*m_services.app.defaults, *m_services.folderHandlers);

    auto* scroll = new QScrollArea;
    scroll->setWidget(buildContent());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Both write to check boxes that buildContent creates, so they can start only after it. Until
    // their answers arrive, those boxes stay disabled.
    refreshDefaultFolderHandler();
    refreshOpenAtLogin();
}

GeneralSettingsPage::~GeneralSettingsPage() = default;

QWidget* GeneralSettingsPage::buildContent()
{
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setAlignment(Qt::AlignTop);
    page->setSpacing(12);
    page->setContentsMargins(20, 20, 20, 20);
    addPaneBehaviour(page);
    addStartupFolders(page);
    addTerminalAndSpeed(page);
    page->addSpacing(18);
    addDefaultFileManager(page);
    page->addSpacing(18);
    addRunningInBackground(page);
    page->addSpacing(18);
    m_adminSection
        = new AdminSettingsSection({m_services.app.defaults, m_services.context->prompter, m_services.admin,
                                    m_services.audit, m_services.reveal, m_services.openFolder});
    page->addWidget(m_adminSection);
    return content;
}

// Connects to clicked and not to toggled, so a setChecked from code, as in the refresh methods,
// neither stores anything nor runs the callback. A given callback replaces the plain write: it has
// to store the value itself, or the choice is lost.
QCheckBox* GeneralSettingsPage::checkBox(const QString& title, const QString& key, bool on,
                                         std::function<void(bool)> changed)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(key);
    box->setChecked(on);
    UserDefaults* defaults = m_services.app.defaults;
    connect(box, &QCheckBox::clicked, this, [defaults, key, changed = std::move(changed)](bool checked) {
        if (changed)
            changed(checked);
        else
            defaults->set(key, checked);
    });
    return box;
}

// Reads a switch that may have been stored as a Boolean, a number or text. Unlike onWhenAbsent, it
// lets a number or string decide: 0 is off, 0.5 is on, and types not handled here count as off.
// The absentValue applies only when the key is missing.
bool GeneralSettingsPage::anyBoolean(const UserDefaults& defaults, const QString& key, bool absentValue)
{
    const QVariant value = defaults.value(key);
    switch (defaults.typeOf(key)) {
    case UserDefaults::StoredType::absent: return absentValue;
    case UserDefaults::StoredType::boolean: return value.toBool();
    case UserDefaults::StoredType::integer: return value.toLongLong() != 0;
    case UserDefaults::StoredType::real: return value.toDouble() != 0;
    case UserDefaults::StoredType::string: {
        // Leading blanks and signs skipped, then Y, T or a digit 1 to 9 means true.
        const QString text = value.toString().trimmed();
        // The first character that is not a sign or a zero decides. "-07" skips "-" and "0" and is
        // true because of "7"; "no" is false at "n"; "000" runs out of characters and is false.
        for (const QChar c : text) {
            if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('0'))
                continue;
            return QStringLiteral("YyTt123456789").contains(c);
        }
        return false;
    }
    default: return false;
    }
}

void GeneralSettingsPage::addPaneBehaviour(QVBoxLayout* page)
{
    UserDefaults& defaults = *m_services.app.defaults;
    const PaneDefaults paneDefaults(defaults);
    page->addWidget(checkBox(QStringLiteral("Show hidden files by default"),
                             QStringLiteral("showHiddenFiles"),
                             defaults.boolForKey(QStringLiteral("showHiddenFiles"))));
    QCheckBox* confirmDelete
        = checkBox(QStringLiteral("Confirm before deleting files"), FileCommands::confirmDeleteKey,
                   onWhenAbsent(defaults, FileCommands::confirmDeleteKey));
    confirmDelete->setToolTip(
        QStringLiteral("Permanent deletes (network shares, or any volume without a Trash) always "
                       "ask, even when this is off — they can't be undone."));
    page->addWidget(confirmDelete);
    page->addWidget(checkBox(QStringLiteral("Confirm before copying files"), TransferBatch::confirmCopyKey,
                             onWhenAbsent(defaults, TransferBatch::confirmCopyKey)));
    page->addWidget(checkBox(QStringLiteral("Confirm before moving files"), TransferBatch::confirmMoveKey,
                             onWhenAbsent(defaults, TransferBatch::confirmMoveKey)));
    page->addWidget(
        checkBox(QStringLiteral("Confirm before changing a file's extension"),
                 FileOperationConfirmationDialog::confirmExtensionChangeKey,
                 onWhenAbsent(defaults, FileOperationConfirmationDialog::confirmExtensionChangeKey)));
    QCheckBox* confirmDrop
        = checkBox(QStringLiteral("Ask for confirmation for drag and drop"), PaneDrop::confirmSettingKey,
                   defaults.boolForKey(PaneDrop::confirmSettingKey));
    confirmDrop->setToolTip(
        QStringLiteral("When on, dropping files onto a pane asks before copying or moving them."));
    page->addWidget(confirmDrop);
    QCheckBox* archives
        = checkBox(QStringLiteral("Open archives as folders"), CursorCommands::openArchivesAsFoldersKey,
                   onWhenAbsent(defaults, CursorCommands::openArchivesAsFoldersKey));
    archives->setToolTip(
        QStringLiteral("When off, Enter or double-click opens an archive in its default app. "
                       "Right-click > Open Archive still browses it."));
    page->addWidget(archives);

    auto* placement = new QComboBox;
    placement->setObjectName(folderSortPlacementKey);
    placement->setFixedWidth(160);
    placement->addItem(QStringLiteral("Keep on top"), QStringLiteral("top"));
    placement->addItem(QStringLiteral("Mix with files"), QStringLiteral("mixed"));
    placement->addItem(QStringLiteral("Keep at bottom"), QStringLiteral("bottom"));
    // The item data holds the raw placement words, so the stored placement is found by value and
    // the items can be reordered or retitled freely.
    placement->setCurrentIndex(placement->findData(toRaw(paneDefaults.folderPlacement())));
    placement->setToolTip(QStringLiteral(
        "Keep on top: folders always sort above files (classic). Mix with files: sorting (e.g. by Date "
        "Modified) "
        "treats folders and files alike. Keep at bottom: files first, folders grouped below."));
    // The activated signal comes only from a choice by the user, so setting the index above does
    // not write the preference back. The new value is stored before the notification is posted, so
    // that an observer reading the preference in response finds the new one.
    connect(placement, &QComboBox::activated, this, [this, placement] {
        const QString raw = placement->currentData().toString();
        if (!folderPlacementFromRaw(raw))
            return;
        m_services.app.defaults->set(folderSortPlacementKey, raw);
        m_services.app.notifications->post(DualPaneController::sortDirectoriesFirstChanged);
    });
    page->addSpacing(2);
    page->addWidget(settingsparts::labelled(QStringLiteral("Sorting folders:"), placement));
    page->addSpacing(2);

    UserDefaults* store = m_services.app.defaults;
    page->addWidget(checkBox(QStringLiteral("Sync terminal directory with file pane"),
                             TerminalPanelController::pathSyncDefaultsKey,
                             TerminalPanelController::isPathSyncEnabled(defaults),
                             [store](bool on) { TerminalPanelController::setPathSyncEnabled(*store, on); }));
    page->addWidget(checkBox(QStringLiteral("Click in pane to activate it (otherwise Tab only)"),
                             ListViewSettings::clickToSwitchPaneKey,
                             onWhenAbsent(defaults, ListViewSettings::clickToSwitchPaneKey)));
    page->addWidget(checkBox(QStringLiteral("Right-click selects files, like Ledger Commander (hold the "
                                            "button or Super+right-click for the menu)"),
                             RightButtonSelection::settingKey,
                             defaults.boolForKey(RightButtonSelection::settingKey)));
    page->addWidget(
        checkBox(QStringLiteral("Remember view settings for each folder (sort, view mode, hidden files)"),
                 PerFolderSettingsStore::enabledKey, defaults.boolForKey(PerFolderSettingsStore::enabledKey),
                 [this](bool on) {
                     // This callback stores the switch itself, since checkBox leaves that to a
                     // callback. Switching off also forgets what was remembered, so switching on
                     // again starts with no saved folder views. The shared store is asked for only
                     // at that moment, and only when the services name no other.
                     m_services.app.defaults->set(PerFolderSettingsStore::enabledKey, on);
                     if (on)
                         return;
                     PerFolderSettingsStore* remembered = m_services.perFolderSettings
                         ? m_services.perFolderSettings
                         : &PerFolderSettingsStore::shared();
                     remembered->clear();
                 }));
    page->addWidget(checkBox(QStringLiteral("Enable type-ahead search (jump to file by typing)"),
                             KeyboardHandler::typeAheadSearchEnabledKey,
                             anyBoolean(defaults, KeyboardHandler::typeAheadSearchEnabledKey, true)));
    QLabel* typeAheadNote = settingsparts::note(QStringLiteral(
        "When disabled, single letter keys are reserved for commands. Use / to filter files."));
    page->addWidget(typeAheadNote);
    page->addWidget(checkBox(QStringLiteral("Show tips on launch"), TipOfTheDay::showTipsOnLaunchKey,
                             anyBoolean(defaults, TipOfTheDay::showTipsOnLaunchKey, true)));
    // The initial false is a placeholder, not a stored setting. The real state comes from the
    // login item through refreshOpenAtLogin, and clicks go to toggleOpenAtLogin, so nothing is
    // written under "openAtLogin" in the preferences by this page.
    m_openAtLoginCheckbox = checkBox(QStringLiteral("Open Quillmast at login"), QStringLiteral("openAtLogin"),
                                     false, [this](bool on) { toggleOpenAtLogin(on); });
    // Until the autostart folder has been read.
    m_openAtLoginCheckbox->setEnabled(false);
    page->addWidget(m_openAtLoginCheckbox);
}

void GeneralSettingsPage::addStartupFolders(QVBoxLayout* page)
{
    m_startupLeftPopup = makeStartupPopup(0, PaneSide::left);
    m_startupRightPopup = makeStartupPopup(1, PaneSide::right);
    QWidget* left = settingsparts::labelled(QStringLiteral("Left pane starts at:"), m_startupLeftPopup);
    QWidget* right = settingsparts::labelled(QStringLiteral("Right pane starts at:"), m_startupRightPopup);
    // One leading edge for both pop-ups, after the longer label.
    auto* leftLabel = left->findChild<QLabel*>();
    auto* rightLabel = right->findChild<QLabel*>();
    // Both labels get the larger of the two preferred widths. If one needs 120 pixels and the
    // other 128, both become 128 and the pop-ups line up.
    const int width = std::max(leftLabel->sizeHint().width(), rightLabel->sizeHint().width());
    leftLabel->setFixedWidth(width);
    rightLabel->setFixedWidth(width);
    page->addWidget(left);
    page->addWidget(right);
    m_startupSubtitleLabel = settingsparts::note(startupSubtitleText());
    m_startupSubtitleLabel->setObjectName(QStringLiteral("startupSubtitleLabel"));
    page->addWidget(m_startupSubtitleLabel);
}

// The tag is 0 for the left pane and 1 for the right, and the click handler turns it back into a
// side. The item order fixes the meaning of the index: 0 restores the session, 1 opens the home
// folder and 2 asks for a custom folder.
QComboBox* GeneralSettingsPage::makeStartupPopup(int tag, PaneSide side)
{
    auto* popup = new QComboBox;
    popup->setObjectName(QStringLiteral("startupMode.") + sideWord(side));
    popup->setProperty("tag", tag);
    popup->addItems({QStringLiteral("Last session tabs"), QStringLiteral("Home folder"),
                     QStringLiteral("Custom folder…")});
    popup->setCurrentIndex(startupIndex(PaneDefaults(*m_services.app.defaults).startupMode(side)));
    connect(popup, &QComboBox::activated, this,
            [this, tag] { startupModeChanged(tag == 0 ? PaneSide::left : PaneSide::right); });
    return popup;
}

QComboBox* GeneralSettingsPage::startupPopup(PaneSide side) const
{
    return side == PaneSide::left ? m_startupLeftPopup : m_startupRightPopup;
}

// Puts the pop-up back on what is stored, for when the user picked the custom entry but no folder
// came of it.
void GeneralSettingsPage::selectStoredStartupMode(PaneSide side)
{
    if (QComboBox* popup = startupPopup(side))
        popup->setCurrentIndex(startupIndex(PaneDefaults(*m_services.app.defaults).startupMode(side)));
}

// Stores the startup choice for one pane. The first two entries are written at once; the custom
// one first needs a folder from the prompter. Picking "/srv/data" for the right pane stores
// startupCustomPath.right, then startupMode.right. Moving back to the home folder later leaves the
// path in place, and the folder dialog then starts from it the next time.
QCoro::Task<> GeneralSettingsPage::startupModeChanged(PaneSide side)
{
    QPointer<GeneralSettingsPage> self(this);
    QComboBox* popup = startupPopup(side);
    const QString word = sideWord(side);
    // For the custom entry this is only a provisional home; it becomes custom below, once a folder
    // has been chosen.
    StartupMode mode = popup->currentIndex() == 0 ? StartupMode::restore : StartupMode::home;
    if (popup->currentIndex() >= 2) {
        FolderRequest request;
        request.title
            = QStringLiteral("Choose the folder the ") + word + QStringLiteral(" pane opens at launch");
        request.startFolder
            = PaneDefaults(*m_services.app.defaults).customStartupPath(side).value_or(QString());
        request.parentWindow = window();
        const std::optional<QString> folder
            = co_await m_services.context->prompter->chooseFolder(std::move(request));
        // The page may have been destroyed while the folder dialog was open. The popup pointer and
        // the members are then gone as well, so nothing may be used before this check.
        if (!self)
            co_return;
        // Cancelling writes nothing. The pop-up already shows the custom entry, so it has to be
        // set back to the stored mode.
        if (!folder || folder->isEmpty()) {
            selectStoredStartupMode(side);
            co_return;
        }
        // The folder is written before the mode, so whoever finds the custom mode stored also
        // finds the folder that goes with it.
        m_services.app.defaults->set(QStringLiteral("startupCustomPath.") + word, *folder);
        mode = StartupMode::custom;
    }
    m_services.app.defaults->set(QStringLiteral("startupMode.") + word, toRaw(mode));
    if (m_startupSubtitleLabel)
        m_startupSubtitleLabel->setText(startupSubtitleText());
}

// Built from the stored values, so it has to be called after they are written. Only panes in
// custom mode are listed: with the left one at "/srv/a" and the right one at home, the text ends
// in "Left: /srv/a". Two custom panes are joined by a dot, and a missing path reads "no folder
// chosen".
QString GeneralSettingsPage::startupSubtitleText() const
{
    const PaneDefaults defaults(*m_services.app.defaults);
    QStringList parts;
    for (PaneSide side : {PaneSide::left, PaneSide::right}) {
        if (defaults.startupMode(side) != StartupMode::custom)
            continue;
        const QString path = defaults.customStartupPath(side).value_or(QString());
        parts.append((side == PaneSide::left ? QStringLiteral("Left: ") : QStringLiteral("Right: "))
                     + (path.isEmpty() ? QStringLiteral("no folder chosen") : path));
    }
    if (parts.isEmpty())
        return QStringLiteral("Takes effect on next launch.");
    return QStringLiteral("Takes effect on next launch. ") + parts.join(QStringLiteral(" · "));
}

void GeneralSettingsPage::addTerminalAndSpeed(QVBoxLayout* page)
{
    UserDefaults& defaults = *m_services.app.defaults;
    page->addWidget(checkBox(QStringLiteral("Strict SSH host-key checking (refuse unknown hosts)"),
                             sshStrictHostKeyCheckingKey, defaults.boolForKey(sshStrictHostKeyCheckingKey)));
    page->addWidget(
        settingsparts::note(QStringLiteral("When off (default), Quillmast pins each host's key on first "
                                           "connect (TOFU). When on, an unknown host fails "
                                           "the connection — add it to ~/.ssh/known_hosts manually first.")));
    UserDefaults* store = m_services.app.defaults;
    page->addWidget(checkBox(QStringLiteral("Show debug overlay (FPS · memory · IO)"),
                             DebugOverlay::enabledKey, DebugOverlay::isEnabled(defaults),
                             [store](bool on) { DebugOverlay::setEnabled(*store, on); }));
    QCheckBox* perTab
        = checkBox(QStringLiteral("Per-tab terminal sessions"), perTabTerminalKey,
                   onWhenAbsent(defaults, perTabTerminalKey), [this](bool on) { togglePerTabTerminal(on); });
    perTab->setToolTip(QStringLiteral(
        "Each pane tab gets its own shell. When off, all tabs share a single global terminal session."));
    page->addWidget(perTab);

    auto* throttle = new QComboBox;
    throttle->setObjectName(TransferSettings::localLimitKey);
    for (const ThrottleItem& item : throttleItems)
        throttle->addItem(QString::fromLatin1(item.title), item.bytesPerSecond);
    // Selects the entry whose byte count is stored: 5242880 gives index 2, "5 MB/s". A missing
    // value counts as 0 and gives "Unlimited". A number that is not in the table makes findData
    // return -1, which is raised to 0 because -1 would leave the box blank; the stored number
    // itself is not changed here.
    throttle->setCurrentIndex(
        std::max(0, int(throttle->findData(defaults.integer(TransferSettings::localLimitKey).value_or(0)))));
    throttle->setToolTip(QStringLiteral("Default speed limit for F5/F6 copies and moves between local disks "
                                        "— useful when copying to a slow USB "
                                        "drive. Upload and download limits for servers are in Settings ▸ "
                                        "Transfers. You can change the limit for a "
                                        "running transfer from the progress panel's Throttle menu."));
    connect(throttle, &QComboBox::activated, this, [store, throttle] {
        bool isNumber = false;
        const qint64 value = throttle->currentData().toLongLong(&isNumber);
        // Choosing "Unlimited" removes the key instead of storing 0. The line that selects the
        // entry reads a missing key as 0, so both agree.
        if (isNumber && value != 0)
            store->set(TransferSettings::localLimitKey, value);
        else
            store->remove(TransferSettings::localLimitKey);
    });
    page->addSpacing(2);
    page->addWidget(settingsparts::labelled(QStringLiteral("Throttle local copies to:"), throttle));

    auto* sizes = new QComboBox;
    sizes->setObjectName(folderSizeModeKey);
    sizes->addItems({QStringLiteral("Off"), QStringLiteral("On hover"), QStringLiteral("Always")});
    // The index doubles as the raw value of the mode, both here and when it is stored below. The
    // three titles must therefore stay in the order of the raw values, and a new mode needs its
    // entry at the matching place.
    sizes->setCurrentIndex(int(toRaw(currentFolderSizeMode(defaults))));
    sizes->setToolTip(
        QStringLiteral("When and how Quillmast walks directory trees to show their total size in the "
                       "size column. \"Always\" can be expensive on huge filesystems."));
    connect(sizes, &QComboBox::activated, this, [this, sizes] {
        m_services.app.defaults->set(folderSizeModeKey, qint64(sizes->currentIndex()));
        // The mode is read back from the preferences just written. When it is off, the sizes
        // gathered so far are dropped before the notification goes out, so a list redrawn in
        // response finds the cache already empty.
        if (currentFolderSizeMode(*m_services.app.defaults) == FolderSizeMode::off)
            (m_services.folderSizes ? m_services.folderSizes : &FolderSizeCache::shared())->clear();
        m_services.app.notifications->post(ListAppearanceCommands::listAppearanceChanged);
    });
    page->addSpacing(2);
    page->addWidget(settingsparts::labelled(QStringLiteral("Calculate folder sizes:"), sizes));
}

void GeneralSettingsPage::addDefaultFileManager(QVBoxLayout* page)
{
    page->addWidget(settingsparts::sectionTitle(QStringLiteral("Default File Manager")));
    // This box is not made with checkBox because no preference key holds its state directly. It
    // shows what the desktop reports, and a click goes through toggleDefaultFileManager.
    m_defaultFileManagerCheckbox = new QCheckBox(QStringLiteral("Use Quillmast as the default file manager"));
    m_defaultFileManagerCheckbox->setObjectName(QStringLiteral("defaultFileManager"));
    // Until the desktop has answered.
    m_defaultFileManagerCheckbox->setEnabled(false);
    connect(m_defaultFileManagerCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { toggleDefaultFileManager(on); });
    page->addWidget(m_defaultFileManagerCheckbox);
    page->addWidget(settingsparts::note(QStringLiteral(
        "Folders opened from other applications open in Quillmast instead of the desktop's file manager.")));
}

// Becomes true when the first answer has reached the check box. Before that, its unchecked state
// says nothing about the desktop.
bool GeneralSettingsPage::isDefaultFolderHandlerKnown() const
{
    return m_folderHandlerKnown;
}

bool GeneralSettingsPage::isOpenAtLoginKnown() const
{
    return m_openAtLoginKnown;
}

// Reads the login item on the I/O pool so that file access does not hold up the window. The job
// captures only the item, not the page, so closing the settings in the meantime does no harm. The
// setChecked call does not emit clicked and so does not start toggleOpenAtLogin.
QCoro::Task<> GeneralSettingsPage::refreshOpenAtLogin()
{
    QPointer<GeneralSettingsPage> self(this);
    auto reading = onIoPool([item = m_services.loginItem] { return item->isEnabled(); });
    const bool enabled = co_await reading;
    if (!self)
        co_return;
    m_openAtLoginCheckbox->setChecked(enabled);
    m_openAtLoginCheckbox->setEnabled(true);
    m_openAtLoginKnown = true;
}

QCoro::Task<> GeneralSettingsPage::refreshDefaultFolderHandler()
{
    QPointer<GeneralSettingsPage> self(this);
    // The job takes its own share of the handler, which keeps it alive even if the page is
    // destroyed before the desktop answers.
    auto asking = onIoPool([handler = m_folderHandler] { return handler->isDefaultFolderHandler(); });
    const bool isDefault = co_await asking;
    if (!self || !m_defaultFileManagerCheckbox)
        co_return;
    m_defaultFileManagerCheckbox->setChecked(isDefault);
    m_defaultFileManagerCheckbox->setEnabled(true);
    m_folderHandlerKnown = true;
}

// Asks the desktop to change the folder handler, then shows what it really decided. The job
// collects everything into an Outcome, so the page is not touched from the pool. The box ends up
// on the reported state, not on the one the user clicked.
QCoro::Task<> GeneralSettingsPage::toggleDefaultFileManager(bool enabling)
{
    struct Outcome
    {
        bool isDefault = false;
        std::optional<QString> error;
        QString otherName;
    };
    QPointer<GeneralSettingsPage> self(this);
    // Disabled until the job is done, so that a second click cannot start an opposite change while
    // this one is running.
    m_defaultFileManagerCheckbox->setEnabled(false);
    auto changing = onIoPool([handler = m_folderHandler, enabling] {
        Outcome outcome;
        // Taken before setEnabled, so that it names the handler to restore as it stood before the
        // change. The title of the warning needs it when switching off fails.
        outcome.otherName = handler->nameOfHandlerToRestore();
        try {
            handler->setEnabled(enabling);
        } catch (const QuillmastError& error) {
            outcome.error = error.errorDescription();
        }
        // Asked again whether or not setEnabled threw, because an error alone does not tell which
        // application the desktop now uses.
        outcome.isDefault = handler->isDefaultFolderHandler();
        return outcome;
    });
    const Outcome outcome = co_await changing;
    if (!self || !m_defaultFileManagerCheckbox)
        co_return;
    m_defaultFileManagerCheckbox->setEnabled(true);
    m_defaultFileManagerCheckbox->setChecked(outcome.isDefault);
    // The error text goes only to the diagnostic log; the alert below uses a fixed explanation.
    if (outcome.error)
        DiagnosticLog::shared().log(QStringLiteral("settings"),
                                    QStringLiteral("set default folder app failed: ") + *outcome.error);
    // Success needs both: no error and a reported state equal to the requested one. Enabling
    // without an error while isDefault is still false therefore goes on to the warning.
    if (!outcome.error && outcome.isDefault == enabling)
        co_return;
    const QString title = enabling
        ? QStringLiteral("Quillmast couldn't be made the default for folders")
        : outcome.otherName + QStringLiteral(" couldn't be made the default for folders again");
    Alert alert = Alert::message(
        AlertStyle::warning, title,
        QStringLiteral("The desktop kept its own choice of the application that opens folders."), window());
    co_await m_services.context->prompter->ask(std::move(alert));
}

void GeneralSettingsPage::addRunningInBackground(QVBoxLayout* page)
{
    page->addWidget(settingsparts::sectionTitle(QStringLiteral("Running in the Background")));
    page->addWidget(checkBox(
        QStringLiteral("Keep running when the window is closed"), MainWindow::keepRunningWhenWindowClosedKey,
        m_services.app.defaults->boolForKey(MainWindow::keepRunningWhenWindowClosedKey)));
    page->addWidget(
        settingsparts::note(QStringLiteral("Closing the window hides it instead of quitting. Use the "
                                           "shortcut below to bring it back, with your tabs as "
                                           "you left them. Quit with Ctrl+Q.")));
    // The recorder receives the hot key and the prompter by reference, so both have to outlive the
    // page. The beep function has its fallback from the constructor by now.
    m_hotKeyRecorder = new HotKeyRecorder(*m_services.hotKey, *m_services.context->prompter, m_services.beep);
    page->addWidget(settingsparts::labelled(QStringLiteral("Show/hide from any app:"), m_hotKeyRecorder));
    page->addWidget(settingsparts::note(QStringLiteral(
        "Press it in any app to bring Quillmast to the front, and again to hide it. Use Ctrl, Alt or "
        "Super in the shortcut. It works while Quillmast is running.")));
    m_hotKeyUnavailableNote
        = settingsparts::note(QStringLiteral("A system-wide shortcut needs an X11 session."));
    m_hotKeyUnavailableNote->setObjectName(QStringLiteral("hotKeyUnavailableNote"));
    page->addWidget(m_hotKeyUnavailableNote);
    // Availability is read once, while the page is built. The note is already in the layout when
    // setVisible is called, which matters because a widget without a parent would open as a window
    // of its own.
    const bool available = m_services.hotKey->isAvailable();
    m_hotKeyRecorder->setEnabled(available);
    m_hotKeyUnavailableNote->setVisible(!available);
}

// As the callback of its check box it has to store the value itself, and does so before the alert,
// so the choice holds however the alert is closed. No member is used after the await, so no check
// for a destroyed page is needed.
QCoro::Task<> GeneralSettingsPage::togglePerTabTerminal(bool on)
{
    m_services.app.defaults->set(perTabTerminalKey, on);
    Alert alert = Alert::message(
        AlertStyle::informational, QStringLiteral("Restart to apply"),
        QStringLiteral("Quit and reopen Quillmast for the per-tab terminal change to take effect."),
        window());
    co_await m_services.context->prompter->ask(std::move(alert));
}

// Changes the login item on the I/O pool. On success the box simply stays as the user clicked it;
// on failure it is set to the state read back after the attempt, and the error text is shown.
QCoro::Task<> GeneralSettingsPage::toggleOpenAtLogin(bool on)
{
    struct Outcome
    {
        std::optional<QString> failure;
        bool enabled = false;
    };
    QPointer<GeneralSettingsPage> self(this);
    auto changing = onIoPool([item = m_services.loginItem, on] {
        Outcome outcome;
        try {
            item->setEnabled(on);
        } catch (const QuillmastError& error) {
            outcome.failure = error.errorDescription();
        }
        outcome.enabled = item->isEnabled();
        return outcome;
    });
    const Outcome outcome = co_await changing;
    if (!self || !outcome.failure)
        co_return;
    const std::optional<QString> failure = outcome.failure;
    // Corrected before the alert is awaited, so the box shows the real state while the message is
    // open, and the page is not needed once it closes.
    m_openAtLoginCheckbox->setChecked(outcome.enabled);
    Alert alert = Alert::message(AlertStyle::warning, QStringLiteral("Couldn’t change login behaviour"),
                                 *failure, window());
    co_await m_services.context->prompter->ask(std::move(alert));
}
