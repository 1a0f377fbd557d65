/*
 * Exercises ProviderRegistry, which turns a URL scheme into a new provider by way of factories and
 * keeps saved connections in UserDefaults. The fixture gives each test its own defaults file in a
 * temporary directory, so stored connections do not carry over from one test to the next. Tests of
 * saving look at the stored JSON as well as at the registry's answers. ProviderConnection's JSON
 * form and display URL are tested without a registry.
 */
#include "TessalCore/core/ProviderRegistry.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <typeinfo>

namespace {

class ProviderRegistryTest : public testing::Test
{
protected:
    // The order of these members matters: the defaults file is named inside the directory, and the
    // registry is handed the defaults. Destruction runs the other way, so the registry goes first
    // and the directory last.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    ProviderRegistry m_registry{m_defaults};

    // A provider a plug-in might make, told apart by its root.
    static ProviderRegistry::Factory pluginFactory(const QString& root)
    {
        return [root] { return std::make_shared<LocalProvider>(root); };
    }

    // Reads the JSON straight from the defaults, past the registry, so a test sees what was really
    // saved. A missing key becomes an empty byte array, which parses to a null document and so to
    // an empty array.
    QJsonArray storedConnections() const
    {
        return QJsonDocument::fromJson(
                   m_defaults.data(ProviderRegistry::connectionsKey).value_or(QByteArray()))
            .array();
    }
};

ProviderConnection connection(const QString& id, const QString& scheme)
{
    return {id,
            scheme,
            QStringLiteral("Name ") + id,
            QStringLiteral("example.org"),
            22,
            QStringLiteral("ann"),
            QStringLiteral("/home/ann")};
}

struct DisplayCase
{
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    ProviderConnection connection;
    QString expected;
};

class DisplayURL : public testing::TestWithParam<DisplayCase>
{
};

}  // namespace

TEST_F(ProviderRegistryTest, FileSchemeIsBuiltInAndCaseInsensitive)
{
    for (const QString& scheme : {QStringLiteral("file"), QStringLiteral("FILE"), QStringLiteral("File")}) {
        const auto provider = m_registry.providerForScheme(scheme);
        ASSERT_NE(provider, nullptr) << scheme.toStdString();
        // On a reference to a polymorphic object typeid gives the exact runtime class, so a class
        // derived from LocalProvider would fail here.
        const TessalProvider& made = *provider;
        EXPECT_EQ(typeid(made), typeid(LocalProvider));
        EXPECT_EQ(provider->rootPath(), QStringLiteral("/"));
        EXPECT_TRUE(m_registry.supports(scheme));
    }
}

TEST_F(ProviderRegistryTest, EveryCallMakesANewProvider)
{
    const QUrl url(QStringLiteral("file:///tmp"));
    const auto first = m_registry.provider(url);
    const auto second = m_registry.provider(url);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
}

TEST_F(ProviderRegistryTest, UnknownSchemeOrNoSchemeGivesNothing)
{
    // A bare path parses to a URL with an empty scheme, which gets null just like a scheme without
    // a factory.
    EXPECT_EQ(m_registry.provider(QUrl(QStringLiteral("/tmp"))), nullptr);
    EXPECT_EQ(m_registry.provider(QUrl(QStringLiteral("gopher://host/"))), nullptr);
    EXPECT_FALSE(m_registry.supports(QStringLiteral("gopher")));
}

TEST_F(ProviderRegistryTest, PluginSchemesAreStoredLowerCasedAndReplaced)
{
    m_registry.register_(QStringLiteral("MyFS"), pluginFactory(QStringLiteral("/first")));
    // Both spellings fold to the key "myfs", so this factory replaces the first one and the MYFS
    // URL below gets the root "/second".
    m_registry.register_(QStringLiteral("myfs"), pluginFactory(QStringLiteral("/second")));
    EXPECT_TRUE(m_registry.registeredSchemes().contains(QStringLiteral("myfs")));
    EXPECT_FALSE(m_registry.registeredSchemes().contains(QStringLiteral("MyFS")));
    EXPECT_EQ(m_registry.provider(QUrl(QStringLiteral("MYFS://share/x")))->rootPath(),
              QStringLiteral("/second"));

    m_registry.unregister(QStringLiteral("MYFS"));
    EXPECT_FALSE(m_registry.supports(QStringLiteral("myfs")));
    m_registry.unregister(QStringLiteral("never-registered"));
}

TEST_F(ProviderRegistryTest, PluginCannotReplaceOrRemoveTheFileScheme)
{
    for (const QString& scheme : {QStringLiteral("file"), QStringLiteral("File")}) {
        // register_ refuses by throwing, with the scheme as the caller spelled it, while
        // unregister below returns quietly. After both, the built-in factory must still answer
        // with the root "/".
        try {
            m_registry.register_(scheme, pluginFactory(QStringLiteral("/hijacked")));
            ADD_FAILURE() << "registered " << scheme.toStdString();
        } catch (const TessalError& error) {
            EXPECT_EQ(error, TessalError::alreadyExists(scheme));
        }
        m_registry.unregister(scheme);
    }
    EXPECT_EQ(m_registry.providerForScheme(QStringLiteral("file"))->rootPath(), QStringLiteral("/"));
}

TEST_F(ProviderRegistryTest, EmptySchemeIsRefused)
{
    EXPECT_THROW(m_registry.register_(QString(), pluginFactory(QStringLiteral("/x"))), TessalError);
}

TEST_F(ProviderRegistryTest, ConnectionsAreSavedAndReplacedById)
{
    m_registry.addConnection(connection(QStringLiteral("1"), QStringLiteral("sftp")));
    // Has the same id as the first connection, so adding it replaces that entry. Adding the ids 1,
    // 1 and 2 therefore leaves two entries.
    ProviderConnection renamed = connection(QStringLiteral("1"), QStringLiteral("sftp"));
    renamed.name = QStringLiteral("Renamed");
    m_registry.addConnection(renamed);
    m_registry.addConnection(connection(QStringLiteral("2"), QStringLiteral("ftp")));

    EXPECT_EQ(m_registry.allConnections().size(), 2);
    EXPECT_EQ(m_registry.connections(QStringLiteral("sftp")), QList{renamed});
    const QJsonArray stored = storedConnections();
    ASSERT_EQ(stored.size(), 2);
    for (const QJsonValue& entry : stored) {
        if (entry[QStringLiteral("id")] == QStringLiteral("1")) {
            EXPECT_EQ(entry[QStringLiteral("name")], QStringLiteral("Renamed"));
        }
    }

    m_registry.removeConnection(QStringLiteral("1"));
    m_registry.removeConnection(QStringLiteral("unknown"));
    EXPECT_EQ(storedConnections().size(), 1);
}

TEST_F(ProviderRegistryTest, ConnectionSchemeLookupIsExact)
{
    m_registry.addConnection(connection(QStringLiteral("1"), QStringLiteral("sftp")));
    // Unlike the schemes of providers, those of connections are compared as stored, without
    // folding case.
    EXPECT_TRUE(m_registry.connections(QStringLiteral("SFTP")).isEmpty());
}

TEST_F(ProviderRegistryTest, SavedConnectionsSurviveIntoTheNextSession)
{
    m_registry.addConnection(connection(QStringLiteral("1"), QStringLiteral("sftp")));
    // A second registry on the same defaults stands for a restart. It has to take in the saved
    // entry before it saves its own, or "1" would be overwritten and one entry would be left.
    ProviderRegistry nextSession(m_defaults);
    nextSession.addConnection(connection(QStringLiteral("2"), QStringLiteral("sftp")));
    EXPECT_EQ(nextSession.allConnections().size(), 2);
    EXPECT_EQ(storedConnections().size(), 2);
}

TEST(ProviderConnection, CodedFormLeavesOutAbsentFields)
{
    const ProviderConnection bare{QStringLiteral("id"),
                                  QStringLiteral("s3"),
                                  QStringLiteral("Bucket"),
                                  QStringLiteral("s3.example.org"),
                                  std::nullopt,
                                  std::nullopt,
                                  QStringLiteral("/")};
    // An absent optional leaves its key out, and reading a form without the key gives nullopt
    // again.
    const QJsonObject coded = bare.toJson();
    EXPECT_FALSE(coded.contains(QStringLiteral("port")));
    EXPECT_FALSE(coded.contains(QStringLiteral("username")));
    EXPECT_EQ(ProviderConnection::fromJson(coded), bare);

    const ProviderConnection full = connection(QStringLiteral("1"), QStringLiteral("sftp"));
    EXPECT_EQ(ProviderConnection::fromJson(full.toJson()), full);

    // A port of the wrong JSON type, here the string "22", makes the whole decode fail; it is not
    // treated as an absent port.
    QJsonObject broken = coded;
    broken.insert(QStringLiteral("port"), QStringLiteral("22"));
    EXPECT_EQ(ProviderConnection::fromJson(broken), std::nullopt);
}

TEST_P(DisplayURL, JoinsSchemeUserHostPortAndPath)
{
    EXPECT_EQ(GetParam().connection.displayURL(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayURL,
    testing::Values(DisplayCase{"UserAndPort", connection(QStringLiteral("1"), QStringLiteral("sftp")),
                                QStringLiteral("sftp://ann@example.org:22/home/ann")},
                    DisplayCase{"HostOnly",
                                {QStringLiteral("2"), QStringLiteral("ftp"), QStringLiteral("n"),
                                 QStringLiteral("h"), std::nullopt, std::nullopt, QStringLiteral("/pub")},
                                QStringLiteral("ftp://h/pub")},
                    DisplayCase{"PathWithoutSlash",
                                {QStringLiteral("3"), QStringLiteral("ftp"), QStringLiteral("n"),
                                 QStringLiteral("h"), 21, std::nullopt, QStringLiteral("pub")},
                                QStringLiteral("ftp://h:21pub")}),
    [](const auto& info) { return std::string(info.param.name); });
