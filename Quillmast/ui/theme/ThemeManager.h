#pragma once

#include "Quillmast/ui/theme/AppearanceOverride.h"
#include "Quillmast/ui/theme/RetroEffectSettings.h"
#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QList>
#include <QObject>

#include <memory>

class NotificationCenter;
class QColor;
class Theme;
class UserDefaults;
class FileItem;

// Which themes exist, which one is current, the user's light/dark choice,
// the retro overlay options and the DOS resolution of the retro themes.
// Loads them from the defaults and the themes folder when made, writes
// every change back at once
// and announces it: themeDidChange (and the notification of that name)
// after every assignment of the theme, the light/dark choice or the DOS
// resolution, so views re-read the theme; retroEffectsDidChange after every
// assignment of the overlay options. GUI thread only.
class ThemeManager : public QObject
{
    Q_OBJECT

public:
    static inline const QString themeDidChangeNotification = QStringLiteral("Quillmast.ThemeDidChange");
    static inline const QString retroEffectsDidChangeNotification
        = QStringLiteral("Quillmast.RetroEffectsDidChange");
    static inline const QString selectedThemeKey = QStringLiteral("selectedTheme");
    static inline const QString appearanceOverrideKey = QStringLiteral("appearanceOverride");
    static inline const QString retroEffectsKey = QStringLiteral("retroEffects");
    static inline const QString dosResolutionKey = QStringLiteral("dosResolutionEnabled");
    static inline const QString customThemesKey = QStringLiteral("customThemes");

    // The application's manager, on the standard defaults and the default center.
    static ThemeManager& shared();

    // Reads the stored choices and the themes folder; writes and announces
    // nothing while doing so. A stored theme id that no theme has gives
    // Modern and stays stored until the user picks another theme.
    explicit ThemeManager(UserDefaults& defaults, NotificationCenter& notifications,
                          QObject* parent = nullptr);
    // On the standard defaults and the default center.
    ThemeManager();

    // The selectable themes in menu and cycling order, built-in ones first.
    // Setting the list stores nothing.
    QList<std::shared_ptr<const Theme>> availableThemes() const { return m_availableThemes; }
    void setAvailableThemes(QList<std::shared_ptr<const Theme>> themes);
    // Replaces any theme of the same id, at the end of the list.
    void registerTheme(std::shared_ptr<const Theme> theme);

    // $XDG_DATA_HOME/quillmast/themes, made when missing: the user's theme
    // files, listed after the built-in themes in the order the folder gives.
    static QString themesDirectory();
    // Lists the built-in themes, the stored custom themes and the folder's
    // themes afresh, dropping registered ones; a folder theme wins over a
    // stored one of the same id. A current theme whose id is gone gives way
    // to the first theme; one whose file was re-read is replaced by the new
    // value. Always announces themeDidChange.
    void reloadDiskThemes();

    // Adds the user's theme at the end of the list, in place of any theme of
    // its id, and stores every custom theme listed (the folder's too, so a
    // removed file's theme lives on); the current theme of that id is
    // re-applied at once.
    void saveCustomTheme(ThemeRecord theme);
    // Removes every theme of that id and stores the custom themes left; no
    // file is deleted. The first listed theme replaces a deleted current one.
    void deleteCustomTheme(const QString& id);

    // Never null; need not be in the list.
    std::shared_ptr<const Theme> currentTheme() const { return m_current; }
    // Every assignment, of the same theme too, stores its id and announces
    // themeDidChange; currentThemeChanged follows only a different theme.
    // Null is ignored.
    void setCurrentTheme(std::shared_ptr<const Theme> theme);
    // The first listed theme with that id becomes current; false, and
    // nothing changes, when no theme has it.
    bool setTheme(const QString& id);
    // The theme after the current one in the list, the first after the last
    // or when the current one is not listed.
    void cycleTheme();

    AppearanceOverride appearanceOverride() const { return m_appearanceOverride; }
    void setAppearanceOverride(AppearanceOverride value);
    // The current theme's own look, else the user's choice; absent when the
    // desktop decides.
    std::optional<Appearance> resolvedAppearance() const;

    RetroEffectSettings retroEffects() const { return m_retroEffects; }
    // Every assignment stores the record and announces retroEffectsDidChange.
    void setRetroEffects(const RetroEffectSettings& settings);
    bool retroEffectsEnabled() const;

    // Assigning the value it has does nothing; a change is stored and
    // announced with themeDidChange.
    bool dosResolution() const { return dosResolutionActive(); }
    void setDosResolution(bool active);

    // The retro themes' doubled text-mode resolution; their fonts and rows
    // grow while it is on.
    static bool dosResolutionActive();
    static void setDosResolutionActive(bool active);

    // The name colour of an item by its type, first match wins: hidden,
    // folder, symbolic link, executable, any other.
    QColor color(const FileItem& item) const;

Q_SIGNALS:
    void availableThemesChanged();
    void currentThemeChanged();
    void appearanceOverrideChanged();
    void retroEffectsChanged();
    void themeDidChange();
    void retroEffectsDidChange();

private:
    static QList<std::shared_ptr<const Theme>> loadDiskThemes();
    QList<std::shared_ptr<const Theme>> loadThemes() const;
    void storeCustomThemes();
    std::shared_ptr<const Theme> findTheme(const QString& id) const;
    void announceThemeChange();
    RetroEffectSettings loadRetroEffects() const;

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    QList<std::shared_ptr<const Theme>> m_availableThemes;
    std::shared_ptr<const Theme> m_current;
    AppearanceOverride m_appearanceOverride = AppearanceOverride::system;
    RetroEffectSettings m_retroEffects;
};
