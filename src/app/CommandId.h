#pragma once

namespace varkona {

// Every command of the program, by the identifier its menus, keys, the status
// bar and macros share. The values are stable: settings and macro files never
// store them, but the status bar and the macro host compare them.
enum class CommandId : int {
    None = 0,
    // File
    Print = 57607,
    PrintPreview = 57609,
    PrintSetup = 57606,
    OpenRxLog = 32871,
    CloseRxLog = 32872,
    SaveLastSeconds = 33028,
    SendFile = 32933,
    Exit = 57665,
    // Edit
    Undo = 57643,
    Cut = 57635,
    Copy = 57634,
    Paste = 57637,
    InsertEnd = 32800,
    // Clear
    ClearA = 33036,
    ClearB = 33037,
    ClearTx = 33038,
    ClearAll = 33044,
    ClearCurrent = 32916,
    // Mode
    Bpsk31 = 32773,
    Qpsk31 = 32774,
    Fsk31 = 32781,
    Bpsk63 = 33054,
    Fsk63 = 33052,
    Pactor = 33051,
    Inverted = 32775,
    Tune = 32978,
    Imd = 32786,
    // Options
    Afc = 32820,
    Snap = 32819,
    Squelch = 32776,
    SquelchThreshold = 32954,
    Rx = 32783,
    Tx = 32784,
    SoundOff = 32785,
    ContinuousSeek = 32986,
    ArrowsForSeek = 32987,
    WeakSignalReceiver = 33120,
    StartScan = 32993,
    StopScan = 32995,
    ScanProperties = 32994,
    // View
    ControlBar = 113,
    PhaseScope = 33045,
    Bookmarks = 32964,
    TuningIndicatorBar = 116,
    StatusBar = 59393,
    Utc = 32778,
    FlashingTx = 32934,
    ShowFrequencies = 33025,
    UnderlineSent = 32945,
    MarkUnsent = 33150,
    // Channel
    SingleChannel = 33043,
    DualChannel = 33024,
    TransmitA = 33039,
    TransmitB = 33040,
    // Lock
    LockTx = 33041,
    UnlockTx = 33042,
    // Configure
    PersonalData = 32816,
    FirstStart = 33190,
    LoadMacros = 33030,
    SaveMacros = 33031,
    WaterfallDrive = 32826,
    TransmitterDrive = 32974,
    SoundCard = 33001,
    SerialPort = 32793,
    RigAndReporting = 33200,
    Font = 32777,
    ChannelAFont = 33015,
    ChannelBFont = 33029,
    ActiveRxBackground = 33011,
    PassiveRxBackground = 33013,
    TxFont = 32999,
    TxBackground = 33012,
    WaterfallColours = 32771,
    Band = 32792,
    MarkersDialog = 32799,
    SoundHistory = 32997,
    FourBandSwitch = 33049,
    TwoBandSwitch = 33050,
    DisplaySoundFq = 32795,
    StartPlusSoundFq = 32796,
    StartMinusSoundFq = 32797,
    // Help
    UserGuide = 33140,
    KeyboardShortcuts = 33141,
    About = 57664,
    // Keys and macros only
    ToggleTxRx = 33032,
    Escape = 32801,
    FocusNext = 32879,
    FocusPrevious = 32976,
    SwapCursors = 33027,
    TransmitSwap = 33004,
    TxLockToggle = 33022,
    SecondChannelLayout = 33005,
    SingleChannelCommand = 33006,
    NudgeDown1 = 32807,
    NudgeUp1 = 32808,
    NudgeDown10 = 32809,
    NudgeUp10 = 32810,
    SeekLeft = 32983,
    SeekRight = 32984,
    StopSeek = 32985,
};

constexpr int ToInt(CommandId id) {
    return static_cast<int>(id);
}

}  // namespace varkona
