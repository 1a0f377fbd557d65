#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class PaneManager;

// Shows a local folder in the pane. A pane on another file system (a
// server, an archive, a plug-in, a share) is switched to the local disk
// first, so a local path is never looked up on a remote provider.
// Completes when the folder is listed.
QCoro::Task<> openLocalFolder(PaneManager& pane, QString folder);
