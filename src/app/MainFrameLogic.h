#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/FrameCommands.h"
#include "app/FramePeripherals.h"
#include "app/FrameUi.h"
#include "app/MainFrameOptions.h"
#include "app/MainSettings.h"
#include "app/StatusBarPanes.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEngineHost.h"
#include "audio/SoundHistory.h"
#include "banddecoder/BandActivity.h"
#include "base/SettingsStore.h"
#include "modem/ModemEngine.h"
#include "spectrum/LevelHistory.h"
#include "spectrum/SpectrumAnalyser.h"
#include "spectrum/WaterfallLevel.h"
#include "textwin/RxLog.h"

namespace varkona {

inline constexpr const char* kProgramName = "Varkona";
inline constexpr const char* kProgramVersion = "1.7";
inline constexpr int kMainTimerMs = 300;
inline constexpr int kStartupQuietTicks = 20;

// The window's outer rectangle in screen pixels.
struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// How the window stood when it was closed: its normal (restored) rectangle
// and show state.
struct WindowPlacement {
    WindowRect normal;
    bool minimized = false;
    bool maximized = false;
};

// The main frame without widgets: owns the settings, the modem engine, the
// sound engine with the spectrum analyser and the sound history, and the
// receive log; routes capture blocks and played buffers between them; runs
// the 300 ms main-timer step; and at the end writes back the settings. The Qt
// window owns one and implements FrameUi; the command-line tool drives one
// with a file device and the audio clock.
//
// Lifecycle: construct (settings read, engine built, channels tuned, receive
// log opened, history allocated) -> StartSound() once the window exists ->
// Tick() every 300 ms (the first one applies the saved mode) ->
// SaveWindowPlacement() on close -> StopSound() -> destroy (markers and
// changed settings written).
class MainFrameLogic final : private SoundEngineHost,
                             private ReceiveTextTarget,
                             private SpectrumLevelSource,
                             private SoundHistoryAccess,
                             private ModemEngineObserver {
public:
    MainFrameLogic(FrameUi& ui, SoundDevice& device, FramePeripherals* peripherals = nullptr,
                   MainFrameOptions options = {});
    MainFrameLogic(const MainFrameLogic&) = delete;
    MainFrameLogic& operator=(const MainFrameLogic&) = delete;
    ~MainFrameLogic() override;

    // --- start-up ---
    // The window's first rectangle (its inside, without the frame) on a screen
    // whose free area is `screen`: the saved one, moved and shrunk so the whole
    // frame, title bar included (`titleBar` pixels above the inside), stays on
    // the screen. Without a saved size, the first start: about 70 % of the free
    // area, at least 1024 x 700 where that fits, centred.
    WindowRect InitialWindowRect(const WindowRect& screen, int titleBar = 0);
    WindowRect InitialWindowRect(int screenWidth, int screenHeight) {
        return InitialWindowRect(WindowRect{0, 0, screenWidth, screenHeight});
    }
    // Starts capture ("Sound card is already in use or does not exist" when it
    // cannot), switches push-to-talk off and publishes the link items.
    void StartSound();

    // --- running ---
    // One main-timer step.
    void Tick();
    // Handles what the sound device has waiting (call when its WakeFd() is
    // readable, or in a loop for a file device). Returns true when more
    // capture blocks wait.
    bool ServiceSound(int maxCaptureBlocks = 4);
    // Idle throttle: true when the platform's idle work should run now.
    bool IdleDue();
    // The per-line step of a full spectrum frame: its level line into the
    // level history (every bin) and the waterfall's noise-floor tracking, one
    // seek step, the measures at the cursor, and the line handed to the window. Runs whether or not
    // a waterfall is shown, so AFC, seek and the measures never depend on painting.
    void SpectrumStep();

    // A recording decoded in place of a sound card that has ended (reported
    // through FrameUi::InputEnded) plays again from its beginning. False for
    // a live sound card.
    bool PlayInputAgain() { return sound_->RestartRecording(); }

    // Retunes channel `channel` (0 A, 1 B) as a mouse click does (receive and
    // transmit); with `replay`, the sound history is decoded again there.
    void TuneChannel(int channel, double frequencyHz, bool replay = false);

    // The waterfall's level controls; each is kept in the settings. Switching
    // the automatic level off keeps the reference it had as the manual one.
    void SetWaterfallAutoLevel(bool on);
    void SetWaterfallReference(int db);
    void SetWaterfallRange(int db);

    // --- shutdown ---
    void SaveWindowPlacement(const WindowPlacement& placement);
    // Stops the sound (capture and playback closed, push-to-talk off).
    void StopSound();

    // --- state ---
    // The commands' effects (the window, macros, link and command-line tool
    // run commands through these).
    FrameCommands& Commands() { return *commands_; }
    // The rig port, CAT program, macros and link as the frame drives them.
    FramePeripherals& Peripherals() { return peripherals_; }
    // The settings. While the frame runs, the modem engine's own copy
    // (Modem().Settings()) is the only live copy of the mode, inverted flag,
    // dual flag, net, AFC, squelch, threshold, last frequency, offset and
    // frequency mode: read and change them there. They are copied back here
    // at shutdown. Every other setting lives here alone.
    MainSettings& Settings() { return *settings_; }
    SettingsStore& Store() { return store_; }
    ModemEngine& Modem() { return *modem_; }
    SoundEngine& Sound() { return *sound_; }
    SoundHistory& History() { return history_; }
    SpectrumAnalyser& Analyser() { return analyser_; }
    LevelHistory& Levels() { return levels_; }
    // How the waterfall turns levels into colours, with the tracked noise floor.
    const WaterfallLevel& WaterfallLevels() const { return waterfallLevel_; }
    RxLog& ReceiveLog() { return rxLog_; }
    int SampleRate() const { return sampleRate_; }
    int SoundState() const { return sound_->State(); }
    std::array<double, 5>& Markers() { return markers_; }
    std::uint64_t TickCount() const { return tickCounter_; }
    // The IMD busy countdown: ticks left during which the measured channel's
    // decoder has lately seen idle (the IMD pane shows its reading meanwhile).
    int ImdBusy() const { return imdBusy_; }
    // The channel the IMD reading is taken on: B when exactly one (or all
    // three) of the transmit swap, the cursor swap and IMD measurement is on.
    int ImdChannel() const;
    bool FirstTickPending() const { return firstTickPending_; }
    int StartupQuietTicks() const { return startupQuietTicks_; }
    // The window caption: document title, " - ", application title.
    const std::string& Caption() const { return caption_; }
    // The "Band activity" panel's decoder: fed the live capture blocks while it is open.
    BandActivity& Band() { return band_; }
    // Audio samples handed to the modem from the live capture stream.
    std::uint64_t CapturedSamples() const { return capturedSamples_; }
    // Which channel transmits: transmitSwapped XOR cursorsSwapped.
    int TransmitChannel() const;
    // The audio frequency channel `channel` (0 A, 1 B) is tuned to, Hz.
    double ChannelFrequency(int channel) const;

    // --- the status bar ---
    // What the status bar shows at `now`, read from the frame's state. The
    // contact (call, name, unsaved changes) is the log's: the window adds it.
    StatusInputs StatusBarInputs(std::time_t now) const;
    // The measures at the measured cursor from the last level line; while the
    // IMD hold is on, the IMD reading stays as it was when the hold began.
    const CursorMeasurement& Measure() const { return measure_; }
    // A new measure at the cursor (SpectrumStep takes one per line).
    void CursorMeasured(const CursorMeasurement& m);
    // The IMD hold: freezes the IMD reading and keeps it on show until the
    // next receive command ends it.
    bool ImdHold() const { return imdHold_; }
    void SetImdHold(bool hold);

    // The path a receive-log name refers to (relative names: in the data folder).
    std::filesystem::path ReceiveLogPath(const std::string& name) const;

private:
    // SoundEngineHost
    void ProcessBlock(std::span<const std::int16_t> samples, unsigned channelMask) override;
    void TransferDecodedText(TransferEvent event) override;
    void SpectrumFrameReady() override { SpectrumStep(); }
    void AfterReplayChunk() override;
    void StopSeekAndScan() override;
    void ResetFinalBufferMarker() override;
    void ServicePendingEvents() override;
    bool RefillPlayback(int bufferIndex, std::span<std::int16_t> buffer) override;
    void SetPtt(bool on) override;
    void ShowError(std::string_view text, std::string_view caption) override;
    void Wait(std::chrono::milliseconds duration) override;
    void SampleRateChanged(int sampleRate) override;
    void DrawTransmitSeparator() override;
    void InvalidateWaterfall() override { ui_.InvalidateWaterfall(); }
    void RecalcLayout() override { ui_.RecalcLayout(); }
    bool TransmitAllowed() override;
    void PrepareTransmission() override;
    void MarkTransmitBoundary() override;
    void RestoreReceiveSide() override;
    bool ImdMeasuring() const override { return modem_->ImdActive(); }
    void ClearImdHold() override { SetImdHold(false); }

    // ReceiveTextTarget
    bool ViewHasFocus(int view) const override { return ui_.ViewHasFocus(view); }
    void AppendToView(int view, std::uint8_t code) override { ui_.AppendToView(view, code); }
    void AppendSentToView(int view, std::uint8_t code) override {
        ui_.AppendSentToView(view, code);
    }
    void BreakViewLine(int view) override { ui_.BreakViewLine(view); }
    void WriteReceiveLog(std::uint8_t code) override { rxLog_.Write(code); }

    // SpectrumLevelSource: the signal-to-noise ratio the AFC reads.
    double LevelAtBin(int bin) const override;
    std::optional<double> SignalCentre(double hz, bool wide) const override;

    // SoundHistoryAccess
    bool HoldsAudio() const override;
    void StartReplay(int channel) override;

    // ModemEngineObserver
    void ModeSelected(ModemMode mode) override;
    void HidePhaseScope() override { settings_->phaseScope = 0; }
    void ChannelFrequenciesChanged() override { ui_.ChannelFrequenciesChanged(); }
    void TransmitChannelSquelchClosed() override;
    void NoteAfcFrequencies();

    void FirstTick();
    // Tells the window once when a recording used as input has been decoded
    // to its end.
    void CheckInputEnd();
    // Once per tick: more than 20 idle bits in a row on the measured
    // channel start the busy countdown again.
    void ImdIdleStep();
    void PerformModeCommand(ModemMode mode);
    void OpenReceiveLogAtStart();
    void ReadMarkers();
    void WriteMarkers();
    void CopyEngineStateToSettings();

    FrameUi& ui_;
    FramePeripherals defaultPeripherals_;
    FramePeripherals& peripherals_;
    MainFrameOptions options_;
    SettingsStore store_;
    std::unique_ptr<MainSettings> settings_;
    int sampleRate_ = kDefaultSampleRate;
    std::array<double, 5> markers_{};
    RxLog rxLog_;
    std::unique_ptr<ModemEngine> modem_;
    SoundHistory history_;
    SpectrumAnalyser analyser_;
    LevelHistory levels_;
    WaterfallLevel waterfallLevel_;
    std::unique_ptr<SoundEngine> sound_;
    std::unique_ptr<FrameCommands> commands_;
    bool separatorPending_ = false;

    bool firstTickPending_ = true;
    int startupQuietTicks_ = kStartupQuietTicks;
    std::uint64_t tickCounter_ = 0;
    int imdBusy_ = 0;
    CursorMeasurement measure_;
    bool imdHold_ = false;
    std::uint64_t idleCounter_ = 0;
    std::string lastCall_;
    std::string caption_;
    std::uint64_t capturedSamples_ = 0;
    BandActivity band_;
    std::uint64_t clockTenths_ = 0;  // tenths of samples towards the next audio-clock tick
    bool inTick_ = false;
    bool soundStopped_ = false;
    // capturedSamples_ when the end of the input was last reported.
    std::optional<std::uint64_t> inputEndReportedAt_;
};

}  // namespace varkona
