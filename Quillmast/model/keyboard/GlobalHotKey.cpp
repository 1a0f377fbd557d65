/*
 * Keeps the stored show/hide shortcut and the chord grabbed from the window system in step.
 * setShortcut() writes or removes the JSON, then register_() reads it back and asks the grabber
 * for the chord. m_registered is set only after a successful grab, and ungrab() is called only
 * while it is set.
 */
#include "Quillmast/model/keyboard/GlobalHotKey.h"

#include "Quillmast/model/keyboard/HotKeyGrabber.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

GlobalHotKey::GlobalHotKey(UserDefaults& defaults, HotKeyGrabber* grabber, DiagnosticLog* log,
                           QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_grabber(grabber)
    , m_log(log)
{
}

GlobalHotKey::~GlobalHotKey()
{
    // The grabber is not owned, so it must still exist here if a chord is held.
    unregister();
}

GlobalHotKey& GlobalHotKey::shared()
{
    // Never deleted, so its destructor does not run at exit. It starts without a grabber and
    // reports itself unavailable until setGrabber() is called.
    static auto* instance = new GlobalHotKey(UserDefaults::standard(), nullptr, &DiagnosticLog::shared());
    return *instance;
}

void GlobalHotKey::setGrabber(HotKeyGrabber* grabber)
{
    // Must run before the pointer changes, so that the old grabber releases its own chord. The new
    // one holds nothing until register_() is called.
    unregister();
    m_grabber = grabber;
}

bool GlobalHotKey::isAvailable() const
{
    return m_grabber && m_grabber->isAvailable();
}

std::optional<CustomKeyboardShortcut> GlobalHotKey::shortcut() const
{
    const std::optional<QByteArray> data = m_defaults.data(shortcutKey);
    if (!data)
        return std::nullopt;
    // Malformed text parses to a null document, which the object test below turns into none.
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isObject())
        return std::nullopt;
    return CustomKeyboardShortcut::fromJson(document.object());
}

void GlobalHotKey::setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut)
{
    if (shortcut)
        m_defaults.set(shortcutKey, QJsonDocument(shortcut->toJson()).toJson(QJsonDocument::Compact));
    else
        m_defaults.remove(shortcutKey);
    register_();
}

bool GlobalHotKey::register_()
{
    unregister();
    const std::optional<CustomKeyboardShortcut> stored = shortcut();
    // True here does not mean that a chord is held; isRegistered() stays false.
    if (!stored || stored->isSequence())
        return true;
    if (!isAvailable()) {
        if (m_log)
            m_log->log(QStringLiteral("hotkey"),
                       QStringLiteral("Global hotkey ") + stored->displayString()
                           + QStringLiteral(" not registered (no X11 session)"));
        return false;
    }
    // Becomes null if this object is destroyed while the grabber still holds the callback. It is
    // tested again when the queued call runs. onPress is read only then, so replacing it needs no
    // new grab.
    QPointer<GlobalHotKey> self(this);
    // Queued: the grabber reports from its event filter, and the action may
    // hide the very windows whose events are being delivered.
    m_registered = m_grabber->grab(*stored, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->onPress)
                self->onPress();
        });
    });
    if (!m_registered && m_log)
        m_log->log(QStringLiteral("hotkey"),
                   QStringLiteral("Global hotkey ") + stored->displayString()
                       + QStringLiteral(" not registered (the X server refused the grab)"));
    return m_registered;
}

void GlobalHotKey::unregister()
{
    if (m_registered && m_grabber)
        m_grabber->ungrab();
    m_registered = false;
}

bool GlobalHotKey::isUsedByMacOS(const CustomKeyboardShortcut&)
{
    return false;
}
