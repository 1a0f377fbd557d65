#include "TessalCore/archive/TarListing.h"

namespace TarListing {

QString normalize(const QString& name)
{
    QStringView text(name);
    // In any order: "/./a" names "a" as "./a" does.
    while (text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1Char('/')))
        text = text.sliced(text.startsWith(QLatin1Char('/')) ? 1 : 2);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text == QLatin1String(".") ? QString() : text.toString();
}

}  // namespace TarListing
