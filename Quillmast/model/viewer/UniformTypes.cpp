/*
 * Asks the MIME database about the last part of the path only; text types are recognised by
 * inheritance, so source code types can count as text.
 */
#include "Quillmast/model/viewer/UniformTypes.h"

#include "TessalCore/local/MimeTypeByName.h"

#include <QMimeDatabase>

QString UniformTypes::typeFor(const QString& fileName)
{
    const QString name = MimeTypeByName::shared().nameFor(fileName.section(QLatin1Char('/'), -1));
    return name.isEmpty() ? defaultType : name;
}

bool UniformTypes::isText(const QString& type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    return mime.isValid() && mime.inherits(QStringLiteral("text/plain"));
}
