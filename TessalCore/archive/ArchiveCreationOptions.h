#pragma once

// How a new archive holds its items and takes its name, beyond its format
// and level.
struct ArchiveCreationOptions
{
    // Links go in as links rather than as what they point at (zip; the
    // other formats store links as links anyway).
    bool storesLinks = false;
    // The items lie side by side at the archive's top level even when they
    // come from several folders: they are then copied whole into a private
    // staging folder first, and two of one name fail the creation.
    bool sideBySide = false;
    // The archive takes its final name only where nothing stands there when
    // the tool has succeeded; otherwise it replaces the file there.
    bool keepsExisting = false;
};
