#pragma once

#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace test {

// A keychain that only records which services were cleared.
class RecordingKeychain : public Keychain
{
public:
    int removeAllPasswords(const QString& service) override
    {
        cleared.append(service);
        return 1;
    }
    QStringList cleared;
};

// A plug-in manager over a private home, defaults file, plug-ins folder,
// keychain and scripted prompter, with ~/work made for the plug-ins' files.
class PluginTestBed
{
public:
    // httpClient: where the plug-ins' requests go; their own when null.
    explicit PluginTestBed(ScriptLimits limits = ScriptLimits(), HttpClient* httpClient = nullptr);

    // Writes a plug-in folder named folder with the manifest and main.js.
    QString install(const QString& folder, const QJsonObject& manifest, const QString& mainScript);
    // Copies the fixture plug-in tests/plugins/<name> in, main.js replaced when given.
    QString installFixture(const QString& name, const QString& mainScript = {});
    static QJsonObject manifest(const QString& id, const QStringList& permissions = {});
    static QString fixtureText(const QString& relative);

    void discover();
    void activate(const QString& id);
    void deactivate(const QString& id, bool rememberDisabled = false);
    void approve(const QString& id, const QStringList& permissions);
    // Waits, spinning the event loop, for an error of the plug-in, recorded
    // now or since the bed was made, to begin with prefix; its text then.
    QString waitForError(const QString& id, const QString& prefix = {}, int milliseconds = 15000);
    // The JSON after "RESULT " that the plug-in reported through its error.
    QJsonObject waitForResult(const QString& id);
    PluginState state(const QString& id) const;
    QString work(const QString& relative = {}) const;

    ScopedHome home;
    TempDir folders;
    std::unique_ptr<UserDefaults> defaults;
    RecordingKeychain keychain;
    ScriptedPrompter prompter;
    std::unique_ptr<PluginManager> manager;
    // Every error each plug-in had, in order.
    QHash<QString, QStringList> errors;
};

}  // namespace test
