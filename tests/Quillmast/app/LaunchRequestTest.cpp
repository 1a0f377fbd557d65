/*
 * Tests how command line arguments are sorted into links and absolute paths, and how a request is
 * written out as arguments again for another reader. Relative paths depend on the working folder
 * passed in, and arguments that cannot be opened are left out.
 */
#include "Quillmast/model/app/LaunchRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchRequestTest, SortsArgumentsIntoLinksAndAbsolutePaths)
{
    const LaunchRequest request
        = LaunchRequest::fromArguments({"quillmast://open?path=%2Ftmp", "/srv/data",
                                        "file:///home/ann/My%20Files", "sub/dir", "QuillMast://open?path=/x"},
                                       "/work");
    // The scheme matches in either case, and links keep their order although paths stood between
    // them.
    EXPECT_EQ(request.links,
              QList<QUrl>({QUrl("quillmast://open?path=%2Ftmp"), QUrl("QuillMast://open?path=/x")}));
    EXPECT_EQ(request.paths, QStringList({"/srv/data", "/home/ann/My Files", "/work/sub/dir"}));
}

TEST(LaunchRequestTest, RefusesWhatCannotBeOpened)
{
    const QStringList refused = {"",
                                 "--verbose",
                                 "-x",
                                 "https://example.com/",
                                 "sftp://host/path",
                                 "file://otherhost/share",
                                 QStringLiteral("/tmp/a") + QChar(0) + "b"};
    // A single accepted argument would make the request non-empty, so this one check covers the
    // whole list.
    EXPECT_TRUE(LaunchRequest::fromArguments(refused, "/work").isEmpty());
    // From another process there is no working folder to resolve against.
    EXPECT_TRUE(LaunchRequest::fromArguments({"sub/dir"}).isEmpty());
}

TEST(LaunchRequestTest, ArgumentsNameTheSameThingsWhenReadAgainElsewhere)
{
    const LaunchRequest request
        = LaunchRequest::fromArguments({"quillmast://open?path=/a%20b", "rel", "/abs"}, "/work");
    // Read without a working folder, so "rel" survives only because toArguments wrote it as
    // /work/rel.
    const LaunchRequest received = LaunchRequest::fromArguments(request.toArguments());
    EXPECT_EQ(received.links, request.links);
    EXPECT_EQ(received.paths, QStringList({"/work/rel", "/abs"}));
}

}  // namespace
