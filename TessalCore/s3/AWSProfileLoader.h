#pragma once

#include "TessalCore/s3/AWSProfile.h"

#include <QList>
#include <QMap>
#include <QString>

// Reads the AWS command-line tools' shared files as those tools find them:
// the credentials file ($AWS_SHARED_CREDENTIALS_FILE, else
// ~/.aws/credentials) and the config file ($AWS_CONFIG_FILE, else
// ~/.aws/config). A small INI reader that never fails: no quoting, no
// escapes, whole-line comments only; files are read again on every call.
class AWSProfileLoader
{
public:
    using Sections = QMap<QString, QMap<QString, QString>>;

    AWSProfileLoader() = delete;

    static QString credentialsPath();
    static QString configPath();

    // Every profile of both files: keys from the credentials file first,
    // the region from the config file first; "default" first, then by name
    // without regard to case.
    static QList<AWSProfile> loadAll();
    // Sections by name (prefix removed from the names that carry it), keys
    // lower-cased; an unreadable or non-UTF-8 file gives none. CR LF line
    // ends are read like LF.
    static Sections parseINI(const QString& path, const QString& profilePrefix = {});
    // The same for the file's bytes.
    static Sections parseINIText(const QByteArray& bytes, const QString& profilePrefix = {});
    // The profiles of both files' sections, in loadAll's order; config's
    // section names without their "profile " prefix.
    static QList<AWSProfile> merged(const Sections& credentials, const Sections& config);
    // Whether the profile's config section names sso_session or
    // sso_start_url; "default" is found under [default] and [profile default].
    static bool isSSOProfile(const QString& name);
    // The config section of the profile: [profile name], and [default] for
    // "default"; empty when there is none.
    static QMap<QString, QString> configSection(const QString& name);
};
