#pragma once

#include <QList>
#include <QString>

#include <functional>

// One report of a server-side extraction: processed counts successes and
// failures so far, lastArchive is the path the report is about, as the
// server printed it.
struct RemoteExtractProgress
{
    int processed = 0;
    int total = 0;
    QString lastArchive;
    bool succeeded = false;

    bool operator==(const RemoteExtractProgress&) const = default;
};

// What one extraction achieved: the number of archives unpacked and each
// failure, in the order the server reported them.
struct RemoteExtractResult
{
    struct Failure
    {
        QString archive;
        QString error;
        bool operator==(const Failure&) const = default;
    };

    int succeeded = 0;
    QList<Failure> failed;

    bool operator==(const RemoteExtractResult&) const = default;
};

using RemoteExtractProgressCallback = std::function<void(const RemoteExtractProgress&)>;
