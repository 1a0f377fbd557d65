#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
};

// What a batch leaves its caller.
struct BatchResult
{
    // Destination paths the batch created, in the order of its items.
    QStringList created;
    // "Skipped 2 existing items" when clashes were skipped without asking.
    std::optional<QString> skipSummary;
};
