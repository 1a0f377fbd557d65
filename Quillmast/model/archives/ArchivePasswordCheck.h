#pragma once

class TessalProvider;

// Whether a password opens an archive whose reader accepts any password at
// connect (ZIP): its smallest file is read once, whole, before the pane
// shows the archive, so a wrong password is said at once, not at the first
// copy. Blocking; never on the GUI thread.
class ArchivePasswordCheck
{
public:
    // Throws what the reading threw (a wrong password among it); an archive
    // without files passes.
    static void readSmallestFile(TessalProvider& provider);
};
