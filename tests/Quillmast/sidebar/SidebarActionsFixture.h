#pragma once

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/sidebar/ConnectionDetailsEditor.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QQueue>

namespace test {

// Answers "Edit Details…" from a script: each edit takes the next answer
// (none for Cancel) and records the connection it showed.
class ScriptedDetailsEditor : public ConnectionDetailsEditor
{
public:
    QCoro::Task<std::optional<ConnectionExtras>> edit(StoredCredential connection, QStringList groupNames,
                                                      QPointer<QObject>) override
    {
        shown.append(connection);
        offeredGroups = groupNames;
        co_return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }

    QQueue<std::optional<ConnectionExtras>> answers;
    QList<StoredCredential> shown;
    QStringList offeredGroups;
};

class RecordingSidebarDelegate : public QObject, public SidebarViewDelegate
{
public:
    void didSelectPath(const QString& path) override { calls.append(QStringLiteral("path ") + path); }
    void didSelectTag(const QString& name) override { calls.append(QStringLiteral("tag ") + name); }
    void didSelectConnection(const QString&, const QString& name, const QMap<QString, QString>&) override
    {
        calls.append(QStringLiteral("connection ") + name);
    }
    void didEjectVolume(const QString& path) override { calls.append(QStringLiteral("eject ") + path); }
    void didSelectSavedSearch(const SavedSearch& search) override
    {
        calls.append(QStringLiteral("search ") + search.name);
    }

    QStringList calls;
};

// A sidebar over stores of its own in a temp folder, with the actions of
// its context menu; the devices are "/" and the Trash, the connections
// whatever the test puts in connections (or its own source).
// Public, so the cases of a table can set it up.
class SidebarActionsFixture : public ::testing::Test
{
public:
    SidebarActionsFixture();

    // Makes the configuration, the model and the actions over what is set up.
    SidebarModel& load();

    QModelIndex sectionIndex(SidebarSection section) const { return m_model->indexOf(section); }
    // The row of section whose id is id; invalid when none.
    QModelIndex rowIndex(SidebarSection section, const QString& id) const;
    QStringList ids(SidebarSection section) const;
    // The menu of the index drawn as texts: "---" for a separator, "✓" before
    // a checked title, "Title>[a|b]" for a submenu.
    QStringList menu(const QModelIndex& index) const;
    // The entry of the menu at index titled title (searched in submenus too).
    SidebarMenuEntry entry(const QModelIndex& index, const QString& title) const;
    void perform(const SidebarMenuEntry& entry);

    TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    std::unique_ptr<SidebarConfiguration> m_configuration;
    SavedSearchManager m_searches{m_defaults};
    BookmarkManager m_bookmarks{m_defaults, m_center, {}, [](const QString&) { return true; }};
    SidebarSources m_sources;
    QList<StoredCredential> m_connections;
    QSet<QString> m_hiddenDevices;
    QStringList m_calls;
    ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    ScriptedDetailsEditor m_editor;
    KeychainConnectionStore* m_store = nullptr;
    RecordingSidebarDelegate m_delegate;
    std::unique_ptr<SidebarModel> m_model;
    std::unique_ptr<SidebarActions> m_actions;
};

}  // namespace test
