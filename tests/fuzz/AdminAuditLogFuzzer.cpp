// Feeds arbitrary text to the audit log's chain check, as a log file the
// user's disk holds, and arbitrary values through its canonical JSON: a
// check that passes counts every non-empty line, and an escaped value
// reads back as itself.

#include "Quillmast/model/admin/AdminAuditLog.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace admin_audit_log_fuzzer {

const QByteArray key(32, 'k');

QString line(const QString& prev, const QString& op)
{
    QMap<QString, QString> members{{"t", "2025-01-31T12:34:56.789Z"},
                                   {"op", op},
                                   {"args", "/a | /b\n\"x\""},
                                   {"result", "ok"},
                                   {"prev", prev}};
    members.insert("mac", AdminAuditLog::hmac(AdminAuditLog::canonicalJSON(members), key));
    return AdminAuditLog::canonicalJSON(members);
}

QList<QByteArray> seeds()
{
    const QString first = line({}, "copy");
    const QString mac = QJsonDocument::fromJson(first.toUtf8()).object().value("mac").toString();
    return {(first + '\n' + line(mac, "move") + '\n').toUtf8(), first.toUtf8() + "\n{\"op\":1}\n",
            QByteArray("\n\n")};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const AdminAuditLog::Verification result = AdminAuditLog::verifyText(text, key);
    const int lines = int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    if (result.count < 0 || result.count > lines || (result.ok && result.count != lines))
        std::abort();
    const QByteArray canonical = AdminAuditLog::canonicalJSON({{QStringLiteral("v"), text}}).toUtf8();
    const QJsonDocument back = QJsonDocument::fromJson(canonical);
    if (!back.isObject() || back.object().value(QStringLiteral("v")).toString().toUtf8() != text.toUtf8())
        std::abort();
    return 0;
}

}  // namespace admin_audit_log_fuzzer
