#include "TessalCore/local/LocalSiblings.h"

#include <QUuid>

QString LocalSiblings::siblingPath(const QString& path, const QString& tag)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString folder = trimmed.left(slash + 1);
    const QString name = trimmed.mid(slash + 1);
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return folder + QStringLiteral(".qm-") + tag + QLatin1Char('-') + unique + QLatin1Char('-') + name;
}
