/*
 * Runs synthetic two-signal audio through a BandActivity and checks what a user interface would
 * read from it: rows, labels, the clipping flag and the stations heard. Audio counts only between
 * Open and Close. Closing empties the rows but keeps the stations, so the tests look at both on
 * either side of those calls.
 */
#include "banddecoder/BandActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "support/BandRecording.h"

namespace varkona {
namespace {

using test::BandSignalSpec;

std::vector<std::int16_t> TwoSignals() {
    std::vector<BandSignalSpec> specs(2);
    specs[0].frequency = 700.0;
    specs[0].snrDb = 6.0;
    specs[0].text = "CQ CQ de K1ABC K1ABC pse k\nsecond line\n";
    specs[1].mode = BandMode::Bpsk63;
    specs[1].frequency = 1800.0;
    specs[1].snrDb = 6.0;
    specs[1].idleBefore = 64;
    specs[1].text =
        "W1AW de DL2XYZ tnx for the call, the rig is a homebrew 10 w de DL2XYZ\nand good luck\n";
    // Both end together, half a second before the recording does.
    const double a = test::SignalSeconds(specs[0]);
    const double b = test::SignalSeconds(specs[1]);
    // At most one of the two differences is positive, so the longer signal starts at 0 and the
    // shorter one waits: lengths of 10 s and 14 s give starts of 4 s and 0 s.
    specs[0].startSeconds = std::max(0.0, b - a);
    specs[1].startSeconds = std::max(0.0, a - b);
    return test::MakeBand(specs, std::max(a, b) + 0.5, 31);
}

void Feed(BandActivity& activity, const std::vector<std::int16_t>& audio) {
    // The last block is cut to what is left, because a subspan reaching past the end of the audio
    // is undefined.
    for (std::size_t at = 0; at < audio.size(); at += 512) {
        activity.Process(
            std::span(audio).subspan(at, std::min<std::size_t>(512, audio.size() - at)));
    }
}

TEST(BandActivity, RowPerSignalWithCallLastLineAndDial) {
    BandActivity activity;
    std::vector<std::pair<std::string, bool>> sunk;
    activity.SetHeardSink(
        [&](const HeardStation& h, bool isNew) { sunk.emplace_back(h.call, isNew); });
    // The dial is in kHz and the audio in Hz: 14070.0 kHz plus 700 Hz gives the 14070.7 expected
    // below.
    activity.SetDialKhz(14070.0);
    activity.Open(11025);
    Feed(activity, TwoSignals());

    EXPECT_FALSE(activity.Clipped());
    const auto rows = activity.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].audioHz, 700.0, 2.0);
    EXPECT_NEAR(rows[0].dialKhz, 14070.7, 0.01);
    EXPECT_EQ(rows[0].mode, "BPSK31");
    EXPECT_EQ(rows[0].call, "K1ABC");
    EXPECT_TRUE(rows[0].cq);
    // The sent text ends with a newline, yet the row must show the last line that has characters,
    // not an empty one.
    EXPECT_EQ(rows[0].text, "second line");
    EXPECT_EQ(rows[1].mode, "BPSK63");
    EXPECT_EQ(rows[1].call, "DL2XYZ");
    EXPECT_FALSE(rows[1].cq);
    EXPECT_EQ(rows[1].text, "and good luck");

    const auto cq = activity.Rows(true);
    ASSERT_EQ(cq.size(), 1u);
    EXPECT_EQ(cq[0].call, "K1ABC");

    const auto labels = activity.Labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].second, "K1ABC");

    // A call may reach the sink several times, so only the reports flagged as new are counted
    // exactly: one for each station.
    ASSERT_GE(sunk.size(), 2u);
    int newCalls = 0;
    for (const auto& [call, isNew] : sunk) {
        newCalls += isNew ? 1 : 0;
    }
    EXPECT_EQ(newCalls, 2);
}

TEST(BandActivity, ClosedItDecodesNothingAndKeepsTheStationsHeard) {
    BandActivity activity;
    const auto audio = TwoSignals();
    Feed(activity, audio);  // never opened
    EXPECT_TRUE(activity.Rows().empty());
    EXPECT_EQ(activity.Heard().Size(), 0u);

    activity.Open(11025);
    Feed(activity, audio);
    EXPECT_EQ(activity.Heard().Size(), 2u);
    // Read just before Close, so that the later comparison shows the closing itself counts as a
    // change.
    const auto generation = activity.Generation();
    activity.Close();
    EXPECT_FALSE(activity.IsOpen());
    EXPECT_TRUE(activity.Rows().empty());
    EXPECT_GT(activity.Generation(), generation);
    Feed(activity, audio);
    EXPECT_TRUE(activity.Rows().empty());
    EXPECT_EQ(activity.Heard().Size(), 2u);
}

TEST(BandActivity, SaysWhenTheAudioIsClippedAndShowsNoHarmonics) {
    auto audio = TwoSignals();
    // Clipping creates copies of a signal at multiples of its frequency, such as 2100 Hz for the
    // one at 700 Hz. Exactly two rows means none of them was listed.
    test::Overdrive(audio, 10.0);
    BandActivity activity;
    activity.Open(11025);
    Feed(activity, audio);
    EXPECT_TRUE(activity.Clipped());
    const auto rows = activity.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].audioHz, 700.0, 2.0);
    EXPECT_NEAR(rows[1].audioHz, 1800.0, 3.0);
}

}  // namespace
}  // namespace varkona
