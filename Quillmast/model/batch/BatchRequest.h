#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class PaneManager;
class TessalProvider;

// What a copy or move batch is asked to carry.
struct BatchRequest
{
    // None: the source pane's selection, else its cursor item.
    std::optional<QList<FileItem>> items;
    // None: the target pane's folder.
    std::optional<QString> destinationDirectory;
    // Names at the destination by source path; the others keep theirs.
    // One item with one new name is a copy or move under a new name.
    QHash<QString, QString> newNames;
    // False never asks, whatever the settings say.
    bool confirm = true;
    // The pane written to; none: the one that is not active. Duplicate and
    // New Folder with Selection name the active pane itself.
    QPointer<PaneManager> to;
    // False leaves no undo entry: an extraction's items come from a staging
    // folder that is gone by the time an undo could move them back.
    bool recordsUndo = true;
    // The provider whose items these are; none: the source pane's. Items
    // staged on the local disk for a server pane name the local one.
    std::shared_ptr<TessalProvider> sourceProvider;
};

// What a batch leaves its caller.
struct BatchResult
{
    // Destination paths the batch created (a move: reached), in the order
    // of its items.
    QStringList created;
    // "Skipped 2 existing items" when clashes were skipped without asking.
    std::optional<QString> skipSummary;
};
