#pragma once

#include <QObject>

#include <memory>

class QColor;
class Theme;
struct FileItem;

// The current theme of the application. Views read it when they apply or
// paint themselves and follow currentThemeChanged. GUI thread only.
class ThemeManager : public QObject
{
    Q_OBJECT

public:
    static ThemeManager& shared();

    // Starts with the default theme.
    explicit ThemeManager(QObject* parent = nullptr);

    // Never null.
    std::shared_ptr<const Theme> currentTheme() const { return m_current; }
    // Announced on every change of theme; null is ignored.
    void setCurrentTheme(std::shared_ptr<const Theme> theme);

    // The retro themes' doubled text-mode resolution; their fonts and rows
    // grow while it is on.
    static bool dosResolutionActive();
    static void setDosResolutionActive(bool active);

    // The name colour of an item by its type, first match wins: hidden,
    // folder, symbolic link, executable, any other.
    QColor color(const FileItem& item) const;

Q_SIGNALS:
    void currentThemeChanged();

private:
    std::shared_ptr<const Theme> m_current;
};
