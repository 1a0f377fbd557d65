#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

// Where the Finder noted a trashed item came from, in the ".DS_Store" of the
// Trash folder that holds it.
struct DSStorePutBack
{
    // The folder, relative to the root of its volume ("ptbL").
    std::optional<QString> parent;
    // The item's name in that folder ("ptbN").
    std::optional<QString> name;

    bool operator==(const DSStorePutBack&) const = default;
};

void PrintTo(const DSStorePutBack& record, std::ostream* os);
