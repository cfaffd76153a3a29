/*
 * Checks a ring buffer of received sound and its replay through a target that records what it is
 * fed. A test appends ramps, whose values reveal each sample's age, starts a replay by channel
 * number and lets FeedReplays drive the target's callbacks. The target can also interfere between
 * chunks, by reporting a waiting capture block or by recreating the history.
 */
#include "audio/SoundHistory.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace varkona {
namespace {

struct RecordingTarget : ReplayTarget {
    std::vector<std::pair<std::size_t, unsigned>> chunks;  // (samples, mask)
    std::vector<std::int16_t> fed;
    int waitingAfter = -1;  // capture block waits after this many chunks
    int afc = 0;
    int serviced = 0;
    SoundHistory* history = nullptr;
    bool replaceDuringEvents = false;

    void ProcessReplayChunk(std::span<const std::int16_t> s, unsigned mask) override {
        // Tests that leave history null skip this check and still record.
        EXPECT_TRUE(history == nullptr || history->Replaying());
        chunks.emplace_back(s.size(), mask);
        fed.insert(fed.end(), s.begin(), s.end());
    }
    void AfterReplayChunk() override { ++afc; }
    void ServicePendingEvents() override {
        ++serviced;
        if (replaceDuringEvents && history != nullptr) {
            history->Create(1, 1000);
        }
    }
    bool CaptureBlockWaiting() override {
        // The sign test comes first so that -1 means never; the cast keeps the comparison signed.
        return waitingAfter >= 0 && static_cast<int>(chunks.size()) >= waitingAfter;
    }
};

std::vector<std::int16_t> Ramp(int from, int count) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(count));
    // Values must stay within 16 bits, so from + count may not exceed 32768; the largest ramp here
    // ends at 24999.
    std::iota(v.begin(), v.end(), static_cast<std::int16_t>(from));
    return v;
}

TEST(SoundHistory, AppendWrapsAndReplayFeedsOldestFirstInBoundedChunks) {
    SoundHistory h;
    ASSERT_TRUE(h.Create(2, 10000));  // 20000 samples
    EXPECT_EQ(h.Size(), 20000u);
    // The last 5000 values, 20000 to 24999, overwrite indexes 0 to 4999, so the oldest survivor is
    // value 5000 at index 5000.
    h.Append(Ramp(0, 25000));  // wraps: write index 5000
    EXPECT_EQ(h.WriteIndex(), 5000u);
    h.StartReplay(1);
    EXPECT_EQ(h.ReplayPosition(1), 5000);
    RecordingTarget t;
    t.history = &h;
    h.FeedReplays(t);
    // 15000 up to the ring's end (8192 + 6808), then 5000 from its start.
    ASSERT_EQ(t.chunks.size(), 3u);
    // Mask 2 is the bit for channel 1 (1 << 1).
    EXPECT_EQ(t.chunks[0], (std::pair<std::size_t, unsigned>{8192, 2}));
    EXPECT_EQ(t.chunks[1].first, 6808u);
    EXPECT_EQ(t.chunks[2].first, 5000u);
    EXPECT_EQ(t.fed, Ramp(5000, 20000));
    EXPECT_EQ(t.afc, 3);
    EXPECT_FALSE(h.ReplayPending(1));
    EXPECT_FALSE(h.Replaying());
}

TEST(SoundHistory, ReplayYieldsToWaitingCaptureBlocks) {
    SoundHistory h;
    h.Create(3, 10000);
    h.Append(Ramp(0, 1000));
    h.StartReplay(0);
    RecordingTarget t;
    t.waitingAfter = 1;
    h.FeedReplays(t);
    EXPECT_EQ(t.chunks.size(), 1u);
    EXPECT_EQ(h.ReplayPosition(0), 1000 + 8192);
    EXPECT_EQ(t.serviced, 1);
    t.waitingAfter = -1;
    // Resumes at 9192, so the two calls together feed each of the 30000 samples once: 8192, then
    // 21808.
    h.FeedReplays(t);
    EXPECT_FALSE(h.ReplayPending(0));
    EXPECT_EQ(t.fed.size(), 30000u);  // the whole ring, zero-filled part included
}

TEST(SoundHistory, RecreatingCancelsPendingReplays) {
    SoundHistory h;
    h.Create(1, 8000);
    h.StartReplay(0);
    h.StartReplay(1);
    // The length in seconds is kept: 1 s at 12000 Hz gives 12000 samples.
    h.ChangeSampleRate(12000);
    EXPECT_EQ(h.Size(), 12000u);
    EXPECT_FALSE(h.ReplayPending(0));
    EXPECT_FALSE(h.ReplayPending(1));

    // Replaced from inside the replay (a dialog run between chunks).
    h.Append(Ramp(0, 100));
    h.StartReplay(0);
    RecordingTarget t;
    t.history = &h;
    t.replaceDuringEvents = true;
    h.FeedReplays(t);
    // A full replay of 12000 samples needs more than one chunk of at most 8192, so a single chunk
    // shows that the replacement ended it.
    EXPECT_EQ(t.chunks.size(), 1u);
    EXPECT_FALSE(h.ReplayPending(0));
}

TEST(SoundHistory, AbsentHistoryIgnoresEverything) {
    SoundHistory h;
    h.Create(0, 11025);
    EXPECT_FALSE(h.Exists());
    h.Append(Ramp(0, 10));
    h.StartReplay(0);
    EXPECT_FALSE(h.ReplayPending(0));
    EXPECT_NE(h.SaveWav("/tmp/never.wav"), 0);
    RecordingTarget t;
    h.FeedReplays(t);
    EXPECT_TRUE(t.chunks.empty());
}

TEST(SoundHistory, DialogAcceptsUpTo300Seconds) {
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {300, 300}, {301, std::nullopt}, {20, 20}, {0, 0}, {-5, 0}};
    // Negative input becomes 0, while input above the limit is refused with nullopt, not clamped.
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(SoundHistory::AcceptSeconds(value), expected) << value;
    }
    // The refusal names the limits.
    EXPECT_NE(std::string(SoundHistory::kTooBigValueText).find("0 to 300 seconds"),
              std::string::npos);
}

}  // namespace
}  // namespace varkona
