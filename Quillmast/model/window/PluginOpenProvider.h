#pragma once

#include "TessalCore/core/TessalProvider.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(std::shared_ptr<TessalProvider>)

// The request of quill.providers.open that the main window answers by
// showing the provider in its active pane.
namespace PluginOpenProvider {

inline const QString notificationName = QStringLiteral("QuillmastPluginOpenProvider");

QVariantMap userInfo(const std::shared_ptr<TessalProvider>& provider, const QString& path);

struct Request
{
    std::shared_ptr<TessalProvider> provider;
    QString path;
};
// Nothing when "provider" or "path" is missing or of another type.
std::optional<Request> read(const QVariantMap& userInfo);

}  // namespace PluginOpenProvider
