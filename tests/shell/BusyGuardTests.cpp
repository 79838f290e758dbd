/*
 * Checks that a guard moves each of the application's two counts, busy and busy suppression, by at
 * most one and gives back only its own share. Inner blocks end the guard while the application
 * still exists, so the effect of its destructor can be read from the counts.
 */
#include "shell/BusyGuard.h"

#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

namespace {

TEST(BusyGuard, MovesEachCountAtMostOnce)
{
    CTestAppUi app;
    {
        CBusyGuard guard;
        guard.SetBusy();
        guard.SetBusy();
        EXPECT_EQ(app.BusyCount(), 1);
        guard.ClearBusy();
        guard.ClearBusy();
        EXPECT_EQ(app.BusyCount(), 0);
        guard.SetBusy();
        guard.BlockBusy();
        guard.BlockBusy();
        EXPECT_EQ(app.BusySuppressCount(), 1);
    }
    // The destructor gives back what the guard still held, once each.
    EXPECT_EQ(app.BusyCount(), 0);
    EXPECT_EQ(app.BusySuppressCount(), 0);
}

TEST(BusyGuard, TwiceSetAndOnceClearedLeavesTheCountAsItWasAndDestructionLowersBothOnce)
{
    CTestAppUi app;
    // Other owners hold the counts already.
    app.RaiseBusy();
    app.RaiseBusy();
    app.RaiseBusySuppress();
    {
        CBusyGuard guard;
        guard.SetBusy();
        guard.SetBusy();
        // Two from the other owners and one from the guard, although SetBusy ran twice.
        EXPECT_EQ(app.BusyCount(), 3);
        guard.ClearBusy();
        EXPECT_EQ(app.BusyCount(), 2);
        guard.SetBusy();
        guard.BlockBusy();
        guard.BlockBusy();
        EXPECT_EQ(app.BusyCount(), 3);
        EXPECT_EQ(app.BusySuppressCount(), 2);
    }
    EXPECT_EQ(app.BusyCount(), 2);
    EXPECT_EQ(app.BusySuppressCount(), 1);
}

TEST(BusyGuard, DoesNothingWithoutAnApplicationAndKeepsItsFlags)
{
    CBusyGuard guard;
    guard.SetBusy();
    EXPECT_FALSE(guard.IsBusy());
    CTestAppUi app;
    guard.SetBusy();
    EXPECT_TRUE(guard.IsBusy());
    EXPECT_EQ(app.BusyCount(), 1);
    // app is destroyed before guard, so the count is given back while the application still
    // exists.
    guard.ClearBusy();
}

} // namespace
