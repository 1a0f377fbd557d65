/*
 * Keeps the list of themes and the current one, and passes every change on in the same order:
 * update the member, write it to the defaults, then announce it. Listeners that read back from the
 * manager therefore see the new state. Themes are shared immutable objects, so an edit puts a new
 * object in the list instead of altering the old one. Choosing a theme, by id, by cycling or after
 * an edit or deletion, ends in setCurrentTheme. The DOS resolution flag is the exception to
 * per-object state: all managers share it.
 */
#include "Quillmast/ui/theme/ThemeManager.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFolder.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QColor>

#include <algorithm>

namespace {

// One flag for the whole process, so that static callers can read it without a manager.
bool s_dosResolutionActive = false;

}  // namespace

ThemeManager& ThemeManager::shared()
{
    // Made on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static ThemeManager* manager = new ThemeManager;
    return *manager;
}

ThemeManager::ThemeManager()
    : ThemeManager(UserDefaults::standard(), NotificationCenter::defaultCenter())
{
}

ThemeManager::ThemeManager(UserDefaults& defaults, NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
{
    m_availableThemes = loadThemes();
    m_appearanceOverride
        = appearanceOverrideFromRaw(m_defaults.string(appearanceOverrideKey).value_or(QString()))
              .value_or(AppearanceOverride::system);
    // findTheme searches m_availableThemes, so the list must be loaded first. The fallback below
    // is what keeps m_current from being null, and the other methods dereference it unchecked.
    m_current = findTheme(m_defaults.string(selectedThemeKey).value_or(BuiltInThemes::modernId));
    if (!m_current)
        m_current = BuiltInThemes::make(BuiltInThemes::modernId);
    m_retroEffects = loadRetroEffects();
    // Constructing another manager overwrites the shared flag with the value from its own
    // defaults.
    s_dosResolutionActive = m_defaults.boolForKey(dosResolutionKey);
}

RetroEffectSettings ThemeManager::loadRetroEffects() const
{
    const std::optional<QByteArray> stored = m_defaults.data(retroEffectsKey);
    if (!stored)
        return RetroEffectSettings::default_();
    return RetroEffectSettings::fromJson(*stored).value_or(RetroEffectSettings::default_());
}

// --- themes ---

void ThemeManager::setAvailableThemes(QList<std::shared_ptr<const Theme>> themes)
{
    // m_current is left alone, so the current theme may be missing from the new list.
    m_availableThemes = std::move(themes);
    Q_EMIT availableThemesChanged();
}

void ThemeManager::registerTheme(std::shared_ptr<const Theme> theme)
{
    if (!theme)
        return;
    // A copy of the id, because the theme is moved into the list below.
    const QString id = theme->id();
    m_availableThemes.removeIf(
        [&id](const std::shared_ptr<const Theme>& listed) { return listed->id() == id; });
    m_availableThemes.append(std::move(theme));
    Q_EMIT availableThemesChanged();
}

QString ThemeManager::themesDirectory()
{
    const QString path = AppPaths::dataDir() + QStringLiteral("/themes");
    try {
        FolderMaker::make(path, true);
    } catch (const PlatformException&) {
        // Reading the folder then says why it cannot.
    }
    return path;
}

QList<std::shared_ptr<const Theme>> ThemeManager::loadDiskThemes()
{
    QList<std::shared_ptr<const Theme>> themes;
    for (ThemeRecord& record : ThemeFolder(themesDirectory(), DiagnosticLog::shared()).load())
        themes.append(std::make_shared<const Theme>(std::move(record)));
    return themes;
}

// Built-in, then stored custom themes whose id no file has, then the files.
QList<std::shared_ptr<const Theme>> ThemeManager::loadThemes() const
{
    // The files are read first because their ids decide which stored themes are left out. With a
    // and b stored and files for b and c, the result is the built-in themes, a, then b and c from
    // the files.
    const QList<std::shared_ptr<const Theme>> diskThemes = loadDiskThemes();
    QList<std::shared_ptr<const Theme>> themes = BuiltInThemes::all();
    const std::optional<QByteArray> stored = m_defaults.data(customThemesKey);
    const QList<ThemeRecord> custom = stored
        ? CustomThemeFormat::decodeList(*stored).value_or(QList<ThemeRecord>())
        : QList<ThemeRecord>();
    for (const ThemeRecord& record : custom) {
        const bool onDisk = std::any_of(diskThemes.begin(), diskThemes.end(),
                                        [&record](const auto& disk) { return disk->id() == record.id; });
        if (!onDisk)
            themes.append(std::make_shared<const Theme>(record));
    }
    return themes + diskThemes;
}

void ThemeManager::storeCustomThemes()
{
    QList<ThemeRecord> custom;
    // std::as_const keeps the loop from detaching, and so copying, the shared list.
    for (const std::shared_ptr<const Theme>& theme : std::as_const(m_availableThemes)) {
        if (theme->record().isCustom)
            custom.append(theme->record());
    }
    m_defaults.set(customThemesKey, CustomThemeFormat::encodeList(custom));
}

void ThemeManager::saveCustomTheme(ThemeRecord theme)
{
    // storeCustomThemes writes only records with this flag, so without it the theme would be lost
    // at the next start.
    theme.isCustom = true;
    auto saved = std::make_shared<const Theme>(std::move(theme));
    const QString id = saved->id();
    m_availableThemes.removeIf(
        [&id](const std::shared_ptr<const Theme>& listed) { return listed->id() == id; });
    m_availableThemes.append(saved);
    storeCustomThemes();
    Q_EMIT availableThemesChanged();
    // m_current still points to the object from before the edit. The new pointer counts as a
    // different theme in setCurrentTheme, so currentThemeChanged is emitted although the id is the
    // same.
    if (m_current->id() == id)
        setCurrentTheme(saved);
}

void ThemeManager::deleteCustomTheme(const QString& id)
{
    m_availableThemes.removeIf(
        [&id](const std::shared_ptr<const Theme>& listed) { return listed->id() == id; });
    // The removal comes first, so the replacement cannot be the deleted theme. An empty list falls
    // back to a freshly made Modern.
    if (m_current->id() == id)
        setCurrentTheme(m_availableThemes.isEmpty() ? BuiltInThemes::make(BuiltInThemes::modernId)
                                                    : m_availableThemes.first());
    storeCustomThemes();
    Q_EMIT availableThemesChanged();
}

void ThemeManager::reloadDiskThemes()
{
    // The list is replaced before the lookup below, which must search the newly read themes.
    setAvailableThemes(loadThemes());
    // A user's theme read anew replaces the current one of its id; a
    // built-in one is the same value anyway.
    if (const std::shared_ptr<const Theme> listed = findTheme(m_current->id()); !listed)
        setCurrentTheme(m_availableThemes.first());
    else if (listed->record().isCustom)
        setCurrentTheme(listed);
    // This is the only announcement when a built-in theme stays current; in the other cases
    // setCurrentTheme has already made one.
    announceThemeChange();
}

std::shared_ptr<const Theme> ThemeManager::findTheme(const QString& id) const
{
    // The first match wins. loadThemes puts the built-in themes first, so a built-in theme hides a
    // file's theme of the same id from this lookup.
    for (const std::shared_ptr<const Theme>& theme : m_availableThemes) {
        if (theme->id() == id)
            return theme;
    }
    return nullptr;
}

void ThemeManager::setCurrentTheme(std::shared_ptr<const Theme> theme)
{
    if (!theme)
        return;
    // Compares pointers, not ids or contents, and must do so before theme is moved from.
    const bool changed = theme != m_current;
    m_current = std::move(theme);
    m_defaults.set(selectedThemeKey, m_current->id());
    if (changed)
        Q_EMIT currentThemeChanged();
    announceThemeChange();
}

bool ThemeManager::setTheme(const QString& id)
{
    std::shared_ptr<const Theme> theme = findTheme(id);
    if (!theme)
        return false;
    setCurrentTheme(std::move(theme));
    return true;
}

void ThemeManager::cycleTheme()
{
    if (m_availableThemes.isEmpty())
        return;
    qsizetype position = -1;
    for (qsizetype index = 0; index < m_availableThemes.size(); ++index) {
        if (m_availableThemes.at(index)->id() == m_current->id()) {
            position = index;
            break;
        }
    }
    // With five themes, position 4 gives 5 % 5 = 0 and wraps to the first. An unlisted current
    // theme leaves position at -1, which also gives 0.
    setCurrentTheme(m_availableThemes.at((position + 1) % m_availableThemes.size()));
}

void ThemeManager::announceThemeChange()
{
    // Qt slots connected directly run before the notification is posted.
    Q_EMIT themeDidChange();
    m_notifications.post(themeDidChangeNotification);
}

// --- appearance ---

void ThemeManager::setAppearanceOverride(AppearanceOverride value)
{
    const bool changed = value != m_appearanceOverride;
    m_appearanceOverride = value;
    m_defaults.set(appearanceOverrideKey, toRaw(value));
    if (changed)
        Q_EMIT appearanceOverrideChanged();
    announceThemeChange();
}

std::optional<Appearance> ThemeManager::resolvedAppearance() const
{
    // A theme with a look of its own overrides the user's choice, which stays stored and counts
    // again under a theme without one.
    if (const std::optional<Appearance> own = m_current->preferredAppearance())
        return own;
    switch (m_appearanceOverride) {
    case AppearanceOverride::light: return Appearance::light;
    case AppearanceOverride::dark: return Appearance::dark;
    case AppearanceOverride::system: break;
    }
    return std::nullopt;
}

// --- retro effects ---

void ThemeManager::setRetroEffects(const RetroEffectSettings& settings)
{
    // Compared before the assignment below, or the two would always be equal.
    const bool changed = !(settings == m_retroEffects);
    m_retroEffects = settings;
    // A record JSON cannot express leaves the stored one as it was.
    if (const std::optional<QByteArray> json = settings.toJson())
        m_defaults.set(retroEffectsKey, *json);
    if (changed)
        Q_EMIT retroEffectsChanged();
    Q_EMIT retroEffectsDidChange();
    m_notifications.post(retroEffectsDidChangeNotification);
}

bool ThemeManager::retroEffectsEnabled() const
{
    return m_current->supportsRetroEffects();
}

void ThemeManager::setDosResolution(bool active)
{
    // Unlike the other setters, an unchanged value is neither stored nor announced.
    if (active == s_dosResolutionActive)
        return;
    s_dosResolutionActive = active;
    m_defaults.set(dosResolutionKey, active);
    announceThemeChange();
}

bool ThemeManager::dosResolutionActive()
{
    return s_dosResolutionActive;
}

void ThemeManager::setDosResolutionActive(bool active)
{
    // Sets the flag alone: nothing is stored and no view is told. Use setDosResolution for a
    // choice that should last.
    s_dosResolutionActive = active;
}

QColor ThemeManager::color(const FileItem& item) const
{
    // The order decides where kinds overlap: a hidden folder gets the hidden colour, and a folder
    // never reaches the execute test, though its permissions usually have those bits.
    if (item.isHidden())
        return m_current->hiddenFileColor();
    if (item.isDirectory())
        return m_current->directoryColor();
    if (item.isSymlink())
        return m_current->symlinkColor();
    // Octal 0111 covers the execute bits of owner, group and others, and one is enough: 0744
    // leaves 0100 and matches, 0644 leaves 0.
    if (item.posixPermissions() & 0111)
        return m_current->executableColor();
    return m_current->foregroundColor();
}
