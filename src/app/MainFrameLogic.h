#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/MainFrameOptions.h"
#include "base/SoundState.h"

namespace varkona {

class BandActivity;
class FrameCommands;
class FrameOtherPrograms;
class FramePeripherals;
class FrameUi;
class LevelHistory;
class ModemEngine;
class RxLog;
class SettingsStore;
class SoundDevice;
class SoundEngine;
class SoundHistory;
class StationFrequency;
class StationReports;
class SpectrumAnalyser;
class WaterfallLevel;
struct CursorMeasurement;
struct HamlibDialConfig;
struct ReportSettings;
struct StatusInputs;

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
//
// The parts it owns live behind Impl, so that this header names their types
// only: a caller that reaches a part includes that part's header itself.
class MainFrameLogic final {
public:
    MainFrameLogic(FrameUi& ui, SoundDevice& device, FramePeripherals* peripherals = nullptr,
                   MainFrameOptions options = {});
    MainFrameLogic(const MainFrameLogic&) = delete;
    MainFrameLogic& operator=(const MainFrameLogic&) = delete;
    ~MainFrameLogic();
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
    bool PlayInputAgain();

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
    FrameCommands& Commands();
    // What other programs see of the station and may ask of it (WSJT-X UDP,
    // the loggers' hand-offs).
    FrameOtherPrograms& OtherPrograms();
    // The rig port, CAT program, macros and link as the frame drives them.
    FramePeripherals& Peripherals();
    // The station's dial and sideband, and the RF frequency of an audio one.
    // The timer step reads the radio's latest reading and calls
    // FrameUi::StationFrequencyChanged() when it changed.
    StationFrequency& Station();
    // The radio whose dial is read (the rig settings dialog's OK): kept in the
    // settings, and read from now on; nothing: no radio.
    void ApplyRigSettings(const std::optional<HamlibDialConfig>& config);
    std::optional<HamlibDialConfig> RigSettings() const;
    // Spotting and the broker: their settings, and what reports what the band
    // decoder hears (its forward listener; the timer step sends what is due).
    ReportSettings& Reporting();
    StationReports& Reports();
    // Restarts the reports after their settings (or the operator's call) changed.
    void ApplyReportSettings();
    // The settings. While the frame runs, the modem engine's own copy
    // (Modem().Settings()) is the only live copy of the mode, inverted flag,
    // dual flag, net, AFC, squelch, threshold, last frequency, offset and
    // frequency mode: read and change them there. They are copied back here
    // at shutdown. Every other setting lives here alone.
    MainSettings& Settings();
    SettingsStore& Store();
    ModemEngine& Modem();
    SoundEngine& Sound();
    SoundHistory& History();
    SpectrumAnalyser& Analyser();
    LevelHistory& Levels();
    // How the waterfall turns levels into colours, with the tracked noise floor.
    const WaterfallLevel& WaterfallLevels() const;
    RxLog& ReceiveLog();
    int SampleRate() const;
    varkona::SoundState SoundState() const;
    std::array<double, 5>& Markers();
    std::uint64_t TickCount() const;
    // The IMD busy countdown: ticks left during which the measured channel's
    // decoder has lately seen idle (the IMD pane shows its reading meanwhile).
    int ImdBusy() const;
    // The channel the IMD reading is taken on: B when exactly one (or all
    // three) of the transmit swap, the cursor swap and IMD measurement is on.
    int ImdChannel() const;
    bool FirstTickPending() const;
    // The window caption: document title, " - ", application title.
    const std::string& Caption() const;
    // The "Band activity" panel's decoder: fed the live capture blocks while it is open.
    BandActivity& Band();
    // Audio samples handed to the modem from the live capture stream.
    std::uint64_t CapturedSamples() const;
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
    const CursorMeasurement& Measure() const;
    // A new measure at the cursor (SpectrumStep takes one per line).
    void CursorMeasured(const CursorMeasurement& m);
    // The IMD hold: freezes the IMD reading and keeps it on show until the
    // next receive command ends it.
    bool ImdHold() const;
    void SetImdHold(bool hold);

    // The path a receive-log name refers to (relative names: in the data folder).
    std::filesystem::path ReceiveLogPath(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varkona
