#pragma once

#include "Quillmast/model/settings/FolderHandlerRegistry.h"

// The folder handler through GIO's application database: the desktop
// entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, and mimeapps.list in
// $XDG_CONFIG_HOME, which setDefault rewrites.
class GioFolderHandlerRegistry : public FolderHandlerRegistry
{
public:
    static GioFolderHandlerRegistry& shared();

    std::optional<QString> defaultHandler() const override;
    QStringList handlers() const override;
    QString displayName(const QString& desktopId) const override;
    void setDefault(const QString& desktopId) override;
    void resetDefault() override;
};
