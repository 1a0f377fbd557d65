/*
 * Packs a provider and a path into a notification's map and unpacks them again; both functions
 * must agree on the keys and the exact value types.
 */
#include "Quillmast/model/window/PluginOpenProvider.h"

namespace PluginOpenProvider {

QVariantMap userInfo(const std::shared_ptr<TessalProvider>& provider, const QString& path)
{
    return {{QStringLiteral("provider"), QVariant::fromValue(provider)}, {QStringLiteral("path"), path}};
}

std::optional<Request> read(const QVariantMap& userInfo)
{
    const QVariant provider = userInfo.value(QStringLiteral("provider"));
    const QVariant path = userInfo.value(QStringLiteral("path"));
    // Types are compared, not converted: a number as path is refused, although toString would turn
    // it into text.
    if (provider.metaType() != QMetaType::fromType<std::shared_ptr<TessalProvider>>()
        || path.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    auto held = provider.value<std::shared_ptr<TessalProvider>>();
    if (!held)
        return std::nullopt;
    return Request{std::move(held), path.toString()};
}

}  // namespace PluginOpenProvider
