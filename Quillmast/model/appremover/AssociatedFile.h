#pragma once

#include <QString>
#include <QUuid>

#include <iosfwd>
#include <optional>

// One row of the application remover: an application or an item it left
// in the user's folders.
struct AssociatedFile
{
    // The raw value is the label the list shows and the sort key.
    enum class FileType {
        app,
        preferences,
        cache,
        applicationSupport,
        container,
        savedState,
        crashReports,
        logs,
        other,
    };

    QUuid id = QUuid::createUuid();
    QString path;
    FileType type = FileType::other;
    qint64 size = 0;
    bool isSelected = true;

    // The path with the home folder's path replaced by "~" when it starts
    // with it (a plain text-prefix test).
    QString displayPath() const;

    static QString toRaw(FileType type);
    static std::optional<FileType> fromRaw(const QString& raw);
};

void PrintTo(const AssociatedFile& file, std::ostream* os);
