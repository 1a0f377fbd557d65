/*
 * Supplies an AppearanceSettingsPage with services that record requests in the fixture instead of
 * reaching the desktop. A test prepares the answers, calls build(), works the page, then inspects
 * the recorded lists or runs the stored callbacks itself. The services hold raw pointers to the
 * fixture's members and lambdas capturing it, so a page must not outlive the fixture.
 */
#pragma once

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/TempDir.h"

#include <QFont>
#include <QSet>

#include <gtest/gtest.h>

namespace test {

// The Appearance tab over private defaults and themes: alerts from a
// script, delayed work held until the test runs it, the font dialog and
// the profile chooser answered by the test, and a desktop whose installed
// font families the test names.
class AppearanceSettingsFixture : public ::testing::Test
{
protected:
    struct Scheduled
    {
        std::chrono::milliseconds delay;
        std::function<void()> work;
    };

    AppearanceSettingsServices services()
    {
        AppearanceSettingsServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.context = &m_context;
        services.themes = &m_themes;
        // Nothing runs by itself: the test calls work from m_scheduled when it wants the delay to
        // have passed. The QObject is ignored, so its destruction does not drop the entry.
        services.schedule = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> work) {
            m_scheduled.append({delay, std::move(work)});
        };
        services.openFolder = [this](const QString& path) { m_opened.append(path); };
        services.showFontPanel
            = [this](QWidget*, const QFont& font, std::function<void(const QFont&)> chosen) {
                  // Only stores the callback, as a dialog left open would; the test picks a font
                  // later by calling m_fontChosen.
                  m_panelFonts.append(font);
                  m_fontChosen = std::move(chosen);
              };
        // Unlike the font panel, this answers before returning, so m_profileToChoose must be set
        // before the page asks.
        services.chooseProfile
            = [this](QWidget*, std::function<void(const QString&)> chosen) { chosen(m_profileToChoose); };
        services.isFamilyInstalled = [this](const QString& family) { return m_installed.contains(family); };
        return services;
    }

    std::unique_ptr<AppearanceSettingsPage> build()
    {
        auto page = std::make_unique<AppearanceSettingsPage>(services());
        page->resize(760, 500);
        return page;
    }

    ScopedHome m_home;
    TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json")), std::chrono::hours(24)};
    NotificationCenter m_center;
    ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    ThemeManager m_themes{m_defaults, m_center};
    QList<Scheduled> m_scheduled;
    QStringList m_opened;
    QList<QFont> m_panelFonts;
    // Empty until the font panel was requested, and calling it then throws std::bad_function_call.
    std::function<void(const QFont&)> m_fontChosen;
    QString m_profileToChoose;
    // Matching is exact and case-sensitive: "Fira Code" is installed, "fira code" is not.
    QSet<QString> m_installed{QStringLiteral("Courier New"), QStringLiteral("Fira Code")};
};

}  // namespace test
