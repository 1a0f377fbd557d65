/*
 * Pins down the bit values and set operations of ProviderCapabilities, the path a FileSystemEvent
 * reports, and the raw strings of ShareAccessLevel. The tests build their values directly and
 * share no state, so they can run in any order.
 */
#include "TessalCore/core/FileSystemEvent.h"
#include "TessalCore/core/ProviderCapabilities.h"
#include "TessalCore/core/ShareLink.h"

#include <gtest/gtest.h>

namespace {

using Caps = ProviderCapabilities;

TEST(ProviderCapabilitiesTest, NamedCombinations)
{
    // 33 is 1 + 32, the two bits of read and search together.
    EXPECT_EQ(Caps::readOnly().rawValue(), 33);
    EXPECT_EQ(Caps::readOnly(), (Caps{Caps::read(), Caps::search()}));
    EXPECT_EQ(Caps::full().rawValue(), 511);
    const Caps members[]
        = {Caps::read(),   Caps::write(), Caps::delete_(),     Caps::rename(),  Caps::mkdir(),
           Caps::search(), Caps::watch(), Caps::permissions(), Caps::symlinks()};
    // Nine members with a bit each must OR together to 511, which is nine set bits. A bit of
    // full() that no member here accounts for fails the last check.
    qint64 all = 0;
    for (Caps member : members) {
        EXPECT_TRUE(Caps::full().contains(member));
        EXPECT_EQ(Caps::readOnly().contains(member), member == Caps::read() || member == Caps::search());
        all |= member.rawValue();
    }
    EXPECT_EQ(all, Caps::full().rawValue());
}

TEST(ProviderCapabilitiesTest, SetOperations)
{
    Caps caps{Caps::read(), Caps::write()};
    caps.insert(Caps::mkdir());
    caps.remove(Caps::write());
    EXPECT_EQ(caps, (Caps{Caps::read(), Caps::mkdir()}));
    // Given a set of several, contains() asks for all of them: read is there, but write was
    // removed, so the answer is false.
    EXPECT_FALSE(caps.contains(Caps{Caps::read(), Caps::write()}));
    EXPECT_EQ(caps & Caps::readOnly(), Caps::read());
    EXPECT_EQ((caps | Caps::search()).rawValue(), 1 + 16 + 32);
}

TEST(FileSystemEventTest, PathIsTheCasePathAndTheNewPathOfARename)
{
    const QString a = QStringLiteral("/a");
    const QString b = QStringLiteral("/b");
    EXPECT_EQ(FileSystemEvent::created(a).path(), a);
    EXPECT_EQ(FileSystemEvent::modified(a).path(), a);
    EXPECT_EQ(FileSystemEvent::deleted(a).path(), a);
    EXPECT_EQ(FileSystemEvent::attributesChanged(a).path(), a);
    EXPECT_EQ(FileSystemEvent::renamed(a, b).path(), b);
    EXPECT_EQ(FileSystemEvent::renamed(a, b).from, a);
}

TEST(ShareAccessLevelTest, RawValuesCompareExactly)
{
    EXPECT_EQ(toRaw(ShareAccessLevel::viewer), QStringLiteral("viewer"));
    EXPECT_EQ(toRaw(ShareAccessLevel::editor), QStringLiteral("editor"));
    EXPECT_EQ(shareAccessLevelFromRaw(QStringLiteral("viewer")), ShareAccessLevel::viewer);
    EXPECT_EQ(shareAccessLevelFromRaw(QStringLiteral("editor")), ShareAccessLevel::editor);
    // Another case or an empty string gives nullopt, not some default level.
    EXPECT_EQ(shareAccessLevelFromRaw(QStringLiteral("Viewer")), std::nullopt);
    EXPECT_EQ(shareAccessLevelFromRaw(QString()), std::nullopt);
}

}  // namespace
