#include "Quillmast/model/plugins/JSPluginProvider.h"

JSPluginProvider::JSPluginProvider()
    : UnavailableProvider(QStringLiteral("jsplugin"),
                          QStringLiteral("Plug-in file system (not available yet)"), QStringLiteral("/"))
{
}
