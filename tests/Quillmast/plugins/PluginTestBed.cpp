/*
 * Sets up a plug-in manager on private folders and lets tests drive it with plain blocking calls.
 * The constructor subscribes to the manager's changes and builds up a history of errors for each
 * plug-in; the waiting methods search that history while the event loop runs, so an error that
 * came before the call is found as well. Scripts use this as their way back to the test, reporting
 * results as errors with a fixed prefix.
 */
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

// The manager receives plain pointers to the defaults and the keychain. Both members are declared
// before it in the class, so they are destroyed after it; keep that order.
PluginTestBed::PluginTestBed(ScriptLimits limits, HttpClient* httpClient)
    : defaults(std::make_unique<UserDefaults>(folders("defaults.json")))
{
    QDir(home.path()).mkpath(QStringLiteral("work"));
    manager = std::make_unique<PluginManager>(PluginManager::Services{
        defaults.get(), &keychain, folders(QStringLiteral("Plugins")), limits, httpClient});
    manager->setPrompter(&prompter);
    QObject::connect(manager.get(), &PluginManager::pluginsChanged, manager.get(), [this] {
        for (const LoadedPlugin& plugin : manager->plugins()) {
            QStringList& seen = errors[plugin.id];
            // The signal does not say which plug-in changed, so all are looked at, and an error
            // that still stands is not added again. The sequence A, A, B, A is kept as A, B, A.
            if (plugin.error && (seen.isEmpty() || seen.last() != *plugin.error))
                seen.append(*plugin.error);
        }
    });
}

QString PluginTestBed::install(const QString& folder, const QJsonObject& manifest, const QString& mainScript)
{
    const QString relative = QStringLiteral("Plugins/") + folder;
    folders.mkdir(relative);
    folders.file(relative + QStringLiteral("/manifest.json"), QJsonDocument(manifest).toJson());
    folders.file(relative + QStringLiteral("/main.js"), mainScript.toUtf8());
    return folders(relative);
}

QString PluginTestBed::fixtureText(const QString& relative)
{
    QFile file(QStringLiteral(QM_SOURCE_DIR "/tests/plugins/") + relative);
    // ASSERT cannot be used in a function that returns a value. After a failed open the text is
    // simply empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString PluginTestBed::installFixture(const QString& name, const QString& mainScript)
{
    const QJsonObject fixtureManifest
        = QJsonDocument::fromJson(fixtureText(name + QStringLiteral("/manifest.json")).toUtf8()).object();
    return install(name, fixtureManifest,
                   mainScript.isEmpty() ? fixtureText(name + QStringLiteral("/main.js")) : mainScript);
}

QJsonObject PluginTestBed::manifest(const QString& id, const QStringList& permissions)
{
    // The name is the last part of the id: "test.neighbour" gives "neighbour".
    return {{"name", id.section(QLatin1Char('.'), -1)},
            {"id", id},
            {"version", "1.0.0"},
            {"main", "main.js"},
            {"permissions", QJsonArray::fromStringList(permissions)}};
}

void PluginTestBed::discover()
{
    QCoro::waitFor(manager->discoverPlugins());
}

void PluginTestBed::activate(const QString& id)
{
    QCoro::waitFor(manager->activatePlugin(id));
}

void PluginTestBed::deactivate(const QString& id, bool rememberDisabled)
{
    QCoro::waitFor(manager->deactivatePlugin(id, rememberDisabled));
}

void PluginTestBed::approve(const QString& id, const QStringList& permissions)
{
    PermissionSet set;
    for (const QString& text : permissions)
        set.insert(*Permissions::fromRawValue(text));
    manager->setApprovedPermissions(set, id);
}

QString PluginTestBed::waitForError(const QString& id, const QString& prefix, int milliseconds)
{
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            for (const QString& error : errors.value(id)) {
                if (error.startsWith(prefix)) {
                    text = error;
                    return true;
                }
            }
            return false;
        },
        milliseconds);
    return text;
}

QJsonObject PluginTestBed::waitForResult(const QString& id)
{
    const QString text = waitForError(id, QStringLiteral("RESULT "));
    EXPECT_FALSE(text.isEmpty()) << "no result from " << id.toStdString();
    // 7 is the length of "RESULT " with its space. After a timeout the text is empty and so is the
    // object.
    return QJsonDocument::fromJson(text.mid(7).toUtf8()).object();
}

PluginState PluginTestBed::state(const QString& id) const
{
    const auto record = manager->plugin(id);
    // An id the manager does not know is reported as discovered, so that state alone does not
    // prove the plug-in was found.
    return record ? record->state : PluginState::discovered;
}

QString PluginTestBed::work(const QString& relative) const
{
    return home.path() + QStringLiteral("/work") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
}

}  // namespace test
