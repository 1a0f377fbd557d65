#pragma once

#include "Quillmast/model/connections/ConnectionColorLabel.h"

#include <QString>

#include <optional>

struct StoredCredential;

// The extras every connection dialog edits in one common block: sidebar
// group, colour, note, paired local folder and public web address.
struct ConnectionExtras
{
    std::optional<QString> group;
    std::optional<ConnectionColorLabel> colorLabel;
    std::optional<QString> note;
    std::optional<QString> localPath;
    std::optional<QString> baseURL;
    std::optional<QString> baseURLRoot;

    ConnectionExtras() = default;
    // The extras of a record; a colour text that is no known label reads as none.
    explicit ConnectionExtras(const StoredCredential& credential);

    // Overwrites all six extras of credential: texts trimmed of white space
    // and line breaks, and absent when nothing is left.
    void apply(StoredCredential& credential) const;

    bool operator==(const ConnectionExtras&) const = default;
};
