#pragma once

#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/ui/settings/GeneralSettingsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace test {

// A Settings window over private defaults, shortcuts and sidebar sections,
// whose alerts come from a script and whose delayed work waits until the
// test runs it; its General tab works with the stand-ins of
// GeneralSettingsFixture, its other tabs with private themes and tools.
class SettingsWindowFixture : public GeneralSettingsFixture
{
protected:
    struct Scheduled
    {
        std::chrono::milliseconds delay;
        std::function<void()> work;
    };

    std::unique_ptr<SettingsWindow> makeWindow()
    {
        SettingsWindowServices services;
        services.app.defaults = &m_defaults;
        services.shortcuts = &m_shortcuts;
        services.sidebar = &m_sidebar;
        services.context = &m_context;
        services.app.notifications = &m_center;
        services.general = GeneralSettingsFixture::services();
        services.themes = &m_themes;
        services.tools.tools = &m_tools;
        services.tools.installedEditors = [] { return QList<DesktopApplication>(); };
        services.tools.searchPath = m_dir(QStringLiteral("bin"));
        services.tools.choose
            = [](ProgramRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        services.appearance.openFolder = [this](const QString& path) { m_opened.append(path); };
        services.schedule = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> work) {
            m_scheduled.append({delay, std::move(work)});
        };
        return std::make_unique<SettingsWindow>(std::move(services));
    }

    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    SidebarConfiguration m_sidebar{m_defaults, m_center};
    ThemeManager m_themes{m_defaults, m_center};
    // No program is installed for it to seed or discover.
    ExternalToolsSettings m_tools{m_defaults, m_center, {m_dir(QStringLiteral("programs"))}};
    QList<Scheduled> m_scheduled;
};

}  // namespace test
