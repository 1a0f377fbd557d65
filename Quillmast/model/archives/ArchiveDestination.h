#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class UserPrompter;

// Where the create-archive sheet writes its archive: the name typed, with
// the format's extension, inside the folder the sheet packs into. A "/" in
// the name points into a folder below; a ".." step is refused, since after a
// link it could lead anywhere. A file already there is never replaced
// unasked.
class ArchiveDestination
{
public:
    // The answers of the question about a name already taken.
    enum class Answer { replace, keepBoth, cancel };

    // Whether the name holds a ".." step.
    static bool leavesFolder(const QString& name);
    // The archive's path for the name and the format's extension ("tar.gz").
    static QString path(const QString& folder, const QString& name, const QString& extension);
    // The n-th name beside a taken one: "backup (1)" for "backup".
    static QString numberedName(const QString& name, int n);

    static Alert outsideAlert(const QString& name, const QString& folder, QObject* parentWindow = nullptr);
    // "File Already Exists" with Replace, Keep Both and Cancel.
    static Alert takenAlert(const QString& fileName, QObject* parentWindow = nullptr);
    static Answer answer(const AlertAnswer& reply);

    // The path to write to, after asking where the name is taken; none once
    // a refusal was shown or the user cancelled. Existence is probed on the
    // I/O pool.
    static QCoro::Task<std::optional<QString>> choose(UserPrompter& prompter, QString folder, QString name,
                                                      QString extension, QPointer<QObject> parentWindow);
};
