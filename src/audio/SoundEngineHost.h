#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/TransferEvent.h"

namespace varkona {

// What the sound engine needs from the main frame that owns it. Only
// ProcessBlock, TransferDecodedText and RefillPlayback are required; the rest
// default to doing nothing.
class SoundEngineHost {
public:
    virtual ~SoundEngineHost() = default;

    // --- receive path ---
    // The modem: decodes samples on the channels in channelMask (bit 0 A,
    // bit 1 B). Also used for history replay chunks.
    virtual void ProcessBlock(std::span<const std::int16_t> samples, unsigned channelMask) = 0;
    // Moves decoded characters to the receive views.
    virtual void TransferDecodedText(TransferEvent event) = 0;
    // False until the waterfall has painted once with the current colour
    // depth; blocks are then recorded but not decoded.
    virtual bool DisplayReady() const { return true; }
    // Every whole capture block (kCaptureBlockSamples), before it is decoded:
    // the spectrum's input. Short blocks (the end of a recording) are not passed.
    virtual void SpectrumInput(std::span<const std::int16_t> /*samples*/) {}
    // After each history replay chunk: one AFC step when the AFC is on.
    virtual void AfterReplayChunk() {}
    // Between replay chunks: run waiting timer ticks (with AFC gain 0) and
    // paints, never capture blocks or commands.
    virtual void ServicePendingEvents() {}

    // --- transmit path ---
    // Transmit guards (mode, scan, call sign); shows its own message when it
    // refuses.
    virtual bool TransmitAllowed() { return true; }
    // The transmit buffer view is prepared for sending and the transmitter's
    // final-buffer marker is set to "start of transmission".
    virtual void PrepareTransmission() {}
    // The watchdog restarts playback: final-buffer marker := start.
    virtual void ResetFinalBufferMarker() {}
    // The transmitter fills a returned (or first) playback buffer with 1024
    // samples. Returns false when that buffer was the final one: the
    // transmission has ended and the engine switches to receive.
    virtual bool RefillPlayback(int bufferIndex, std::span<std::int16_t> buffer) = 0;
    // A carriage return into the transmitting channel's receive view and log.
    virtual void MarkTransmitBoundary() {}
    // Waterfall: draw a transmit separator line and repaint.
    virtual void DrawTransmitSeparator() {}
    virtual void InvalidateWaterfall() {}
    virtual void RecalcLayout() {}
    // Receive-side restore after switching: channel frequencies, transmit view.
    virtual void RestoreReceiveSide() {}
    virtual void StopSeekAndScan() {}
    virtual bool ImdMeasuring() const { return false; }
    virtual void ClearImdHold() {}

    // --- devices, messages, time ---
    virtual void SetPtt(bool /*on*/) {}
    virtual void ShowError(std::string_view /*text*/, std::string_view /*caption*/) {}
    // Short settling waits around push-to-talk; a simulated clock may skip them.
    virtual void Wait(std::chrono::milliseconds duration);
    // The sample rate changed: re-initialise every demodulator and the
    // transmitter, and store the settings.
    virtual void SampleRateChanged(int /*sampleRate*/) {}
};

}  // namespace varkona
