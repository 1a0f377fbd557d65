// Feeds arbitrary bytes, as the option string a saved SMB connection keeps
// in region and a saved NFS connection in endpoint, to the readers that fill
// the dialogs and reopen the shares. The words the form shows apart never
// reach its options field, no empty word does, and what the SMB form saves
// again reads back as the same form. The first byte, when there is one,
// is the NFS version text.

#include "Quillmast/model/connections/NFSConnectionForm.h"
#include "Quillmast/model/connections/SMBConnectionForm.h"
#include "Quillmast/model/connections/StoredCredential.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace share_option_string_fuzzer {

using Type = StoredCredential::CredentialType;

void checkSMB(const QString& options)
{
    StoredCredential record(Type::smb, QStringLiteral("n"), QStringLiteral("nas"), 445,
                            QStringLiteral("ann"));
    record.bucket = QStringLiteral("Shared");
    record.region = options;
    const SMBFormFields fields = SMBConnectionForm::fieldsOf(record);
    if (fields.encryptionIndex < 0 || fields.encryptionIndex > 2)
        std::abort();
    const QStringList extra = fields.additionalOptions.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& word : extra) {
        if (word.isEmpty() || word == QLatin1String("soft") || word == QLatin1String("sessionencrypt")
            || word == QLatin1String("shareencrypt") || word == QLatin1String("nodatacache")
            || word == QLatin1String("nomdatacache"))
            std::abort();
    }
    const SMBConnectionConfig config = SMBConnectionForm::savedConfig(record);
    record.region = SMBConnectionForm::optionString(config);
    const SMBFormFields again = SMBConnectionForm::fieldsOf(record);
    if (again.softMount != fields.softMount || again.disableCache != fields.disableCache
        || again.encryptionIndex != fields.encryptionIndex
        || again.additionalOptions != fields.additionalOptions)
        std::abort();
}

void checkNFS(const QString& version, const QString& options)
{
    StoredCredential record(Type::nfs, QStringLiteral("n"), QStringLiteral("nas"), 2049, QString());
    record.bucket = QStringLiteral("/e");
    record.region = version;
    record.endpoint = options;
    const NFSFormFields fields = NFSConnectionForm::fieldsOf(record);
    if (fields.versionIndex < 0 || fields.versionIndex > 2 || fields.protocolIndex < 0
        || fields.protocolIndex > 1)
        std::abort();
    for (const QString& word : fields.additionalOptions.split(QLatin1Char(','))) {
        if (fields.additionalOptions.isEmpty())
            break;
        if (word.isEmpty() || word == QLatin1String("ro") || word == QLatin1String("rw")
            || word == QLatin1String("soft") || word == QLatin1String("intr")
            || word.startsWith(QLatin1String("proto=")) || word.startsWith(QLatin1String("timeo="))
            || word.startsWith(QLatin1String("deadtimeout=")))
            std::abort();
    }
    const NFSConnectionConfig config = NFSConnectionForm::savedConfig(record);
    if (config.nfsVersion && *config.nfsVersion != 3 && *config.nfsVersion != 4)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({QByteArrayLiteral("3soft,nodatacache,nomdatacache,shareencrypt,nobrowse"),
                    QByteArrayLiteral("4ro,intr,proto=udp,timeo=600,deadtimeout=30,resvport,nolocks"),
                    QByteArrayLiteral("xrw,proto=UDP,vers=3,timeo=x, ,,sessionencrypt")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString options = QString::fromUtf8(bytes.mid(1));
    checkSMB(QString::fromUtf8(bytes));
    checkNFS(QString::fromUtf8(bytes.left(1)), options);
    return 0;
}

}  // namespace share_option_string_fuzzer
