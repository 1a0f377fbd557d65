/*
 * Implements the model's PluginWindows interface with widgets, so code that knows only the
 * interface can put up notices, reports and tables without depending on the UI classes.
 */
#pragma once

#include "Quillmast/model/plugins/PluginWindows.h"

// Plug-ins' notices as PluginToast and their results as PluginResultWindow.
class PluginWindowsHost : public PluginWindows
{
public:
    void notify(const QString& title, const QString& message, double seconds) override;
    void showReport(const QString& title, const QString& text) override;
    void showTable(const QString& title, const QStringList& columns, const QList<QStringList>& rows,
                   const std::optional<QString>& summary) override;
};
