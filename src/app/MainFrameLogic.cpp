/*
 * Runs the main frame without a window: it owns the settings, modem engine, sound engine, spectrum
 * parts and radio, and carries data between them. The sound engine delivers captured blocks
 * through the host interface. The modem decodes them and hands characters back for the views and
 * the receive log, while the same audio feeds the analyser, whose finished lines reach the window
 * through SpectrumStep. Tick does the periodic work: squelch, scan, AFC, caption, radio polling
 * and reports. Start-up has two halves, the Impl constructor and then Finish, because the commands
 * reach the frame through its impl_ pointer. Shutdown takes the parts down in a fixed order before
 * the settings are written.
 */
#include "app/MainFrameLogic.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "app/FirstStart.h"
#include "app/FrameCommands.h"
#include "app/FrameOtherPrograms.h"
#include "app/FramePeripherals.h"
#include "app/FrameUi.h"
#include "app/RigDialSettings.h"
#include "app/SoundDeviceSettings.h"
#include "app/StationFrequency.h"
#include "app/StationReports.h"
#include "app/StatusBarPanes.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEngineHost.h"
#include "audio/SoundHistory.h"
#include "banddecoder/BandActivity.h"
#include "base/AppPaths.h"
#include "base/SettingsStore.h"
#include "modem/ModemEngine.h"
#include "spectrum/LevelHistory.h"
#include "spectrum/SnapSeek.h"
#include "spectrum/SpectrumAnalyser.h"
#include "spectrum/WaterfallLevel.h"
#include "textwin/RxLog.h"

namespace varkona {

namespace {

// Stands in the caption for the call sign while none is set.
constexpr const char* kUntitled = "Untitled";

// std::to_chars ignores the locale, so the decimal separator is a point on any system and the
// stored text can be parsed back. Two decimals are kept: 1500.5 becomes "1500.50".
std::string FormatMarker(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

// Everything the frame owns, and its side of the interfaces the modem engine
// and the sound engine call back through.
struct MainFrameLogic::Impl final : SoundEngineHost,
                                    ReceiveTextTarget,
                                    SpectrumLevelSource,
                                    SoundHistoryAccess,
                                    ModemEngineObserver {
    Impl(MainFrameLogic& frame, FrameUi& ui, SoundDevice& device, FramePeripherals* peripherals,
         MainFrameOptions options);
    // The rest of the start-up, once the frame can be reached through its
    // commands: the commands, the link server and the first caption.
    void Finish();
    // The shutdown, while the frame can still be reached.
    void Shutdown();

    WindowRect InitialWindowRect(const WindowRect& screen, int titleBar);
    void StartSound();
    void StopSound();
    void Tick();
    bool ServiceSound(int maxCaptureBlocks);
    bool IdleDue();
    void SpectrumStep();
    void TuneChannel(int channel, double frequencyHz, bool replay);
    void SetWaterfallAutoLevel(bool on);
    void SetWaterfallReference(int db);
    void SetWaterfallRange(int db);
    void SaveWindowPlacement(const WindowPlacement& placement);
    int ImdChannel() const;
    int TransmitChannel() const;
    double ChannelFrequency(int channel) const;
    StatusInputs StatusBarInputs(std::time_t now) const;
    void CursorMeasured(const CursorMeasurement& m);
    void SetImdHold(bool hold);
    std::filesystem::path ReceiveLogPath(const std::string& name) const;

    // SoundEngineHost
    void ProcessBlock(std::span<const std::int16_t> samples, unsigned channelMask) override;
    void TransferDecodedText(TransferEvent event) override;
    // Samples pile up in the analyser until Collect reports a complete frame; the line is then
    // computed at once, inside the sound engine's call.
    void SpectrumInput(std::span<const std::int16_t> samples) override {
        if (analyser_.Collect(samples)) {
            SpectrumStep();
        }
    }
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
    // Received characters go to the window and to the other programs. The echo of sent text, in
    // AppendSentToView, goes to the window alone. The null check covers the time before Finish has
    // created otherPrograms_.
    void AppendToView(int view, std::uint8_t code) override {
        ui_.AppendToView(view, code);
        if (otherPrograms_) {
            otherPrograms_->ReceivedCharacter(view, code);
        }
    }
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
    // PACTOR shows no phase scope, but the operator's choice stays for the
    // other modes (and in the settings file): the window asks the mode.
    void HidePhaseScope() override {}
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
    void ReadBookmarks();
    void WriteBookmarks();
    void CopyEngineStateToSettings();

    MainFrameLogic& frame_;
    FrameUi& ui_;
    // Do-nothing steps for a caller that passes no peripherals; peripherals_ then refers to this
    // member, so no call site needs a null check.
    FramePeripherals defaultPeripherals_;
    FramePeripherals& peripherals_;
    // Must stay declared before store_: members are initialised in declaration order, and the
    // initialiser of store_ reads the options that were moved in here.
    MainFrameOptions options_;
    SettingsStore store_;
    std::unique_ptr<MainSettings> settings_;
    int sampleRate_ = kDefaultSampleRate;
    std::array<double, 5> markers_{};
    RxLog rxLog_;
    std::unique_ptr<ModemEngine> modem_;
    // sound_ keeps a pointer to this object, so it has to outlive the sound engine.
    SoundHistory history_;
    SpectrumAnalyser analyser_;
    LevelHistory levels_;
    WaterfallLevel waterfallLevel_;
    std::unique_ptr<SoundEngine> sound_;
    std::unique_ptr<FrameCommands> commands_;
    std::unique_ptr<FrameOtherPrograms> otherPrograms_;
    // Set by DrawTransmitSeparator and used up by the next SpectrumStep, which stores an empty
    // line in place of a computed one.
    bool separatorPending_ = false;

    bool firstTickPending_ = true;
    // Ticks left before the caption starts to follow the call sign.
    int startupQuietTicks_ = kStartupQuietTicks;
    std::uint64_t tickCounter_ = 0;
    int imdBusy_ = 0;
    // The latest cursor measurement, except that its imd value stays frozen while imdHold_ is set.
    CursorMeasurement measure_;
    bool imdHold_ = false;
    std::uint64_t idleCounter_ = 0;
    std::string lastCall_;
    std::string caption_;
    // Live samples only; replayed history is not counted again. CheckInputEnd uses the count to
    // tell one playing of a recording from the next.
    std::uint64_t capturedSamples_ = 0;
    BandActivity band_;
    std::unique_ptr<RigDialSettings> rigSettings_;
    std::unique_ptr<StationFrequency> station_;
    std::unique_ptr<ReportSettings> reportSettings_;
    std::unique_ptr<StationReports> reports_;
    std::uint64_t clockTenths_ = 0;  // tenths of samples towards the next audio-clock tick
    // Guards against a Tick started from within a Tick.
    bool inTick_ = false;
    bool soundStopped_ = false;
    // capturedSamples_ when the end of the input was last reported.
    std::optional<std::uint64_t> inputEndReportedAt_;
};

// Builds the parts in the order they depend on each other: settings, sample rate, peripherals,
// modem, history, station, reports and finally the sound engine. The store gets an empty path for
// transient settings, else the file given in the options, else the default path. commands_ and
// otherPrograms_ stay null until Finish, so callbacks that can arrive earlier check for them.
MainFrameLogic::Impl::Impl(MainFrameLogic& frame, FrameUi& ui, SoundDevice& device,
                           FramePeripherals* peripherals, MainFrameOptions options)
    : frame_(frame),
      ui_(ui),
      peripherals_(peripherals != nullptr ? *peripherals : defaultPeripherals_),
      options_(std::move(options)),
      store_(options_.transientSettings      ? std::filesystem::path()
             : options_.settingsFile.empty() ? SettingsStore::DefaultPath()
                                             : options_.settingsFile) {
    // Every setting, read now in its fixed order.
    settings_ = std::make_unique<MainSettings>(store_, options_.colours);
    // The caller's changes go in before anything below reads a setting, so they reach the modem,
    // the waterfall and the sound engine alike.
    if (options_.adjustSettings) {
        options_.adjustSettings(*settings_);
    }
    MainSettings& s = *settings_;
    sampleRate_ = s.soundSampleRate;
    if (sampleRate_ < kMinSampleRate || sampleRate_ > kMaxSampleRate) {
        // A rate the modem cannot run at would leave the program deaf.
        sampleRate_ = kDefaultSampleRate;
        // The setting is corrected as well, so that the replacement rate and not the unusable one
        // is written back at shutdown.
        s.soundSampleRate = sampleRate_;
    }
    startupQuietTicks_ = kStartupQuietTicks;
    ReadMarkers();
    waterfallLevel_.SetManualReferenceDb(s.waterfallRefLevel);
    waterfallLevel_.SetRangeDb(s.waterfallRange);
    waterfallLevel_.SetAutomatic(s.waterfallAutoLevel);

    peripherals_.BindSettings(s, store_);
    // The band table comes before the station below, whose dial callback asks the peripherals for
    // the band's start frequency.
    peripherals_.LoadBandTable();
    peripherals_.OpenRigPort();

    // The modem engine, wired for the saved mode; channel A on "LastFq",
    // channel B 200 Hz above.
    ModemSettings ms;
    ms.mode = ModeFromNumber(s.mode);
    ms.inverted = s.invQpsk;
    ms.dual = s.secondRxChannel;
    ms.net = s.net;
    ms.afc = s.afc;
    ms.squelch = s.squelch;
    ms.squelchThreshold = s.sqThreshold;
    ms.lastFrequency = s.lastFq;
    ms.transmitOffset = s.offset;
    ms.frequencyMode = FrequencyModeFromNumber(s.freqMode);
    ms.sampleRate = sampleRate_;
    ms.useCwId = s.useCwId;
    ms.cwId = s.cwId.Get();
    ms.fastCwId = s.fastCwId;
    // Setting 0 is the standard receiver and any other number the weak one;
    // CopyEngineStateToSettings writes back 0 or 1.
    ms.pskReceiver = s.receiver == 0 ? PskReceiverKind::Standard : PskReceiverKind::Weak;
    modem_ = std::make_unique<ModemEngine>(ms);
    // This object plays all four parts for the modem, which keeps pointers to it. It must
    // therefore not be moved, and the modem has to go before it does.
    modem_->SetReceiveText(this);
    modem_->SetSpectrum(this);
    modem_->SetSoundHistory(this);
    modem_->SetObserver(this);

    OpenReceiveLogAtStart();

    // Below 1 no history is created, and HoldsAudio answers from what history_ reports.
    if (s.soundHistory >= 1) {
        history_.Create(s.soundHistory, sampleRate_);
    }
    // The station's dial: the radio when one is set, else the band's.
    rigSettings_ = std::make_unique<RigDialSettings>(store_);
    // The callback looks up the band and mode afresh at each call, so a change of either needs no
    // extra notice. It checks modem_ because Shutdown destroys the modem while the station still
    // exists.
    station_ = std::make_unique<StationFrequency>([this] {
        StationFrequency::BandDial dial;
        dial.khz = peripherals_.BandStartKhz();
        if (modem_ != nullptr) {
            dial.mode = modem_->Settings().frequencyMode;
        }
        return dial;
    });
    if (options_.dialHz) {
        station_->SetFixedDial(options_.dialHz);
    }
    // A radio given in the options takes precedence over the stored one, which stays as it is in
    // the settings.
    station_->UseRig(options_.rig ? options_.rig : rigSettings_->Config());
    // Spots and the broker: both off until the operator turns them on.
    reportSettings_ = std::make_unique<ReportSettings>(store_);
    reports_ = std::make_unique<StationReports>(*reportSettings_, *station_);
    reports_->Apply(s.call.Get());
    // band_ holds a plain pointer here, which Shutdown clears before it destroys the reports.
    band_.SetForward(reports_.get());

    SoundEngineHost& host = *this;
    // Takes sampleRate_ after the range check above, so the engine and the modem start at the same
    // rate.
    sound_ = std::make_unique<SoundEngine>(device, host, &history_, sampleRate_);
    sound_->SetDevices(s.mixerDevice, s.mixerDeviceOut);
    // The cards chosen by name, wherever they sit in today's list.
    LoadSoundDeviceChoice(s, *sound_);
}

// The commands have to exist before ReadBookmarks, because the bookmark table lives in them. The
// first caption is kept in caption_ too, so that Tick can tell whether a later one differs.
void MainFrameLogic::Impl::Finish() {
    commands_ = std::make_unique<FrameCommands>(frame_, ui_);
    otherPrograms_ = std::make_unique<FrameOtherPrograms>(frame_);
    otherPrograms_->Apply(OtherProgramsSettings::Load(store_));
    ReadBookmarks();

    peripherals_.CreateLinkServer();
    caption_ = std::string(kUntitled) + " - " + kProgramName;
    ui_.SetCaption(caption_);
}

// Callers come first and the things they call afterwards: programs and reports, then sound, then
// the peripherals, then the engines, and the settings last because the steps before still read or
// change them.
void MainFrameLogic::Impl::Shutdown() {
    otherPrograms_->Stop();
    // Detached first, so that band_ is not left pointing at the destroyed reports.
    band_.SetForward(nullptr);
    reports_.reset();  // what waits to be reported goes now
    station_->UseRig(std::nullopt);
    // Sound goes off while the modem and the peripherals still exist, since the sound engine's
    // callbacks, such as SetPtt and RefillPlayback, use both.
    StopSound();
    peripherals_.TerminateCatProgram();
    peripherals_.DestroyLinkServer();
    history_.Discard();
    // Port number 0 means no port is configured, so there is none to close.
    if (settings_->portNumber != 0) {
        peripherals_.CloseRigPort();
    }
    // Has to come before modem_ is reset: the engine holds the live values, and without the copy
    // the settings would keep those from start-up.
    CopyEngineStateToSettings();
    // The sound engine goes before the modem, because its callbacks dereference modem_ without a
    // check.
    sound_.reset();
    modem_.reset();
    rxLog_.Close();

    // Markers and every changed setting, in one rewrite of the file.
    SettingsStore::Batch batch(store_);
    WriteMarkers();
    // Both objects work on the store, so they are destroyed inside the batch; whatever they still
    // write then falls into the same rewrite of the file.
    rigSettings_.reset();
    reportSettings_.reset();
    WriteBookmarks();
    settings_->WriteBackAll();
    const bool written = batch.Finish();
    // Stays quiet when there is no file to write, as with transient settings, and when the file
    // could not be read at start, because FirstTick has already said that changes are not saved.
    if (!written && !store_.Path().empty() && store_.ReadError().empty()) {
        std::fprintf(stderr, "varkona: settings not saved: %s\n", store_.LastError().c_str());
    }
    settings_.reset();
}

// Reads the keys "0" to "4" of "Markers"; a missing key counts as "0", which puts that marker at
// 0.
void MainFrameLogic::Impl::ReadMarkers() {
    for (int i = 0; i < static_cast<int>(markers_.size()); ++i) {
        markers_[static_cast<std::size_t>(i)] =
            SettingReal::ParseLeading(store_.ReadString("Markers", std::to_string(i), "0"));
    }
}

void MainFrameLogic::Impl::WriteMarkers() {
    for (int i = 0; i < static_cast<int>(markers_.size()); ++i) {
        store_.WriteString("Markers", std::to_string(i),
                           FormatMarker(markers_[static_cast<std::size_t>(i)]));
    }
}

// The bookmarks outlive the run: "Bookmarks" holds the frequency (Hz) of each
// numbered tag, 0 for a free number.
void MainFrameLogic::Impl::ReadBookmarks() {
    BookmarkTable& table = commands_->Bookmarks();
    for (int number = 0; number < BookmarkTable::kSlots; ++number) {
        const int hz = store_.ReadInt("Bookmarks", std::to_string(number), 0);
        // Drops free numbers (0), negative values and frequencies at or above half the highest
        // sample rate. The limit is not half the current rate, so a bookmark survives a run at a
        // lower rate. One that lies near a bookmark already loaded is dropped as well.
        if (hz > 0 && hz < kMaxSampleRate / 2 && table.Near(hz) < 0) {
            table.AddBookmark(hz);
        }
    }
}

void MainFrameLogic::Impl::WriteBookmarks() {
    // Starts as all zeros, so a number without a bookmark is written as 0 and replaces an entry
    // deleted during the run. With 1000 Hz under number 0 and 1500 Hz under number 2, the file
    // gets 1000, 0, 1500 and zeros after that.
    std::array<int, BookmarkTable::kSlots> byNumber{};
    for (const auto& slot : commands_->Bookmarks().Slots()) {
        // The number is used as an index below, so a slot whose number is outside the table is
        // passed over.
        if (slot.number >= 0 && slot.number < BookmarkTable::kSlots) {
            byNumber[static_cast<std::size_t>(slot.number)] = slot.frequency;
        }
    }
    for (int number = 0; number < BookmarkTable::kSlots; ++number) {
        store_.WriteInt("Bookmarks", std::to_string(number),
                        byNumber[static_cast<std::size_t>(number)]);
    }
}

// An absolute name is used as it stands. A relative one is put under the data directory from the
// options, else under the one DataDir finds; if there is none either, it stays relative to the
// working directory.
std::filesystem::path MainFrameLogic::Impl::ReceiveLogPath(const std::string& name) const {
    std::filesystem::path p(name);
    if (p.is_absolute()) {
        return p;
    }
    if (!options_.dataDir.empty()) {
        return options_.dataDir / p;
    }
    if (auto dir = DataDir()) {
        return *dir / p;
    }
    return p;
}

void MainFrameLogic::Impl::OpenReceiveLogAtStart() {
    MainSettings& s = *settings_;
    if (!s.rxLogOpen) {
        return;
    }
    const std::string name = s.rxLogFile;
    // An empty name counts as a failure too. After the message both settings are cleared, so the
    // next start does not try the same file and complain again.
    if (name.empty() || !rxLog_.Open(ReceiveLogPath(name).string())) {
        ui_.ShowMessage("Cannot open " + name, kProgramName, MessageIcon::Exclamation);
        s.rxLogOpen = false;
        s.rxLogFile = std::string();
    }
}

// Gives the window's normal position in screen coordinates. The title bar's height is taken off
// the usable height and added to the top, so the bar itself stays on the screen.
WindowRect MainFrameLogic::Impl::InitialWindowRect(const WindowRect& screen, int titleBar) {
    const MainSettings& s = *settings_;
    // At least 1, so that the clamps below keep an upper bound no smaller than the lower one even
    // for an empty screen.
    const int availW = std::max(screen.width, 1);
    const int availH = std::max(screen.height - titleBar, 1);
    WindowRect r;
    // With neither size stored, the window is centred at 70 percent of the screen, but at least
    // 1024 by 700, and no larger than the screen. A width of 1920 gives 1344; 1280 gives 896,
    // raised to 1024; 800 gives 1024, cut back to 800.
    if (!store_.ReadRaw("Window", "Width") && !store_.ReadRaw("Window", "Height")) {
        r.width = std::min(availW, std::max(availW * 7 / 10, 1024));
        r.height = std::min(availH, std::max(availH * 7 / 10, 700));
        r.left = screen.left + (availW - r.width) / 2;
        r.top = screen.top + titleBar + (availH - r.height) / 2;
        return r;
    }
    // The size is clamped before the position, because the position's upper bound depends on it.
    // On a screen 1920 wide starting at 0, a saved width of 1000 with a left edge at 1500 moves to
    // 920, so the whole window shows.
    r.width = std::clamp<int>(s.width, 1, availW);
    r.height = std::clamp<int>(s.height, 1, availH);
    r.left = std::clamp<int>(s.posX, screen.left, screen.left + availW - r.width);
    r.top =
        std::clamp<int>(s.posY, screen.top + titleBar, screen.top + titleBar + availH - r.height);
    return r;
}

// Clears soundStopped_, so that a later StopSound takes effect again. The link items are published
// after the sound has been started.
void MainFrameLogic::Impl::StartSound() {
    soundStopped_ = false;
    sound_->Start();
    peripherals_.AdviseAll();
}

void MainFrameLogic::Impl::StopSound() {
    // Makes a second stop harmless: Shutdown calls this even when the sound has been stopped
    // before.
    if (soundStopped_ || !sound_) {
        return;
    }
    soundStopped_ = true;
    sound_->SoundOff();
}

// Changes the settings in memory; they reach the file when Shutdown writes them back. The size and
// position are those of the normal window, kept apart from the minimised and maximised flags.
void MainFrameLogic::Impl::SaveWindowPlacement(const WindowPlacement& p) {
    MainSettings& s = *settings_;
    s.isMinimized = p.minimized;
    s.isMaximized = p.maximized;
    s.posX = p.normal.left;
    s.posY = p.normal.top;
    s.width = p.normal.width;
    s.height = p.normal.height;
}

int MainFrameLogic::Impl::TransmitChannel() const {
    return modem_->TransmitChannel();
}

double MainFrameLogic::Impl::ChannelFrequency(int channel) const {
    return modem_->Channel(channel).channelFrequency;
}

// A mode that cannot be selected, for example one from an odd number in the settings file, is
// ignored and the engine keeps its present mode.
void MainFrameLogic::Impl::PerformModeCommand(ModemMode mode) {
    if (ModemEngine::IsSelectableMode(mode)) {
        modem_->SelectMode(mode);
    }
}

void MainFrameLogic::Impl::ModeSelected(ModemMode mode) {
    settings_->mode = ModeNumber(mode);
    ui_.ModeSelected(mode);
}

// Holds the start-up work that needs a window, which is why it waits for the first Tick and is not
// done in the constructor or Finish.
void MainFrameLogic::Impl::FirstTick() {
    MainSettings& s = *settings_;
    ui_.RestoreWindowState(s.isMinimized, s.isMaximized);
    PerformModeCommand(ModeFromNumber(s.mode));
    ui_.ClearReceiveViews();
    commands_->SecondChannelLayout();
    firstTickPending_ = false;
    // At most one of the three prompts appears: the unreadable file first, then the first-start
    // assistant, then the personal data when the call sign is empty.
    if (!store_.ReadError().empty()) {
        // Said once, here; the assistant would only offer to overwrite it.
        const std::string text = "Cannot read the settings file " + store_.ReadError() +
                                 ".\nVarkona runs with default settings and leaves the file as "
                                 "it is; changes made now are not saved.";
        std::fprintf(stderr, "varkona: %s\n", text.c_str());
        ui_.ShowMessage(text, kProgramName, MessageIcon::Exclamation);
    } else if (FirstStartWanted(store_, s)) {
        ui_.OpenFirstStart();
    } else if (s.call.Get().empty()) {
        ui_.OpenPersonalData();
    }
}

// One timer step. The modem learns the sound state before anything else uses it, and the squelch
// is updated before the scan runs.
void MainFrameLogic::Impl::Tick() {
    if (inTick_) {
        return;  // a replay servicing events inside a tick
    }
    inTick_ = true;
    if (firstTickPending_) {
        FirstTick();
    }
    ++tickCounter_;
    if (startupQuietTicks_ > 0) {
        --startupQuietTicks_;
    }
    modem_->SetSoundState(sound_->State());
    ImdIdleStep();
    modem_->UpdateSquelch();
    commands_->ScanTick();
    sound_->OnTimerTick();
    CheckInputEnd();
    ui_.UpdateStatusBar();

    // After the quiet ticks the caption shows the call sign, or the untitled text when there is
    // none. The window is told only when the text differs from the last one, so an unchanged
    // caption costs nothing on each tick.
    if (startupQuietTicks_ == 0) {
        const std::string& call = settings_->call.Get();
        if (call != lastCall_) {
            lastCall_ = call;
        }
        const std::string title = lastCall_.empty() ? std::string(kUntitled) : lastCall_;
        std::string caption = title + " - " + kProgramName;
        if (caption != caption_) {
            caption_ = std::move(caption);
            ui_.SetCaption(caption_);
        }
    }
    // While the history replays, the AFC runs after each chunk instead.
    const bool replaying = history_.ReplayPending(0) || history_.ReplayPending(1);
    if (modem_->Settings().afc && sound_->State() == SoundState::Receive && !replaying) {
        modem_->RunAfc();
        NoteAfcFrequencies();
    }
    peripherals_.CheckCatProgram();
    otherPrograms_->Tick();
    // True means a transmitter was still keyed without a transmission and has just been unkeyed,
    // so the window's colours go back to receiving.
    if (peripherals_.PttWatchdog(sound_->State() == SoundState::Transmit)) {
        ui_.PttSwitched(false);
    }
    if (station_->Poll()) {
        ui_.StationFrequencyChanged();
    }
    reports_->Step(sound_->State() == SoundState::Transmit);
    // Each path through the steps above has to arrive here: a return in between would leave the
    // flag set, and all later ticks would do nothing.
    inTick_ = false;
}

// Looks for the end of the input right after the blocks are handled, without waiting for the next
// tick.
bool MainFrameLogic::Impl::ServiceSound(int maxCaptureBlocks) {
    const bool more = sound_->ServiceDevice(maxCaptureBlocks);
    CheckInputEnd();
    return more;
}

void MainFrameLogic::Impl::CheckInputEnd() {
    SoundDevice& device = sound_->Device();
    // A finished recording is not enough: while a block still waits, its text has yet to be
    // decoded, and the end would be announced too early.
    if (sound_->State() != SoundState::Receive || !device.CaptureOpen() ||
        !device.CaptureFinished() || device.CaptureBlockWaiting()) {
        return;
    }
    // Once per playing: a transmission resumes capture at the end, which
    // delivers nothing new and is not reported again.
    if (inputEndReportedAt_ == capturedSamples_) {
        return;
    }
    inputEndReportedAt_ = capturedSamples_;
    const auto names = device.InputDeviceNames();
    // The view points into the local list of names, so the window has to copy the text if it wants
    // it after the call.
    ui_.InputEnded(names.empty() ? std::string_view() : std::string_view(names.front()));
}

// True on the first call and then on every idleEach-th one: with 3, calls 1, 4 and 7 are due. A
// setting below 1 counts as 1, which also keeps the remainder from dividing by zero.
bool MainFrameLogic::Impl::IdleDue() {
    const std::int64_t each = std::max<std::int32_t>(settings_->idleEach, 1);
    const auto before = idleCounter_++;
    return before % static_cast<std::uint64_t>(each) == 0;
}

void MainFrameLogic::Impl::SpectrumStep() {
    // The flag is taken and cleared together, so one request yields exactly one separator line.
    const bool separator = separatorPending_;
    separatorPending_ = false;
    const float* shown = nullptr;
    // A separator line is not passed to the waterfall's level tracking, as it holds no levels that
    // could move the reference.
    if (separator) {
        levels_.StoreLine({}, kSpectrumBins);  // the history moves on without a line
    } else {
        const auto& line = analyser_.ComputeLevelLine(settings_->fftWindow);
        levels_.StoreLine(line, kSpectrumBins);
        waterfallLevel_.Track(line, sampleRate_);
        shown = line.data();
    }
    analyser_.ClearReady();
    // Runs after the new line is stored, so a seek works on current levels, and before the
    // cursor's frequency is read below.
    commands_->SeekStep();
    // The first cursor is measured, or the second one when exactly one of
    // transmit swap and IMD measurement is on.
    const bool other = modem_->TransmitSwapped() != modem_->ImdActive();
    // With the cursors in place, transmit swapped and no IMD measurement, other is true and
    // channel 1 is measured. Switching the IMD measurement on makes other false and returns to
    // channel 0. ImdChannel must give the same answer.
    const int measured = modem_->CursorsSwapped() != other ? 1 : 0;
    const int bin = FreqToBin(modem_->Channel(measured).channelFrequency, sampleRate_);
    CursorMeasured(levels_.CursorMeasure(bin, sampleRate_));
    ui_.SpectrumLine(shown, kSpectrumBins);
}

// The manual reference is read back after the switch, so the setting matches what the waterfall
// level now holds.
void MainFrameLogic::Impl::SetWaterfallAutoLevel(bool on) {
    waterfallLevel_.SetAutomatic(on);
    settings_->waterfallAutoLevel = on;
    settings_->waterfallRefLevel = waterfallLevel_.ManualReferenceDb();
}

// Stores the level read back from waterfallLevel_ and not the argument, so the setting is the
// value really in use. SetWaterfallRange does the same.
void MainFrameLogic::Impl::SetWaterfallReference(int db) {
    waterfallLevel_.SetManualReferenceDb(db);
    settings_->waterfallRefLevel = waterfallLevel_.ManualReferenceDb();
}

void MainFrameLogic::Impl::SetWaterfallRange(int db) {
    waterfallLevel_.SetRangeDb(db);
    settings_->waterfallRange = waterfallLevel_.RangeDb();
}

void MainFrameLogic::Impl::CursorMeasured(const CursorMeasurement& m) {
    // Saved before measure_ is overwritten. With -24 held and -10 newly measured, measure_.imd
    // stays at -24 while the signal-to-noise ratio moves on; the window still receives the fresh
    // -10 in m.
    const float held = measure_.imd;
    measure_ = m;
    if (imdHold_) {
        measure_.imd = held;
    }
    ui_.CursorMeasured(m);
}

void MainFrameLogic::Impl::SetImdHold(bool hold) {
    if (hold != imdHold_) {
        imdHold_ = hold;
        ui_.UpdateStatusBar();
    }
}

// Collects a copy of all the values the status bar depends on, so that its text can be worked out
// without touching the engines. The IMD value is the one from measure_, which may be held; the
// caller supplies the time.
StatusInputs MainFrameLogic::Impl::StatusBarInputs(std::time_t now) const {
    const ModemEngine& m = *modem_;
    const MainSettings& s = *settings_;
    StatusInputs in;
    in.soundState = sound_->State();
    in.transmitSwapped = m.TransmitSwapped();
    in.cursorsSwapped = m.CursorsSwapped();
    in.txLocked = m.TxLocked();
    for (int i = 0; i < 2; ++i) {
        in.channelFrequency[i] = m.Channel(i).channelFrequency;
        in.squelchOpen[i] = m.Channel(i).squelchOpen;
    }
    in.lastFq = m.Settings().lastFrequency;
    in.showSoundFq = s.showSoundFq;
    in.flashingTx = s.flashingTx;
    in.squelch = m.Settings().squelch;
    in.afc = m.Settings().afc;
    in.snap = s.snap;
    in.utc = s.utc;
    in.mode = m.Mode();
    in.invQpsk = m.Inverted();
    in.weakReceiver = m.PskReceiver() == PskReceiverKind::Weak;
    in.dual = m.Dual();
    in.alwaysShowImd = s.alwaysShowImd;
    in.imd = measure_.imd;
    in.signalToNoise = measure_.signalToNoise;
    in.imdHold = imdHold_;
    in.imdBusy = imdBusy_;
    in.tick = tickCounter_;
    in.now = now;
    return in;
}

// The window draws its mark now; the flag makes the next spectrum line a separator too, so the
// level history stays in step.
void MainFrameLogic::Impl::DrawTransmitSeparator() {
    separatorPending_ = true;
    ui_.DrawTransmitSeparator();
}

void MainFrameLogic::Impl::StopSeekAndScan() {
    // The sound engine exists before Finish creates the commands, hence the check.
    if (commands_) {
        commands_->StopScan();
    }
}

void MainFrameLogic::Impl::ResetFinalBufferMarker() {
    // The restarted playback begins the transmission again from its lead-in.
    modem_->GetTransmitter().Start();
}

// Moves the receive and transmit sides together, unlike RestoreReceiveSide, which moves just the
// receiving one.
void MainFrameLogic::Impl::TuneChannel(int channel, double frequencyHz, bool replay) {
    modem_->SetChannelFrequency(channel, static_cast<float>(frequencyHz), TuneTarget::Both, replay);
}

// --- sound engine host ---

void MainFrameLogic::Impl::ProcessBlock(std::span<const std::int16_t> samples,
                                        unsigned channelMask) {
    modem_->ProcessBlock(samples, channelMask);
    // Replayed audio was counted when it was captured. Counting it again would feed the band panel
    // old signals and make the audio clock run ahead.
    if (!sound_->Replaying()) {
        band_.Process(samples);  // nothing while the panel is closed
        capturedSamples_ += samples.size();
        clockTenths_ += samples.size() * 10;
    }
}

// The modem is given the current sound state first, because it may have changed since the last
// tick. Ticks are driven from here only with the audioClock option, and only for captured blocks,
// not for other events.
void MainFrameLogic::Impl::TransferDecodedText(TransferEvent event) {
    const bool capture = event == TransferEvent::CaptureBlock;
    modem_->SetSoundState(sound_->State());
    modem_->TransferDecodedText(event);
    // A reader of the receive log sees the text as it arrives, not a line later.
    rxLog_.Flush();
    if (!options_.audioClock || !capture) {
        return;
    }
    // One tick per 300 ms of audio, counted in tenths of a sample so that
    // rates not divisible by 10 keep exact time.
    const std::uint64_t period = static_cast<std::uint64_t>(sampleRate_) * 3;
    // At 11025 Hz a period is 33075 tenths, that is 3307.5 samples. A block of 8192 samples adds
    // 81920 tenths: two ticks run and 15770 tenths stay for the next block, so no time is lost.
    while (clockTenths_ >= period) {
        clockTenths_ -= period;
        Tick();
    }
}

void MainFrameLogic::Impl::AfterReplayChunk() {
    if (modem_->Settings().afc) {
        // The live spectrum says nothing about the replayed audio.
        modem_->RunAfc(ModemEngine::AfcAudio::Replayed);
        NoteAfcFrequencies();
    }
}

// Channel 1 when an odd number of the three switches (transmit swap, cursor swap, IMD measurement)
// is on. That is the same rule as in SpectrumStep, so the idle bits are counted on the channel
// whose signal is measured; the two must be changed together.
int MainFrameLogic::Impl::ImdChannel() const {
    const bool b = modem_->TransmitSwapped() != modem_->CursorsSwapped();
    return (b != modem_->ImdActive()) ? 1 : 0;
}

// The bits are counted by whichever receiver decodes the current mode, so the run is read from
// that one. Modes without a case leave it at 0, and the countdown runs out.
void MainFrameLogic::Impl::ImdIdleStep() {
    ReceiveChannel& ch = modem_->Channel(ImdChannel());
    const ModemMode mode = modem_->Mode();
    const bool weak = modem_->PskReceiver() == PskReceiverKind::Weak;
    int zeroRun = 0;
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Bpsk63:
            zeroRun = weak ? ch.WeakPsk().ZeroRun() : ch.Bpsk().ZeroRun();
            break;
        case ModemMode::Qpsk31:
            zeroRun = weak ? ch.WeakPsk().ZeroRun() : ch.Qpsk().ZeroRun();
            break;
        case ModemMode::Fsk31:
            zeroRun = ch.Bpsk().ZeroRun();  // the FSK31 receiver's bits go there
            break;
        default:
            break;  // FSK63 and PACTOR have no idle to measure on
    }
    if (zeroRun > 20) {
        imdBusy_ = 3;
    }
    // Counts down in the same tick that restarts it: during idle the value after each tick is 2,
    // and once the idle ends it goes to 1 and then 0.
    if (imdBusy_ != 0) {
        --imdBusy_;
    }
}

void MainFrameLogic::Impl::NoteAfcFrequencies() {
    // A bookmark near a channel follows the station as the AFC follows it.
    commands_->NoteFrequency(static_cast<int>(modem_->Channel(0).channelFrequency), true);
    // The second channel's frequency counts only while it is being received.
    if (modem_->Dual()) {
        commands_->NoteFrequency(static_cast<int>(modem_->Channel(1).channelFrequency), true);
    }
}

void MainFrameLogic::Impl::TransmitChannelSquelchClosed() {
    if (commands_) {
        commands_->ScanSquelchClosed();
    }
}

void MainFrameLogic::Impl::ServicePendingEvents() {
    ui_.ServicePendingEvents();
}

// The transmitter writes straight into the span, so the buffer's index is not needed. Any result
// other than Queued is passed on as false.
bool MainFrameLogic::Impl::RefillPlayback(int bufferIndex, std::span<std::int16_t> buffer) {
    (void)bufferIndex;
    return modem_->GetTransmitter().Refill(buffer) == RefillResult::Queued;
}

// The checks run from the silent one to those that tell the operator something, and the first that
// fails decides.
bool MainFrameLogic::Impl::TransmitAllowed() {
    // A receive-only mode has nothing to send: the command is ignored.
    if (modem_->EncoderFor(modem_->Mode()) == nullptr) {
        return false;
    }
    // A scan moves the channel: the signal would go out wherever it stands.
    if (commands_ && commands_->Scanning()) {
        ui_.ShowMessage("Stop the scan before transmitting.", "", MessageIcon::Exclamation);
        return false;
    }
    // Nothing goes on the air without the operator's call sign.
    if (settings_->call.Get().empty()) {
        ui_.ShowMessage("Your callsign is not set!", "", MessageIcon::Exclamation);
        // Even if the call sign is entered here, this attempt is refused; the operator has to
        // start the transmission again.
        ui_.OpenPersonalData();
        return false;
    }
    return true;
}

void MainFrameLogic::Impl::PrepareTransmission() {
    Transmitter& t = modem_->GetTransmitter();
    // The text source is optional. When there is one, it is prepared before the transmitter starts
    // and can ask it for characters.
    if (TransmitTextSource* text = t.TextSource()) {
        text->PrepareTransmission();
    }
    t.Start();
}

void MainFrameLogic::Impl::MarkTransmitBoundary() {
    // In line with the channel's text: what it decoded before the switch ends
    // the line before the transmission, the echo's tail the line after it.
    modem_->MarkLineBreak(TransmitChannel());
    // The log gets its line end directly, while the views get theirs through the modem, in order
    // with the decoded text.
    rxLog_.Write('\r');
}

void MainFrameLogic::Impl::RestoreReceiveSide() {
    // Without the lock, the receive side returns to the last frequency and the transmit side stays
    // where it is. With the transmit frequency locked nothing is moved.
    if (!modem_->TxLocked()) {
        modem_->SetChannelFrequency(TransmitChannel(),
                                    static_cast<float>(modem_->Settings().lastFrequency),
                                    TuneTarget::Receive);
    }
}

// The window is told before the transmitter is keyed or unkeyed, so its colours are right for the
// text that follows.
void MainFrameLogic::Impl::SetPtt(bool on) {
    ui_.PttSwitched(on);
    peripherals_.SetPtt(on);
}

void MainFrameLogic::Impl::ShowError(std::string_view text, std::string_view caption) {
    ui_.ShowMessage(text, caption, MessageIcon::Error);
}

// Blocks the calling thread for the whole time unless the options skip waits.
void MainFrameLogic::Impl::Wait(std::chrono::milliseconds duration) {
    if (!options_.skipWaits) {
        std::this_thread::sleep_for(duration);
    }
}

// The member, the setting and the modem have to change together: bins are computed from the
// member, so a stale rate would place the cursors at wrong frequencies.
void MainFrameLogic::Impl::SampleRateChanged(int sampleRate) {
    sampleRate_ = sampleRate;
    settings_->soundSampleRate = sampleRate;
    modem_->SetSampleRate(sampleRate);
}

double MainFrameLogic::Impl::LevelAtBin(int bin) const {
    return levels_.SignalToNoiseAt(bin, sampleRate_, modem_->Settings().mode == ModemMode::Bpsk63);
}

std::optional<double> MainFrameLogic::Impl::SignalCentre(double hz, bool wide) const {
    // Rejects NaN, infinities, 0 and anything from half the sample rate up, none of which has a
    // usable bin.
    if (!std::isfinite(hz) || hz <= 0 || hz >= sampleRate_ / 2.0) {
        return std::nullopt;
    }
    const int bin = FreqToBin(hz, sampleRate_);
    const double centre = SnapToSignal(levels_, bin, {sampleRate_, false, true, false, wide});
    // Gets back the bin's own centre when there is nothing to snap to. The comparison is exact, so
    // this expression must stay the same calculation as the one behind SnapToSignal's result.
    if (centre == bin * static_cast<double>(sampleRate_) / kSpectrumFrameSize) {
        return std::nullopt;  // nothing stood out, or the bin is the centre itself
    }
    return centre;
}

bool MainFrameLogic::Impl::HoldsAudio() const {
    return history_.Exists();
}

void MainFrameLogic::Impl::StartReplay(int channel) {
    history_.StartReplay(channel);
}

// The modem changes these values while it runs, so they are collected from it at the end. Without
// a modem the settings stay as they are.
void MainFrameLogic::Impl::CopyEngineStateToSettings() {
    if (!modem_) {
        return;
    }
    MainSettings& s = *settings_;
    const ModemSettings& ms = modem_->Settings();
    s.mode = ModeNumber(ms.mode);
    s.invQpsk = ms.inverted;
    s.secondRxChannel = ms.dual;
    s.net = ms.net;
    s.afc = ms.afc;
    s.squelch = ms.squelch;
    s.sqThreshold = ms.squelchThreshold;
    s.lastFq = static_cast<float>(ms.lastFrequency);
    s.offset = static_cast<float>(ms.transmitOffset);
    s.freqMode = FrequencyModeNumber(ms.frequencyMode);
    s.receiver = ms.pskReceiver == PskReceiverKind::Weak ? 1 : 0;
}

// --- the frame: its parts and steps, all kept by Impl ---

MainFrameLogic::MainFrameLogic(FrameUi& ui, SoundDevice& device, FramePeripherals* peripherals,
                               MainFrameOptions options)
    : impl_(std::make_unique<Impl>(*this, ui, device, peripherals, std::move(options))) {
    // impl_ is assigned only after the Impl constructor has returned. The commands and other
    // programs call back through the frame, so creating them any earlier would go through a null
    // pointer.
    impl_->Finish();
}

MainFrameLogic::~MainFrameLogic() {
    // Done explicitly while impl_ is still in place, because the parts being shut down may call
    // the frame's methods.
    impl_->Shutdown();
}

WindowRect MainFrameLogic::InitialWindowRect(const WindowRect& screen, int titleBar) {
    return impl_->InitialWindowRect(screen, titleBar);
}
void MainFrameLogic::StartSound() {
    impl_->StartSound();
}
void MainFrameLogic::Tick() {
    impl_->Tick();
}
bool MainFrameLogic::ServiceSound(int maxCaptureBlocks) {
    return impl_->ServiceSound(maxCaptureBlocks);
}
bool MainFrameLogic::IdleDue() {
    return impl_->IdleDue();
}
void MainFrameLogic::SpectrumStep() {
    impl_->SpectrumStep();
}
// The captured sample count goes on growing during the new playing, so its end is announced again.
bool MainFrameLogic::PlayInputAgain() {
    return impl_->sound_->RestartRecording();
}
void MainFrameLogic::TuneChannel(int channel, double frequencyHz, bool replay) {
    impl_->TuneChannel(channel, frequencyHz, replay);
}
void MainFrameLogic::SetWaterfallAutoLevel(bool on) {
    impl_->SetWaterfallAutoLevel(on);
}
void MainFrameLogic::SetWaterfallReference(int db) {
    impl_->SetWaterfallReference(db);
}
void MainFrameLogic::SetWaterfallRange(int db) {
    impl_->SetWaterfallRange(db);
}
void MainFrameLogic::SaveWindowPlacement(const WindowPlacement& placement) {
    impl_->SaveWindowPlacement(placement);
}
void MainFrameLogic::StopSound() {
    impl_->StopSound();
}
FrameOtherPrograms& MainFrameLogic::OtherPrograms() {
    return *impl_->otherPrograms_;
}
FrameCommands& MainFrameLogic::Commands() {
    return *impl_->commands_;
}
StationFrequency& MainFrameLogic::Station() {
    return *impl_->station_;
}
// Stores the choice, puts it to use and tells the window at once instead of waiting for the next
// poll in Tick. An empty config means no radio.
void MainFrameLogic::ApplyRigSettings(const std::optional<HamlibDialConfig>& config) {
    impl_->rigSettings_->Set(config);
    impl_->station_->UseRig(config);
    impl_->ui_.StationFrequencyChanged();
}
// The stored choice, which can differ from the radio in use when the options supplied one at
// start.
std::optional<HamlibDialConfig> MainFrameLogic::RigSettings() const {
    return impl_->rigSettings_->Config();
}
ReportSettings& MainFrameLogic::Reporting() {
    return *impl_->reportSettings_;
}
StationReports& MainFrameLogic::Reports() {
    return *impl_->reports_;
}
// To be called after changes made through Reporting(), or after a new call sign, since the reports
// receive the call sign only when applied.
void MainFrameLogic::ApplyReportSettings() {
    impl_->reports_->Apply(impl_->settings_->call.Get());
    impl_->ui_.StationFrequencyChanged();
}
FramePeripherals& MainFrameLogic::Peripherals() {
    return impl_->peripherals_;
}
// The reference is good until the frame is destroyed; Shutdown destroys the settings after their
// last write.
MainSettings& MainFrameLogic::Settings() {
    return *impl_->settings_;
}
SettingsStore& MainFrameLogic::Store() {
    return impl_->store_;
}
ModemEngine& MainFrameLogic::Modem() {
    return *impl_->modem_;
}
SoundEngine& MainFrameLogic::Sound() {
    return *impl_->sound_;
}
SoundHistory& MainFrameLogic::History() {
    return impl_->history_;
}
SpectrumAnalyser& MainFrameLogic::Analyser() {
    return impl_->analyser_;
}
LevelHistory& MainFrameLogic::Levels() {
    return impl_->levels_;
}
const WaterfallLevel& MainFrameLogic::WaterfallLevels() const {
    return impl_->waterfallLevel_;
}
RxLog& MainFrameLogic::ReceiveLog() {
    return impl_->rxLog_;
}
int MainFrameLogic::SampleRate() const {
    return impl_->sampleRate_;
}
SoundState MainFrameLogic::SoundState() const {
    return impl_->sound_->State();
}
// Open to changes by the caller; the values are saved at shutdown, rounded to two decimals.
std::array<double, 5>& MainFrameLogic::Markers() {
    return impl_->markers_;
}
std::uint64_t MainFrameLogic::TickCount() const {
    return impl_->tickCounter_;
}
int MainFrameLogic::ImdBusy() const {
    return impl_->imdBusy_;
}
int MainFrameLogic::ImdChannel() const {
    return impl_->ImdChannel();
}
bool MainFrameLogic::FirstTickPending() const {
    return impl_->firstTickPending_;
}
const std::string& MainFrameLogic::Caption() const {
    return impl_->caption_;
}
BandActivity& MainFrameLogic::Band() {
    return impl_->band_;
}
std::uint64_t MainFrameLogic::CapturedSamples() const {
    return impl_->capturedSamples_;
}
int MainFrameLogic::TransmitChannel() const {
    return impl_->TransmitChannel();
}
double MainFrameLogic::ChannelFrequency(int channel) const {
    return impl_->ChannelFrequency(channel);
}
StatusInputs MainFrameLogic::StatusBarInputs(std::time_t now) const {
    return impl_->StatusBarInputs(now);
}
const CursorMeasurement& MainFrameLogic::Measure() const {
    return impl_->measure_;
}
// Takes a measurement from outside along the same path as SpectrumStep, including the IMD hold and
// the notice to the window.
void MainFrameLogic::CursorMeasured(const CursorMeasurement& m) {
    impl_->CursorMeasured(m);
}
bool MainFrameLogic::ImdHold() const {
    return impl_->imdHold_;
}
void MainFrameLogic::SetImdHold(bool hold) {
    impl_->SetImdHold(hold);
}
std::filesystem::path MainFrameLogic::ReceiveLogPath(const std::string& name) const {
    return impl_->ReceiveLogPath(name);
}

}  // namespace varkona
