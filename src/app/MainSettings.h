#pragma once

#include <cstdint>

#include "base/SettingBool.h"
#include "base/SettingInt.h"
#include "base/SettingReal.h"
#include "base/SettingString.h"
#include "base/SettingsStore.h"

namespace varkona {

// The desktop's colours that some settings take as defaults, as colour
// references (red + 256 x green + 65536 x blue). The window passes the
// palette's current values; headless runs keep these.
struct SystemColours {
    std::int32_t window = 0xFFFFFF;  // white
    std::int32_t menu = 0xF0F0F0;    // light grey
};

// Every setting the main frame owns, read from the store in this order when
// made (later defaults may depend on earlier values) and written back, where
// changed, when destroyed. Members are named after their keys; the on/off
// ones are SettingBool (stored "1"/"0").
struct MainSettings {
    MainSettings(SettingsStore& store, const SystemColours& colours = {});
    MainSettings(const MainSettings&) = delete;
    MainSettings& operator=(const MainSettings&) = delete;
    // Writes back every changed setting in one rewrite of the file.
    ~MainSettings();

    // Writes back every changed setting at once, in one rewrite of the file;
    // false when that write failed (the store's LastError() says why).
    bool WriteBackAll();

    SettingsStore& store;

    SettingInt idleEach;          // Misc/IdleEach: idle processing on every N-th idle call
    SettingInt fourband;          // Port/Fourband: 0 none, 1 four-band code, 2 two-band code
    SettingBool secondRxChannel;  // Misc/SecondRxChannel
    SettingBool splitRxVertical;  // Misc/SplitRxVertical
    SettingInt fftWindow;         // Misc/FFTWindow
    SettingInt logPrecision;      // Misc/LogPrecision
    SettingInt bandIndex;         // Pages/BandIndex
    SettingInt rxFontColorT;      // Font/RxFontColorT
    SettingInt rxFontColorB;      // Font/RxFontColorB
    SettingInt txFontColor;       // Font/TxFontColor
    SettingInt rxBgColor;         // Font/RxBgColor
    SettingInt rx2BgColor;        // Font/Rx2BgColor
    SettingInt txBgColor;         // Font/TxBgColor
    SettingBool utc;              // Misc/UTC
    SettingInt mode;              // Misc/Mode: 0, 1, 2, 4, 10, 11
    SettingBool invQpsk;          // Misc/InvQPSK
    SettingBool squelch;          // Sound/Squelch
    SettingBool simpleTxEdit;  // Misc/SimpleTxEdit1: on = sent text stays editable, NOT underlined
    SettingBool markUnsent;    // Misc/MarkUnsentText: queue style marks what waits to be sent
    SettingBool flashingTx;    // Misc/FlashingTX
    SettingBool showSoundFq;   // Misc/ShowSoundFq
    SettingBool rxLogOpen;     // Misc/RxLogOpen
    SettingString rxLogFile;   // Misc/RxLogFile
    SettingBool showSplash;    // Window/ShowSplash
    SettingInt sourceVolume;   // Sound device/SourceVolume
    SettingInt masterOutVolume;    // Sound device/MasterOutVolume
    SettingInt waveVolume;         // Sound device/WaveVolume
    SettingInt masterInVolume;     // Sound device/MasterInVolume
    SettingInt source;             // Sound device/Source
    SettingBool selectSource;      // Sound device/SelectSource
    SettingBool volumeCtrl;        // Sound device/VolumeCtrl
    SettingInt mixerDevice;        // Sound device/MixerDevice: -1 the preferred device
    SettingInt mixerDeviceOut;     // Sound device/MixerDeviceOut: defaults to MixerDevice
    SettingInt posX;               // Window/PosX
    SettingInt posY;               // Window/PosY
    SettingInt width;              // Window/Width
    SettingInt height;             // Window/Height
    SettingInt rxPaneHeight;       // Window/RxPaneHeight
    SettingInt txPaneHeight;       // Window/TxPaneHeight
    SettingInt spectrumHeight;     // Window/SpectrumHeight
    SettingInt waterfallSpan;      // Window/WaterfallSpan: 0 whole band .. 4 one column per bin
    SettingBool isMinimized;       // Window/IsMinimized
    SettingBool isMaximized;       // Window/IsMaximized
    SettingInt portNumber;         // Port/Number: 0 none, 1-9 COM slots, 10 CAT program
    SettingBool snap;              // Sound/Snap
    SettingBool afc;               // Sound/AFC
    SettingBool net;               // Sound/Net1
    SettingInt animationSpeed;     // Misc/AnimationSpeed
    SettingBool seekAnimation;     // Misc/SeekAnimation
    SettingBool arrowsForSeek;     // Misc/ArrowsForSeek
    SettingInt sqThreshold;        // Sound/SqThreshold: 0-31
    SettingReal lastFq;            // Sound/LastFq: hertz
    SettingInt receiver;           // Sound/Receiver: PSK receiver, 0 standard, 1 weak-signal
    SettingReal offset;            // Sound/Offset: hertz
    SettingInt freqMode;           // View/FreqMode
    SettingBool rtsAsPtt;          // Port/RtsAsPtt
    SettingBool dtrAsPtt;          // Port/DtrAsPtt
    SettingBool useIcomCiv;        // Port/UseIcomCIV
    SettingInt serialSpeed;        // Port/SerialSpeed
    SettingInt icomAddr;           // Port/IcomAddr
    SettingBool alwaysShowImd;     // Misc/AlwaysShowIMD1
    SettingString call;            // Station/Call
    SettingString qth;             // Station/QTH
    SettingString name;            // Station/Name
    SettingString cwId;            // Station/CWID: defaults to "de <call> sk"
    SettingBool useCwId;           // Station/UseCWID
    SettingInt fastCwId;           // Station/FastCwId: 0 fast, 1 slow
    SettingBool showBookMarks;     // Misc/ShowBookMarks
    SettingBool autoBookMarks;     // Misc/AutoBookMarks1
    SettingInt scanType;           // Misc/ScanType
    SettingInt scanDwell;          // Misc/ScanDwell: seconds
    SettingBool scanMarkTime;      // Misc/ScanMarkTime
    SettingBool scanMarkFq;        // Misc/ScanMarkFq
    SettingInt soundHistory;       // Misc/SoundHistory: seconds, 0 or less none
    SettingBool scanSoundHistory;  // Misc/ScanSoundHistory
    SettingInt soundSampleRate;    // Misc/SoundSampleRate: hertz
    SettingBool phaseScope;        // Misc/PhaseScope
    SettingBool oldPhaseScope;     // Misc/OldPhaseScope
    SettingInt phaseScopeSize;     // Misc/PhaseScopeSize
    SettingBool clearOnEsc;        // Misc/ClearOnEsc

    // The sound card by its stable name beside the ids above (the name wins,
    // so a choice survives a reboot and another plug order), and the mixer
    // report switch.
    SettingString mixerDeviceName;     // Sound device/MixerDeviceName
    SettingString mixerDeviceOutName;  // Sound device/MixerDeviceOutName
    SettingBool dumpMixer;             // Sound device/DumpMixer: write mixerdmp.txt

    // The waterfall's level controls.
    SettingBool waterfallAutoLevel;  // Window/WaterfallAutoLevel: the level follows the noise floor
    SettingInt waterfallRefLevel;    // Window/WaterfallRefLevel: dB drawn darkest (manual level)
    SettingInt waterfallRange;       // Window/WaterfallRange: dB across the palette
};

}  // namespace varkona
