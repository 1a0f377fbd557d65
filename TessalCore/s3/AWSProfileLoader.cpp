/*
 * Two INI texts become one sorted list of profiles. Each file is turned into a map from section
 * name to its keys, and merged() then joins the two maps key by key, asking one file before the
 * other. Nothing is kept between calls, and a file that cannot be opened or decoded counts as one
 * without sections. The single sign-on test takes another path: it goes through configSection(),
 * which looks sections up under their full names as written in the config file.
 */
#include "TessalCore/s3/AWSProfileLoader.h"

#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/platform/AppPaths.h"

#include <QCollator>
#include <QFile>

#include <algorithm>

namespace {

// The trailing space is part of the match: "profile work" becomes "work", while a section called
// "profiles" keeps its name.
const QString kProfilePrefix = QStringLiteral("profile ");

// A variable that is set but empty counts as unset. relative is appended directly to the home
// directory, so it has to begin with a slash.
QString pathOr(const char* variable, const QString& relative)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? AppPaths::homeDir() + relative : fromEnvironment;
}

// Presence decides, not content. As parseINIText() stores no empty values, a line such as "region
// =" in the first file lets the second file's value through.
std::optional<QString> valueOf(const QMap<QString, QString>& first, const QMap<QString, QString>& second,
                               const QString& key)
{
    if (first.contains(key))
        return first.value(key);
    if (second.contains(key))
        return second.value(key);
    return std::nullopt;
}

}  // namespace

QString AWSProfileLoader::credentialsPath()
{
    return pathOr("AWS_SHARED_CREDENTIALS_FILE", QStringLiteral("/.aws/credentials"));
}

QString AWSProfileLoader::configPath()
{
    return pathOr("AWS_CONFIG_FILE", QStringLiteral("/.aws/config"));
}

AWSProfileLoader::Sections AWSProfileLoader::parseINI(const QString& path, const QString& profilePrefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseINIText(file.readAll(), profilePrefix);
}

AWSProfileLoader::Sections AWSProfileLoader::parseINIText(const QByteArray& bytes,
                                                          const QString& profilePrefix)
{
    Sections sections;
    const std::optional<QString> text = decodeStrictUtf8(bytes);
    if (!text)
        return sections;
    // Unset until the first section header, so keys above any header are dropped instead of
    // landing in a nameless section.
    std::optional<QString> current;
    for (const QString& rawLine : text->split(QLatin1Char('\n'))) {
        // Trimming also takes off the CR of a CR LF line end; without it the test for a closing
        // bracket would fail on such files.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QString name = line.mid(1, line.size() - 2).trimmed();
            if (!profilePrefix.isEmpty() && name.startsWith(profilePrefix))
                name = name.mid(profilePrefix.size()).trimmed();
            current = name;
            // Creates the section even if no key follows, so that an empty profile is still
            // listed. A header that appears twice continues the section it opened before.
            sections[name];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!current || equals < 0)
            continue;
        // Only the first equals sign divides the line, so "key = ab=c=" gives the value "ab=c=". A
        // later duplicate replaces the earlier value, unless the later one is empty.
        const QString value = line.mid(equals + 1).trimmed();
        if (!value.isEmpty())
            sections[*current][line.left(equals).trimmed().toLower()] = value;
    }
    return sections;
}

QList<AWSProfile> AWSProfileLoader::loadAll()
{
    return merged(parseINI(credentialsPath()), parseINI(configPath(), kProfilePrefix));
}

QList<AWSProfile> AWSProfileLoader::merged(const Sections& credentials, const Sections& config)
{
    // Credentials {a, b} and config {b, c} give a, b, c: a name in both files yields one profile.
    QStringList names = credentials.keys();
    for (const QString& name : config.keys()) {
        if (!credentials.contains(name))
            names.append(name);
    }
    QList<AWSProfile> profiles;
    for (const QString& name : names) {
        const QMap<QString, QString> fromCredentials = credentials.value(name);
        const QMap<QString, QString> fromConfig = config.value(name);
        AWSProfile profile;
        profile.name = name;
        profile.accessKeyId = valueOf(fromCredentials, fromConfig, QStringLiteral("aws_access_key_id"));
        profile.secretAccessKey
            = valueOf(fromCredentials, fromConfig, QStringLiteral("aws_secret_access_key"));
        profile.sessionToken = valueOf(fromCredentials, fromConfig, QStringLiteral("aws_session_token"));
        profile.region = valueOf(fromConfig, fromCredentials, QStringLiteral("region"));
        profiles.append(std::move(profile));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Only the exact name "default" is moved to the front. Names that the collator finds equal,
    // such as "Work" and "work", keep the order they had in names.
    std::stable_sort(profiles.begin(), profiles.end(), [&](const AWSProfile& a, const AWSProfile& b) {
        const bool aDefault = a.name == QLatin1String("default");
        const bool bDefault = b.name == QLatin1String("default");
        if (aDefault != bDefault)
            return aDefault;
        return collator.compare(a.name, b.name) < 0;
    });
    return profiles;
}

QMap<QString, QString> AWSProfileLoader::configSection(const QString& name)
{
    // Read without prefix removal, so a bare [work] is not taken for [profile work].
    const Sections sections = parseINI(configPath());
    QMap<QString, QString> merged;
    // Later sections overwrite earlier ones in the loop below. For "default", [default] is read
    // first, so a region in [profile default] wins over one in [default].
    QStringList wanted{kProfilePrefix + name};
    if (name == QLatin1String("default"))
        wanted.prepend(name);
    for (const QString& section : wanted) {
        const QMap<QString, QString> keys = sections.value(section);
        for (auto it = keys.begin(); it != keys.end(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

bool AWSProfileLoader::isSSOProfile(const QString& name)
{
    const QMap<QString, QString> section = configSection(name);
    return section.contains(QStringLiteral("sso_session"))
        || section.contains(QStringLiteral("sso_start_url"));
}
