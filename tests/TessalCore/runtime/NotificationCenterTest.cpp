/*
 * Checks who receives a posted notification, when and on which thread. Observers are registered
 * either with a token, whose lifetime bounds the registration, or with a QObject context that does
 * the same. Posts from the test's own thread are delivered before post() returns, while those from
 * another thread wait for the center's event processing. The tests count calls through captured
 * locals.
 */
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kChanged = QStringLiteral("paneStateDidChange");
// These serve as identities: observers are matched by address, so the two must be separate
// variables whatever their values.
const int kLeft = 1;
const int kRight = 2;

}  // namespace

TEST(NotificationCenter, DeliversNameObjectAndUserInfoBeforePostReturns)
{
    NotificationCenter center;
    std::vector<Notification> seen;
    // The token has to be kept in a variable, since destroying it removes the observer.
    auto token = center.addObserver(kChanged, nullptr, [&](const Notification& n) { seen.push_back(n); });

    center.post(kChanged, &kLeft, {{QStringLiteral("reason"), QStringLiteral("listing")}});
    center.post(QStringLiteral("paneCursorDidChange"), &kLeft);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, kChanged);
    EXPECT_EQ(seen[0].object, &kLeft);
    EXPECT_EQ(seen[0].userInfo.value(QStringLiteral("reason")), QStringLiteral("listing"));
}

TEST(NotificationCenter, AnObserverOfOneObjectIgnoresOthers)
{
    NotificationCenter center;
    int fromLeft = 0;
    int fromAny = 0;
    auto left = center.addObserver(kChanged, &kLeft, [&](const Notification&) { ++fromLeft; });
    auto any = center.addObserver(kChanged, nullptr, [&](const Notification&) { ++fromAny; });

    center.post(kChanged, &kLeft);
    center.post(kChanged, &kRight);
    // A post without an object reaches the observer of any object but not the one bound to kLeft,
    // which gives 3 calls against 1.
    center.post(kChanged);

    EXPECT_EQ(fromLeft, 1);
    EXPECT_EQ(fromAny, 3);
}

TEST(NotificationCenter, ATokenRemovesItsObserverWhenResetOrDestroyed)
{
    NotificationCenter center;
    int calls = 0;
    auto counted = [&](const Notification&) { ++calls; };
    auto kept = center.addObserver(kChanged, nullptr, counted);
    {
        auto dropped = center.addObserver(kChanged, nullptr, counted);
        EXPECT_TRUE(dropped.isActive());
    }
    center.post(kChanged);
    EXPECT_EQ(calls, 1);

    // Moving hands the registration over, so the observer is still called once per post and is now
    // removed through the new token.
    NotificationToken moved = std::move(kept);
    center.post(kChanged);
    EXPECT_EQ(calls, 2);

    center.removeObserver(moved);
    EXPECT_FALSE(moved.isActive());
    center.post(kChanged);
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, AnObserverGoesWithItsContext)
{
    NotificationCenter center;
    int calls = 0;
    auto* context = new QObject;
    QObject kept;
    // No token is kept here; the registration lasts until the context is deleted or
    // removeObservers() is called for it.
    center.addObserver(context, kChanged, nullptr, [&](const Notification&) { ++calls; });
    center.addObserver(&kept, kChanged, nullptr, [&](const Notification&) { ++calls; });
    center.post(kChanged);
    EXPECT_EQ(calls, 2);

    delete context;
    center.post(kChanged);
    EXPECT_EQ(calls, 3);

    center.removeObservers(&kept);
    center.post(kChanged);
    EXPECT_EQ(calls, 3);
}

TEST(NotificationCenter, AnObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter center;
    // Declared before the first observer so that its callback can reset it, and filled in only
    // after that observer is registered.
    NotificationToken second;
    bool secondCalled = false;
    int firstCalls = 0;
    auto first = center.addObserver(kChanged, nullptr, [&](const Notification&) {
        ++firstCalls;
        second.reset();
        // Added meanwhile: sees only later posts.
        center.addObserver(&center, kChanged, nullptr, [&](const Notification&) { ++firstCalls; });
    });
    second = center.addObserver(kChanged, nullptr, [&](const Notification&) { secondCalled = true; });

    center.post(kChanged);
    EXPECT_FALSE(secondCalled);
    // The count stays at 1 because the observer added during this delivery is left out of it.
    EXPECT_EQ(firstCalls, 1);
}

TEST(NotificationCenter, APostFromAWorkerIsDeliveredOnTheCentersThread)
{
    NotificationCenter center;
    QThread* deliveredOn = nullptr;
    auto token = center.addObserver(kChanged, nullptr, [&](const Notification&) {
        deliveredOn = QThread::currentThread();
    });

    // Joining first means that deliveredOn is read with no other thread running in between, and
    // that the post has certainly been made.
    std::thread worker([&] { center.post(kChanged); });
    worker.join();
    EXPECT_EQ(deliveredOn, nullptr) << "a post from a worker waits for the center's thread";

    // Runs the queued delivery on this thread, where the center was created.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, center.thread());
}

TEST(NotificationCenter, TheDefaultCenterLivesOnTheApplicationThread)
{
    NotificationCenter* fromWorker = nullptr;
    // The center is asked for from a worker first, so its thread must not depend on who asks.
    std::thread worker([&] { fromWorker = &NotificationCenter::defaultCenter(); });
    worker.join();
    EXPECT_EQ(fromWorker, &NotificationCenter::defaultCenter());
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());
}
