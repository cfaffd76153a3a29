/*
 * Fills the program's settings from the store when constructed, repairs values that could upset
 * later computation, and hands them back to the store at the end. Construction runs in two stages:
 * the members are read one by one, each with its section, key and default, and then the
 * constructor body corrects a few of them in place. From then on the members are the working
 * copies, and the store sees a change only when a write-back runs. That happens on request or on
 * destruction, and both take the same path, so the store must outlive this object.
 */
#include "app/MainSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Appearance.h"
#include "audio/SoundEngine.h"
#include "spectrum/WaterfallLevel.h"

namespace varkona {

namespace {

// Clamps a finite value to lo..hi and replaces NaN or an infinity with the fallback. The finite
// test has to come first: NaN compares false with both bounds, so std::clamp alone would hand it
// straight back. The fallback is returned unclamped, so callers pass one that already lies in the
// range.
float HeldTo(float value, float lo, float hi, float fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

// C++ initialises members in the order the header declares them, whatever the order of this list,
// so a member used in another's default must be declared before it. The output mixer takes the
// input mixer's value this way: with MixerDevice 3 and no MixerDeviceOut, both are 3. The CW
// identification is built from the call as just read, and changing the call later does not rebuild
// it. Font colours pack red lowest: 64 is a dark red, 16384 (64 x 256) a dark green and 4194304
// (64 x 65536) a dark blue.
MainSettings::MainSettings(SettingsStore& s, const SystemColours& colours)
    : store(s),
      idleEach(s, "Misc", "IdleEach", 16),
      fourband(s, "Port", "Fourband", 0),
      secondRxChannel(s, "Misc", "SecondRxChannel", false),
      splitRxVertical(s, "Misc", "SplitRxVertical", false),
      fftWindow(s, "Misc", "FFTWindow", 2),
      logPrecision(s, "Misc", "LogPrecision", 1),
      bandIndex(s, "Pages", "BandIndex", 4),
      rxFontColorT(s, "Font", "RxFontColorT", 64),
      rxFontColorB(s, "Font", "RxFontColorB", 4194304),
      txFontColor(s, "Font", "TxFontColor", 16384),
      rxBgColor(s, "Font", "RxBgColor", colours.window),
      rx2BgColor(s, "Font", "Rx2BgColor", colours.menu),
      txBgColor(s, "Font", "TxBgColor", colours.window),
      utc(s, "Misc", "UTC", true),
      mode(s, "Misc", "Mode", 0),
      invQpsk(s, "Misc", "InvQPSK", false),
      squelch(s, "Sound", "Squelch", false),
      simpleTxEdit(s, "Misc", "SimpleTxEdit1", true),
      markUnsent(s, "Misc", "MarkUnsentText", true),
      flashingTx(s, "Misc", "FlashingTX", true),
      showSoundFq(s, "Misc", "ShowSoundFq", false),
      rxLogOpen(s, "Misc", "RxLogOpen", false),
      rxLogFile(s, "Misc", "RxLogFile", "RxLog.txt"),
      showSplash(s, "Window", "ShowSplash", false),
      sourceVolume(s, "Sound device", "SourceVolume", 127),
      masterOutVolume(s, "Sound device", "MasterOutVolume", 127),
      waveVolume(s, "Sound device", "WaveVolume", 127),
      masterInVolume(s, "Sound device", "MasterInVolume", 127),
      source(s, "Sound device", "Source", 1),
      selectSource(s, "Sound device", "SelectSource", true),
      volumeCtrl(s, "Sound device", "VolumeCtrl", false),
      mixerDevice(s, "Sound device", "MixerDevice", -1),
      mixerDeviceOut(s, "Sound device", "MixerDeviceOut", mixerDevice),
      posX(s, "Window", "PosX", 1),
      posY(s, "Window", "PosY", 3),
      width(s, "Window", "Width", 638),
      height(s, "Window", "Height", 448),
      rxPaneHeight(s, "Window", "RxPaneHeight", 121),
      txPaneHeight(s, "Window", "TxPaneHeight", 40),
      spectrumHeight(s, "Window", "SpectrumHeight", 60),
      waterfallSpan(s, "Window", "WaterfallSpan", 0),
      isMinimized(s, "Window", "IsMinimized", false),
      isMaximized(s, "Window", "IsMaximized", false),
      portNumber(s, "Port", "Number", 0),
      snap(s, "Sound", "Snap", true),
      afc(s, "Sound", "AFC", true),
      net(s, "Sound", "Net1", true),
      animationSpeed(s, "Misc", "AnimationSpeed", 40),
      seekAnimation(s, "Misc", "SeekAnimation", false),
      arrowsForSeek(s, "Misc", "ArrowsForSeek", false),
      sqThreshold(s, "Sound", "SqThreshold", 20),
      lastFq(s, "Sound", "LastFq", 1000.0),
      receiver(s, "Sound", "Receiver", 1),
      offset(s, "Sound", "Offset", 0.0),
      freqMode(s, "View", "FreqMode", 0),
      rtsAsPtt(s, "Port", "RtsAsPtt", true),
      dtrAsPtt(s, "Port", "DtrAsPtt", true),
      useIcomCiv(s, "Port", "UseIcomCIV", false),
      serialSpeed(s, "Port", "SerialSpeed", 1200),
      icomAddr(s, "Port", "IcomAddr", 4),
      alwaysShowImd(s, "Misc", "AlwaysShowIMD1", false),
      call(s, "Station", "Call", ""),
      qth(s, "Station", "QTH", ""),
      name(s, "Station", "Name", ""),
      cwId(s, "Station", "CWID", "de " + call.Get() + " sk"),
      useCwId(s, "Station", "UseCWID", false),
      fastCwId(s, "Station", "FastCwId", 1),
      showBookMarks(s, "Misc", "ShowBookMarks", true),
      autoBookMarks(s, "Misc", "AutoBookMarks1", false),
      scanType(s, "Misc", "ScanType", 1),
      scanDwell(s, "Misc", "ScanDwell", 10),
      scanMarkTime(s, "Misc", "ScanMarkTime", true),
      scanMarkFq(s, "Misc", "ScanMarkFq", true),
      soundHistory(s, "Misc", "SoundHistory", 20),
      scanSoundHistory(s, "Misc", "ScanSoundHistory", false),
      soundSampleRate(s, "Misc", "SoundSampleRate", 11025),
      phaseScope(s, "Misc", "PhaseScope", true),
      oldPhaseScope(s, "Misc", "OldPhaseScope", false),
      phaseScopeSize(s, "Misc", "PhaseScopeSize", 60),
      clearOnEsc(s, "Misc", "ClearOnEsc", false),
      mixerDeviceName(s, "Sound device", "MixerDeviceName", ""),
      mixerDeviceOutName(s, "Sound device", "MixerDeviceOutName", ""),
      dumpMixer(s, "Sound device", "DumpMixer", false),
      waterfallAutoLevel(s, "Window", "WaterfallAutoLevel", true),
      waterfallRefLevel(s, "Window", "WaterfallRefLevel", WaterfallLevel::kFixedReferenceDb),
      waterfallRange(s, "Window", "WaterfallRange", WaterfallLevel::kDefaultRangeDb) {
    // A hand-edited or damaged file may hold anything: the values the modem
    // computes with are held to what they can mean.
    sqThreshold = std::clamp<std::int32_t>(sqThreshold, 0, 31);
    // A stored 7 becomes 4 and -1 becomes 0. The template argument is spelled out because the
    // setting object and the plain bounds have different types, from which std::clamp could not
    // deduce one.
    waterfallSpan = std::clamp<std::int32_t>(waterfallSpan, 0, 4);
    // The limits come from WaterfallLevel, as does the default, so a change there carries over to
    // what is accepted here.
    waterfallRefLevel = std::clamp<std::int32_t>(waterfallRefLevel, WaterfallLevel::kMinReferenceDb,
                                                 WaterfallLevel::kMaxReferenceDb);
    waterfallRange = std::clamp<std::int32_t>(waterfallRange, WaterfallLevel::kMinRangeDb,
                                              WaterfallLevel::kMaxRangeDb);
    // Half the sample rate is the highest audio frequency that sampling can represent. The bound
    // uses the highest rate, not the soundSampleRate setting. A stored -5 becomes 0, while NaN
    // becomes 1000, the same as the default for a missing key.
    lastFq = HeldTo(lastFq, 0.0f, kMaxSampleRate / 2.0f, 1000.0f);
    // An offset may go either way, so the range is symmetric about zero, and an unusable value
    // means no offset.
    offset = HeldTo(offset, -kMaxSampleRate / 2.0f, kMaxSampleRate / 2.0f, 0.0f);
    // The call shows and goes out in upper case, whoever wrote the file.
    if (std::string own = NormaliseCall(call.Get()); own != call.Get()) {
        // The corrected spelling now differs from the stored one, so it counts as a change for the
        // next write-back.
        call = own;
    }
}

// The body runs before any member is destroyed, so every setting can still be read here. The
// result is dropped because a destructor has no way to return it; a caller that must know whether
// saving worked calls WriteBackAll() itself beforehand.
MainSettings::~MainSettings() {
    WriteBackAll();
}

// A new setting needs its line here as well as its declaration and its constructor entry, or this
// rewrite leaves it out.
bool MainSettings::WriteBackAll() {
    // Opened before the first WriteBack() so that the changes below are gathered into a single
    // rewrite instead of one for each setting.
    SettingsStore::Batch batch(store);
    idleEach.WriteBack();
    fourband.WriteBack();
    secondRxChannel.WriteBack();
    splitRxVertical.WriteBack();
    fftWindow.WriteBack();
    logPrecision.WriteBack();
    bandIndex.WriteBack();
    rxFontColorT.WriteBack();
    rxFontColorB.WriteBack();
    txFontColor.WriteBack();
    rxBgColor.WriteBack();
    rx2BgColor.WriteBack();
    txBgColor.WriteBack();
    utc.WriteBack();
    mode.WriteBack();
    invQpsk.WriteBack();
    squelch.WriteBack();
    simpleTxEdit.WriteBack();
    markUnsent.WriteBack();
    flashingTx.WriteBack();
    showSoundFq.WriteBack();
    rxLogOpen.WriteBack();
    rxLogFile.WriteBack();
    showSplash.WriteBack();
    sourceVolume.WriteBack();
    masterOutVolume.WriteBack();
    waveVolume.WriteBack();
    masterInVolume.WriteBack();
    source.WriteBack();
    selectSource.WriteBack();
    volumeCtrl.WriteBack();
    mixerDevice.WriteBack();
    mixerDeviceOut.WriteBack();
    mixerDeviceName.WriteBack();
    mixerDeviceOutName.WriteBack();
    dumpMixer.WriteBack();
    waterfallAutoLevel.WriteBack();
    waterfallRefLevel.WriteBack();
    waterfallRange.WriteBack();
    posX.WriteBack();
    posY.WriteBack();
    width.WriteBack();
    height.WriteBack();
    rxPaneHeight.WriteBack();
    txPaneHeight.WriteBack();
    spectrumHeight.WriteBack();
    waterfallSpan.WriteBack();
    isMinimized.WriteBack();
    isMaximized.WriteBack();
    portNumber.WriteBack();
    snap.WriteBack();
    afc.WriteBack();
    net.WriteBack();
    animationSpeed.WriteBack();
    seekAnimation.WriteBack();
    arrowsForSeek.WriteBack();
    sqThreshold.WriteBack();
    lastFq.WriteBack();
    receiver.WriteBack();
    offset.WriteBack();
    freqMode.WriteBack();
    rtsAsPtt.WriteBack();
    dtrAsPtt.WriteBack();
    useIcomCiv.WriteBack();
    serialSpeed.WriteBack();
    icomAddr.WriteBack();
    alwaysShowImd.WriteBack();
    call.WriteBack();
    qth.WriteBack();
    name.WriteBack();
    cwId.WriteBack();
    useCwId.WriteBack();
    fastCwId.WriteBack();
    showBookMarks.WriteBack();
    autoBookMarks.WriteBack();
    scanType.WriteBack();
    scanDwell.WriteBack();
    scanMarkTime.WriteBack();
    scanMarkFq.WriteBack();
    soundHistory.WriteBack();
    scanSoundHistory.WriteBack();
    soundSampleRate.WriteBack();
    phaseScope.WriteBack();
    oldPhaseScope.WriteBack();
    phaseScopeSize.WriteBack();
    clearOnEsc.WriteBack();
    // Finishing explicitly, rather than leaving it to the end of the scope, is what yields the
    // success flag for the caller.
    return batch.Finish();
}

}  // namespace varkona
