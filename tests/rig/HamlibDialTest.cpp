#include "rig/HamlibDial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/LocalService.h"

namespace varkona {
namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `ms` for `done` to hold of the reader's latest reading.
bool WaitFor(const HamlibDial& dial, int ms,
             const std::function<bool(const HamlibDialReading&)>& done) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (done(dial.Latest())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done(dial.Latest());
}

TEST(HamlibDial, SidebandOfHamlibModes) {
    for (const char* lower : {"LSB", "PKTLSB", "ECSSLSB"}) {
        EXPECT_EQ(SidebandOfMode(lower), Sideband::Lower) << lower;
    }
    for (const char* upper : {"USB", "PKTUSB", "FM", "CW", "AM", ""}) {
        EXPECT_EQ(SidebandOfMode(upper), Sideband::Upper) << upper;
    }
}

TEST(HamlibDial, UnknownModelIsReportedNotFatal) {
    HamlibDial dial({999999, "127.0.0.1:1", 200});
    ASSERT_TRUE(WaitFor(dial, 2000, [](const HamlibDialReading& r) { return !r.error.empty(); }));
    EXPECT_FALSE(dial.Latest().connected);
    EXPECT_NE(dial.Latest().error.find("999999"), std::string::npos);
}

TEST(HamlibDial, ModelListHoldsTheNetworkModels) {
    const auto models = HamlibDial::Models();
    bool rigctld = false, flrig = false;
    for (const auto& [number, name] : models) {
        rigctld = rigctld || number == 2;
        flrig = flrig || number == 4;
    }
    EXPECT_TRUE(rigctld);
    EXPECT_TRUE(flrig);
}

// Through a real rigctld: the dial and mode as set with rigctl, followed
// within two seconds; a stopped rigctld is "not connected" within three and
// read again once it is back.
TEST(HamlibDial, FollowsRigctldAndSurvivesItsRestart) {
    VARKONA_REQUIRE_RIGCTLD();
    test::Rigctld rigctld;
    ASSERT_TRUE(rigctld.Running());
    ASSERT_TRUE(rigctld.Rigctl({"F", "14070000", "M", "USB", "2400"}));

    HamlibDial dial({2, rigctld.Address(), 1000});
    ASSERT_TRUE(WaitFor(dial, 3000, [](const HamlibDialReading& r) {
        return r.connected && r.dialHz == 14070000.0;
    })) << dial.Latest().error;
    EXPECT_EQ(dial.Latest().mode, "USB");
    EXPECT_EQ(dial.Latest().sideband, Sideband::Upper);

    ASSERT_TRUE(rigctld.Rigctl({"F", "7040000", "M", "LSB", "2400"}));
    EXPECT_TRUE(WaitFor(dial, 2000, [](const HamlibDialReading& r) {
        return r.dialHz == 7040000.0 && r.sideband == Sideband::Lower;
    }));

    rigctld.Stop();
    EXPECT_TRUE(WaitFor(dial, 3000, [](const HamlibDialReading& r) { return !r.connected; }));
    EXPECT_FALSE(dial.Latest().error.empty());

    ASSERT_TRUE(rigctld.Start());
    ASSERT_TRUE(rigctld.Rigctl({"F", "14070000"}));
    EXPECT_TRUE(WaitFor(dial, 4000, [](const HamlibDialReading& r) {
        return r.connected && r.dialHz == 14070000.0;
    })) << dial.Latest().error;
}

// A radio that never answers does not hold up the owner: destroying the
// reader returns at once.
TEST(HamlibDial, StopsPromptlyWhileTheRadioIsAway) {
    const auto start = Clock::now();
    {
        HamlibDial dial({2, "127.0.0.1:1", 200});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace varkona
