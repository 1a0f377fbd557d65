#include "Quillmast/model/plugins/JSPluginProvider.h"

JSPluginProvider::JSPluginProvider()
    : UnavailableProvider(QStringLiteral("jsplugin"),
                          QStringLiteral("Plug-in file system (not available yet)"), QStringLiteral("/"))
{
}

ProviderTraits JSPluginProvider::traits() const
{
    ProviderTraits traits;
    traits.isPluginFileSystem = true;
    return traits;
}
