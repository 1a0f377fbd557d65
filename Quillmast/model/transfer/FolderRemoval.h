#pragma once

class QString;
class TessalProvider;

// Removes a folder that a move has emptied, and nothing else.
class FolderRemoval
{
public:
    // True when it removed the folder at path. A folder that lists any
    // entry (hidden ones included), or whose listing fails, stays; so does
    // one that gained an entry since it was listed. Never throws; blocking,
    // so never on the GUI thread.
    static bool removeFolderIfEmpty(TessalProvider& provider, const QString& path);

private:
    static bool listsEmpty(TessalProvider& provider, const QString& path);
    static bool removeEmpty(TessalProvider& provider, const QString& path);
};
