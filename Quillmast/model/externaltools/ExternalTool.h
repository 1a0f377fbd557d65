#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <iosfwd>
#include <optional>

// A program the user registered to open files with: an executable or a
// desktop entry, the arguments it takes, the extensions it is for, and
// whether the item context menu and F4 offer it.
struct ExternalTool
{
    QUuid id;
    QString name;
    // An executable file, or a desktop entry (a ".desktop" file).
    QString path;
    // The argument template; empty means "{file}".
    QString arguments;
    // Without the dot, lower-case; empty means every file.
    QSet<QString> extensions;
    bool showInContextMenu = true;
    // F4 (Edit) uses the tool for its extensions.
    bool isDefault = false;

    bool operator==(const ExternalTool&) const = default;

    // Whether the tool is for files with that extension. An entry stored
    // with a leading dot (".txt") counts as without it.
    bool handles(const QString& extension) const;

    // The argument vector for paths. Each path is one argument, or part of
    // one, whatever characters it holds: "{file}" repeats the template once
    // per path, "{files}" puts all paths, separated by spaces, in its place,
    // and a template with neither gets the paths appended.
    QStringList buildArguments(const QStringList& paths) const;

    // Splits a template at spaces, outside quoted runs; quotes are dropped,
    // there are no escapes and no empty arguments.
    static QStringList parseArguments(const QString& text);

    // The list as stored: a compact JSON array, ids in upper case.
    static QByteArray encode(const QList<ExternalTool>& tools);
    // None when the bytes are no such array or any record lacks a key.
    static std::optional<QList<ExternalTool>> decode(const QByteArray& json);
};

void PrintTo(const ExternalTool& tool, std::ostream* os);
