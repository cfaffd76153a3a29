#include "app/MainFrameLogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/FirstStart.h"
#include "app/SoundDeviceSettings.h"
#include "base/AppPaths.h"
#include "spectrum/SnapSeek.h"

namespace varkona {

namespace {

constexpr const char* kUntitled = "Untitled";

std::string FormatMarker(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

MainFrameLogic::MainFrameLogic(FrameUi& ui, SoundDevice& device, FramePeripherals* peripherals,
                               MainFrameOptions options)
    : ui_(ui),
      peripherals_(peripherals != nullptr ? *peripherals : defaultPeripherals_),
      options_(std::move(options)),
      store_(options_.transientSettings      ? std::filesystem::path()
             : options_.settingsFile.empty() ? SettingsStore::DefaultPath()
                                             : options_.settingsFile) {
    // Every setting, read now in its fixed order.
    settings_ = std::make_unique<MainSettings>(store_, options_.colours);
    if (options_.adjustSettings) {
        options_.adjustSettings(*settings_);
    }
    MainSettings& s = *settings_;
    sampleRate_ = s.soundSampleRate;
    if (sampleRate_ < kMinSampleRate || sampleRate_ > kMaxSampleRate) {
        // A rate the modem cannot run at would leave the program deaf.
        sampleRate_ = kDefaultSampleRate;
        s.soundSampleRate = sampleRate_;
    }
    startupQuietTicks_ = kStartupQuietTicks;
    ReadMarkers();
    waterfallLevel_.SetManualReferenceDb(s.waterfallRefLevel);
    waterfallLevel_.SetRangeDb(s.waterfallRange);
    waterfallLevel_.SetAutomatic(s.waterfallAutoLevel != 0);

    peripherals_.BindSettings(s, store_);
    peripherals_.LoadBandTable();
    peripherals_.OpenRigPort();
    peripherals_.LoadMacros();

    // The modem engine, wired for the saved mode; channel A on "LastFq",
    // channel B 200 Hz above.
    ModemSettings ms;
    ms.mode = ModeFromNumber(s.mode);
    ms.inverted = s.invQpsk != 0;
    ms.dual = s.secondRxChannel != 0;
    ms.net = s.net != 0;
    ms.afc = s.afc != 0;
    ms.squelch = s.squelch != 0;
    ms.squelchThreshold = s.sqThreshold;
    ms.lastFrequency = s.lastFq;
    ms.transmitOffset = s.offset;
    ms.frequencyMode = FrequencyModeFromNumber(s.freqMode);
    ms.sampleRate = sampleRate_;
    ms.useCwId = s.useCwId != 0;
    ms.cwId = s.cwId.Get();
    ms.fastCwId = s.fastCwId;
    ms.pskReceiver = s.receiver == 1 ? PskReceiverKind::Weak : PskReceiverKind::Standard;
    modem_ = std::make_unique<ModemEngine>(ms);
    modem_->SetReceiveText(this);
    modem_->SetSpectrum(this);
    modem_->SetSoundHistory(this);
    modem_->SetObserver(this);

    OpenReceiveLogAtStart();

    if (s.soundHistory >= 1) {
        history_.Create(s.soundHistory, sampleRate_);
    }
    SoundEngineHost& host = *this;
    sound_ = std::make_unique<SoundEngine>(device, host, &analyser_, &history_, sampleRate_);
    sound_->SetDevices(s.mixerDevice, s.mixerDeviceOut);
    // The cards chosen by name, wherever they sit in today's list.
    LoadSoundDeviceChoice(s, *sound_);

    commands_ = std::make_unique<FrameCommands>(*this, ui_);

    peripherals_.CreateLinkServer();
    caption_ = std::string(kUntitled) + " - " + kProgramName;
    ui_.SetCaption(caption_);
}

MainFrameLogic::~MainFrameLogic() {
    StopSound();
    peripherals_.TerminateCatProgram();
    peripherals_.DestroyLinkServer();
    history_.Discard();
    if (settings_->portNumber != 0) {
        peripherals_.CloseRigPort();
    }
    CopyEngineStateToSettings();
    sound_.reset();
    modem_.reset();
    rxLog_.Close();

    // Markers and every changed setting, in one rewrite of the file.
    SettingsStore::Batch batch(store_);
    WriteMarkers();
    settings_->WriteBackAll();
    const bool written = batch.Finish();
    if (!written && !store_.Path().empty()) {
        std::fprintf(stderr, "varkona: settings not saved: %s\n", store_.LastError().c_str());
    }
    settings_.reset();
}

void MainFrameLogic::ReadMarkers() {
    for (int i = 0; i < static_cast<int>(markers_.size()); ++i) {
        markers_[static_cast<std::size_t>(i)] =
            SettingReal::ParseLeading(store_.ReadString("Markers", std::to_string(i), "0"));
    }
}

void MainFrameLogic::WriteMarkers() {
    for (int i = 0; i < static_cast<int>(markers_.size()); ++i) {
        store_.WriteString("Markers", std::to_string(i),
                           FormatMarker(markers_[static_cast<std::size_t>(i)]));
    }
}

std::filesystem::path MainFrameLogic::ReceiveLogPath(const std::string& name) const {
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

void MainFrameLogic::OpenReceiveLogAtStart() {
    MainSettings& s = *settings_;
    if (s.rxLogOpen != 1) {
        return;
    }
    const std::string name = s.rxLogFile;
    if (name.empty() || !rxLog_.Open(ReceiveLogPath(name).string())) {
        ui_.ShowMessage("Cannot open " + name, kProgramName, MessageIcon::Exclamation);
        s.rxLogOpen = 0;
        s.rxLogFile = std::string();
    }
}

WindowRect MainFrameLogic::InitialWindowRect(const WindowRect& screen, int titleBar) {
    const MainSettings& s = *settings_;
    const int availW = std::max(screen.width, 1);
    const int availH = std::max(screen.height - titleBar, 1);
    WindowRect r;
    if (!store_.ReadRaw("Window", "Width") && !store_.ReadRaw("Window", "Height")) {
        r.width = std::min(availW, std::max(availW * 7 / 10, 1024));
        r.height = std::min(availH, std::max(availH * 7 / 10, 700));
        r.left = screen.left + (availW - r.width) / 2;
        r.top = screen.top + titleBar + (availH - r.height) / 2;
        return r;
    }
    r.width = std::clamp<int>(s.width, 1, availW);
    r.height = std::clamp<int>(s.height, 1, availH);
    r.left = std::clamp<int>(s.posX, screen.left, screen.left + availW - r.width);
    r.top =
        std::clamp<int>(s.posY, screen.top + titleBar, screen.top + titleBar + availH - r.height);
    return r;
}

void MainFrameLogic::StartSound() {
    soundStopped_ = false;
    sound_->Start();
    peripherals_.AdviseAll();
}

void MainFrameLogic::StopSound() {
    if (soundStopped_ || !sound_) {
        return;
    }
    soundStopped_ = true;
    sound_->SoundOff();
}

void MainFrameLogic::SaveWindowPlacement(const WindowPlacement& p) {
    MainSettings& s = *settings_;
    s.isMinimized = p.minimized ? 1 : 0;
    s.isMaximized = p.maximized ? 1 : 0;
    s.posX = p.normal.left;
    s.posY = p.normal.top;
    s.width = p.normal.width;
    s.height = p.normal.height;
}

int MainFrameLogic::TransmitChannel() const {
    return modem_->TransmitChannel();
}

double MainFrameLogic::ChannelFrequency(int channel) const {
    return modem_->Channel(channel).channelFrequency;
}

void MainFrameLogic::PerformModeCommand(ModemMode mode) {
    if (ModemEngine::IsSelectableMode(mode)) {
        modem_->SelectMode(mode);
    }
}

void MainFrameLogic::ModeSelected(ModemMode mode) {
    settings_->mode = ModeNumber(mode);
    ui_.ModeSelected(mode);
}

void MainFrameLogic::FirstTick() {
    MainSettings& s = *settings_;
    ui_.RestoreWindowState(s.isMinimized == 1, s.isMaximized == 1);
    PerformModeCommand(ModeFromNumber(s.mode));
    ui_.ClearReceiveViews();
    commands_->SecondChannelLayout();
    firstTickPending_ = false;
    if (FirstStartWanted(store_, s)) {
        ui_.OpenFirstStart();
    } else if (s.call.Get().empty()) {
        ui_.OpenPersonalData();
    }
}

void MainFrameLogic::Tick() {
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
    if (modem_->Settings().afc && sound_->State() == kSoundReceive && !replaying) {
        modem_->RunAfc();
        NoteAfcFrequencies();
    }
    peripherals_.CheckCatProgram();
    inTick_ = false;
}

bool MainFrameLogic::ServiceSound(int maxCaptureBlocks) {
    const bool more = sound_->ServiceDevice(maxCaptureBlocks);
    CheckInputEnd();
    return more;
}

void MainFrameLogic::CheckInputEnd() {
    SoundDevice& device = sound_->Device();
    if (sound_->State() != kSoundReceive || !device.CaptureOpen() || !device.CaptureFinished() ||
        device.CaptureBlockWaiting()) {
        return;
    }
    // Once per playing: a transmission resumes capture at the end, which
    // delivers nothing new and is not reported again.
    if (inputEndReportedAt_ == capturedSamples_) {
        return;
    }
    inputEndReportedAt_ = capturedSamples_;
    const auto names = device.InputDeviceNames();
    ui_.InputEnded(names.empty() ? std::string_view() : std::string_view(names.front()));
}

bool MainFrameLogic::IdleDue() {
    const std::int64_t each = std::max<std::int32_t>(settings_->idleEach, 1);
    const auto before = idleCounter_++;
    return before % static_cast<std::uint64_t>(each) == 0;
}

void MainFrameLogic::SpectrumStep() {
    const bool separator = separatorPending_;
    separatorPending_ = false;
    const float* shown = nullptr;
    if (separator) {
        levels_.StoreLine({}, kSpectrumBins);  // the history moves on without a line
    } else {
        const auto& line = analyser_.ComputeLevelLine(settings_->fftWindow);
        levels_.StoreLine(line, kSpectrumBins);
        waterfallLevel_.Track(line, sampleRate_);
        shown = line.data();
    }
    analyser_.ClearReady();
    commands_->SeekStep();
    // The first cursor is measured, or the second one when exactly one of
    // transmit swap and IMD measurement is on.
    const bool other = modem_->TransmitSwapped() != modem_->ImdActive();
    const int measured = modem_->CursorsSwapped() != other ? 1 : 0;
    const int bin = FreqToBin(modem_->Channel(measured).channelFrequency, sampleRate_);
    CursorMeasured(levels_.CursorMeasure(bin, sampleRate_));
    ui_.SpectrumLine(shown, kSpectrumBins);
}

void MainFrameLogic::SetWaterfallAutoLevel(bool on) {
    waterfallLevel_.SetAutomatic(on);
    settings_->waterfallAutoLevel = on ? 1 : 0;
    settings_->waterfallRefLevel = waterfallLevel_.ManualReferenceDb();
}

void MainFrameLogic::SetWaterfallReference(int db) {
    waterfallLevel_.SetManualReferenceDb(db);
    settings_->waterfallRefLevel = waterfallLevel_.ManualReferenceDb();
}

void MainFrameLogic::SetWaterfallRange(int db) {
    waterfallLevel_.SetRangeDb(db);
    settings_->waterfallRange = waterfallLevel_.RangeDb();
}

void MainFrameLogic::CursorMeasured(const CursorMeasurement& m) {
    const float held = measure_.imd;
    measure_ = m;
    if (imdHold_) {
        measure_.imd = held;
    }
    ui_.CursorMeasured(m);
}

void MainFrameLogic::SetImdHold(bool hold) {
    if (hold != imdHold_) {
        imdHold_ = hold;
        ui_.UpdateStatusBar();
    }
}

StatusInputs MainFrameLogic::StatusBarInputs(std::time_t now) const {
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
    in.showSoundFq = s.showSoundFq == 1;
    in.flashingTx = s.flashingTx == 1;
    in.squelch = m.Settings().squelch;
    in.afc = m.Settings().afc;
    in.snap = s.snap == 1;
    in.utc = s.utc == 1;
    in.mode = m.Mode();
    in.invQpsk = m.Inverted();
    in.dual = m.Dual();
    in.alwaysShowImd = s.alwaysShowImd == 1;
    in.imd = measure_.imd;
    in.signalToNoise = measure_.signalToNoise;
    in.imdHold = imdHold_;
    in.imdBusy = imdBusy_;
    in.tick = tickCounter_;
    in.now = now;
    return in;
}

void MainFrameLogic::DrawTransmitSeparator() {
    separatorPending_ = true;
    ui_.DrawTransmitSeparator();
}

void MainFrameLogic::StopSeekAndScan() {
    if (commands_) {
        commands_->StopScan();
    }
}

void MainFrameLogic::ResetFinalBufferMarker() {
    // The restarted playback begins the transmission again from its lead-in.
    modem_->GetTransmitter().Start();
}

void MainFrameLogic::TuneChannel(int channel, double frequencyHz, bool replay) {
    modem_->SetChannelFrequency(channel, static_cast<float>(frequencyHz),
                                kTuneTransmit | kTuneReceive, replay);
}

// --- sound engine host ---

void MainFrameLogic::ProcessBlock(std::span<const std::int16_t> samples, unsigned channelMask) {
    modem_->ProcessBlock(samples, channelMask);
    if (!sound_->Replaying()) {
        band_.Process(samples);  // nothing while the panel is closed
        capturedSamples_ += samples.size();
        clockTenths_ += samples.size() * 10;
    }
}

void MainFrameLogic::TransferDecodedText(TransferEvent event) {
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
    while (clockTenths_ >= period) {
        clockTenths_ -= period;
        Tick();
    }
}

void MainFrameLogic::AfterReplayChunk() {
    if (modem_->Settings().afc) {
        modem_->RunAfc();
        NoteAfcFrequencies();
    }
}

int MainFrameLogic::ImdChannel() const {
    const bool b = modem_->TransmitSwapped() != modem_->CursorsSwapped();
    return (b != modem_->ImdActive()) ? 1 : 0;
}

void MainFrameLogic::ImdIdleStep() {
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
    if (imdBusy_ != 0) {
        --imdBusy_;
    }
}

void MainFrameLogic::NoteAfcFrequencies() {
    // A bookmark near a channel follows the station as the AFC follows it.
    commands_->NoteFrequency(static_cast<int>(modem_->Channel(0).channelFrequency), true);
    if (modem_->Dual()) {
        commands_->NoteFrequency(static_cast<int>(modem_->Channel(1).channelFrequency), true);
    }
}

void MainFrameLogic::TransmitChannelSquelchClosed() {
    if (commands_) {
        commands_->ScanSquelchClosed();
    }
}

void MainFrameLogic::ServicePendingEvents() {
    ui_.ServicePendingEvents();
}

bool MainFrameLogic::RefillPlayback(int bufferIndex, std::span<std::int16_t> buffer) {
    (void)bufferIndex;
    return modem_->GetTransmitter().Refill(buffer) == RefillResult::Queued;
}

bool MainFrameLogic::TransmitAllowed() {
    // Nothing goes on the air without the operator's call sign.
    if (settings_->call.Get().empty()) {
        ui_.ShowMessage("Your callsign is not set!", "", MessageIcon::Exclamation);
        ui_.OpenPersonalData();
        return false;
    }
    return modem_->EncoderFor(modem_->Mode()) != nullptr;
}

void MainFrameLogic::PrepareTransmission() {
    Transmitter& t = modem_->GetTransmitter();
    if (TransmitTextSource* text = t.TextSource()) {
        text->PrepareTransmission();
    }
    t.Start();
}

void MainFrameLogic::MarkTransmitBoundary() {
    // In line with the channel's text: what it decoded before the switch ends
    // the line before the transmission, the echo's tail the line after it.
    modem_->MarkLineBreak(TransmitChannel());
    rxLog_.Write('\r');
}

void MainFrameLogic::RestoreReceiveSide() {
    if (!modem_->TxLocked()) {
        modem_->SetChannelFrequency(
            TransmitChannel(), static_cast<float>(modem_->Settings().lastFrequency), kTuneReceive);
    }
}

void MainFrameLogic::SetPtt(bool on) {
    ui_.PttSwitched(on);
    peripherals_.SetPtt(on);
}

void MainFrameLogic::ShowError(std::string_view text, std::string_view caption) {
    ui_.ShowMessage(text, caption, MessageIcon::Error);
}

void MainFrameLogic::Wait(std::chrono::milliseconds duration) {
    if (!options_.skipWaits) {
        std::this_thread::sleep_for(duration);
    }
}

void MainFrameLogic::SampleRateChanged(int sampleRate) {
    sampleRate_ = sampleRate;
    settings_->soundSampleRate = sampleRate;
    modem_->SetSampleRate(sampleRate);
}

double MainFrameLogic::LevelAtBin(int bin) const {
    return levels_.SignalToNoiseAt(bin, sampleRate_, modem_->Settings().mode == ModemMode::Bpsk63);
}

std::optional<double> MainFrameLogic::SignalCentre(double hz, bool wide) const {
    if (!std::isfinite(hz) || hz <= 0 || hz >= sampleRate_ / 2.0) {
        return std::nullopt;
    }
    const int bin = FreqToBin(hz, sampleRate_);
    const double centre = SnapToSignal(levels_, bin, {sampleRate_, false, true, false, wide});
    if (centre == bin * static_cast<double>(sampleRate_) / kSpectrumFrameSize) {
        return std::nullopt;  // nothing stood out, or the bin is the centre itself
    }
    return centre;
}

bool MainFrameLogic::HoldsAudio() const {
    return history_.Exists();
}

void MainFrameLogic::StartReplay(int channel) {
    history_.StartReplay(channel);
}

void MainFrameLogic::CopyEngineStateToSettings() {
    if (!modem_) {
        return;
    }
    MainSettings& s = *settings_;
    const ModemSettings& ms = modem_->Settings();
    s.mode = ModeNumber(ms.mode);
    s.invQpsk = ms.inverted ? 1 : 0;
    s.secondRxChannel = ms.dual ? 1 : 0;
    s.net = ms.net ? 1 : 0;
    s.afc = ms.afc ? 1 : 0;
    s.squelch = ms.squelch ? 1 : 0;
    s.sqThreshold = ms.squelchThreshold;
    s.lastFq = static_cast<float>(ms.lastFrequency);
    s.offset = static_cast<float>(ms.transmitOffset);
    s.freqMode = FrequencyModeNumber(ms.frequencyMode);
    s.receiver = ms.pskReceiver == PskReceiverKind::Weak ? 1 : 0;
}

}  // namespace varkona
