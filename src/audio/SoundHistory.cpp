/*
 * Keeps received samples in a circular buffer and plays them back to a ReplayTarget in chunks, one
 * channel after the other. Append moves writeIndex_, which is also the index of the oldest sample,
 * so a replay starts there and ends when its position comes round to it again. Create resets the
 * ring, the write index and the replay positions together, because the indices mean nothing for
 * another ring. A replay that yields to a waiting capture block keeps its position, and the next
 * FeedReplays goes on from there.
 */
#include "audio/SoundHistory.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "audio/WavFileWriter.h"

namespace varkona {

std::optional<int> SoundHistory::AcceptSeconds(int value) {
    if (value > kMaxSeconds) {
        return std::nullopt;
    }
    return std::max(value, 0);
}

bool SoundHistory::Create(int seconds, int sampleRate) {
    replay_.fill(-1);
    writeIndex_ = 0;
    sampleRate_ = sampleRate;
    // Swapping with an empty vector frees the memory, which clear() would not, so the old and the
    // new ring never take up space at the same time.
    std::vector<std::int16_t>().swap(ring_);
    seconds_ = std::max(seconds, 0);
    if (seconds_ == 0 || sampleRate <= 0) {
        return true;
    }
    try {
        ring_.assign(static_cast<std::size_t>(seconds_) * static_cast<std::size_t>(sampleRate), 0);
    } catch (const std::bad_alloc&) {
        std::vector<std::int16_t>().swap(ring_);
        return false;
    }
    return true;
}

void SoundHistory::ChangeSampleRate(int sampleRate) {
    if (Exists()) {
        Create(seconds_, sampleRate);
    } else {
        sampleRate_ = sampleRate;
    }
}

void SoundHistory::Append(std::span<const std::int16_t> samples) {
    const std::size_t size = ring_.size();
    if (size == 0) {
        return;
    }
    // With size 10, write index 3 and 25 samples, the index becomes (3 + 25 - 10) % 10 = 8 and the
    // last 10 samples fill the ring from there.
    if (samples.size() > size) {
        // Only the last size samples survive, where they would have landed.
        writeIndex_ = (writeIndex_ + samples.size() - size) % size;
        samples = samples.last(size);
    }
    std::size_t done = 0;
    while (done < samples.size()) {
        // Takes at most two passes: with size 10, index 8 and 5 samples, 2 go to the end and 3 to
        // the start, leaving the index at 3.
        const std::size_t n = std::min(samples.size() - done, size - writeIndex_);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done), n,
                    ring_.begin() + static_cast<std::ptrdiff_t>(writeIndex_));
        done += n;
        writeIndex_ = (writeIndex_ + n) % size;
    }
}

void SoundHistory::StartReplay(int channel) {
    if (Exists() && channel >= 0 && channel < kChannels) {
        replay_[static_cast<std::size_t>(channel)] = static_cast<long>(writeIndex_);
    }
}

bool SoundHistory::ReplayPending(int channel) const {
    return ReplayPosition(channel) >= 0;
}

long SoundHistory::ReplayPosition(int channel) const {
    if (channel < 0 || channel >= kChannels) {
        return -1;
    }
    return replay_[static_cast<std::size_t>(channel)];
}

void SoundHistory::CancelReplay(int channel) {
    if (channel >= 0 && channel < kChannels) {
        replay_[static_cast<std::size_t>(channel)] = -1;
    }
}

void SoundHistory::FeedReplays(ReplayTarget& target) {
    for (int channel = 0; channel < kChannels; ++channel) {
        if (Exists() && ReplayPending(channel)) {
            FeedChannel(channel, target);
        }
    }
}

void SoundHistory::FeedChannel(int channel, ReplayTarget& target) {
    // A reference, so a cancel, restart or Create made from the target's callbacks shows up here
    // at once.
    long& position = replay_[static_cast<std::size_t>(channel)];
    const auto size = static_cast<long>(ring_.size());
    const auto mask = 1u << static_cast<unsigned>(channel);
    for (;;) {
        long behind = static_cast<long>(writeIndex_) - position;
        // Equal indices mean a whole ring to go, not nothing. With size 10 and write index 4,
        // position 4 gives 10, position 7 gives 7 and position 2 gives 2.
        if (behind <= 0) {
            behind += size;
        }
        const long chunk = std::min({static_cast<long>(kMaxChunk), behind, size - position});
        replaying_ = true;
        target.ProcessReplayChunk({ring_.data() + position, static_cast<std::size_t>(chunk)}, mask);
        replaying_ = false;
        target.AfterReplayChunk();
        position = (position + chunk) % size;
        // Must be tested before the next pass, which would take equal indices for a full ring and
        // replay everything again.
        if (position == static_cast<long>(writeIndex_)) {
            position = -1;
            return;
        }
        target.ServicePendingEvents();
        // The events may have replaced the history or cancelled the replay.
        if (position < 0 || ring_.size() != static_cast<std::size_t>(size)) {
            return;
        }
        if (target.CaptureBlockWaiting()) {
            return;
        }
    }
}

int SoundHistory::SaveWav(const std::string& path) const {
    if (!Exists()) {
        return EINVAL;
    }
    return WriteWavFile(ring_.data(), sampleRate_, ring_.size(), path, writeIndex_);
}

}  // namespace varkona
