/*
 * Checks a wrapper for extended attributes: setting, reading, listing and removing them. Each
 * fixture test starts with one file that has no user attributes, and raw system calls set or read
 * attributes where the wrapper's own answer would not prove enough. An item is named by its path
 * or by an open folder and an entry name, and both ways must give the same answers. Expected
 * failures go through one helper that compares the error's domain, number and path.
 */
#include "TessalCore/platform/ExtendedAttributes.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>

namespace {

using Links = ExtendedAttributes::Links;

// Sets a raw Linux attribute, namespace included, bypassing the wrapper.
bool setRaw(const QString& path, const QByteArray& name, const QByteArray& value)
{
    // This call works on a link itself, not on its target. The value's length is passed along, so
    // zero bytes survive, and the flags of 0 let it create or replace.
    return ::lsetxattr(PathCodec::encode(path).constData(), name.constData(), value.constData(), value.size(),
                       0)
        == 0;
}

std::optional<QByteArray> getRaw(const QString& path, const QByteArray& name)
{
    // A value longer than this buffer makes the call fail, and so reads as nothing, just like a
    // missing attribute.
    char buffer[256];
    const ssize_t length
        = ::lgetxattr(PathCodec::encode(path).constData(), name.constData(), buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    return QByteArray(buffer, length);
}

class ExtendedAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.file(QStringLiteral("item.txt"), "content");
        // Some file systems refuse user attributes, so one is tried first. Skipping in SetUp()
        // keeps the test's body from running, and the probe is removed so that lists start out
        // empty.
        if (!setRaw(m_file, "user.qm.probe", "1"))
            GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
        ::lremovexattr(PathCodec::encode(m_file).constData(), "user.qm.probe");
    }

    // Passes only for a PlatformException that matches in all three parts. An exception of another
    // type is not caught here and fails the test by itself.
    void expectFailure(const std::function<void()>& call, int errorNumber, const QString& path)
    {
        try {
            call();
            ADD_FAILURE() << "no error thrown";
        } catch (const PlatformException& e) {
            EXPECT_EQ(e.error().domain, PlatformError::posixDomain);
            EXPECT_EQ(e.error().code, errorNumber);
            EXPECT_EQ(e.error().path, path);
        }
    }

    test::TempDir m_dir;
    QString m_file;
};

TEST_F(ExtendedAttributesTest, ValuesLiveInTheUserNamespace)
{
    const ExtendedAttributes attributes(m_file, Links::noFollow);
    attributes.setValue(QStringLiteral("com.apple.metadata:_kMDItemUserTags"), "tags");

    // The raw read shows that the wrapper puts "user." before the name, and the list below shows
    // that it takes it off again.
    EXPECT_EQ(getRaw(m_file, "user.com.apple.metadata:_kMDItemUserTags"), QByteArray("tags"));
    EXPECT_EQ(attributes.names(), QStringList{QStringLiteral("com.apple.metadata:_kMDItemUserTags")});
    EXPECT_EQ(attributes.value(QStringLiteral("com.apple.metadata:_kMDItemUserTags")), QByteArray("tags"));
}

TEST_F(ExtendedAttributesTest, ValuesRoundTripWhateverTheirBytes)
{
    const ExtendedAttributes attributes(m_file, Links::noFollow);
    // The length is given because the bytes begin with a zero; without it the array would be
    // empty.
    const QByteArray binary("\x00\x01\xff\x00", 4);
    // ext4 keeps all of an item's attributes in one 4 KiB block.
    const QByteArray large(3000, 'v');
    attributes.setValue(QStringLiteral("binary"), binary);
    attributes.setValue(QStringLiteral("large"), large);
    attributes.setValue(QStringLiteral("empty"), QByteArray());

    EXPECT_EQ(attributes.value(QStringLiteral("binary")), binary);
    EXPECT_EQ(attributes.value(QStringLiteral("large")), large);
    // An empty value is present, unlike a missing attribute.
    EXPECT_EQ(attributes.value(QStringLiteral("empty")), QByteArray());
    EXPECT_EQ(attributes.value(QStringLiteral("missing")), std::nullopt);
}

TEST_F(ExtendedAttributesTest, SettingReplacesTheValue)
{
    const ExtendedAttributes attributes(m_file, Links::noFollow);
    attributes.setValue(QStringLiteral("name"), "a longer first value");
    // The second value is shorter, so bytes left over from the 20 of the first would show.
    attributes.setValue(QStringLiteral("name"), "second");
    EXPECT_EQ(attributes.value(QStringLiteral("name")), QByteArray("second"));
}

TEST_F(ExtendedAttributesTest, ListsManyLongNames)
{
    // More names than one small read holds.
    QStringList expected;
    // Each name takes 48 or 49 bytes in the kernel's list, counting "user." and the closing zero:
    // 10 names of 48 and 30 of 49 make 1950 bytes.
    for (int i = 0; i < 40; ++i)
        expected.append(QStringLiteral("com.example.a-rather-long-attribute-name.%1").arg(i));
    const ExtendedAttributes attributes(m_file, Links::noFollow);
    for (const QString& name : expected)
        attributes.setValue(name, "x");

    QStringList names = attributes.names();
    // The system promises no order for the list, so both sides are sorted before they are
    // compared.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(ExtendedAttributesTest, ListsOnlyDecodableUserNames)
{
    ASSERT_TRUE(setRaw(m_file, "user.good", "1"));
    ASSERT_TRUE(setRaw(m_file, "user.\xff\xfe", "1"));
    // Cut short, the name would read as "cut" and name another attribute.
    ASSERT_TRUE(setRaw(m_file, "user.cut\xc3", "1"));
    // Root may set a trusted attribute; it belongs to another namespace.
    setRaw(m_file, "trusted.qm-test", "1");

    // Of the names set above only this one is left: two are not valid UTF-8 and the third is no
    // user attribute. The result of setting that third one is not checked, since it needs
    // privileges.
    EXPECT_EQ(ExtendedAttributes(m_file, Links::noFollow).names(), QStringList{QStringLiteral("good")});
}

// Named through its open folder, an item answers as by its path: many long
// names, a link's own (none), a missing entry's failure with the whole path.
TEST_F(ExtendedAttributesTest, AnEntryOfAnOpenFolderListsAsItsPathDoes)
{
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected.append(QStringLiteral("com.example.a-rather-long-attribute-name.%1").arg(i));
    for (const QString& name : expected)
        ExtendedAttributes(m_file, Links::noFollow).setValue(name, "x");
    const QString link = m_dir.symlink(m_file, QStringLiteral("link"));
    // Entry names are looked up in this descriptor, so it has to stay open for as long as they are
    // used.
    const FileDescriptor folder(::open(PathCodec::encode(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.isValid());

    // The last argument is the item's full path, which is what a failure reports.
    QStringList names = ExtendedAttributes(folder.get(), "item.txt", m_file).names();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    // The link's target has 40 names by now, so an empty list proves that the entry is not
    // followed.
    EXPECT_EQ(ExtendedAttributes(folder.get(), "link", link).names(), QStringList());
    const QString missing = m_dir(QStringLiteral("missing"));
    expectFailure([&] { ExtendedAttributes(folder.get(), "missing", missing).names(); }, ENOENT, missing);
}

// An entry whose path is made on demand reads its names and values as by
// its path, and its failures carry the path the source gives.
TEST_F(ExtendedAttributesTest, AnEntryWhosePathIsMadeOnDemandAnswersAsByItsPath)
{
    ExtendedAttributes(m_file, Links::noFollow).setValue(QStringLiteral("colour"), "red");
    const FileDescriptor folder(::open(PathCodec::encode(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.isValid());
    // Gives back a function that makes the path when called. It holds its own copy of the name,
    // because it outlives the call that made it.
    const auto pathOf = [this](const QString& name) { return [this, name] { return m_dir(name); }; };

    const ExtendedAttributes attributes(folder.get(), "item.txt", pathOf(QStringLiteral("item.txt")));
    EXPECT_EQ(attributes.names(), QStringList{QStringLiteral("colour")});
    EXPECT_EQ(attributes.value(QStringLiteral("colour")), QByteArray("red"));
    EXPECT_EQ(attributes.path(), m_file);
    const QString missing = m_dir(QStringLiteral("missing"));
    expectFailure(
        [&] { ExtendedAttributes(folder.get(), "missing", pathOf(QStringLiteral("missing"))).names(); },
        ENOENT, missing);
}

TEST_F(ExtendedAttributesTest, RemovingIsQuietWhenTheAttributeIsMissing)
{
    const ExtendedAttributes attributes(m_file, Links::noFollow);
    attributes.setValue(QStringLiteral("name"), "value");
    attributes.remove(QStringLiteral("name"));
    EXPECT_EQ(attributes.value(QStringLiteral("name")), std::nullopt);
    // The first removal took the attribute away, so this one finds nothing and must still not
    // throw.
    EXPECT_NO_THROW(attributes.remove(QStringLiteral("name")));
}

TEST_F(ExtendedAttributesTest, FollowingALinkReachesItsTarget)
{
    const QString link = m_dir.symlink(m_file, QStringLiteral("link"));
    ExtendedAttributes(m_file, Links::noFollow).setValue(QStringLiteral("name"), "on target");

    EXPECT_EQ(ExtendedAttributes(link, Links::follow).value(QStringLiteral("name")), QByteArray("on target"));
    EXPECT_EQ(ExtendedAttributes(link, Links::follow).names(), QStringList{QStringLiteral("name")});
    // Read without following, the link has no such attribute, which is an empty answer and not a
    // failure.
    EXPECT_EQ(ExtendedAttributes(link, Links::noFollow).value(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(ExtendedAttributes(link, Links::noFollow).names(), QStringList());
}

TEST_F(ExtendedAttributesTest, ALinkItselfCannotCarryUserAttributes)
{
    const QString link = m_dir.symlink(m_file, QStringLiteral("link"));
    const ExtendedAttributes attributes(link, Links::noFollow);

    // Linux allows user attributes on regular files and folders only, so setting one on a link
    // fails with EPERM.
    expectFailure([&] { attributes.setValue(QStringLiteral("name"), "value"); }, EPERM, link);
    // It has none, so there is nothing to remove.
    EXPECT_NO_THROW(attributes.remove(QStringLiteral("name")));
    // The refused call must not have reached the target instead.
    EXPECT_EQ(ExtendedAttributes(m_file, Links::noFollow).names(), QStringList());
}

TEST_F(ExtendedAttributesTest, AMissingItemFailsWithItsPath)
{
    const QString missing = m_dir(QStringLiteral("missing"));
    // Making the object for a missing item does not throw; the calls on it do.
    const ExtendedAttributes attributes(missing, Links::noFollow);

    expectFailure([&] { attributes.names(); }, ENOENT, missing);
    expectFailure([&] { attributes.value(QStringLiteral("name")); }, ENOENT, missing);
    expectFailure([&] { attributes.setValue(QStringLiteral("name"), "value"); }, ENOENT, missing);
    // A missing attribute is passed over in silence, but a missing item is an error even here.
    expectFailure([&] { attributes.remove(QStringLiteral("name")); }, ENOENT, missing);
}

TEST(ExtendedAttributesUnsupportedTest, AFileSystemWithoutAttributesReadsAsNone)
{
    const QString path = QStringLiteral("/proc/self/status");
    // A size of 0 asks only for the value's length. errno is looked at only after a failure, and
    // any error but ENOTSUP means that attributes are supported here, so there would be nothing to
    // test.
    if (::getxattr(PathCodec::encode(path).constData(), "user.qm", nullptr, 0) >= 0 || errno != ENOTSUP)
        GTEST_SKIP() << "/proc keeps user attributes on this kernel; no file system without them at hand";

    const ExtendedAttributes attributes(path, Links::follow);
    EXPECT_EQ(attributes.names(), QStringList());
    EXPECT_EQ(attributes.value(QStringLiteral("name")), std::nullopt);
    EXPECT_NO_THROW(attributes.remove(QStringLiteral("name")));
}

}  // namespace
