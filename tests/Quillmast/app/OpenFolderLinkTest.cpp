#include "Quillmast/model/app/OpenFolderLink.h"

#include "TessalCore/core/PathCodec.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct LinkCase
{
    const char* name;
    const char* link;
    // None when the link must be refused.
    std::optional<QString> folder;
};

// Shows the link itself in failure messages; the name already appears in the test's own name.
void PrintTo(const LinkCase& linkCase, std::ostream* out)
{
    *out << linkCase.link;
}

class OpenFolderLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

// Passed to parse as the home folder, so the ~ cases give the same result whichever account runs
// the tests.
const QString kHome = QStringLiteral("/home/ann");

TEST_P(OpenFolderLinkTest, GivesTheFolderOrRefusesWithAReason)
{
    const LinkCase& linkCase = GetParam();
    const OpenFolderLink parsed = OpenFolderLink::parse(QUrl(QString::fromUtf8(linkCase.link)), kHome);
    EXPECT_EQ(parsed.folder, linkCase.folder);
    // Holds in both directions: an accepted link must carry no reason, and a refused one must
    // carry some.
    EXPECT_EQ(parsed.rejection.isEmpty(), linkCase.folder.has_value()) << parsed.rejection.toStdString();
}

// Scheme and host match in any case, as QUrl lowercases both, but the item name path must be lower
// case. A + stays a plus because QUrl does not read it as a space. In notUtf8 the byte %E9 must
// come through as PathCodec decodes it, so the folder can still be found on disk. The noHost link
// has "open" as its path instead of its host and is refused.
INSTANTIATE_TEST_SUITE_P(
    Links, OpenFolderLinkTest,
    ::testing::Values(
        LinkCase{"encoded", "quillmast://open?path=%2Ftmp%2Fmy%20folder", QStringLiteral("/tmp/my folder")},
        LinkCase{"plainSlashes", "quillmast://open?path=/srv/data", QStringLiteral("/srv/data")},
        LinkCase{"plusStaysPlus", "quillmast://open?path=/tmp/a+b", QStringLiteral("/tmp/a+b")},
        LinkCase{"utf8", "quillmast://open?path=/tmp/%C3%A9t%C3%A9", QStringLiteral("/tmp/\u00e9t\u00e9")},
        LinkCase{"notUtf8", "quillmast://open?path=/tmp/%E9t%E9", PathCodec::decode("/tmp/\xE9t\xE9")},
        LinkCase{"capitals", "QUILLMAST://OPEN?path=/tmp", QStringLiteral("/tmp")},
        LinkCase{"pathPartIgnored", "quillmast://open/extra?path=/tmp", QStringLiteral("/tmp")},
        LinkCase{"firstPathItem", "quillmast://open?path=/a&path=/b", QStringLiteral("/a")},
        LinkCase{"otherItemsIgnored", "quillmast://open?x=1&path=/a", QStringLiteral("/a")},
        LinkCase{"tildeFolder", "quillmast://open?path=~/Documents", QStringLiteral("/home/ann/Documents")},
        LinkCase{"tildeAlone", "quillmast://open?path=~", QStringLiteral("/home/ann")},
        LinkCase{"relative", "quillmast://open?path=tmp/x", std::nullopt},
        LinkCase{"otherUsersTilde", "quillmast://open?path=~bob/x", std::nullopt},
        LinkCase{"dotRelative", "quillmast://open?path=./x", std::nullopt},
        LinkCase{"capitalItemName", "quillmast://open?Path=/tmp", std::nullopt},
        LinkCase{"emptyValue", "quillmast://open?path=", std::nullopt},
        LinkCase{"noValue", "quillmast://open?path", std::nullopt},
        LinkCase{"noQuery", "quillmast://open", std::nullopt},
        LinkCase{"nulCharacter", "quillmast://open?path=/tmp%00/x", std::nullopt},
        LinkCase{"otherHost", "quillmast://delete?path=/tmp", std::nullopt},
        LinkCase{"noHost", "quillmast:open?path=/tmp", std::nullopt},
        LinkCase{"fileScheme", "file:///tmp", std::nullopt},
        LinkCase{"otherScheme", "https://open?path=/tmp", std::nullopt},
        LinkCase{"junk", "%%%", std::nullopt}, LinkCase{"empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
