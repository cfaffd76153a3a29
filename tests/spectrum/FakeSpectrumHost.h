/*
 * Lets tests drive a spectrum view without a main window. A test sets the public fields, the view
 * reads them through the const getters, and the view's requests change the same fields or raise
 * counters that the test then checks. Modes without a field have fixed answers, such as a rate of
 * 11025 and snapping on.
 */
#pragma once

#include "spectrum/SpectrumHost.h"

namespace varkona::test {

// A programmable stand-in for the main window, recording what the view asks of it.
class FakeSpectrumHost : public SpectrumHost {
public:
    varkona::SoundState SoundState() const override { return sound; }
    bool ImdMeasurement() const override { return imd; }
    bool CursorsSwapped() const override { return swapped; }
    bool TransmitSwapped() const override { return txSwapped; }
    bool DualChannel() const override { return dual; }
    bool TxLocked() const override { return locked; }
    bool Pactor() const override { return false; }
    bool Bpsk63() const override { return false; }
    bool SnapOn() const override { return true; }
    int SampleRate() const override { return 11025; }
    FrequencyMode FreqMode() const override { return freqMode; }
    double ChannelFrequency(int ch) const override { return freq[ch]; }
    // The two swaps cancel out: channel 1 transmits when exactly one of them is set, channel 0
    // when both or neither are.
    double TransmitFrequency() const override { return freq[txSwapped != swapped ? 1 : 0]; }
    bool Seeking() const override { return false; }
    bool Scanning() const override { return false; }
    void SetChannelFrequency(int ch, double hz, TuneTarget target, bool replay) override {
        // Indexes a two-element array, so ch must be 0 or 1.
        freq[ch] = hz;
        lastTarget = target;
        lastReplay = replay;
        ++tunes;
    }
    void StopSeekAndScan() override { ++stops; }
    void UnlockTx() override { locked = false; }
    void SwitchDualOn() override { dual = true; }
    void NoteFrequency(int, bool) override {}
    const double* Markers(int& count) const override {
        count = 5;
        // Points into this object, so the markers last only as long as the host.
        return markers;
    }

    varkona::SoundState sound = varkona::SoundState::Receive;
    int tunes = 0, stops = 0;
    // Starts as Both, so only tunes shows whether a tune happened.
    TuneTarget lastTarget = TuneTarget::Both;
    FrequencyMode freqMode = FrequencyMode::Tone;
    bool imd = false, swapped = false, txSwapped = false, dual = false, locked = false,
         lastReplay = false;
    double freq[2] = {1000, 1200};
    double markers[5] = {0, 0, 0, 0, 0};
};

}  // namespace varkona::test
