#pragma once

#include <QString>

// The kind of every archive in one server-side extraction. The caller
// decides it; the provider never looks at the names.
enum class RemoteArchiveFormat {
    // One file compressed with gzip or bzip2, unpacked in parallel.
    gzip,
    bzip2,
    // tar (compressed or not), ZIP and 7-Zip archives, one after the other.
    tar,
    zip,
    sevenZip,
};

// The command the server must have for the format.
QString remoteExtractionTool(RemoteArchiveFormat format);
