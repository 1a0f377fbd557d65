#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"

#include <gtest/gtest.h>

#include <QList>

namespace test {

// The error work throws; a test failure when it throws none.
template <typename Work> TessalError errorOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return TessalError::unknown({});
}

// Every item of a listing or search, in the order it came.
inline QList<FileItem> drain(AsyncStream<FileItem> stream)
{
    QList<FileItem> items;
    while (std::optional<FileItem> item = stream.next())
        items.append(*item);
    return items;
}

}  // namespace test
