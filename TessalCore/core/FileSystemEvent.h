#pragma once

#include <QString>

#include <iosfwd>

// One change reported by a provider's watch stream.
struct FileSystemEvent
{
    enum class Kind { created, modified, deleted, renamed, attributesChanged };

    Kind kind = Kind::modified;
    // The path of the case; for renamed, the old path.
    QString from;
    // For renamed only: the new path.
    QString to;

    static FileSystemEvent created(const QString& path) { return {Kind::created, path, {}}; }
    static FileSystemEvent modified(const QString& path) { return {Kind::modified, path, {}}; }
    static FileSystemEvent deleted(const QString& path) { return {Kind::deleted, path, {}}; }
    static FileSystemEvent renamed(const QString& from, const QString& to) { return {Kind::renamed, from, to}; }
    static FileSystemEvent attributesChanged(const QString& path) { return {Kind::attributesChanged, path, {}}; }

    // The case's path; for renamed the new one.
    const QString& path() const { return kind == Kind::renamed ? to : from; }

    bool operator==(const FileSystemEvent&) const = default;
};

void PrintTo(const FileSystemEvent& event, std::ostream* os);
