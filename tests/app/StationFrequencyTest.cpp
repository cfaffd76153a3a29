#include "app/StationFrequency.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/FramePeripherals.h"
#include "app/MainFrameLogic.h"
#include "modem/ModemEngine.h"
#include "support/FrameHarness.h"
#include "support/LocalService.h"

// The station's RF frequency: dial +/- audio by sideband, from the band, a
// dial given by hand, or a real radio read through rigctld.

namespace varkona {
namespace {

using Clock = std::chrono::steady_clock;

TEST(StationFrequency, RfIsDialPlusOrMinusAudioBySideband) {
    struct Case {
        FrequencyMode mode;
        std::optional<double> fixed;
        Sideband fixedSide;
        double rf;
        bool showsRf;
    };
    const Case cases[] = {
        {FrequencyMode::UpperSideband, std::nullopt, Sideband::Upper, 14071000.0, true},
        {FrequencyMode::LowerSideband, std::nullopt, Sideband::Upper, 14069000.0, true},
        // Audio frequencies on the scale: still upper sideband for the log.
        {FrequencyMode::Tone, std::nullopt, Sideband::Upper, 14071000.0, false},
        // A dial by hand stands in for the band's.
        {FrequencyMode::Tone, 7040000.0, Sideband::Upper, 7041000.0, true},
        {FrequencyMode::UpperSideband, 7040000.0, Sideband::Lower, 7039000.0, true},
    };
    for (const Case& c : cases) {
        StationFrequency station([&] { return StationFrequency::BandDial{14070.0, c.mode}; });
        station.SetFixedDial(c.fixed, c.fixedSide);
        EXPECT_DOUBLE_EQ(*station.RfHz(1000.0), c.rf);
        EXPECT_EQ(station.ShowsRf(), c.showsRf);
        EXPECT_EQ(station.StatusText(), "");  // no radio read
    }
    StationFrequency none;
    EXPECT_FALSE(none.RfHz(1000.0).has_value());
    EXPECT_EQ(none.StatusLine(1000.0), "");
}

// The band table's dial, as the window's rig peripherals give it.
class BandAt14070 : public FramePeripherals {
public:
    float BandStartKhz() const override { return 14070.0f; }
};

// Through the real headless frame and a real rigctld: the radio's dial
// replaces the band's, follows the radio within two seconds, turns into
// "no rig" within three once rigctld stops (no timer step waits on it) and
// comes back by itself.
TEST(StationFrequency, FrameFollowsARealRadio) {
    VARKONA_REQUIRE_RIGCTLD();
    test::Rigctld rigctld;
    ASSERT_TRUE(rigctld.Running());
    ASSERT_TRUE(rigctld.Rigctl({"F", "14070000", "M", "USB", "2400"}));

    // The peripherals outlive the frame, which unkeys through them as it closes.
    BandAt14070 band;
    test::FrameHarness h("[Station]\nCall=VK0TST\n");
    h.options.rig = HamlibDialConfig{2, rigctld.Address(), 1000};
    MainFrameLogic& frame = h.Start(&band);
    frame.Modem().SetChannelFrequency(0, 1000.0f, TuneTarget::Both, false);

    Clock::duration longestTick{};
    const auto tickUntil = [&](int ms, const std::function<bool()>& done) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            const auto t0 = Clock::now();
            frame.Tick();
            longestTick = std::max(longestTick, Clock::now() - t0);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    StationFrequency& station = frame.Station();
    ASSERT_TRUE(tickUntil(3000, [&] { return station.RigConnected(); })) << station.RigError();
    EXPECT_DOUBLE_EQ(*station.RfHz(frame.ChannelFrequency(0)), 14071000.0);
    EXPECT_EQ(station.StatusLine(1000.0), "14071.000 kHz \u00b7 rig 14070.000 kHz USB");
    EXPECT_GT(h.ui.stationChanges, 0);

    ASSERT_TRUE(rigctld.Rigctl({"F", "14080000"}));
    EXPECT_TRUE(tickUntil(2000, [&] { return station.DialHz() == 14080000.0; }));

    rigctld.Stop();
    EXPECT_TRUE(tickUntil(3000, [&] { return station.StatusText() == "no rig"; }));
    // The last dial read stands meanwhile.
    EXPECT_DOUBLE_EQ(*station.RfHz(1000.0), 14081000.0);

    ASSERT_TRUE(rigctld.Start());
    EXPECT_TRUE(tickUntil(4000, [&] { return station.RigConnected(); })) << station.RigError();
    EXPECT_LT(longestTick, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace varkona
