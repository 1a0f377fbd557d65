// Feeds arbitrary bytes, as the saved-connection list the keychain holds, to
// its reader. A list it reads holds no password and writes back to text that
// reads as the same list, a record of an unknown kind kept exactly; a list
// it refuses is never written over. Each object is also read as a record
// inside another value (a saved tab), with dates as seconds.

#include "Quillmast/model/connections/KeychainConnectionStore.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace saved_connections_fuzzer {

using Entry = KeychainConnectionStore::Entry;
using Type = StoredCredential::CredentialType;

QList<Entry> sampleList()
{
    StoredCredential sftp(Type::sftp, QStringLiteral("Build box"), QStringLiteral("files.example.org"), 2222,
                          QStringLiteral("ada"));
    sftp.privateKeyPath = QStringLiteral("/home/ada/.ssh/id_ed25519");
    sftp.jumpHost = QStringLiteral("bastion.example.org");
    sftp.jumpPort = 22;
    sftp.group = QStringLiteral("Work");
    sftp.colorLabel = QStringLiteral("blue");
    StoredCredential s3(Type::s3, QStringLiteral("Backups"), QStringLiteral("s3.amazonaws.com"), 443,
                        QStringLiteral("AKIAEXAMPLE"));
    s3.region = QStringLiteral("eu-west-1");
    s3.bucket = QStringLiteral("backups");
    s3.endpoint = QStringLiteral("http://127.0.0.1:9000");
    const QJsonObject newer{{QStringLiteral("type"), QStringLiteral("box")},
                            {QStringLiteral("id"), QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")}};
    return {Entry{sftp, {}}, Entry{s3, {}}, Entry{std::nullopt, newer}};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {KeychainConnectionStore::encodeList(sampleList()),
         QByteArrayLiteral(R"([{"id":"00000000-0000-0000-0000-000000000000","type":"ftp","name":"n",)"
                           R"("host":"h","port":21.5,"username":"u","createdAt":"2026-01-01T00:00:00Z",)"
                           R"("lastUsedAt":1e300,"jumpPort":-1}])"),
         QByteArrayLiteral("[]")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QJsonValue& value : QJsonDocument::fromJson(bytes).array()) {
        const std::optional<StoredCredential> record
            = StoredCredential::fromJson(value.toObject(), StoredCredential::DateForm::referenceSeconds);
        if (record
            && StoredCredential::fromJson(record->toJson(StoredCredential::DateForm::referenceSeconds),
                                          StoredCredential::DateForm::referenceSeconds)
                != record)
            std::abort();
    }

    const std::optional<QList<Entry>> entries = KeychainConnectionStore::decodeList(bytes);
    if (!entries)
        return 0;
    for (const Entry& entry : *entries) {
        if (entry.record ? entry.record->password.has_value() : entry.kept.isEmpty())
            std::abort();
    }
    const QByteArray written = KeychainConnectionStore::encodeList(*entries);
    const std::optional<QList<Entry>> again = KeychainConnectionStore::decodeList(written);
    if (!again || KeychainConnectionStore::encodeList(*again) != written)
        std::abort();
    return 0;
}

}  // namespace saved_connections_fuzzer
