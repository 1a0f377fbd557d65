/*
 * Passes plug-in notices, reports and tables straight on to static functions of PluginToast and
 * PluginResultWindow, so the host itself holds no window and no other state between calls.
 */
#include "Quillmast/ui/plugins/PluginWindowsHost.h"

#include "Quillmast/ui/plugins/PluginResultWindow.h"
#include "Quillmast/ui/plugins/PluginToast.h"

void PluginWindowsHost::notify(const QString& title, const QString& message, double seconds)
{
    PluginToast::show(title, message, seconds);
}

void PluginWindowsHost::showReport(const QString& title, const QString& text)
{
    PluginResultWindow::showReport(title, text);
}

void PluginWindowsHost::showTable(const QString& title, const QStringList& columns, const QList<QStringList>& rows,
                                  const std::optional<QString>& summary)
{
    PluginResultWindow::showTable(title, columns, rows, summary);
}
