/*
 * Runs one table of paths through PathComponents::last and PathComponents::deletingLast, so both
 * halves of a split are checked against the same input.
 */
#include "TessalCore/core/PathComponents.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct PathCase
{
    const char* path;
    const char* last;
    const char* parent;
};

void PrintTo(const PathCase& pathCase, std::ostream* os)
{
    *os << '"' << pathCase.path << '"';
}

class PathComponentsTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathComponentsTest, SplitsLastComponentAndParent)
{
    const QString path = QString::fromUtf8(GetParam().path);
    EXPECT_EQ(PathComponents::last(path), QString::fromUtf8(GetParam().last));
    EXPECT_EQ(PathComponents::deletingLast(path), QString::fromUtf8(GetParam().parent));
}

// Trailing or doubled slashes do not make components of their own: "/a/b/" and "/a//b" both split
// into "b" and "/a". The root is its own last component and its own parent, while a lone "a" has
// an empty parent.
INSTANTIATE_TEST_SUITE_P(Paths, PathComponentsTest,
                         testing::Values(PathCase{"/a/b", "b", "/a"}, PathCase{"/a/b/", "b", "/a"},
                                         PathCase{"/a//b", "b", "/a"}, PathCase{"/a", "a", "/"},
                                         PathCase{"/", "/", "/"}, PathCase{"a", "a", ""},
                                         PathCase{"", "", ""}, PathCase{"/a b/c d", "c d", "/a b"}));

}  // namespace
