#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>

#include <optional>

class ThemeManager;

// The look of the whole application: the Fusion style with its light or
// dark palette, as the current theme or the user's choice says, else as the
// desktop prefers. Menus, dialogs and every widget that does not paint
// itself from the theme read it. GUI thread only.
class ApplicationPalette : public QObject
{
    Q_OBJECT

public:
    // Applies the look now and after every change of theme or of the
    // desktop's preference.
    explicit ApplicationPalette(ThemeManager& themes, QObject* parent = nullptr);

    static QPalette palette(Appearance appearance);
    // The theme's or the user's appearance, else the desktop's, else light.
    Appearance appearance() const;
    void apply();

    // What the desktop prefers; absent when it says nothing.
    std::optional<Appearance> desktopPreference() const { return m_desktopPreference; }
    void setDesktopPreference(std::optional<Appearance> preference);

private Q_SLOTS:
    // The portal's announcement of a changed setting.
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askDesktop();

    ThemeManager& m_themes;
    std::optional<Appearance> m_desktopPreference;
};
