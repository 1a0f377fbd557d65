// Feeds arbitrary bytes, as the AWS tools' shared files and single sign-on
// texts, to their readers. The pieces between NUL bytes are the credentials
// file, the config file, a login of ~/.aws/sso/cache and the portal's answer
// with a role's keys. A section's keys are lower case and single lines, its
// values trimmed and never empty; the profiles have unique names with
// "default" first; a login gives a token only while it is valid; role keys
// have both parts and a valid expiry when they have one.

#include "TessalCore/s3/AWSProfileLoader.h"
#include "TessalCore/s3/AWSSSOReader.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace aws_shared_files_fuzzer {

void checkSections(const AWSProfileLoader::Sections& sections)
{
    for (const QMap<QString, QString>& keys : sections) {
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if (it.key() != it.key().toLower() || it.key().contains(QLatin1Char('\n')) || it.value().isEmpty()
                || it.value() != it.value().trimmed() || it.value().contains(QLatin1Char('\n')))
                std::abort();
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArrayLiteral("[default]\naws_access_key_id = AKIAEXAMPLE\r\naws_secret_access_key=secret\n"
                           "; comment\n[work]\naws_access_key_id=AKIAWORK\nregion = eu-west-1\n"
                           "\0[default]\nregion = us-east-1\n[profile work]\nregion=eu-central-1\n"
                           "[profile sso]\nsso_session = corp\nsso_account_id = 123456789012\n"
                           "sso_role_name = ReadOnly\n[sso-session corp]\nsso_region = us-east-1\n"
                           "sso_start_url = https://corp.awsapps.com/start\n"),
         QByteArrayLiteral("\0[profile legacy]\nsso_start_url = https://x.awsapps.com/start\n"
                           "sso_region = eu-west-1\n\0{\"accessToken\": \"bearer\", "
                           "\"expiresAt\": \"2100-01-01T00:00:00Z\"}\0{\"roleCredentials\": "
                           "{\"accessKeyId\": \"ASIAROLE\", \"secretAccessKey\": \"rolesecret\", "
                           "\"sessionToken\": \"roletoken\", \"expiration\": 4102444800000}}"),
         QByteArrayLiteral("[ profile  a ]\n=x\nk=\n[]\nz=1\0[profile]\n\0{\"accessToken\": \"t\", "
                           "\"expiresAt\": \"2001-01-01T00:00:00+05:00\"}\0{\"roleCredentials\": "
                           "{\"accessKeyId\": \"A\", \"secretAccessKey\": \"S\", \"expiration\": 1e300}}")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    pieces.resize(4);
    const AWSProfileLoader::Sections credentials = AWSProfileLoader::parseINIText(pieces[0]);
    const AWSProfileLoader::Sections config
        = AWSProfileLoader::parseINIText(pieces[1], QStringLiteral("profile "));
    checkSections(credentials);
    checkSections(config);

    QSet<QString> names;
    const QList<AWSProfile> profiles = AWSProfileLoader::merged(credentials, config);
    for (const AWSProfile& profile : profiles) {
        if (names.contains(profile.name) || (profile.name == QLatin1String("default") && !names.isEmpty()))
            std::abort();
        names.insert(profile.name);
    }
    if (names
        != QSet<QString>(credentials.keyBegin(), credentials.keyEnd())
            + QSet<QString>(config.keyBegin(), config.keyEnd()))
        std::abort();

    const QDateTime now(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);
    if (const std::optional<QByteArray> token = AWSSSOReader::cachedToken(pieces[2], now);
        token && token->isEmpty())
        std::abort();
    if (const std::optional<AWSCredentials> keys = AWSSSOReader::roleCredentials(pieces[3])) {
        if (keys->accessKeyId.isEmpty() || keys->secretAccessKey.isEmpty()
            || (keys->expiration && !keys->expiration->isValid()))
            std::abort();
    }
    return 0;
}

}  // namespace aws_shared_files_fuzzer
