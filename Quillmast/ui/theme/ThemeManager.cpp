#include "Quillmast/ui/theme/ThemeManager.h"

#include "Quillmast/ui/theme/DefaultTheme.h"
#include "TessalCore/core/FileItem.h"

#include <QColor>

namespace {

bool s_dosResolutionActive = false;

}  // namespace

ThemeManager& ThemeManager::shared()
{
    static ThemeManager* manager = new ThemeManager;
    return *manager;
}

ThemeManager::ThemeManager(QObject* parent)
    : QObject(parent)
    , m_current(std::make_shared<DefaultTheme>())
{
}

void ThemeManager::setCurrentTheme(std::shared_ptr<const Theme> theme)
{
    if (!theme || theme == m_current)
        return;
    m_current = std::move(theme);
    Q_EMIT currentThemeChanged();
}

bool ThemeManager::dosResolutionActive()
{
    return s_dosResolutionActive;
}

void ThemeManager::setDosResolutionActive(bool active)
{
    s_dosResolutionActive = active;
}

QColor ThemeManager::color(const FileItem& item) const
{
    if (item.isHidden)
        return m_current->hiddenFileColor();
    if (item.isDirectory)
        return m_current->directoryColor();
    if (item.isSymlink)
        return m_current->symlinkColor();
    if (item.posixPermissions & 0111)
        return m_current->executableColor();
    return m_current->foregroundColor();
}
