#include "shell/StopSignalNotifier.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A real signal to this process becomes one Qt signal naming it; one that
// comes before delivery starts waits for it instead of ending the program.
TEST(StopSignalNotifier, TurnsEachStopSignalIntoOneQtSignal)
{
    for (const int number : StopSignalNotifier::Signals) {
        SCOPED_TRACE(number);
        StopSignalNotifier notifier;
        QSignalSpy stops(&notifier, &StopSignalNotifier::stopRequested);
        ASSERT_EQ(::raise(number), 0);
        notifier.startDelivering();
        ASSERT_TRUE(stops.wait(10000));
        ASSERT_EQ(stops.count(), 1);
        EXPECT_EQ(stops.first().first().toInt(), number);
    }
}

// Gone, the notifier gives the signals back their previous handlers.
TEST(StopSignalNotifier, RestoresThePreviousHandlers)
{
    struct sigaction before{};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    {
        const StopSignalNotifier notifier;
        struct sigaction during{};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after{};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
