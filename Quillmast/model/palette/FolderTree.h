#pragma once

#include "Quillmast/model/palette/LoweredNameText.h"
#include "Quillmast/model/palette/TreeEntry.h"

#include <vector>

// A folder tree's entries with the lowered text that queries search, made
// together so that no query lowers or copies a name.
class FolderTree
{
public:
    FolderTree() = default;
    explicit FolderTree(std::vector<TreeEntry> entries)
        : m_entries(std::move(entries))
        , m_names(m_entries)
    {
    }

    const std::vector<TreeEntry>& entries() const { return m_entries; }
    const LoweredNameText& names() const { return m_names; }

private:
    std::vector<TreeEntry> m_entries;
    LoweredNameText m_names;
};
