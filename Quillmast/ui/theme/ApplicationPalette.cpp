/*
 * Keeps the application's palette in step with three sources: the theme manager's resolved
 * appearance, the desktop's preference and, failing both, light. Changes of theme call apply()
 * directly, while the desktop's first answer and its later announcements go through
 * setDesktopPreference(), which calls apply() when the value differs. The desktop is asked over
 * D-Bus without blocking, so the first palette is set before its answer is known.
 */
#include "Quillmast/ui/theme/ApplicationPalette.h"

#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's values: 1 prefers dark, 2 prefers light, 0 says nothing.
std::optional<Appearance> fromColorScheme(const QVariant& value)
{
    QVariant inner = value;
    // Read wraps the value in one more variant than ReadOne does.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    // A value that does not convert to a number gives 0 here and so counts as no preference, as
    // does any number above 2.
    switch (inner.toUInt()) {
    case 1: return Appearance::dark;
    case 2: return Appearance::light;
    default: return std::nullopt;
    }
}

// Starts from the default palette and replaces the roles listed here; a role not listed keeps its
// default colour.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2d, 0x2d, 0x30);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabled(0x8a, 0x8a, 0x8a);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4d));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x43));
    palette.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x27));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1b));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xff));
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled shades have to be set after the general ones or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return palette;
}

}  // namespace

ApplicationPalette::ApplicationPalette(ThemeManager& themes, QObject* parent)
    : QObject(parent)
    , m_themes(themes)
{
    // The factory returns null when it has no such style, and the application then keeps the style
    // it had.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    connect(&m_themes, &ThemeManager::themeDidChange, this, &ApplicationPalette::apply);
    // Gives the application a look at once; the desktop's answer, if one arrives, changes it
    // later.
    apply();
    askDesktop();
}

QPalette ApplicationPalette::palette(Appearance appearance)
{
    if (appearance == Appearance::dark)
        return darkPalette();
    // Taken from the style in use, which is why the constructor sets Fusion before the first
    // apply().
    QPalette palette = QApplication::style()->standardPalette();
    // Fusion's own blue leaves white text below 4.5:1.
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x2a, 0x6f, 0xb8));
    // Selections in windows without the focus get the same blue; the disabled group keeps the
    // style's own.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x2a, 0x6f, 0xb8));
    return palette;
}

Appearance ApplicationPalette::appearance() const
{
    // With no resolved appearance and a desktop that prefers dark the result is dark; with neither
    // it is light. A resolved appearance of light wins even over a dark desktop.
    return m_themes.resolvedAppearance().value_or(m_desktopPreference.value_or(Appearance::light));
}

void ApplicationPalette::apply()
{
    QApplication::setPalette(palette(appearance()));
}

void ApplicationPalette::setDesktopPreference(std::optional<Appearance> preference)
{
    // The desktop may report a value already held, and setting the palette again would make every
    // widget handle a palette change for nothing.
    if (preference == m_desktopPreference)
        return;
    m_desktopPreference = preference;
    apply();
}

void ApplicationPalette::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too, so both the group and the key have to
    // match.
    if (group == appearanceNamespace && key == colorSchemeKey)
        setDesktopPreference(fromColorScheme(value.variant()));
}

// Asked without waiting: a desktop without the portal answers with an error
// after the bus's time-out, and the light look stays.
void ApplicationPalette::askDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the value is read, so that a change made between the two calls is not
    // missed. The slot is matched by its text, so its signature must stay in step with the
    // declaration.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariant> reply = *call;
        // On an error the preference stays as it was, which is absent unless a change was
        // announced meanwhile.
        if (!reply.isError())
            setDesktopPreference(fromColorScheme(reply.value()));
        // The watcher is still emitting its signal here, so it is deleted from the event loop and
        // not on the spot.
        call->deleteLater();
    });
}
