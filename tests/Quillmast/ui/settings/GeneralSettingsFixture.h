#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/keyboard/GlobalHotKey.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/settings/LoginItem.h"
#include "Quillmast/ui/settings/GeneralSettingsPage.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/hotkey/FakeHotKeyGrabber.h"
#include "tests/Quillmast/settings/FakeFolderHandlerRegistry.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace test {

// The General tab over private settings: its alerts and folder choices come
// from a script, the hot key from a stand-in window system, the folder
// handler from a stand-in desktop, the admin rows from a manager whose
// pkexec is a script of the test and whose helper socket is not there.
class GeneralSettingsFixture : public ::testing::Test
{
protected:
    // A page reads the login item and the folder handler on the I/O pool;
    // what it started must end before the stand-ins it reads go.
    ~GeneralSettingsFixture() override { ioPool()->waitForDone(); }

    GeneralSettingsServices services()
    {
        GeneralSettingsServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.context = &m_context;
        services.hotKey = &m_hotKey;
        services.admin = &m_admin;
        services.audit = &m_audit;
        services.loginItem = &m_loginItem;
        services.folderHandlers = &m_folderHandlers;
        services.perFolderSettings = &m_perFolder;
        services.folderSizes = &m_folderSizes;
        services.reveal = [this](const QString& path) { m_revealed.append(path); };
        services.openFolder = [this](const QString& path) { m_opened.append(path); };
        services.beep = [this] { ++m_beeps; };
        return services;
    }

    std::unique_ptr<GeneralSettingsPage> build()
    {
        auto page = std::make_unique<GeneralSettingsPage>(services());
        page->resize(760, 500);
        return page;
    }

    void pkexecExits(int code)
    {
        const QString script
            = m_dir.file(QStringLiteral("pkexec"), QStringLiteral("#!/bin/sh\nexit %1\n").arg(code).toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
    }

    TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    FakeHotKeyGrabber m_grabber;
    GlobalHotKey m_hotKey{m_defaults, &m_grabber};
    MemoryKeychain m_keychain;
    AdminAuditLog m_audit{m_dir(QStringLiteral("logs/admin.log")), m_keychain};
    AdminModeManager m_admin{
        {{&m_defaults, &m_center},
         &m_audit,
         {m_dir(QStringLiteral("none.sock")), m_dir(QStringLiteral("pkexec")),
          QStringLiteral("/usr/libexec/quillmast/quillmast-helper"), QStringLiteral("/usr/bin/quillmast")}}};
    LoginItem m_loginItem{m_dir(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/quillmast")};
    FakeFolderHandlerRegistry m_folderHandlers;
    PerFolderSettingsStore m_perFolder{m_defaults};
    ManualClock m_clock;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_folderSizes{m_center, m_clock, m_activities, [](const QString&) { return qint64(42); }};
    QStringList m_revealed;
    QStringList m_opened;
    int m_beeps = 0;
};

}  // namespace test
