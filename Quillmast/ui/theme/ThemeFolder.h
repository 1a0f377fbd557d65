#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class DiagnosticLog;

// A folder of theme files: every file directly in it whose name ends in
// ".json" (in any case) and does not start with a dot holds one theme in
// CustomThemeFormat. Read, never written.
class ThemeFolder
{
public:
    ThemeFolder(QString path, DiagnosticLog& log);

    // The themes in the order the folder lists its files. A file that cannot
    // be read or holds no theme is skipped with a line in the log that names
    // it and says why; a folder that cannot be listed gives none.
    QList<ThemeRecord> load() const;

private:
    // Throws PlatformException naming the folder.
    std::vector<QByteArray> listNames() const;
    std::optional<ThemeRecord> loadFile(const QString& path) const;

    QString m_path;
    DiagnosticLog& m_log;
};
