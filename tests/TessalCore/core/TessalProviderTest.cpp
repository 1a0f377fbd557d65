/*
 * Checks the behaviour TessalProvider supplies itself, through a provider that leaves scheme() and
 * exists() alone. The tests inject a function as the provider's stat(), so they choose whether a
 * lookup answers or throws, and then watch what exists() makes of it. The other operations are
 * stubs: the void ones do nothing, read() returns no bytes, and the stream-returning ones hand
 * back a failed stream.
 */
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/core/TessalError.h"

#include <gtest/gtest.h>

namespace {

// A provider that only answers stat, so the contract's defaults show.
class StatOnlyProvider : public TessalProvider
{
public:
    explicit StatOnlyProvider(std::function<FileItem(const QString&)> stat)
        : m_stat(std::move(stat))
    {
    }
    QString providerID() const override { return QStringLiteral("statonly"); }
    QString displayName() const override { return QStringLiteral("Stat only"); }
    QString rootPath() const override { return QStringLiteral("/"); }
    bool isConnected() const override { return true; }
    void connect() override { }
    void disconnect() override { }
    AsyncStream<FileItem> ls(const QString&, bool) override { return unavailable<FileItem>(); }
    void mkdir(const QString&, bool) override { }
    void cp(const QString&, const QString&, bool, const ProgressCallback&) override { }
    void mv(const QString&, const QString&, bool, const ProgressCallback&) override { }
    void rm(const QString&, bool) override { }
    QByteArray read(const QString&) override { return {}; }
    void write(const QString&, const QByteArray&, bool) override { }
    FileItem stat(const QString& path) override { return m_stat(path); }
    AsyncStream<FileItem> search(const QString&, const QString&, const SearchOptions&) override
    {
        return unavailable<FileItem>();
    }
    AsyncStream<FileSystemEvent> watch(const QString&) override { return unavailable<FileSystemEvent>(); }
    void unwatch(const QString&) override { }

private:
    template <typename T> static AsyncStream<T> unavailable()
    {
        // The failure travels inside the returned stream. Being a template, the helper serves both
        // FileItem and FileSystemEvent streams.
        return AsyncStream<T>::failed(TessalError::providerNotAvailable());
    }
    std::function<FileItem(const QString&)> m_stat;
};

}  // namespace

TEST(TessalProvider, SchemeDefaultsToTheProviderId)
{
    StatOnlyProvider provider([](const QString&) { return FileItem(); });
    EXPECT_EQ(provider.scheme(), QStringLiteral("statonly"));
}

TEST(TessalProvider, ExistsIsTrueWhenStatAnswers)
{
    StatOnlyProvider provider([](const QString& path) {
        FileItem item;
        item.setPath(path);
        return item;
    });
    EXPECT_TRUE(provider.exists(QStringLiteral("/a")));
}

TEST(TessalProvider, ExistsReadsEveryStatFailureAsAbsence)
{
    // The explicit return type is needed: a lambda that only throws would be deduced as returning
    // void and would not convert to a function returning FileItem. The last entry throws a plain
    // std::runtime_error, so exists() must not depend on the error being built by a TessalError
    // factory.
    const std::vector<std::function<FileItem(const QString&)>> failures = {
        [](const QString& path) -> FileItem { throw TessalError::notFound(path); },
        [](const QString&) -> FileItem { throw TessalError::connectionFailed(QStringLiteral("dropped")); },
        [](const QString&) -> FileItem { throw std::runtime_error("anything"); },
    };
    for (const auto& failure : failures) {
        StatOnlyProvider provider(failure);
        EXPECT_FALSE(provider.exists(QStringLiteral("/a")));
    }
}
