#pragma once

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/runtime/Clock.h"

#include "tests/support/PeerRequired.h"
#include "tests/support/RackspaceFakePeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSet>

namespace test {

// A provider connected to the reset Cloud Files fake, on a clock that moves
// only when told to, with its own defaults naming the fake as identity host.
class RackspaceFakeFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!fake().isRunning())
            QM_PEER_DID_NOT_START(fake().failure());
        fake().reset();
        m_provider = fake().provider(m_defaults, &m_clock, segmentSize());
        m_provider->connect();
    }

    // The segment length of the provider's large uploads.
    virtual std::optional<qint64> segmentSize() const { return std::nullopt; }

    static RackspaceFakePeer& fake() { return RackspaceFakePeer::shared(); }
    RackspaceProvider& provider() { return *m_provider; }

    QSet<QString> namesIn(const QString& folder, bool includeHidden = true)
    {
        QSet<QString> names;
        for (const FileItem& item : provider().ls(folder, includeHidden).drain())
            names.insert(item.name());
        return names;
    }

    // A storage request line as the fake logs it.
    QString line(const QString& method, const QString& rest) const
    {
        return method + QLatin1Char(' ') + fake().storagePath() + rest;
    }

    template <typename Work> static TessalError failureOf(Work work)
    {
        try {
            work();
        } catch (const TessalError& error) {
            return error;
        }
        ADD_FAILURE() << "no TessalError";
        return TessalError::unknown({});
    }

    TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.plist"))};
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    std::unique_ptr<RackspaceProvider> m_provider;
};

}  // namespace test
