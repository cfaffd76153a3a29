#pragma once

namespace varkona {

// The part of the sound history the engine needs to re-decode recorded audio
// after a retune.
class SoundHistoryAccess {
public:
    virtual ~SoundHistoryAccess() = default;

    // True when the history holds audio that can be replayed.
    virtual bool HoldsAudio() const = 0;

    // Sets channel `channel`'s replay position to the start of the history;
    // the history then feeds that channel's audio again, chunk by chunk.
    virtual void StartReplay(int channel) = 0;
};

}  // namespace varkona
