/*
 * Checks how the application becomes the desktop's handler for folders and how it hands that role
 * back. Turning it on stores the current handler in the user defaults before replacing it; turning
 * it off reads that record and falls back to other candidates when it is of no use. The first
 * tests run this logic against a fake registry whose state they set directly. The later ones use
 * the real GIO registry with desktop entries written for the test, and read the resulting
 * mimeapps.list.
 */
#include "Quillmast/model/settings/DefaultFolderHandler.h"

#include "Quillmast/model/settings/GioFolderHandlerRegistry.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/settings/FakeFolderHandlerRegistry.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString own = DefaultFolderHandler::ownDesktopId;

// The member order matters: the defaults file lies in the temporary folder, and the handler is
// built from the defaults and the registry, so it has to come after both.
class DefaultFolderHandlerTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    test::FakeFolderHandlerRegistry m_registry;
    DefaultFolderHandler m_handler{m_defaults, m_registry};
};

TEST_F(DefaultFolderHandlerTest, TurningOnRecordsTheHandlerItReplaces)
{
    m_registry.installed = {QStringLiteral("nautilus.desktop"), own};
    m_registry.current = QStringLiteral("nautilus.desktop");
    EXPECT_FALSE(m_handler.isDefaultFolderHandler());
    // At this point the registry still names the other application, which is what gets recorded.
    // On the second call below the current handler is the application itself, and recording that
    // would lose the one to restore.
    m_handler.setEnabled(true);
    EXPECT_TRUE(m_handler.isDefaultFolderHandler());
    EXPECT_EQ(m_defaults.string(DefaultFolderHandler::previousHandlerKey),
              QStringLiteral("nautilus.desktop"));
    // Turning on again keeps the record of the other application.
    m_handler.setEnabled(true);
    EXPECT_EQ(m_defaults.string(DefaultFolderHandler::previousHandlerKey),
              QStringLiteral("nautilus.desktop"));
}

TEST_F(DefaultFolderHandlerTest, TurningOffGivesFoldersBackToTheRecordedHandler)
{
    m_registry.installed = {QStringLiteral("dolphin.desktop"), QStringLiteral("nautilus.desktop"), own};
    m_registry.current = QStringLiteral("nautilus.desktop");
    m_handler.setEnabled(true);
    EXPECT_EQ(m_handler.nameOfHandlerToRestore(), QStringLiteral("Nautilus"));
    m_handler.setEnabled(false);
    EXPECT_EQ(m_registry.current, QStringLiteral("nautilus.desktop"));
}

// One way of turning the handler off: what was recorded, which applications are installed, and who
// must handle folders afterwards. Without a recorded value the key is left unset.
struct RestoreCase
{
    const char* name;
    std::optional<QString> recorded;
    QStringList installed;
    std::optional<QString> expected;
};

class DefaultFolderHandlerRestore : public DefaultFolderHandlerTest,
                                    public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(DefaultFolderHandlerRestore, WithoutTheRecordedOneTheDesktopsNextCandidateTakesOver)
{
    const RestoreCase& c = GetParam();
    if (c.recorded)
        m_defaults.set(DefaultFolderHandler::previousHandlerKey, *c.recorded);
    m_registry.installed = c.installed;
    m_registry.current = own;
    // Expected just in the case where no application but this one is installed; otherwise an
    // installed candidate goes first.
    m_registry.desktopDefault = QStringLiteral("desktop-default.desktop");
    m_handler.setEnabled(false);
    EXPECT_EQ(m_registry.current, c.expected);
}

// In the two cases that end with a.desktop, the application's own entry stands first in the list,
// so taking simply the first candidate would give folders back to the application being turned
// off.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultFolderHandlerRestore,
    ::testing::Values(
        RestoreCase{"RecordedAndInstalled",
                    QStringLiteral("b.desktop"),
                    {QStringLiteral("a.desktop"), QStringLiteral("b.desktop"), own},
                    QStringLiteral("b.desktop")},
        RestoreCase{"RecordedButUninstalled",
                    QStringLiteral("gone.desktop"),
                    {own, QStringLiteral("a.desktop")},
                    QStringLiteral("a.desktop")},
        RestoreCase{
            "NothingRecorded", std::nullopt, {own, QStringLiteral("a.desktop")}, QStringLiteral("a.desktop")},
        RestoreCase{"NoOtherCandidate", std::nullopt, {own}, QStringLiteral("desktop-default.desktop")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultFolderHandlerTest, ARefusalReachesTheCaller)
{
    m_registry.installed = {own};
    m_registry.refuses = true;
    // The registry's error must come through setEnabled() and leave the application not being the
    // handler.
    EXPECT_THROW(m_handler.setEnabled(true), QuillmastError);
    EXPECT_FALSE(m_handler.isDefaultFolderHandler());
}

// GIO's own application database over this run's private XDG folders: the
// desktop entries are written where GIO looks, and its mimeapps.list is read
// back. Each test has entries of its own names, as GIO keeps its database for
// the whole process.
class GioFolderHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Twelve hexadecimal digits of a fresh UUID keep the entry names apart between tests,
        // which share GIO's database within the process.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_own = QStringLiteral("qmtest-own-%1.desktop").arg(tag);
        m_other = QStringLiteral("qmtest-files-%1.desktop").arg(tag);
        install(m_own, QStringLiteral("Quillmast Test"));
        install(m_other, QStringLiteral("Files Test %1").arg(tag));
        registerForFolders({m_own, m_other});
        // GIO notices new entries through its file monitor.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const QStringList handlers = m_registry.handlers();
                return handlers.contains(m_own) && handlers.contains(m_other);
            },
            30000));
    }

    // Writes a desktop entry into the user's applications folder. The "%U" in it survives because
    // arg() replaces numbered markers only.
    void install(const QString& id, const QString& name)
    {
        const QString folder = AppPaths::xdgDataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + id);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true %U\n"
                                  "MimeType=inode/directory;\n")
                       .arg(name)
                       .toUtf8());
    }

    // What update-desktop-database writes: GIO finds an entry's types in
    // the folder's mimeinfo.cache, not in the entry.
    static void registerForFolders(const QStringList& ids)
    {
        QFile cache(AppPaths::xdgDataHome() + QStringLiteral("/applications/mimeinfo.cache"));
        QString known;
        if (cache.open(QIODevice::ReadOnly)) {
            // Keeps the ids that earlier tests registered, since the file is rewritten as a whole
            // below. The prefix is 16 characters long, and the rest of the line already ends in a
            // semicolon, so new ids can follow directly: "a;b;" and "c;d" become "a;b;c;d;".
            for (const QString& line : QString::fromUtf8(cache.readAll()).split(QLatin1Char('\n'))) {
                if (line.startsWith(QStringLiteral("inode/directory=")))
                    known = line.mid(16);
            }
            // The same QFile is opened again for writing, which fails while it is still open.
            cache.close();
        }
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cache.write(QStringLiteral("[MIME Cache]\ninode/directory=%1%2;\n")
                        .arg(known, ids.join(QLatin1Char(';')))
                        .toUtf8());
    }

    // Gives the file's present content, or nothing when it cannot be opened, so that a check for a
    // missing entry fails instead of stopping the test.
    static QByteArray mimeApps()
    {
        QFile file(AppPaths::xdgConfigHome() + QStringLiteral("/mimeapps.list"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    GioFolderHandlerRegistry m_registry;
    QString m_own;
    QString m_other;
};

TEST_F(GioFolderHandlerTest, TurningOnAndOffWritesMimeappsListAndRestoresThePreviousHandler)
{
    // Gives the test a known previous handler, whatever the desktop had before.
    m_registry.setDefault(m_other);
    ASSERT_EQ(m_registry.defaultHandler(), m_other);
    DefaultFolderHandler handler(m_defaults, m_registry, m_own);

    handler.setEnabled(true);
    EXPECT_TRUE(handler.isDefaultFolderHandler());
    EXPECT_TRUE(mimeApps().contains(("inode/directory=" + m_own).toUtf8()));
    EXPECT_EQ(m_defaults.string(DefaultFolderHandler::previousHandlerKey), m_other);
    // This name comes from the Name line of the installed entry, not from its id.
    EXPECT_TRUE(handler.nameOfHandlerToRestore().startsWith(QStringLiteral("Files Test")));

    handler.setEnabled(false);
    EXPECT_FALSE(handler.isDefaultFolderHandler());
    EXPECT_EQ(m_registry.defaultHandler(), m_other);
    EXPECT_TRUE(mimeApps().contains(("inode/directory=" + m_other).toUtf8()));
}

TEST_F(GioFolderHandlerTest, AnApplicationTheDesktopDoesNotKnowIsRefused)
{
    // No entry was installed under this id, so GIO has no application to make the default, and the
    // registry must report that by throwing.
    EXPECT_THROW(m_registry.setDefault(QStringLiteral("qmtest-missing.desktop")), QuillmastError);
}

}  // namespace
