#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/SoundHistoryAccess.h"

namespace varkona {

// What a history replay drives: the modem, the AFC and the event loop.
class ReplayTarget {
public:
    virtual ~ReplayTarget() = default;
    // Decodes a chunk on the channels in channelMask (bit 0 A, bit 1 B).
    virtual void ProcessReplayChunk(std::span<const std::int16_t> samples,
                                    unsigned channelMask) = 0;
    // Runs after every chunk: one AFC step when the AFC is on.
    virtual void AfterReplayChunk() {}
    // Lets waiting timer and paint events run between chunks; must not run
    // capture blocks or commands.
    virtual void ServicePendingEvents() {}
    // True when a capture block waits; the replay then yields to it.
    virtual bool CaptureBlockWaiting() = 0;
};

// The last seconds of received audio in a ring of samples, with a replay
// position per channel. A history of size 0 is absent: it ignores appends,
// starts no replay and cannot be saved.
class SoundHistory final : public SoundHistoryAccess {
public:
    static constexpr int kChannels = 2;
    static constexpr std::size_t kMaxChunk = 8192;
    static constexpr int kMaxSeconds = 300;

    // The Sound history dialog's check of its value: up to 300 seconds are
    // accepted (negative values mean 0, no history); a larger value is
    // refused (nullopt) with kTooBigValueText and changes nothing.
    static constexpr const char* kTooBigValueText =
        "Too big value: enter 0 to 300 seconds (0: no sound history).";
    static std::optional<int> AcceptSeconds(int value);

    // Replaces the ring by a zero-filled one of seconds x sampleRate samples
    // and cancels pending replays (their positions belonged to the old ring).
    // Seconds <= 0 leaves no history. Returns false when the memory could not
    // be obtained; the history is then absent.
    bool Create(int seconds, int sampleRate);

    // Discards the ring and any pending replay.
    void Discard() { Create(0, sampleRate_); }

    // Recreates an existing history, empty, for a new sample rate.
    void ChangeSampleRate(int sampleRate);

    bool Exists() const { return !ring_.empty(); }
    std::size_t Size() const { return ring_.size(); }
    std::size_t WriteIndex() const { return writeIndex_; }
    int Seconds() const { return seconds_; }
    int SampleRate() const { return sampleRate_; }
    std::span<const std::int16_t> Samples() const { return ring_; }

    // Copies samples in at the write index, wrapping at the end.
    void Append(std::span<const std::int16_t> samples);

    // True when a history exists (its zero-filled start is audio too).
    bool HoldsAudio() const override { return Exists(); }
    // Starts replaying the whole history on a channel (0 A, 1 B) from the
    // oldest sample; does nothing when there is no history.
    void StartReplay(int channel) override;
    bool ReplayPending(int channel) const;
    // Next history index to feed, or -1 when no replay is pending.
    long ReplayPosition(int channel) const;
    void CancelReplay(int channel);

    // True while a chunk is being decoded.
    bool Replaying() const { return replaying_; }

    // Feeds pending replays, channel A then B, in chunks of up to 8192
    // samples that never cross the ring's end, until a channel has caught up
    // with the write index (its replay then ends) or a capture block waits.
    void FeedReplays(ReplayTarget& target);

    // Writes the history, oldest sample first, to a WAV file. Returns 0 or
    // an errno value (EINVAL when there is no history).
    int SaveWav(const std::string& path) const;

private:
    void FeedChannel(int channel, ReplayTarget& target);

    std::vector<std::int16_t> ring_;
    std::size_t writeIndex_ = 0;
    int seconds_ = 0;
    int sampleRate_ = 0;
    std::array<long, kChannels> replay_{-1, -1};
    bool replaying_ = false;
};

}  // namespace varkona
