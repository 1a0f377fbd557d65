#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The four start-up files through which a local zsh reports its folder:
// each sources the user's own file of the same name, then installs the
// report as a precmd hook.
class ZshIntegration
{
public:
    // File name and exact content, in the order zsh reads them.
    static const QList<QPair<QString, QByteArray>>& files();
    // Writes the files under dataDir + "/ShellIntegration/zsh" (each only
    // when its bytes differ) and gives that folder; nothing on any failure.
    static std::optional<QString> directory(const QString& dataDir);
};
