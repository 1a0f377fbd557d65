#include "Quillmast/model/processes/LaunchedAppId.h"

#include <QList>
#include <QStringList>

namespace {

// The unit name's ID part: "app-" and the unit suffix removed, escapes as
// systemd writes them ("\x2d" for a dash) decoded.
QString unitId(const QByteArray& unit)
{
    QByteArray body;
    if (unit.endsWith(".service")) {
        body = unit.chopped(8);
        const qsizetype at = body.indexOf('@');
        if (at >= 0)
            body.truncate(at);
    } else if (unit.endsWith(".scope")) {
        body = unit.chopped(6);
        // The last dash starts a random or numeric instance part.
        const qsizetype dash = body.lastIndexOf('-');
        if (dash <= 3)
            return {};
        body.truncate(dash);
    } else {
        return {};
    }
    if (!body.startsWith("app-") || body.size() <= 4)
        return {};
    body = body.mid(4);
    QByteArray decoded;
    for (qsizetype i = 0; i < body.size(); ++i) {
        bool ok = false;
        if (body.at(i) == '\\' && i + 3 < body.size() && body.at(i + 1) == 'x') {
            const int value = body.mid(i + 2, 2).toInt(&ok, 16);
            if (ok && value > 0) {
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(body.at(i));
    }
    return QString::fromUtf8(decoded);
}

}  // namespace

QStringList LaunchedAppId::candidates(const QByteArray& cgroup)
{
    QStringList result;
    for (const QByteArray& line : cgroup.split('\n')) {
        // "0::/user.slice/…/app.slice/app-org.example.Editor-1234.scope"
        const qsizetype slash = line.lastIndexOf('/');
        if (slash < 0)
            continue;
        const QString id = unitId(line.mid(slash + 1).trimmed());
        if (id.isEmpty() || id.contains(u'/'))
            continue;
        result.append(id);
        // "app-gnome-org.example.Editor-…": a launcher name before the ID.
        for (qsizetype dash = id.indexOf(u'-'); dash > 0 && dash + 1 < id.size(); dash = id.indexOf(u'-', dash + 1))
            result.append(id.mid(dash + 1));
        break;
    }
    return result;
}
