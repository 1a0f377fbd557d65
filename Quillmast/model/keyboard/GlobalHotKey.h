#pragma once

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DiagnosticLog;
class HotKeyGrabber;
class UserDefaults;

// The one system-wide show/hide shortcut: stored as the JSON of one
// CustomKeyboardShortcut under "globalShowHideHotKey", grabbed through the
// window system, and calling onPress, queued on the GUI thread, at every
// press. At most one chord is held at a time. GUI thread only.
class GlobalHotKey : public QObject
{
    Q_OBJECT

public:
    static inline const QString shortcutKey = QStringLiteral("globalShowHideHotKey");

    GlobalHotKey(UserDefaults& defaults, HotKeyGrabber* grabber, DiagnosticLog* log = nullptr,
                 QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Over the application's defaults; its grabber is set by the launch.
    static GlobalHotKey& shared();

    HotKeyGrabber* grabber() const { return m_grabber; }
    void setGrabber(HotKeyGrabber* grabber);
    // Whether the session can hold a system-wide shortcut at all.
    bool isAvailable() const;

    // None when absent or undecodable.
    std::optional<CustomKeyboardShortcut> shortcut() const;
    // Stores the shortcut (none removes the key), then registers it.
    void setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut);

    // Releases the chord held, then grabs the stored one. True with nothing
    // to grab (no shortcut, or a typed sequence); false when the window
    // system refuses it or cannot grab keys, which the diagnostic log notes.
    bool register_();
    // Releases the chord held; the stored shortcut stays.
    void unregister();
    bool isRegistered() const { return m_registered; }

    // Whether the desktop itself uses the chord. This desktop publishes no
    // list of its own shortcuts to ask, so the answer is always false and a
    // taken chord shows as a refused grab.
    static bool isUsedByMacOS(const CustomKeyboardShortcut& shortcut);

    std::function<void()> onPress;

private:
    UserDefaults& m_defaults;
    HotKeyGrabber* m_grabber;
    DiagnosticLog* m_log;
    bool m_registered = false;
};
