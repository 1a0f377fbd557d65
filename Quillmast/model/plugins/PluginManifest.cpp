/*
 * Turns the manifest.json of a plug-in folder into a PluginManifest, and a PluginManifest back
 * into JSON. Loading goes from types to values to disk: decode checks the shape of the JSON,
 * validate checks the texts it produced, and last the main file is resolved inside the folder. A
 * step that fails throws PluginManifestError, so a caller gets a complete manifest or none.
 * Decoding goes through JsonReader, which carries the name of the place it reads so that errors in
 * nested entries can say where they are.
 */
#include "Quillmast/model/plugins/PluginManifest.h"

#include "Quillmast/model/plugins/PluginManifestError.h"
#include "TessalCore/core/PathCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

// Reads one object's keys with the manifest's rules: required texts,
// optional texts (null counts as absent) and nothing converted.
class JsonReader
{
public:
    JsonReader(const QJsonObject& object, QString where)
        : m_object(object)
        , m_where(std::move(where))
    {
    }

    // An empty string counts as present here; validate() is what refuses an empty name or id.
    QString required(const QString& key) const
    {
        // Checked before text(), so that an absent or null key is reported as missing and not as
        // having the wrong type.
        if (!m_object.contains(key) || m_object.value(key).isNull())
            fail(QStringLiteral("The key \"%1\" is missing").arg(key));
        return text(key);
    }

    // Only absence is forgiven: a key that is present with a number or an object still throws.
    std::optional<QString> optional(const QString& key) const
    {
        if (!m_object.contains(key) || m_object.value(key).isNull())
            return std::nullopt;
        return text(key);
    }

    std::optional<QJsonArray> array(const QString& key) const
    {
        if (!m_object.contains(key) || m_object.value(key).isNull())
            return std::nullopt;
        // toArray() gives an empty array for any other type, so without this test a mistyped key
        // would pass as an empty list.
        if (!m_object.value(key).isArray())
            fail(QStringLiteral("The key \"%1\" is not an array").arg(key));
        return m_object.value(key).toArray();
    }

    // An absent key gives nullopt and [] gives an empty list. decode() relies on the difference
    // for "activationEvents".
    std::optional<QStringList> texts(const QString& key) const
    {
        const auto values = array(key);
        if (!values)
            return std::nullopt;
        QStringList result;
        for (const QJsonValue& value : *values) {
            if (!value.isString())
                fail(QStringLiteral("The key \"%1\" holds a value that is not a string").arg(key));
            result.append(value.toString());
        }
        return result;
    }

    // Appends the place, as in: The key "id" is missing in "contributes.commands". The top-level
    // reader has an empty place and adds nothing.
    [[noreturn]] void fail(const QString& message) const
    {
        throw PluginManifestError(m_where.isEmpty() ? message : message + QStringLiteral(" in ") + m_where);
    }

private:
    QString text(const QString& key) const
    {
        if (!m_object.value(key).isString())
            fail(QStringLiteral("The key \"%1\" is not a string").arg(key));
        return m_object.value(key).toString();
    }

    // Held by value because readers are built from the temporary that toObject() returns; a
    // reference would dangle.
    QJsonObject m_object;
    QString m_where;
};

// Builds one Record from each object in the array under key, in array order. An absent key stays
// nullopt, and one bad entry refuses the whole manifest instead of being skipped.
template <typename Record, typename Make>
std::optional<QList<Record>> records(const JsonReader& parent, const QString& key, Make make)
{
    const auto values = parent.array(key);
    if (!values)
        return std::nullopt;
    QList<Record> result;
    const QString where = QStringLiteral("\"contributes.%1\"").arg(key);
    for (const QJsonValue& value : *values) {
        // Reported through the parent, since there is no entry object to build a reader on; the
        // message therefore ends in "contributes".
        if (!value.isObject())
            parent.fail(QStringLiteral("An entry of \"%1\" is not an object").arg(key));
        result.append(make(JsonReader(value.toObject(), where)));
    }
    return result;
}

// The caller has already dropped an absent or null value, so whatever is not an object here is an
// error. Keys other than the four read below are ignored.
PluginContributions decodeContributions(const QJsonValue& value)
{
    if (!value.isObject())
        throw PluginManifestError(QStringLiteral("The key \"contributes\" is not an object"));
    const JsonReader reader(value.toObject(), QStringLiteral("\"contributes\""));
    PluginContributions contributions;
    // The fields are filled by position, so the reads must keep the order of the struct's members:
    // two swapped texts would still compile. Braces also evaluate left to right, so the first bad
    // key in this order is the one reported.
    contributions.contextMenus = records<ContextMenuContribution>(reader, QStringLiteral("contextMenus"), [](const JsonReader& r) {
        return ContextMenuContribution{r.required(QStringLiteral("id")), r.required(QStringLiteral("title")),
                                       r.optional(QStringLiteral("when")), r.optional(QStringLiteral("group")),
                                       r.optional(QStringLiteral("icon"))};
    });
    contributions.commands = records<CommandContribution>(reader, QStringLiteral("commands"), [](const JsonReader& r) {
        return CommandContribution{r.required(QStringLiteral("id")), r.required(QStringLiteral("title")),
                                   r.optional(QStringLiteral("category")), r.optional(QStringLiteral("icon"))};
    });
    contributions.providers = records<ProviderContribution>(reader, QStringLiteral("providers"), [](const JsonReader& r) {
        return ProviderContribution{r.required(QStringLiteral("id")), r.required(QStringLiteral("scheme")),
                                    r.required(QStringLiteral("name"))};
    });
    contributions.keybindings = records<KeybindingContribution>(reader, QStringLiteral("keybindings"), [](const JsonReader& r) {
        return KeybindingContribution{r.required(QStringLiteral("command")), r.required(QStringLiteral("key")),
                                      r.optional(QStringLiteral("when"))};
    });
    return contributions;
}

// The pattern must bring its own ^ and $, because match() alone accepts a fit anywhere in the
// text.
bool matchesWhole(const QString& pattern, const QString& text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// The standard text-to-integer reading: an optional sign and digits, nothing else.
std::optional<qint64> integerValue(const QString& text)
{
    // Tested before converting because toLongLong() ignores surrounding spaces, which would let "
    // 1" through.
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits that do not fit 64 bits pass the pattern but fail the conversion, and so count as no
    // integer.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// main names a file inside the folder: no "..", not absolute, and not
// leading out through a link.
bool mainFileInside(const QString& folder, const QString& main)
{
    // ".." is compared with whole path components: "lib/../x.js" is refused, "a..b.js" is not. A
    // NUL is refused because the C calls below stop at it, so the file tested would not be the one
    // named.
    if (main.startsWith(QLatin1Char('/')) || main.contains(QChar(0)) || main.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    char resolvedFolder[PATH_MAX];
    char resolvedMain[PATH_MAX];
    if (!::realpath(PathCodec::encode(folder).constData(), resolvedFolder))
        return false;
    const QByteArray mainPath = PathCodec::encode(folder + QLatin1Char('/') + main);
    // realpath() resolves every link and fails when the file does not exist, so a missing main
    // file ends here too.
    if (!::realpath(mainPath.constData(), resolvedMain))
        return false;
    // The trailing slash keeps a sibling out: for the folder /p/a, the file /p/ab/x.js would
    // otherwise match the prefix /p/a.
    const QByteArray inside = QByteArray(resolvedFolder) + '/';
    return QByteArray(resolvedMain).startsWith(inside) && isRegularFile(resolvedMain);
}

}  // namespace

PluginManifest PluginManifest::load(const QString& folder)
{
    const QString path = folder + QStringLiteral("/manifest.json");
    QFile file(path);
    if (!file.exists())
        throw PluginManifestError(QStringLiteral("manifest.json not found"));
    if (!file.open(QIODevice::ReadOnly))
        throw PluginManifestError(file.errorString() + QStringLiteral(": ") + path);
    const PluginManifest manifest = decode(file.readAll());
    manifest.validate();
    // Comes after validate() because it needs the disk and a main that has passed the text rules.
    // Missing, outside the folder and not a regular file all give the same message.
    if (!mainFileInside(folder, manifest.main))
        throw PluginManifestError(QStringLiteral("Main file not found: ") + manifest.main);
    return manifest;
}

// Checks types and required keys only; a manifest taken straight from here has not been through
// validate(). Unknown top-level keys are ignored.
PluginManifest PluginManifest::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw PluginManifestError(QStringLiteral("The manifest is not valid JSON: ") + error.errorString());
    if (!document.isObject())
        throw PluginManifestError(QStringLiteral("The manifest is not a JSON object"));
    const QJsonObject object = document.object();
    const JsonReader reader(object, {});
    PluginManifest manifest;
    manifest.name = reader.required(QStringLiteral("name"));
    manifest.bundleIdentifier = reader.required(QStringLiteral("id"));
    manifest.version = reader.required(QStringLiteral("version"));
    // Must be a string when present: the JSON number 1 throws, while an absent key becomes "1",
    // which validate() accepts.
    manifest.apiVersion = reader.optional(QStringLiteral("apiVersion")).value_or(QStringLiteral("1"));
    manifest.main = reader.required(QStringLiteral("main"));
    manifest.description = reader.optional(QStringLiteral("description"));
    manifest.author = reader.optional(QStringLiteral("author"));
    manifest.homepage = reader.optional(QStringLiteral("homepage"));
    manifest.license = reader.optional(QStringLiteral("license"));
    manifest.icon = reader.optional(QStringLiteral("icon"));
    // A permission text that fromRawValue does not know is dropped without an error, so encode()
    // will not write it back.
    for (const QString& text : reader.texts(QStringLiteral("permissions")).value_or(QStringList())) {
        if (const auto permission = Permissions::fromRawValue(text))
            manifest.permissions.append(*permission);
    }
    // An absent key leaves the events a new manifest starts with; a present one replaces them
    // entirely, and [] leaves none.
    if (const auto events = reader.texts(QStringLiteral("activationEvents"))) {
        manifest.activationEvents.clear();
        for (const QString& text : *events)
            manifest.activationEvents.append(ActivationEvent::parse(text));
    }
    if (object.contains(QStringLiteral("contributes")) && !object.value(QStringLiteral("contributes")).isNull())
        manifest.contributes = decodeContributions(object.value(QStringLiteral("contributes")));
    return manifest;
}

// Stops at the first rule broken, so only one problem is reported at a time. Touches no files.
void PluginManifest::validate() const
{
    if (name.isEmpty())
        throw PluginManifestError(QStringLiteral("Plugin name is required"));
    if (bundleIdentifier.isEmpty())
        throw PluginManifestError(QStringLiteral("Plugin identifier is required"));
    // At least two parts joined by dots, each starting with a lower-case letter:
    // "com.example.tool" passes, "tool" and "com.2d" do not.
    if (!matchesWhole(QStringLiteral("^[a-z][a-z0-9-]*(\\.[a-z][a-z0-9-]*)+$"), bundleIdentifier))
        throw PluginManifestError(QStringLiteral("Invalid plugin identifier format"));
    // "1.2.0" and "1.2.0-beta1" pass, "1.2" does not.
    if (!matchesWhole(QStringLiteral("^\\d+\\.\\d+\\.\\d+(-[a-zA-Z0-9]+)?$"), version))
        throw PluginManifestError(QStringLiteral("Invalid version format (expected semver)"));
    // An empty optional is unequal to 1, so text that is no integer is refused here too. The
    // comparison is by number: "01" and "+1" pass. PluginManager::currentAPIVersion is not read
    // here, so changing it does not change this check.
    if (integerValue(apiVersion) != 1)
        throw PluginManifestError(QStringLiteral("Unsupported API version: ") + apiVersion);
    // Case matters: "main.JS" is refused.
    if (!main.endsWith(QLatin1String(".js")))
        throw PluginManifestError(QStringLiteral("Main file must be a .js file"));
}

namespace {

// Leaves the key out instead of writing null; decode() reads both the same way.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

}  // namespace

// Writes what decode() reads, under the same keys, so a key changed in one must change in the
// other.
QJsonObject PluginManifest::encode() const
{
    QJsonObject object{{QStringLiteral("name"), name},
                       {QStringLiteral("id"), bundleIdentifier},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("apiVersion"), apiVersion},
                       {QStringLiteral("main"), main}};
    insertOptional(object, QStringLiteral("description"), description);
    insertOptional(object, QStringLiteral("author"), author);
    insertOptional(object, QStringLiteral("homepage"), homepage);
    insertOptional(object, QStringLiteral("license"), license);
    insertOptional(object, QStringLiteral("icon"), icon);
    QJsonArray permissionTexts;
    for (Permission permission : permissions)
        permissionTexts.append(Permissions::rawValue(permission));
    object.insert(QStringLiteral("permissions"), permissionTexts);
    QJsonArray events;
    for (const ActivationEvent& event : activationEvents)
        events.append(event.stringValue());
    // Written even when empty, because decode() would take a missing key as the default events and
    // not as none.
    object.insert(QStringLiteral("activationEvents"), events);
    if (contributes) {
        QJsonObject contributions;
        // Generic because each list has its own record type. An absent list writes no key and an
        // empty one writes [], which keeps the two apart when read back.
        auto put = [&contributions](const QString& key, const auto& list, auto encodeOne) {
            if (!list)
                return;
            QJsonArray array;
            for (const auto& entry : *list)
                array.append(encodeOne(entry));
            contributions.insert(key, array);
        };
        put(QStringLiteral("contextMenus"), contributes->contextMenus, [](const ContextMenuContribution& c) {
            QJsonObject o{{QStringLiteral("id"), c.id}, {QStringLiteral("title"), c.title}};
            insertOptional(o, QStringLiteral("when"), c.when);
            insertOptional(o, QStringLiteral("group"), c.group);
            insertOptional(o, QStringLiteral("icon"), c.icon);
            return o;
        });
        put(QStringLiteral("commands"), contributes->commands, [](const CommandContribution& c) {
            QJsonObject o{{QStringLiteral("id"), c.id}, {QStringLiteral("title"), c.title}};
            insertOptional(o, QStringLiteral("category"), c.category);
            insertOptional(o, QStringLiteral("icon"), c.icon);
            return o;
        });
        put(QStringLiteral("providers"), contributes->providers, [](const ProviderContribution& c) {
            return QJsonObject{{QStringLiteral("id"), c.id}, {QStringLiteral("scheme"), c.scheme},
                               {QStringLiteral("name"), c.name}};
        });
        put(QStringLiteral("keybindings"), contributes->keybindings, [](const KeybindingContribution& c) {
            QJsonObject o{{QStringLiteral("command"), c.command}, {QStringLiteral("key"), c.key}};
            insertOptional(o, QStringLiteral("when"), c.when);
            return o;
        });
        // Contributions without any list are still written, as {}, so they come back as present
        // and not as absent.
        object.insert(QStringLiteral("contributes"), contributions);
    }
    return object;
}
