#pragma once

#include "Quillmast/model/app/AppContext.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AdminAuditLog;
class AdminModeManager;
class AdminSettingsSection;
class DefaultFolderHandler;
class FolderHandlerRegistry;
class FolderSizeCache;
class GlobalHotKey;
class HotKeyRecorder;
class LoginItem;
class PerFolderSettingsStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class UserDefaults;
struct WindowContext;
enum class PaneSide;

// What the General tab works with; null members and empty functions take
// the application's shared ones.
struct GeneralSettingsServices
{
    // The settings the tab edits and the center it announces them at.
    AppContext app = AppContext::shared();
    // Where the tab asks: the settings window's context.
    const WindowContext* context = nullptr;
    GlobalHotKey* hotKey = nullptr;
    AdminModeManager* admin = nullptr;
    AdminAuditLog* audit = nullptr;
    LoginItem* loginItem = nullptr;
    FolderHandlerRegistry* folderHandlers = nullptr;
    PerFolderSettingsStore* perFolderSettings = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    std::function<void(const QString&)> reveal;
    std::function<void(const QString&)> openFolder;
    std::function<void()> beep;
};

// The General tab of the settings: confirmations and pane behaviour, the
// folders the panes start in, the local copy limit and folder sizes,
// starting at login, Quillmast as the desktop's folder handler, running in
// the background with a system-wide show/hide shortcut, and admin mode.
// Each control shows its setting as the page is built and writes it, and
// announces it where a reader listens, as soon as it changes.
class GeneralSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsPage(GeneralSettingsServices services, QWidget* parent = nullptr);
    ~GeneralSettingsPage() override;

    QComboBox* startupPopup(PaneSide side) const;
    QLabel* startupSubtitleLabel() const { return m_startupSubtitleLabel; }
    QCheckBox* openAtLoginCheckbox() const { return m_openAtLoginCheckbox; }
    QCheckBox* defaultFileManagerCheckbox() const { return m_defaultFileManagerCheckbox; }
    HotKeyRecorder* hotKeyRecorder() const { return m_hotKeyRecorder; }
    QLabel* hotKeyUnavailableNote() const { return m_hotKeyUnavailableNote; }
    AdminSettingsSection* adminSection() const { return m_adminSection; }

    QString startupSubtitleText() const;
    QCoro::Task<> startupModeChanged(PaneSide side);
    QCoro::Task<> toggleDefaultFileManager(bool enabling);
    QCoro::Task<> togglePerTabTerminal(bool on);
    QCoro::Task<> toggleOpenAtLogin(bool on);
    // Whether the page has asked the desktop for the folder handler's state.
    bool isDefaultFolderHandlerKnown() const;
    // Whether the page has read the autostart entry.
    bool isOpenAtLoginKnown() const;

    // Any stored value read as a Boolean, as the other platform's settings
    // read text ("YES", "NO", "1"); absentValue when nothing is stored.
    static bool anyBoolean(const UserDefaults& defaults, const QString& key, bool absentValue);

private:
    QWidget* buildContent();
    void addPaneBehaviour(QVBoxLayout* page);
    void addStartupFolders(QVBoxLayout* page);
    void addTerminalAndSpeed(QVBoxLayout* page);
    void addDefaultFileManager(QVBoxLayout* page);
    void addRunningInBackground(QVBoxLayout* page);
    QCheckBox* checkBox(const QString& title, const QString& key, bool on,
                        std::function<void(bool)> changed = {});
    QComboBox* makeStartupPopup(int tag, PaneSide side);
    void selectStoredStartupMode(PaneSide side);
    QCoro::Task<> refreshDefaultFolderHandler();
    QCoro::Task<> refreshOpenAtLogin();

    GeneralSettingsServices m_services;
    std::shared_ptr<DefaultFolderHandler> m_folderHandler;
    QComboBox* m_startupLeftPopup = nullptr;
    QComboBox* m_startupRightPopup = nullptr;
    QLabel* m_startupSubtitleLabel = nullptr;
    QCheckBox* m_openAtLoginCheckbox = nullptr;
    QCheckBox* m_defaultFileManagerCheckbox = nullptr;
    HotKeyRecorder* m_hotKeyRecorder = nullptr;
    QLabel* m_hotKeyUnavailableNote = nullptr;
    AdminSettingsSection* m_adminSection = nullptr;
    bool m_folderHandlerKnown = false;
    bool m_openAtLoginKnown = false;
};
