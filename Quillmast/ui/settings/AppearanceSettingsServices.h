#pragma once

#include "Quillmast/model/app/AppContext.h"

#include <QFont>
#include <QString>

#include <chrono>
#include <functional>

class QObject;
class QWidget;
class ThemeManager;
struct WindowContext;

// What the Appearance tab works with; null members and empty functions take
// the application's own.
struct AppearanceSettingsServices
{
    // The settings the tab edits and the center it announces them at.
    AppContext app = AppContext::shared();
    // Where the tab asks: the settings window's context.
    const WindowContext* context = nullptr;
    ThemeManager* themes = nullptr;
    // Runs work after a delay while context lives.
    std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()>)> schedule;
    // Opens a folder in the desktop's file manager.
    std::function<void(const QString&)> openFolder;
    // Shows the font dialog on a font; chosen gets the font the user takes.
    std::function<void(QWidget* parent, const QFont& font, std::function<void(const QFont&)> chosen)>
        showFontPanel;
    // Asks for a Terminal profile; chosen gets its path, unless cancelled.
    std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)> chooseProfile;
    // Whether a font family of exactly that name is installed.
    std::function<bool(const QString&)> isFamilyInstalled;
};
