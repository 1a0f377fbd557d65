/*
 * Keeps the table of known plug-ins and runs the life of each: found in a folder, allowed by the
 * user, started, stopped, removed. A plug-in's id ties together its record, its bridges, its
 * script guard and its protected module value, which sit in separate maps; the guard and the
 * module are added and dropped together. Approvals and the list of enabled plug-ins live in the
 * defaults and outlast a run. Commands, menu actions and events look the id up in these maps and
 * enter the script through its guard or bridges. Several steps are coroutines, so state read
 * before a wait is read again after it.
 */
#include "Quillmast/model/plugins/PluginManager.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/model/plugins/CommandsBridge.h"
#include "Quillmast/model/plugins/ContextMenuBridge.h"
#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/PluginSecretsBridge.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "Quillmast/model/plugins/WhenCondition.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/trash/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>

namespace {

// U+FE0F after the warning sign asks for its emoji form. Permissions that are not high-risk get a
// plain bullet.
QString alertLine(Permission permission)
{
    return (Permissions::isHighRisk(permission) ? QStringLiteral("\u26A0\uFE0F ") : QStringLiteral("\u2022 "))
        + Permissions::displayName(permission) + QStringLiteral(" \u2014 ")
        + Permissions::description(permission);
}

// Wraps the script in a function, which keeps its top-level declarations out of the global scope
// and gives it exports and module.
QString moduleText(const QString& script)
{
    // The line break before return keeps a trailing // comment in the script from swallowing it.
    // exports and module.exports start as two separate objects: "exports.activate = f" returns the
    // first, "module.exports = {activate: f}" the second. If a script fills both, module.exports
    // wins and the other is ignored.
    return QStringLiteral("(function(exports, module) {\n    ") + script
        + QStringLiteral("\n    return Object.keys(module.exports).length > 0 ? module.exports : "
                         "exports;\n})({}, {exports: {}});");
}

bool isUndefinedOrNull(JSContextRef ctx, JSValueRef value)
{
    // A null pointer, as a failed read gives, is treated like the script's own undefined.
    return !value || JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value);
}

// Plain text order: by Unicode scalar value after canonical normalisation.
QList<uint> plainTextKey(const QString& text)
{
    // Decomposed, "é" becomes e plus an accent and sorts between "e" and "f". Code points are
    // compared instead of UTF-16 units, because the surrogates of U+1F600 would otherwise put it
    // before U+FF5E.
    return text.normalized(QString::NormalizationForm_D).toUcs4();
}

JSValueRef fileObject(JSContextRef ctx, const FileItem& item)
{
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    ScriptValues::set(ctx, object, "name", ScriptValues::text(ctx, item.name()));
    ScriptValues::set(ctx, object, "path", ScriptValues::text(ctx, item.path()));
    ScriptValues::set(ctx, object, "isDirectory", JSValueMakeBoolean(ctx, item.isDirectory()));
    // Script numbers are doubles, so a size is exact up to 2^53 bytes.
    ScriptValues::set(ctx, object, "size", JSValueMakeNumber(ctx, double(item.size())));
    // Milliseconds since 1970, the form that JavaScript's Date takes.
    ScriptValues::set(ctx, object, "modificationDate",
                      JSValueMakeNumber(ctx, double(item.modificationDate().toMSecsSinceEpoch())));
    ScriptValues::set(ctx, object, "permissions", ScriptValues::text(ctx, item.permissionsString()));
    ScriptValues::set(ctx, object, "isHidden", JSValueMakeBoolean(ctx, item.isHidden()));
    ScriptValues::set(ctx, object, "isSymlink", JSValueMakeBoolean(ctx, item.isSymlink()));
    return object;
}

JSValueRef fileArray(JSContextRef ctx, const QList<FileItem>& files)
{
    // Each object goes into the array as it is made: values held in a list
    // on the heap are hidden from the collector, which may free them.
    JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
    if (!array)
        return JSValueMakeNull(ctx);
    for (qsizetype index = 0; index < files.size(); ++index)
        JSObjectSetPropertyAtIndex(ctx, array, unsigned(index), fileObject(ctx, files.at(index)), nullptr);
    return array;
}

// The item id splits at a dot that follows another character than a dot
// and is not the last one.
bool hasQualifiedForm(const QString& id)
{
    // Starts at the second character and stops before the last: "a.b" and ".a.b" pass, while
    // ".ab", "ab." and "ab" do not.
    for (qsizetype at = 1; at + 1 < id.size(); ++at) {
        if (id.at(at) == QLatin1Char('.') && id.at(at - 1) != QLatin1Char('.'))
            return true;
    }
    return false;
}

}  // namespace

PluginManager& PluginManager::shared()
{
    // Made on first use and not deleted, so the destructor does not run for it at exit.
    static auto* manager = new PluginManager({&UserDefaults::standard(), &Keychain::shared(), {}, {}});
    return *manager;
}

PluginManager::PluginManager(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults ? *services.defaults : UserDefaults::standard())
    , m_keychain(services.keychain ? *services.keychain : Keychain::shared())
    , m_pluginsDirectory(services.pluginsDirectory.isEmpty()
                             ? AppPaths::dataDir() + QStringLiteral("/Plugins")
                             : services.pluginsDirectory)
    , m_limits(services.limits)
    , m_httpClient(services.httpClient)
{
    // Makes missing parents too, and does nothing when the folder is already there.
    QDir().mkpath(m_pluginsDirectory);
}

PluginManager::~PluginManager()
{
    // keys() returns a copy, so forgetScript can take entries out of the map during the loop.
    for (const QString& id : m_contexts.keys())
        forgetScript(id);
}

// Returns a copy, which stays valid when the table changes. A change made to it takes effect only
// through store.
std::optional<LoadedPlugin> PluginManager::plugin(const QString& id) const
{
    const auto found = m_plugins.constFind(id);
    return found == m_plugins.cend() ? std::nullopt : std::optional<LoadedPlugin>(*found);
}

// Replaces the whole record and then signals, so a listener that reads the table finds the new
// one.
void PluginManager::store(const LoadedPlugin& plugin)
{
    m_plugins.insert(plugin.id, plugin);
    Q_EMIT pluginsChanged();
}

// --- discovery ---

QCoro::Task<> PluginManager::discoverPlugins()
{
    // Adds and refreshes records but removes none, so a caller that wants vanished plug-ins gone
    // has to take them out first, as the reloads do.
    m_isLoading = true;
    Q_EMIT pluginsChanged();
    const QDir folder(m_pluginsDirectory);
    if (!folder.exists()) {
        m_isLoading = false;
        Q_EMIT pluginsChanged();
        co_return;
    }
    // Sorted by name, which settles duplicates: if "a-notes" and "b-notes" carry the same
    // identifier, the record of "b-notes" replaces the other, unless that one is active.
    const QStringList names
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // isDir follows links, so a link to a folder is looked at as well.
        if (!QFileInfo(path).isDir())
            continue;
        try {
            PluginManifest manifest = PluginManifest::load(path);
            const auto existing = m_plugins.constFind(manifest.bundleIdentifier);
            // A running plug-in keeps its record, which describes the script that was started. Any
            // other record is replaced by a fresh one, and its old error goes with it.
            if (existing != m_plugins.cend() && existing->state == PluginState::active)
                continue;
            // Copied first, because the next line moves the manifest away.
            const QString id = manifest.bundleIdentifier;
            m_plugins.insert(id, LoadedPlugin(std::move(manifest), path));
        } catch (const std::exception&) {
            // A folder without a valid manifest is no plug-in.
        }
    }
    m_isLoading = false;
    Q_EMIT pluginsChanged();
    co_return;
}

// --- approvals ---

std::optional<PermissionSet> PluginManager::approvedPermissions(const QString& id) const
{
    // An absent value means that no usable approval is stored, which differs from a stored empty
    // set. activatePlugin chooses the wording of its question by that difference.
    const QVariant stored = m_defaults.value(approvedPermissionsKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap all = stored.toMap();
    const auto entry = all.constFind(id);
    if (entry == all.cend() || entry->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    PermissionSet approved;
    for (const QVariant& text : entry->toList()) {
        // An item that is not text voids the whole entry. Text that names no known permission is
        // merely skipped.
        if (text.typeId() != QMetaType::QString)
            return std::nullopt;
        if (const auto permission = Permissions::fromRawValue(text.toString()))
            approved.insert(*permission);
    }
    return approved;
}

void PluginManager::setApprovedPermissions(const PermissionSet& permissions, const QString& id)
{
    // The whole map is read, changed and written back, so the approvals of other plug-ins stay. A
    // stored value of another type is replaced by a new map.
    const QVariant stored = m_defaults.value(approvedPermissionsKey);
    QVariantMap all = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    QStringList texts;
    for (Permission permission : permissions)
        texts.append(Permissions::rawValue(permission));
    texts.sort();
    // Converted to a list of variants because approvedPermissions accepts exactly that type; a
    // string list stored as such would read as no approval.
    all.insert(id, QVariant(texts).toList());
    m_defaults.set(approvedPermissionsKey, all);
}

// Takes its arguments by value, since they have to last while the alert is open. permissions holds
// just what is still to be allowed, not all that the plug-in asks for.
QCoro::Task<bool> PluginManager::confirmPermissions(LoadedPlugin plugin, PermissionSet permissions,
                                                    bool previouslyApproved)
{
    // With nobody to ask, the answer is no.
    if (!m_prompter)
        co_return false;
    QStringList lines;
    bool highRisk = false;
    // Goes through the full list of cases, not the set, so the lines follow that list's order.
    for (Permission permission : Permissions::allCases()) {
        if (!permissions.contains(permission))
            continue;
        lines.append(alertLine(permission));
        highRisk = highRisk || Permissions::isHighRisk(permission);
    }
    Alert alert;
    alert.style = highRisk ? AlertStyle::warning : AlertStyle::informational;
    const QString& name = plugin.manifest.name;
    if (previouslyApproved) {
        alert.title
            = QStringLiteral("\u201C") + name + QStringLiteral("\u201D is asking for new permissions");
        alert.informativeText
            = QStringLiteral("Its manifest changed since you last allowed it. It now also wants to:\n\n")
            + lines.join(QLatin1Char('\n'))
            + QStringLiteral("\n\nIf you didn\u2019t update this plugin, it may have changed itself \u2014 "
                             "don\u2019t allow it.");
    } else {
        alert.title
            = QStringLiteral("Allow \u201C") + name + QStringLiteral("\u201D to run with these permissions?");
        alert.informativeText = lines.join(QLatin1Char('\n'));
    }
    alert.addButton(QStringLiteral("Allow"));
    alert.addButton(QStringLiteral("Don\u2019t Allow"));
    alert.defaultButton = 0;
    const AlertAnswer answer = co_await m_prompter->ask(alert);
    // Any response but the first button counts as a refusal.
    co_return answer.response == Alert::firstButtonResponse;
}

// --- activation ---

QCoro::Task<> PluginManager::activatePlugin(QString id)
{
    const auto record = plugin(id);
    // m_asking covers the time the alert is open: a second call for the same plug-in returns here
    // instead of asking twice.
    if (!record || record->state == PluginState::active || m_asking.contains(id))
        co_return;
    const PermissionSet requested = record->manifest.permissionSet();
    const auto approved = approvedPermissions(id);
    // Only new wishes are asked about: with A approved and A, B and C requested, the alert lists B
    // and C. If nothing is missing, the script starts without a question.
    const PermissionSet missing = requested - approved.value_or(PermissionSet());
    if (!missing.isEmpty()) {
        m_asking.insert(id);
        QPointer<PluginManager> self(this);
        const bool allowed = co_await confirmPermissions(*record, missing, approved.has_value());
        // Comes before the next line, which already touches a member.
        if (!self)
            co_return;
        m_asking.remove(id);
        // The answer came while other work ran: the plug-in may be gone or running.
        const auto now = plugin(id);
        if (!now || now->state == PluginState::active)
            co_return;
        if (!allowed) {
            LoadedPlugin refused = *now;
            refused.state = PluginState::inactive;
            store(refused);
            // Taken off the enabled list, so the next reloadAllPlugins does not ask again.
            setPluginEnabled(id, false);
            co_return;
        }
        // Stores the union, so a permission the manifest no longer asks for stays approved: A and
        // B approved, A and C requested, leaves A, B and C.
        setApprovedPermissions(requested + approved.value_or(PermissionSet()), id);
    }
    startScript(id);
}

// Needs an id that is in the table. The guard is made first, then the bridges, then the script is
// evaluated, and last its activate hook is called. After both runs of script the guard is asked
// whether it stopped the plug-in; the state becomes active only when it did not.
void PluginManager::startScript(const QString& id)
{
    LoadedPlugin record = *plugin(id);
    record.state = PluginState::loading;
    store(record);

    const auto guard = ScriptGuard::create(m_limits);
    QPointer<PluginManager> self(this);
    // The guard owns the callback below, so a shared pointer in it would keep the guard alive for
    // good.
    std::weak_ptr<ScriptGuard> weakGuard = guard;
    guard->onException = [self, id](const QString& text) {
        // After the work that is running now, as the engine's handler would.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, text] {
                if (self)
                    self->handlePluginError(id, text);
            },
            Qt::QueuedConnection);
    };
    // Queued, so that cleanup does not run beneath the script being stopped. By the time it
    // arrives, one of the direct calls to stopPlugin below may have done the work; it then finds
    // no bridges and returns.
    guard->onStopped = [self, id, weakGuard](ScriptStop why) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, weakGuard, why] {
                if (self)
                    self->stopPlugin(id, weakGuard.lock(), why);
            },
            Qt::QueuedConnection);
    };
    // The prompter is passed as a function, so the bridges get the one that is set when they ask,
    // or null once the manager is gone.
    const auto bridges = PluginBridges::create(guard, record, record.manifest.permissionSet(),
                                               {&m_defaults, &m_keychain, m_clipboard,
                                                [self] { return self ? self->m_prompter : nullptr; },
                                                m_windows, m_httpClient, m_statusArea});
    // Before the evaluation, because the script's top level may already use what is injected.
    bridges->inject();
    // Stored before any script runs: stopPlugin looks the bridges up here and does nothing without
    // them.
    m_bridges.insert(id, bridges);

    const QString mainPath = record.directory + QLatin1Char('/') + record.manifest.main;
    QFile mainFile(mainPath);
    if (!mainFile.open(QIODevice::ReadOnly)) {
        // The bridges are in place by now, but no script has run, so there is no module to
        // release.
        fail(id, mainFile.errorString() + QStringLiteral(": ") + mainPath);
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString script = decoder(mainFile.readAll());
    if (decoder.hasError()) {
        fail(id, QStringLiteral("The main script is not UTF-8 text: ") + mainPath);
        return;
    }

    JSContextRef ctx = guard->context();
    JSValueRef module = guard->evaluate(moduleText(script));
    if (guard->stopped() != ScriptStop::none) {
        stopPlugin(id, guard, guard->stopped());
        return;
    }
    // Evaluation can end without a value although the guard did not stop the script. The plug-in
    // then goes on with undefined as its exports and no hooks.
    if (!module)
        module = JSValueMakeUndefined(ctx);
    // The map below lies on the heap, where the collector does not look for values. forgetScript
    // undoes this.
    JSValueProtect(ctx, module);
    m_contexts.insert(id, guard);
    m_moduleExports.insert(id, module);

    // The hook is optional, and a value that is not a function is passed over without an error.
    JSValueRef activate = guard->property(module, "activate");
    if (activate && !JSValueIsUndefined(ctx, activate)) {
        guard->run([&](JSContextRef context, JSValueRef* exception) -> JSValueRef {
            JSObjectRef function = JSValueToObject(context, activate, exception);
            if (!function || !JSObjectIsFunction(context, function))
                return nullptr;
            JSObjectRef argument = JSObjectMake(context, nullptr, nullptr);
            ScriptValues::set(context, argument, "pluginId", ScriptValues::text(context, id));
            ScriptValues::set(context, argument, "pluginPath", ScriptValues::text(context, record.directory));
            ScriptValues::set(context, argument, "version",
                              ScriptValues::text(context, record.manifest.version));
            JSValueRef value = argument;
            return JSObjectCallAsFunction(context, function, nullptr, 1, &value, exception);
        });
    }
    // activate may have been stopped by the guard too, so this is asked again before the plug-in
    // counts as active.
    if (guard->stopped() != ScriptStop::none) {
        stopPlugin(id, guard, guard->stopped());
        return;
    }
    record.state = PluginState::active;
    // Clears an error from an earlier run. One reported during this start is not lost: its handler
    // is queued and writes it after this.
    record.error.reset();
    store(record);
    // Puts the id on the list that the reloads use to decide what to start again.
    setPluginEnabled(id, true);
    if (onPluginLoaded)
        onPluginLoaded(record);
}

// Records a start that failed before any script ran. The enabled list is left alone, so a listed
// plug-in is tried again at the next reloadAllPlugins.
void PluginManager::fail(const QString& id, const QString& message)
{
    LoadedPlugin record = *plugin(id);
    record.state = PluginState::error;
    record.error = message;
    store(record);
    if (onPluginError)
        onPluginError(record, message);
}

void PluginManager::stopPlugin(const QString& id, const std::shared_ptr<ScriptGuard>& guard, ScriptStop why)
{
    const auto bridges = m_bridges.value(id);
    // A later activation has its own guard: this stop is not about it.
    if (!guard || !bridges || bridges->context() != guard)
        return;
    // No deactivate hook: the guard runs no more script in this plug-in.
    bridges->cleanup();
    forgetScript(id);
    m_bridges.remove(id);
    // The record may have left the table before a queued stop arrives; the script is released all
    // the same.
    if (const auto record = plugin(id)) {
        LoadedPlugin stopped = *record;
        stopped.state = PluginState::error;
        stopped.error = ScriptGuard::stopMessage(why);
        store(stopped);
        PluginBridges::writeLine(QStringLiteral("[Plugin ERROR] ") + id + QStringLiteral(": ")
                                 + *stopped.error);
        if (onPluginError)
            onPluginError(stopped, *stopped.error);
        Q_EMIT pluginStopped(id, why);
    }
}

void PluginManager::forgetScript(const QString& id)
{
    // take empties both maps, so a second call for the same id finds nothing and the value is
    // unprotected once. The local guard keeps the context alive until that is done.
    const auto guard = m_contexts.take(id);
    const JSValueRef module = m_moduleExports.take(id);
    if (guard && module)
        JSValueUnprotect(guard->context(), module);
}

void PluginManager::handlePluginError(const QString& id, const QString& error)
{
    const auto record = plugin(id);
    // The call was queued, so the plug-in may have been removed since.
    if (!record)
        return;
    LoadedPlugin changed = *record;
    // The state is kept: an active plug-in whose script threw stays active and shows the error.
    changed.error = error;
    store(changed);
}

// --- deactivation, reloads, removal ---

QCoro::Task<> PluginManager::deactivatePlugin(QString id, bool rememberDisabled)
{
    const auto record = plugin(id);
    if (!record || record->state != PluginState::active)
        co_return;
    const auto guard = m_contexts.value(id);
    const JSValueRef module = m_moduleExports.value(id);
    // The hook runs while the bridges still work, so it can use them for its last steps; cleanup
    // comes after it.
    if (guard && module) {
        JSValueRef deactivate = guard->property(module, "deactivate");
        if (!isUndefinedOrNull(guard->context(), deactivate))
            guard->call(deactivate, nullptr, {});
    }
    if (const auto bridges = m_bridges.value(id))
        bridges->cleanup();
    forgetScript(id);
    m_bridges.remove(id);
    // Read again, because the hook and the cleanup may have changed the record. A state other than
    // active, such as error, is left as it is.
    if (const auto now = plugin(id)) {
        LoadedPlugin stopped = *now;
        if (stopped.state == PluginState::active)
            stopped.state = PluginState::inactive;
        store(stopped);
    }
    // The reloads pass false here, so that a plug-in they stop is still on the list when they look
    // for what to start.
    if (rememberDisabled)
        setPluginEnabled(id, false);
    co_return;
}

QCoro::Task<> PluginManager::reloadAllPlugins()
{
    const QStringList ids = m_plugins.keys();
    for (const QString& id : ids)
        co_await deactivatePlugin(id, false);
    m_plugins.clear();
    // deactivatePlugin returns early for a plug-in that is not active, so a script it passed over
    // is released here.
    for (const QString& id : m_contexts.keys())
        forgetScript(id);
    m_bridges.clear();
    Q_EMIT pluginsChanged();
    co_await discoverPlugins();
    const QStringList found = m_plugins.keys();
    for (const QString& id : found) {
        // The list is read anew for each plug-in, since activating one can change it: a refusal
        // takes its id off. Activations run one after another, and so do their questions.
        if (enabledPluginIds().contains(id))
            co_await activatePlugin(id);
    }
}

QCoro::Task<> PluginManager::reloadPlugin(QString id)
{
    // Remembered before the script is stopped, to decide at the end whether to start it again.
    const bool wasEnabled = enabledPluginIds().contains(id);
    co_await deactivatePlugin(id, false);
    // Dropped first, so that a plug-in whose folder is gone does not live on in the table. Other
    // plug-ins that are running keep their records through the discovery.
    m_plugins.remove(id);
    Q_EMIT pluginsChanged();
    co_await discoverPlugins();
    // The folder may now hold another identifier, or no valid manifest, and then there is nothing
    // to start under this id.
    if (wasEnabled && m_plugins.contains(id))
        co_await activatePlugin(id);
}

QCoro::Task<> PluginManager::removePlugin(QString id)
{
    const auto record = plugin(id);
    if (!record)
        co_return;
    co_await deactivatePlugin(id, true);
    const QString folder = record->directory;
    auto trashing = onIoPool([folder] {
        // exists follows links and is false for a dangling one, so the link itself is asked about
        // as well.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            Trash::moveToTrash(folder);
    });
    QPointer<PluginManager> self(this);
    co_await trashing;
    if (!self)
        co_return;
    m_plugins.remove(id);
    // Done again although deactivatePlugin may have done it: the record stayed in the table during
    // the wait, so the plug-in could have been started meanwhile.
    forgetScript(id);
    m_bridges.remove(id);
    Q_EMIT pluginsChanged();
    const QVariant stored = m_defaults.value(approvedPermissionsKey);
    if (stored.typeId() == QMetaType::QVariantMap) {
        QVariantMap all = stored.toMap();
        // A plug-in that later comes with the same id has to ask for its permissions again.
        all.remove(id);
        m_defaults.set(approvedPermissionsKey, all);
    }
    // The worker gets this pointer and not the manager, which may be destroyed while the job runs.
    Keychain* keychain = &m_keychain;
    auto forgetting = onIoPool([keychain, service = PluginSecretsBridge::serviceName(id)] {
        try {
            keychain->removeAllPasswords(service);
        } catch (const std::exception&) {
            // No keyring, or it refused: nothing is left to delete that can be reached.
        }
    });
    co_await forgetting;
    if (!self)
        co_return;
    // Runs after the record has left the table, which then holds just the other plug-ins that may
    // own keys.
    removeStoredKeys(id);
}

void PluginManager::removeStoredKeys(const QString& id)
{
    // Another known plug-in whose id extends this one owns the keys under its own prefixes.
    QStringList others;
    for (const QString& other : m_plugins.keys()) {
        if (other.startsWith(id + QLatin1Char('.')))
            others.append(other);
    }
    // The closing dot keeps neighbours apart: the prefix for "com.a" does not match the keys of
    // "com.ab".
    const QStringList prefixes = {QStringLiteral("plugin.") + id + QLatin1Char('.'),
                                  QStringLiteral("PluginSettings.") + id + QLatin1Char('.')};
    for (const QString& key : m_defaults.keys()) {
        const bool ours = std::any_of(prefixes.cbegin(), prefixes.cend(),
                                      [&key](const QString& p) { return key.startsWith(p); });
        const bool theirs = std::any_of(others.cbegin(), others.cend(), [&key](const QString& other) {
            return key.startsWith(QStringLiteral("plugin.") + other + QLatin1Char('.'))
                || key.startsWith(QStringLiteral("PluginSettings.") + other + QLatin1Char('.'));
        });
        // Removing "com.a" while "com.a.b" is known deletes "plugin.com.a.size" but keeps
        // "plugin.com.a.b.size", which matches both prefixes and belongs to the longer id.
        if (ours && !theirs)
            m_defaults.remove(key);
    }
}

// --- the enabled list ---

QStringList PluginManager::enabledPluginIds() const
{
    QStringList ids;
    // A missing entry gives an empty list, and items that are not text are passed over.
    for (const QVariant& value : m_defaults.value(enabledPluginsKey).toList()) {
        if (value.typeId() == QMetaType::QString)
            ids.append(value.toString());
    }
    return ids;
}

void PluginManager::setPluginEnabled(const QString& id, bool enabled)
{
    QStringList ids = enabledPluginIds();
    if (enabled) {
        // Enabling twice adds the id once and keeps its place; disabling removes every copy of it.
        if (!ids.contains(id))
            ids.append(id);
    } else {
        ids.removeAll(id);
    }
    m_defaults.set(enabledPluginsKey, QVariant(ids).toList());
}

// --- commands, context-menu items and events ---

QList<PluginCommandItem> PluginManager::availableCommands() const
{
    QList<PluginCommandItem> commands;
    for (const LoadedPlugin& record : m_plugins) {
        const auto bridges = m_bridges.value(record.id);
        // Checked for each record, since a plug-in can be in the table with no script behind it or
        // with a manifest that contributes no commands.
        if (record.state != PluginState::active || !bridges || !record.manifest.contributes
            || !record.manifest.contributes->commands)
            continue;
        for (const CommandContribution& command : *record.manifest.contributes->commands) {
            // Declaring a command is not enough: it is offered once the script has registered a
            // handler for that id. Without a category it is filed under the plug-in's name.
            if (bridges->commandsBridge().hasCommand(command.id))
                commands.append(
                    {command.id, command.title, command.category.value_or(record.manifest.name), record.id});
        }
    }
    // By category, then by title. A stable sort leaves entries that are equal in both in the order
    // they were collected.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const PluginCommandItem& a, const PluginCommandItem& b) {
                         const auto aCategory = plainTextKey(a.category);
                         const auto bCategory = plainTextKey(b.category);
                         if (aCategory != bCategory)
                             return aCategory < bCategory;
                         return plainTextKey(a.title) < plainTextKey(b.title);
                     });
    return commands;
}

void PluginManager::executeCommand(const QString& id, const QString& pluginId, const QList<FileItem>& files)
{
    const auto record = plugin(pluginId);
    const auto guard = m_contexts.value(pluginId);
    const auto bridges = m_bridges.value(pluginId);
    // The command may come from a list made earlier, so the plug-in can have stopped since; the
    // call is then dropped.
    if (!record || record->state != PluginState::active || !guard || !bridges)
        return;
    bridges->commandsBridge().execute(id, QList<JSValueRef>{fileArray(guard->context(), files)});
}

QList<ContextMenuItem> PluginManager::getContextMenuItems(const QList<FileItem>& files,
                                                          const std::optional<QString>& onlyPlugin) const
{
    QList<ContextMenuItem> items;
    for (const LoadedPlugin& record : m_plugins) {
        // Without onlyPlugin, all active plug-ins that declare menu items are asked.
        if (record.state != PluginState::active || (onlyPlugin && record.id != *onlyPlugin)
            || !m_contexts.contains(record.id) || !record.manifest.contributes
            || !record.manifest.contributes->contextMenus)
            continue;
        for (const ContextMenuContribution& item : *record.manifest.contributes->contextMenus) {
            // An item without a condition is shown for any selection. This reads the manifest
            // alone and does not enter the script.
            if (item.when && !WhenCondition::holds(*item.when, files))
                continue;
            items.append({item.id, item.title, record.id, item.group, item.icon});
        }
    }
    return items;
}

std::optional<QString> PluginManager::contextMenuOwner(const QString& itemId) const
{
    // The declaring plug-in first: table order must not hand one plug-in's
    // item, and its files, to another whose id merely prefixes it.
    for (const LoadedPlugin& record : m_plugins) {
        if (!record.manifest.contributes || !record.manifest.contributes->contextMenus)
            continue;
        const auto& declared = *record.manifest.contributes->contextMenus;
        // If two plug-ins declare the same item id, the first in table order gets it.
        if (std::any_of(declared.cbegin(), declared.cend(),
                        [&itemId](const ContextMenuContribution& item) { return item.id == itemId; }))
            return record.id;
    }
    // For an item that no manifest declares, the longest matching id wins: "com.a.b.open" goes to
    // "com.a.b" and not to "com.a".
    std::optional<QString> owner;
    for (const LoadedPlugin& record : m_plugins) {
        if (itemId.startsWith(record.id) && (!owner || record.id.size() > owner->size()))
            owner = record.id;
    }
    return owner;
}

void PluginManager::executeContextMenuAction(const QString& id, const QList<FileItem>& files)
{
    // An id without an inner dot cannot be split into an owner and a name, so it is dropped before
    // the lookup.
    if (!hasQualifiedForm(id))
        return;
    const auto owner = contextMenuOwner(id);
    if (!owner)
        return;
    const auto guard = m_contexts.value(*owner);
    const auto bridges = m_bridges.value(*owner);
    // A declared item can belong to a plug-in that is not running; it then has no guard, and the
    // action is dropped.
    if (!guard || !bridges)
        return;
    bridges->contextMenuBridge().executeAction(id, fileArray(guard->context(), files));
}

void PluginManager::dispatchEvent(const PluginEvent& event)
{
    // A copy: a listener may change the table.
    const QList<LoadedPlugin> records = m_plugins.values();
    for (const LoadedPlugin& record : records) {
        if (record.state != PluginState::active)
            continue;
        const auto& activations = record.manifest.activationEvents;
        // A plug-in hears just the events its manifest lists under its activation events, even
        // when it is already running.
        if (std::none_of(activations.cbegin(), activations.cend(),
                         [&event](const ActivationEvent& activation) { return activation.matches(event); }))
            continue;
        // The records are copies, so a state in them can be out of date: a listener called earlier
        // in this loop may have stopped this plug-in. The live map tells.
        if (!m_contexts.contains(record.id))
            continue;
        switch (event.kind) {
        // Opened files and folders go to the script's listeners as an event name followed by the
        // value. A command goes to quill.commands.execute instead.
        case PluginEvent::Kind::fileOpen:
            callQuillFunction(record.id, "events", "emit", {QStringLiteral("fileOpen"), event.value});
            break;
        case PluginEvent::Kind::directoryOpen:
            callQuillFunction(record.id, "events", "emit", {QStringLiteral("directoryOpen"), event.value});
            break;
        case PluginEvent::Kind::command:
            callQuillFunction(record.id, "commands", "execute", {event.value});
            break;
        // These kinds lead to no call into the script from here.
        case PluginEvent::Kind::providerRequest:
        case PluginEvent::Kind::startup:
        case PluginEvent::Kind::contextMenu: break;
        }
    }
}

// Reads quill.<object>.<function> as the script left it: a script that
// replaced them gets its own error recorded.
void PluginManager::callQuillFunction(const QString& id, const char* object, const char* function,
                                      const QStringList& arguments)
{
    const auto guard = m_contexts.value(id);
    if (!guard)
        return;
    guard->run([&](JSContextRef ctx, JSValueRef* exception) -> JSValueRef {
        // Converting undefined or null to an object fails and sets the exception, so a missing
        // link in the chain ends the lookup with the engine's own error.
        const auto read = [&](JSValueRef from, const char* name) -> JSValueRef {
            JSObjectRef target = JSValueToObject(ctx, from, exception);
            if (!target)
                return nullptr;
            const ScriptValues::String key(name);
            return JSObjectGetProperty(ctx, target, key.get(), exception);
        };
        JSValueRef quill = read(JSContextGetGlobalObject(ctx), "quill");
        JSValueRef holder = quill ? read(quill, object) : nullptr;
        JSValueRef callee = holder ? read(holder, function) : nullptr;
        if (!callee)
            return nullptr;
        JSObjectRef callable = JSValueToObject(ctx, callee, exception);
        if (!callable)
            return nullptr;
        // The engine's call returns null for an object that is not a function and sets no
        // exception, so the error is made here, for example "quill.events.emit is not a function".
        if (!JSObjectIsFunction(ctx, callable)) {
            JSValueRef message = ScriptValues::text(ctx,
                                                    QStringLiteral("quill.%1.%2 is not a function")
                                                        .arg(QLatin1String(object), QLatin1String(function)));
            *exception = JSObjectMakeError(ctx, 1, &message, nullptr);
            return nullptr;
        }
        // Protected while the list alone holds them: the collector sees only the stack.
        QList<JSValueRef> values;
        for (const QString& argument : arguments) {
            values.append(ScriptValues::text(ctx, argument));
            JSValueProtect(ctx, values.last());
        }
        // The holder is passed as this, so the function sees the object it was read from, as in an
        // ordinary method call.
        JSValueRef result = JSObjectCallAsFunction(ctx, callable, JSValueToObject(ctx, holder, nullptr),
                                                   size_t(values.size()), values.constData(), exception);
        // Reached after a script error too, because the engine reports it through exception and
        // does not throw a C++ one; each protect above gets its unprotect.
        for (JSValueRef value : std::as_const(values))
            JSValueUnprotect(ctx, value);
        return result;
    });
}
