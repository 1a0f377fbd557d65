#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where plug-ins' notices, reports and tables are shown; the windows live
// above the model, which reaches them only through this.
class PluginWindows
{
public:
    virtual ~PluginWindows() = default;

    virtual void notify(const QString& title, const QString& message, double seconds) = 0;
    virtual void showReport(const QString& title, const QString& text) = 0;
    virtual void showTable(const QString& title, const QStringList& columns, const QList<QStringList>& rows,
                           const std::optional<QString>& summary) = 0;
};
