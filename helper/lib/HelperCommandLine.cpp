#include "helper/lib/HelperCommandLine.h"

#include "helper/lib/HelperConstants.h"

HelperCommandLine HelperCommandLine::run(const QStringList& arguments)
{
    if (arguments == QStringList{QStringLiteral("--version")})
        return {0, HelperConstants::helperVersion + QLatin1Char('\n'), {}};
    // Serving privileged requests arrives with admin mode; until then the
    // helper says so instead of pretending to listen.
    return {2, {},
            QStringLiteral("usage: quillmast-helper --version\n"
                           "Serving privileged requests is not available in this version.\n")};
}
