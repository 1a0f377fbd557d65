#pragma once

#include <QString>
#include <QStringList>

// Items of a provider other than the local disk, as this process put them
// on the clipboard: the provider instance that lists them, and their paths.
struct ProviderItems
{
    QString instance;
    QStringList paths;

    bool operator==(const ProviderItems&) const = default;
};

// What a paste would take from the clipboard: local paths, or another
// provider's items, and whether they were cut.
struct ClipboardContent
{
    QStringList localPaths;
    ProviderItems providerItems;
    bool isCut = false;

    bool isEmpty() const { return localPaths.isEmpty() && providerItems.paths.isEmpty(); }
    bool operator==(const ClipboardContent&) const = default;
};
