#include "app/ui/CMainFrame.h"

#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogbookWindows.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/MixerProgram.h"
#include "app/ui/BandDialog.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/MarkersDialog.h"
#include "app/ui/PttInterfaceDialog.h"
#include "app/ui/ReceivePrinter.h"
#include "app/ui/SoundCardDialog.h"
#include "app/ui/SoundHistoryDialog.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/SquelchBox.h"
#include "app/ui/WindowMacroHost.h"
#include "audio/devices/PortAudioDevice.h"
#include "modem/ReceiveChannel.h"
#include "spectrum/ui/CSpectrumView.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {

namespace {

constexpr int kSoundStateOff = 0;
constexpr int kReceive = 1;
constexpr int kTransmit = 2;

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

}  // namespace

CMainFrame::CMainFrame(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      device_(std::move(options.device)),
      manualTimer_(options.manualTimer),
      messageHook_(std::move(options.messageHook)),
      dialogHook_(std::move(options.dialogHook)) {
    if (!device_) {
        device_ = std::make_unique<PortAudioDevice>();
    }
    if (!options.rig.linkFailed) {
        options.rig.linkFailed = [](const std::string& why) {
            std::fprintf(stderr, "varkona: the program link is not available: %s\n", why.c_str());
        };
    }
    rig_ = std::make_unique<RigPeripherals>(std::move(options.rig));
    rig_->SetAskYesNo([this](const std::string& text) {
        if (messageHook_) {
            messageHook_(text);
            return false;
        }
        return QMessageBox::warning(this, QStringLiteral("Varkona"), QString::fromStdString(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
    rig_->SetPortLostHandler([this] {
        if (logic_ && logic_->SoundState() == kSoundTransmit) {
            logic_->Sound().Receive();
        }
    });
    logic_ =
        std::make_unique<MainFrameLogic>(*this, *device_, rig_.get(), std::move(options.frame));
    if (rig_->LinkFd() >= 0) {
        linkNotifier_ = new QSocketNotifier(rig_->LinkFd(), QSocketNotifier::Read, this);
        connect(linkNotifier_, &QSocketNotifier::activated, this, [this] { rig_->LinkStep(); });
    }
    logic_->Modem().SetTransmitText(this);
    for (int ch = 0; ch < 2; ++ch) {
        ReceiveChannel& c = logic_->Modem().Channel(ch);
        c.Bpsk().SetScopeOutput(this);
        c.Qpsk().SetScopeOutput(this);
        c.Fsk31().SetScopeOutput(this);
        c.Fsk63().SetScopeOutput(this);
    }

    // The waterfall colours: nine points from the settings, built-in values otherwise.
    WaterfallPalette::Points points = WaterfallPalette::DefaultPoints();
    for (int i = 0; i < WaterfallPalette::kPoints; ++i) {
        const std::string key = "PAL" + std::to_string(i);
        points[static_cast<std::size_t>(i)] =
            logic_->Store().ReadInt("Palette", key, points[static_cast<std::size_t>(i)]);
    }
    palette_.Build(points);

    setWindowTitle(QStringLiteral("Varkona"));
    setMinimumSize(300, 200);
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    const WindowRect r = logic_->InitialWindowRect(screen.width(), screen.height());
    setGeometry(r.left, r.top, r.width, r.height);
    if (logic_->Settings().showSplash == 1) {
        ShowSplash(this);
    }

    BuildViews();
    BuildLogbook();
    printer_ = new ReceivePrinter(this);
    BuildMenus();
    BuildMacros();
    logic_->Commands().BandApply();
    BuildStatusBar();
    RestoreBarState();
    BuildAppearance();

    timer_ = new QTimer(this);
    timer_->setInterval(kMainTimerMs);
    connect(timer_, &QTimer::timeout, this, &CMainFrame::TickNow);
    qApp->installEventFilter(this);
    // Each time the event loop runs out of work is one idle notification.
    if (auto* loop = QAbstractEventDispatcher::instance()) {
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::OnIdle);
    }
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    rig_->AttachQso(nullptr, {});
    if (timer_ != nullptr) {
        timer_->stop();
    }
    if (logic_) {
        logic_->StopSound();
        logic_->Modem().SetTransmitText(nullptr);
        for (int ch = 0; ch < 2; ++ch) {
            ReceiveChannel& c = logic_->Modem().Channel(ch);
            c.Bpsk().SetScopeOutput(nullptr);
            c.Qpsk().SetScopeOutput(nullptr);
            c.Fsk31().SetScopeOutput(nullptr);
            c.Fsk63().SetScopeOutput(nullptr);
        }
    }
    if (linkNotifier_ != nullptr) {
        linkNotifier_->setEnabled(false);  // the link server closes with the frame logic
    }
    // The views go before the frame logic that feeds them.
    delete s1_;
    s1_ = nullptr;
    logic_.reset();
}

// --- layout ---

void CMainFrame::BuildViews() {
    MainSettings& s = logic_->Settings();
    s1_ = new QSplitter(Qt::Vertical, this);
    s2_ = new QSplitter(Qt::Vertical, s1_);
    s3_ = new QSplitter(s.splitRxVertical ? Qt::Horizontal : Qt::Vertical, s2_);
    s1_->setObjectName("S1");
    s2_->setObjectName("S2");
    s3_->setObjectName("S3");
    for (int i = 0; i < 2; ++i) {
        rx_[i] = new CRxView(s3_);
        rx_[i]->setObjectName(i == 0 ? "RxViewA" : "RxViewB");
        rx_[i]->SetTransmittingQuery([this] { return SoundState() == kTransmit; });
        rx_[i]->SetCaptureHandler(
            [this](QsoField f, const std::string& w, bool add) { Capture(f, w, add); });
        // "Search in log..." starts from the selected word, else the call.
        rx_[i]->SetSearchTextHandler([this](const std::string& w) { searchText_ = w; });
        rx_[i]->SetLogSearch(
            [this] {
                const std::string word = searchText_;
                searchText_.clear();
                logbook_->Search(word.empty() ? logbook_->Qso().call : word);
            },
            [this] { return logbook_ != nullptr && logbook_->SearchAction()->isEnabled(); });
        s3_->addWidget(rx_[i]);
    }
    kbd_ = new CKbdBufferView(s2_);
    kbd_->setObjectName("TxView");
    activePane_ = kbd_;
    kbd_->SetUnderlineStyle(s.simpleTxEdit == 0);
    spectrum_ = new CSpectrumView(*this, logic_->Levels(), palette_, s1_);
    spectrum_->setObjectName("Waterfall");
    spectrum_->SetKeyTarget(kbd_);
    kbd_->SetFocusParking(spectrum_);
    {
        auto& store = logic_->Store();
        const int bk = store.ReadInt("Palette", "bk_red", 0) +
                       256 * store.ReadInt("Palette", "bk_green", 0) +
                       65536 * store.ReadInt("Palette", "bk_blue", 0);
        const int tx = store.ReadInt("Palette", "t_red", 255) +
                       256 * store.ReadInt("Palette", "t_green", 255) +
                       65536 * store.ReadInt("Palette", "t_blue", 255);
        const int air = store.ReadInt("Palette", "air_red", 255) +
                        256 * store.ReadInt("Palette", "air_green", 0) +
                        65536 * store.ReadInt("Palette", "air_blue", 0);
        spectrum_->SetScaleColours(bk, tx, air);
    }
    s2_->addWidget(s3_);
    s2_->addWidget(kbd_);
    s1_->addWidget(s2_);
    s1_->addWidget(spectrum_);
    // The receive panes take what the window gains or loses; the transmit and
    // waterfall panes keep their heights.
    s1_->setStretchFactor(0, 1);
    s1_->setStretchFactor(1, 0);
    s2_->setStretchFactor(0, 1);
    s2_->setStretchFactor(1, 0);
    s1_->setCollapsible(1, false);
    s2_->setCollapsible(0, true);
    s3_->setChildrenCollapsible(true);
    spectrum_->setMinimumHeight(25);
    // A text view's own minimum (frame and scroll bar) would hold the transmit
    // pane above the height the settings give it.
    kbd_->setMinimumHeight(20);
    kbd_->installEventFilter(this);
    rx_[0]->installEventFilter(this);
    setCentralWidget(s1_);

    const int cx = width();
    const int cy = height();
    s1_->setSizes({std::max(cy - s.spectrumHeight - 7, 0), static_cast<int>(s.spectrumHeight)});
    s2_->setSizes(
        {std::max(cy - s.spectrumHeight - s.txPaneHeight, 0), static_cast<int>(s.txPaneHeight)});
    const bool dual = s.secondRxChannel == 1;
    s3_->setSizes({dual ? cx * 6 / 10 : cx, dual ? cx * 4 / 10 : 0});
}

QSplitter* CMainFrame::splitter(int n) const {
    return n == 1 ? s1_ : n == 2 ? s2_ : s3_;
}

void CMainFrame::RecalcLayout() {
    // Keep the transmit and waterfall panes at their recorded heights.
    MainSettings& s = logic_->Settings();
    const int h = s1_->height();
    const int free = std::max(h - s.txPaneHeight - s.spectrumHeight - 18, 0);
    s1_->setSizes({free + s.txPaneHeight + 7, std::max<int>(s.spectrumHeight, 25)});
    s2_->setSizes({free, static_cast<int>(s.txPaneHeight)});
}

void CMainFrame::ApplySecondChannelLayout() {
    const bool dual = logic_->Modem().Dual();
    rx_[1]->setVisible(dual);
    const int extent = s3_->orientation() == Qt::Horizontal ? s3_->width() : s3_->height();
    if (dual) {
        s3_->setSizes({std::max(extent * 5 / 10, 5), std::max(extent * 5 / 10, 5)});
    } else {
        s3_->setSizes({std::max(extent, 5), 0});
    }
    for (CRxView* v : rx_) {
        v->moveCursor(QTextCursor::End);
        v->ensureCursorVisible();
        v->update();
    }
    spectrum_->update();
    ActivateTransmitView();
}

QString CMainFrame::BarStateKey() const {
    return logic_->Settings().oldPhaseScope == 1 ? QStringLiteral("ToolBars4")
                                                 : QStringLiteral("ToolBars5");
}

void CMainFrame::RestoreBarState() {
    const std::string section = BarStateKey().toStdString();
    auto& store = logic_->Store();
    const std::string state = store.ReadString(section, "State", "");
    if (!state.empty()) {
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    }
    statusBar()->setVisible(store.ReadInt(section, "StatusBar", 1) != 0);
}

void CMainFrame::SaveBarState() {
    const std::string section = BarStateKey().toStdString();
    auto& store = logic_->Store();
    store.WriteString(section, "State", saveState().toBase64().toStdString());
    store.WriteInt(section, "StatusBar", statusBar()->isVisible() ? 1 : 0);
}

// --- commands ---

namespace {

// Where a command's item sits.
enum class Menu { None, File, Edit, Clear, Mode, Options, View, Channel, Lock, Configure, Help };

// One menu item or key: its command, menu, text and keys (portable key
// names separated by ';'). A null text in a menu is a separator; a text
// starting with '@' marks where another part of the window adds its items.
struct MenuEntry {
    CommandId id;
    Menu menu;
    const char* text;
    const char* keys;
};

constexpr MenuEntry kMenuTable[] = {
    {CommandId::Print, Menu::File, "&Print...\tCtrl+P", "Ctrl+P"},
    {CommandId::PrintPreview, Menu::File, "Print Pre&view", ""},
    {CommandId::PrintSetup, Menu::File, "P&rint Setup...", ""},
    {CommandId::None, Menu::File, nullptr, ""},
    {CommandId::None, Menu::File, "@log-qso", ""},
    {CommandId::None, Menu::File, nullptr, ""},
    {CommandId::OpenRxLog, Menu::File, "&Open RX log file...", ""},
    {CommandId::CloseRxLog, Menu::File, "Clos&e RX log file", ""},
    {CommandId::SaveLastSeconds, Menu::File, "Save last seco&nds...", "Ctrl+Alt+Shift+W"},
    {CommandId::None, Menu::File, nullptr, ""},
    {CommandId::None, Menu::File, "@log-adif", ""},
    {CommandId::None, Menu::File, nullptr, ""},
    {CommandId::Exit, Menu::File, "E&xit", ""},

    {CommandId::Undo, Menu::Edit, "&Undo\tCtrl+Z", "Alt+Backspace"},
    {CommandId::None, Menu::Edit, nullptr, ""},
    {CommandId::Cut, Menu::Edit, "Cu&t\tCtrl+X", ""},
    {CommandId::Copy, Menu::Edit, "&Copy\tCtrl+C", ""},
    {CommandId::Paste, Menu::Edit, "&Paste\tCtrl+V", ""},
    {CommandId::InsertEnd, Menu::Edit, "Inse&rt '\u00ae'", "Alt+End"},

    {CommandId::ClearA, Menu::Clear, "Clear &A", ""},
    {CommandId::ClearB, Menu::Clear, "Clear &B", ""},
    {CommandId::ClearTx, Menu::Clear, "Clear &TX", ""},
    {CommandId::ClearAll, Menu::Clear, "&Clear All", ""},
    {CommandId::ClearCurrent, Menu::Clear, "Clear current &window", ""},

    {CommandId::Bpsk31, Menu::Mode, "&BPSK31", ""},
    {CommandId::Qpsk31, Menu::Mode, "&QPSK31", ""},
    {CommandId::Fsk31, Menu::Mode, "&FSK31", ""},
    {CommandId::Bpsk63, Menu::Mode, "BPSK63", ""},
    {CommandId::Pactor, Menu::Mode, "&PACTOR RX", ""},
    {CommandId::Fsk63, Menu::None, "FSK63", ""},
    {CommandId::None, Menu::Mode, nullptr, ""},
    {CommandId::Inverted, Menu::Mode, "In&verted", ""},
    {CommandId::None, Menu::Mode, nullptr, ""},
    {CommandId::Tune, Menu::Mode, "&Tune..", ""},
    {CommandId::Imd, Menu::Mode, "IMD &Measurement", ""},

    {CommandId::Afc, Menu::Options, "&AFC", ""},
    {CommandId::Snap, Menu::Options, "S&nap", ""},
    {CommandId::Squelch, Menu::Options, "S&quelch", ""},
    {CommandId::SquelchThreshold, Menu::Options, "Squelch threshol&d...", ""},
    {CommandId::None, Menu::Options, nullptr, ""},
    {CommandId::Rx, Menu::Options, "&RX", ""},
    {CommandId::Tx, Menu::Options, "&TX", ""},
    {CommandId::SoundOff, Menu::Options, "SB o&ff", ""},
    {CommandId::None, Menu::Options, nullptr, ""},
    {CommandId::ContinuousSeek, Menu::Options, "&Continuous Seek", ""},
    {CommandId::ArrowsForSeek, Menu::Options, "Arro&ws for Seek", ""},

    {CommandId::None, Menu::View, "@log-bar", ""},
    {CommandId::PhaseScope, Menu::View, "&Phase scope", ""},
    {CommandId::StatusBar, Menu::View, "St&atus Bar", ""},
    {CommandId::Utc, Menu::View, "&UTC", ""},
    {CommandId::FlashingTx, Menu::View, "Flashing 'T&X'", ""},
    {CommandId::ShowFrequencies, Menu::View, "Show &frequencies", ""},
    {CommandId::UnderlineSent, Menu::View, "Underline sent text", ""},

    {CommandId::SingleChannel, Menu::Channel, "&Single channel mode", ""},
    {CommandId::DualChannel, Menu::Channel, "&Dual channel mode", ""},
    {CommandId::None, Menu::Channel, nullptr, ""},
    {CommandId::TransmitA, Menu::Channel, "Transmit &A", ""},
    {CommandId::TransmitB, Menu::Channel, "Transmit &B", ""},

    {CommandId::LockTx, Menu::Lock, "Loc&k TX frequency", ""},
    {CommandId::UnlockTx, Menu::Lock, "&Unlock TX frequency", ""},

    {CommandId::None, Menu::Configure, "@personal", ""},
    {CommandId::WaterfallDrive, Menu::Configure, "Waterfall dri&ve...", ""},
    {CommandId::TransmitterDrive, Menu::Configure, "Tr&ansmitter drive...", ""},
    {CommandId::SoundCard, Menu::Configure, "Sound ca&rd...", ""},
    {CommandId::SerialPort, Menu::Configure, "Serial p&ort...", ""},
    {CommandId::None, Menu::Configure, "@appearance", ""},
    {CommandId::Band, Menu::Configure, "&Band...", ""},
    {CommandId::MarkersDialog, Menu::Configure, "&Markers...", ""},
    {CommandId::SoundHistory, Menu::Configure, "Sound &history...", ""},
    {CommandId::FourBandSwitch, Menu::None, "Four-band switching", "Ctrl+Alt+4"},
    {CommandId::TwoBandSwitch, Menu::None, "Two-band switching", "Ctrl+Alt+2"},
    {CommandId::DisplaySoundFq, Menu::None, "Display sound frequency", ""},
    {CommandId::StartPlusSoundFq, Menu::None, "Start + sound frequency", ""},
    {CommandId::StartMinusSoundFq, Menu::None, "Start - sound frequency", ""},

    {CommandId::About, Menu::Help, "&About Varkona...", ""},

    {CommandId::ToggleTxRx, Menu::None, "TX/RX", "Alt+X;Pause"},
    {CommandId::Escape, Menu::None, "Receive", "Esc"},
    {CommandId::FocusNext, Menu::None, "Next pane", "Tab"},
    {CommandId::FocusPrevious, Menu::None, "Previous pane", "Shift+Backtab;Backtab"},
    {CommandId::SwapCursors, Menu::None, "Swap cursors", "Ctrl+Shift+S"},
    {CommandId::TransmitSwap, Menu::None, "Swap transmit channel", ""},
    {CommandId::TxLockToggle, Menu::None, "Lock TX frequency", ""},
    {CommandId::SecondChannelLayout, Menu::None, "Second RX channel", ""},
    {CommandId::SingleChannelCommand, Menu::None, "Single channel", ""},
    {CommandId::NudgeDown1, Menu::None, "Down 1 Hz", "Alt+Left;Alt+Shift+Left"},
    {CommandId::NudgeUp1, Menu::None, "Up 1 Hz", "Alt+Right;Alt+Shift+Right"},
    {CommandId::NudgeDown10, Menu::None, "Down 10 Hz", "Ctrl+Left;Ctrl+Shift+Left"},
    {CommandId::NudgeUp10, Menu::None, "Up 10 Hz", "Ctrl+Right;Ctrl+Shift+Right"},
    {CommandId::SeekLeft, Menu::None, "Seek left from the cursor", ""},
    {CommandId::SeekRight, Menu::None, "Seek right from the cursor", ""},
    {CommandId::StopSeek, Menu::None, "Stop Seek", ""},
};

QList<QKeySequence> KeysOf(const char* keys) {
    QList<QKeySequence> out;
    for (const QString& k : QString::fromLatin1(keys).split(';', Qt::SkipEmptyParts)) {
        out << QKeySequence::fromString(k, QKeySequence::PortableText);
    }
    return out;
}

// Items that take part in a one-of-many or on/off choice show a check.
bool IsCheckItem(CommandId id, const CommandSnapshot& s) {
    return CommandRule(id, s).checked.has_value() || id == CommandId::StatusBar;
}

}  // namespace

QAction* CMainFrame::AddCommand(QMenu* menu, CommandId id, const QString& text,
                                const QList<QKeySequence>& keys, std::function<void()> run,
                                std::function<void(QAction*)> rule) {
    auto* a = new QAction(text, this);
    a->setData(ToInt(id));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    if (menu != nullptr) {
        menu->addAction(a);
    } else {
        addAction(a);  // keys and macros only
    }
    connect(a, &QAction::triggered, this, [this, id] { Perform(id); });
    commands_[id] = Command{a, std::move(run), std::move(rule)};
    return a;
}

QAction* CMainFrame::action(CommandId id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second.action;
}

void CMainFrame::Perform(CommandId id) {
    auto it = commands_.find(id);
    if (it == commands_.end()) {
        return;
    }
    if (it->second.run) {
        it->second.run();
    } else {
        logic_->Commands().Perform(id);
    }
}

void CMainFrame::UpdateCommandStates() {
    const CommandSnapshot snapshot = logic_->Commands().Snapshot();
    for (auto& [id, c] : commands_) {
        const CommandState st = CommandRule(id, snapshot);
        c.action->setEnabled(st.enabled);
        if (st.checked) {
            c.action->setChecked(*st.checked);
        }
        if (!st.text.empty()) {
            c.action->setText(Q(st.text));
        }
        if (c.rule) {
            c.rule(c.action);
        }
    }
}

std::function<void()> CMainFrame::WindowHandler(CommandId id) {
    auto focusedEdit = [](void (QTextEdit::*f)()) {
        return [f] {
            if (auto* e = qobject_cast<QTextEdit*>(QApplication::focusWidget())) {
                (e->*f)();
            }
        };
    };
    auto nudge = [this](int step, bool down) {
        return [this, step, down] {
            const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
            logic_->Commands().Nudge(step, down, shift);
        };
    };
    switch (id) {
        case CommandId::Print:
            return [this] { printer_->Print(*PrintedView()); };
        case CommandId::PrintPreview:
            return [this] { printer_->Preview(*PrintedView()); };
        case CommandId::PrintSetup:
            return [this] { printer_->Setup(); };
        case CommandId::OpenRxLog:
            return [this] { OpenRxLog(); };
        case CommandId::SaveLastSeconds:
            return [this] { SaveLastSeconds(); };
        case CommandId::Exit:
            return [this] { close(); };
        case CommandId::Undo:
            return focusedEdit(&QTextEdit::undo);
        case CommandId::Cut:
            return focusedEdit(&QTextEdit::cut);
        case CommandId::Copy:
            return focusedEdit(&QTextEdit::copy);
        case CommandId::Paste:
            return focusedEdit(&QTextEdit::paste);
        case CommandId::InsertEnd:
            return [this] {
                kbd_->TypeChar(0xAE);
                kbd_->TypeChar(13);
            };
        case CommandId::ClearA:
        case CommandId::ClearB:
            return [this, id] {
                rx_[id == CommandId::ClearA ? 0 : 1]->ClearView();
                ActivateTransmitView();
            };
        case CommandId::ClearTx:
            return [this] {
                kbd_->ClearBuffer();
                ActivateTransmitView();
            };
        case CommandId::ClearAll:
            return [this] {
                rx_[0]->ClearView();
                rx_[1]->ClearView();
                kbd_->ClearBuffer();
                ActivateTransmitView();
            };
        case CommandId::ClearCurrent:
            return [this] { ClearCurrentWindow(); };
        case CommandId::SquelchThreshold:
            return [this] { ToggleSquelchBox(); };
        case CommandId::StatusBar:
            return [this] { statusBar()->setVisible(!statusBar()->isVisible()); };
        case CommandId::WaterfallDrive:
            return [this] { StartMixer(true); };
        case CommandId::TransmitterDrive:
            return [this] { StartMixer(false); };
        case CommandId::SoundCard:
            return [this] { SoundCardDialog(); };
        case CommandId::SerialPort:
            return [this] { PttInterfaceDialog(); };
        case CommandId::Band:
            return [this] { BandDialog(); };
        case CommandId::MarkersDialog:
            return [this] {
                varkona::MarkersDialog dlg(logic_->Markers(), this);
                if (dlg.exec() == QDialog::Accepted) {
                    logic_->Markers() = dlg.Markers();
                    spectrum_->update();
                }
            };
        case CommandId::SoundHistory:
            return [this] { SoundHistoryDialog(); };
        case CommandId::About:
            return [this] { AboutBox(); };
        case CommandId::FocusNext:
            return [this] { FocusKey(false); };
        case CommandId::FocusPrevious:
            return [this] { FocusKey(true); };
        case CommandId::NudgeDown1:
            return nudge(1, true);
        case CommandId::NudgeUp1:
            return nudge(1, false);
        case CommandId::NudgeDown10:
            return nudge(10, true);
        case CommandId::NudgeUp10:
            return nudge(10, false);
        default:
            return {};  // the frame's own command
    }
}

void CMainFrame::BuildMenus() {
    std::map<Menu, QMenu*> menus;
    const std::pair<Menu, const char*> titles[] = {
        {Menu::File, "&File"},       {Menu::Edit, "Ed&it"},       {Menu::Clear, "Clea&r"},
        {Menu::Mode, "&Mode"},       {Menu::Options, "O&ptions"}, {Menu::View, "&View"},
        {Menu::Channel, "Chann&el"}, {Menu::Lock, "Loc&k"},       {Menu::Configure, "Config&ure"},
        {Menu::Help, "&Help"}};
    for (const auto& [m, title] : titles) {
        menus[m] = menuBar()->addMenu(tr(title));
    }
    menus_ = {menus[Menu::File], menus[Menu::View], menus[Menu::Configure]};
    const CommandSnapshot snapshot = logic_->Commands().Snapshot();
    for (const MenuEntry& e : kMenuTable) {
        QMenu* menu = e.menu == Menu::None ? nullptr : menus[e.menu];
        if (e.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        const std::string_view text(e.text);
        if (text == "@log-qso") {
            menu->addAction(logbook_->SaveAction());
            menu->addAction(logbook_->ClearAction());
            menu->addAction(logbook_->SearchAction());
            continue;
        }
        if (text == "@log-adif") {
            menu->addAction(logbook_->ImportAdifAction());
            menu->addAction(logbook_->ExportAdifAction());
            menu->addAction(logbook_->MergeAction());
            continue;
        }
        if (text == "@log-bar") {
            menu->addAction(logbook_->LogBarAction());
            continue;
        }
        if (text == "@personal") {
            AddPersonalDataCommand(menu);
            continue;
        }
        if (text == "@appearance") {
            AddAppearanceCommands(menu);
            continue;
        }
        const int mode = ModeOfCommand(e.id);
        if (mode >= 0 && !ModemEngine::IsSelectableMode(mode)) {
            continue;  // that receiver is not part of this build
        }
        std::function<void(QAction*)> rule;
        if (e.id == CommandId::StatusBar) {
            rule = [this](QAction* a) { a->setChecked(statusBar()->isVisible()); };
        }
        QAction* a = AddCommand(menu, e.id, tr(e.text), KeysOf(e.keys), WindowHandler(e.id),
                                std::move(rule));
        a->setCheckable(IsCheckItem(e.id, snapshot));
    }
    commands_[CommandId::StopSeek].action->setStatusTip(tr("Stops the cursor"));

    for (QMenu* m : menuBar()->findChildren<QMenu*>()) {
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    UpdateCommandStates();
}

int CMainFrame::TransmitViewIndex() const {
    return TransmitSwapped() ? 1 : 0;
}

void CMainFrame::ActivateTransmitView() {
    ActivatePane(kbd_);
}

void CMainFrame::ActivatePane(QWidget* pane) {
    activePane_ = pane;
    pane->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::ClearCurrentWindow() {
    for (CRxView* v : rx_) {
        if (activePane_ == v) {
            v->ClearView();
            ActivateTransmitView();
            return;
        }
    }
    kbd_->ClearBuffer();
}

void CMainFrame::FocusKey(bool backwards) {
    // The log bar takes part only while it shows; the active pane stays as it
    // was while one of its fields has the focus.
    CLogBar* bar =
        logbook_ != nullptr && logbook_->BarDock()->isVisible() ? logbook_->Bar() : nullptr;
    const bool inTx = activePane_ == kbd_;
    if (!backwards) {
        if (!inTx) {
            ActivateTransmitView();
        } else if (bar != nullptr) {
            bar->FocusField(CLogBar::CallField);
        } else {
            ActivatePane(rx_[TransmitViewIndex()]);
        }
    } else if (inTx) {
        ActivatePane(rx_[TransmitViewIndex()]);
    } else if (bar != nullptr) {
        bar->FocusField(CLogBar::NotesField);
    } else {
        ActivateTransmitView();
    }
}

const QTextEdit* CMainFrame::PrintedView() const {
    // The active receive pane, else the one showing the transmitting channel.
    for (CRxView* v : rx_) {
        if (activePane_ == v) {
            return v;
        }
    }
    return rx_[TransmitViewIndex()];
}

void CMainFrame::OpenRxLog() {
    auto chosen = ChooseSaveFile("Open RX Log File", "Text files (*.txt);;All files (*)",
                                 logic_->ReceiveLogPath("RxLog.txt").string());
    if (chosen) {
        logic_->Commands().OpenRxLog(*chosen);
    }
}

void CMainFrame::SaveLastSeconds() {
    if (!logic_->History().Exists()) {
        return;
    }
    const std::string title = "Save last " + std::to_string(logic_->Settings().soundHistory.Get()) +
                              " seconds into WAV file";
    auto chosen = ChooseSaveFile(title, "WAV files (*.wav);;All files (*)",
                                 logic_->ReceiveLogPath("History.wav").string());
    if (!chosen) {
        return;
    }
    const int err = logic_->Commands().SaveLastSeconds(*chosen);
    if (err != 0) {
        ShowMessage("Cannot write " + *chosen + ": " + std::strerror(err), "", MessageIcon::Error);
    }
}

void CMainFrame::SoundCardDialog() {
    varkona::SoundCardDialog dlg(*logic_, this);
    if (!dlg.HasDevices()) {
        return;
    }
    dlg.exec();
}

void CMainFrame::PttInterfaceDialog() {
    varkona::PttInterfaceDialog dlg(*rig_, ListSerialDevices(), this);
    if (dlg.exec() == QDialog::Accepted) {
        logic_->Commands().BandApply();
    }
}

void CMainFrame::ToggleSquelchBox() {
    if (Pactor()) {
        return;
    }
    if (squelchBox_ != nullptr && squelchBox_->isVisible()) {
        squelchBox_->close();
        return;
    }
    if (squelchBox_ == nullptr) {
        squelchBox_ = new SquelchBox(*logic_, this);
    }
    squelchBox_->Refresh();
    squelchBox_->show();
}

void CMainFrame::RefreshSquelchBox() {
    if (squelchBox_ != nullptr) {
        squelchBox_->Refresh();
    }
}

void CMainFrame::StartMixer(bool recording) {
    const auto command = ChooseMixerProgram(recording, [](std::string_view program) {
        return !QStandardPaths::findExecutable(
                    QString::fromUtf8(program.data(), static_cast<int>(program.size())))
                    .isEmpty();
    });
    if (!command) {
        ShowMessage(
            "No mixer program was found. Install pavucontrol (or alsamixer and a terminal) "
            "to set the sound levels.",
            "", MessageIcon::Exclamation);
        return;
    }
    QStringList arguments;
    for (const auto& a : command->arguments) {
        arguments << QString::fromStdString(a);
    }
    if (!QProcess::startDetached(QString::fromStdString(command->program), arguments)) {
        ShowMessage("Cannot start " + command->program, "", MessageIcon::Exclamation);
    }
}

void CMainFrame::BandDialog() {
    MainSettings& s = logic_->Settings();
    varkona::BandDialog dlg(rig_->Bands(), s.bandIndex, s.fourband, this);
    if (dlg.exec() != QDialog::Accepted) {
        return;
    }
    rig_->Bands() = dlg.Table();
    s.bandIndex = dlg.BandIndex();
    if (!rig_->Bands().Save(logic_->Store())) {
        ShowMessage("The band table could not be written to the settings file.", "",
                    MessageIcon::Exclamation);
    }
    logic_->Commands().BandApply();
    logic_->Commands().StopSeek();
    logbook_->Qso().TouchQso();
}

void CMainFrame::PublishQso() {
    QsoMirror q;
    const CurrentQso& c = logbook_->Qso();
    q.call = c.call;
    q.name = c.name;
    q.qth = c.qth;
    q.rstSnt = c.rstSent;
    q.rstRcv = c.rstReceived;
    q.notes = c.notes;
    q.unsaved = c.qsoUnsaved;
    if (c.qsoTime > 0) {
        q.qsoTime = static_cast<std::time_t>(c.qsoTime);
    }
    q.logPrecision = logic_->Settings().logPrecision;
    rig_->RefreshQso(logic_->Modem().Mode(), q);
}

void CMainFrame::SoundHistoryDialog() {
    varkona::SoundHistoryDialog dlg(*logic_, this);
    dlg.exec();
}

void CMainFrame::AboutBox() {
    QMessageBox box(this);
    box.setWindowTitle(tr("About Varkona"));
    box.setText(QStringLiteral("Varkona Version ") + QString::fromLatin1(kProgramVersion));
    box.setInformativeText(
        tr("A terminal for keyboard-to-keyboard contacts in BPSK31, QPSK31, "
           "BPSK63, FSK31 and FSK63."));
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.exec();
}

void CMainFrame::Capture(QsoField field, const std::string& word, bool addCall) {
    if (addCall) {
        AddOtherCall(qso_, word);
    } else {
        StoreCapturedWord(qso_, field, word);
    }
    // The log bar's contact takes the word by its own rules (look-up, appending).
    CurrentQso& qso = logbook_->Qso();
    if (addCall) {
        qso.SetQsoField(0, qso.AddedCall(word));
    } else {
        switch (field) {
            case QsoField::Call:
                qso.SetQsoField(0, word);
                break;
            case QsoField::Name:
                qso.SetQsoField(1, word);
                break;
            case QsoField::RstRcvd:
                qso.SetQsoField(2, word);
                break;
            case QsoField::Qth:
                qso.SetQsoField(3, word);
                break;
            case QsoField::Notes:
                qso.SetQsoField(4, word);
                break;
            case QsoField::RstSent:
                qso.SetQsoField(5, word);
                break;
        }
    }
    UpdateStatusBar();
}

void CMainFrame::BuildLogbook() {
    LogbookHooks hooks;
    hooks.modeNumber = [this]() -> int { return logic_->Modem().Mode(); };
    hooks.focusTransmitPane = [this] { ActivateTransmitView(); };
    hooks.focusReceivePane = [this] { ActivatePane(rx_[TransmitViewIndex()]); };
    hooks.tabCommand = [this] { FocusKey(false); };
    hooks.notifyQsoItems = [this] { PublishQso(); };
    hooks.notifyQsoCommand = [this] { rig_->PublishQsoCommand(); };
    hooks.publishLoggedQso = [this](const QsoMirrorTexts& m) { rig_->PublishLoggedQso(m); };
    hooks.bandStartKilohertz = [this] { return static_cast<double>(rig_->BandStartKhz()); };
    hooks.logPrecision = [this]() -> int { return logic_->Settings().logPrecision; };
    hooks.chooseBand = [this](int position) { logic_->Commands().ChooseBand(position); };
    if (messageHook_) {
        hooks.warn = [this](const std::string& text) { messageHook_(text); };
        hooks.askOkCancel = [this](const std::string& text, bool) {
            messageHook_(text);
            return false;
        };
        hooks.inform = [this](const std::string& text) { messageHook_(text); };
    }
    logbook_ = new LogbookWindows(*this, logic_->ReceiveLogPath("Varkona.log"), std::move(hooks));
    rig_->AttachQso(&logbook_->Qso(), [this] { logbook_->Qso().UpdateBar(); });
}

// --- running ---

void CMainFrame::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    ConnectSound();
    logic_->StartSound();
    if (!manualTimer_) {
        timer_->start();
    }
    // From here on the transmit pane keeps the height the operator gives it.
    trackTxHeight_ = true;
}

void CMainFrame::ConnectSound() {
    const int fd = device_->WakeFd();
    if (fd >= 0) {
        soundNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(soundNotifier_, &QSocketNotifier::activated, this, &CMainFrame::ServiceSoundNow);
    } else {
        soundPoll_ = new QTimer(this);
        soundPoll_->setInterval(5);
        connect(soundPoll_, &QTimer::timeout, this, &CMainFrame::ServiceSoundNow);
        soundPoll_->start();
    }
}

void CMainFrame::ServiceSoundNow() {
    // A history replay lets timers run between its chunks: capture waits meanwhile.
    if (closing_ || inService_) {
        return;
    }
    inService_ = true;
    const bool more = logic_->ServiceSound();
    inService_ = false;
    if (more) {
        // More blocks wait: come back after the paint and timer events queued meanwhile.
        QTimer::singleShot(0, this, &CMainFrame::ServiceSoundNow);
    }
}

void CMainFrame::TickNow() {
    logic_->Tick();
    UpdateStatusBar();
}

void CMainFrame::OnIdle() {
    if (closing_ || !logic_->IdleDue()) {
        return;
    }
    // The bars' buttons follow the state of their commands.
    logbook_->RefreshState();
}

void CMainFrame::UpdateStatusBar() {
    if (statusBar_ != nullptr) {
        statusBar_->Refresh();
    }
}

// --- status bar ---

void CMainFrame::BuildStatusBar() {
    statusBar_ = new CVarkonaStatusBar([this] { return StatusBarInputs(); },
                                       [this](int id) { Perform(id); }, this);
    setStatusBar(statusBar_);
}

StatusInputs CMainFrame::StatusBarInputs() const {
    const ModemEngine& m = logic_->Modem();
    const MainSettings& s = logic_->Settings();
    StatusInputs in;
    in.soundState = logic_->SoundState();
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
    in.imdBusy = 0;  // no idle detection feeds the IMD pane yet
    if (logbook_ != nullptr) {
        const CurrentQso& qso = logbook_->Qso();
        in.call = qso.call;
        in.name = qso.name;
        in.qsoUnsaved = qso.qsoUnsaved;
    }
    in.tick = logic_->TickCount();
    in.now = std::time(nullptr);
    return in;
}

void CMainFrame::ClearImdHold() {
    if (statusBar_ != nullptr) {
        statusBar_->SetImdHold(false);
    }
}

void CMainFrame::CursorMeasured(const CursorMeasurement& m) {
    // A held IMD reading stays; the signal-to-noise value goes on.
    const float held = measure_.imd;
    measure_ = m;
    if (statusBar_ != nullptr && statusBar_->ImdHold()) {
        measure_.imd = held;
    }
}

// --- FrameUi ---

void CMainFrame::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
    if (messageHook_) {
        messageHook_(std::string(text));
        return;
    }
    const QString title = caption.empty() ? QStringLiteral("Varkona") : Q(caption);
    QMessageBox::Icon qi = QMessageBox::Information;
    switch (icon) {
        case MessageIcon::Information:
            qi = QMessageBox::Information;
            break;
        case MessageIcon::Exclamation:
            qi = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qi = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qi = QMessageBox::Question;
            break;
    }
    QMessageBox box(qi, title, Q(text), QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

bool CMainFrame::AskYesNo(std::string_view text, std::string_view caption) {
    const QString title = caption.empty() ? QStringLiteral("Varkona") : Q(caption);
    return QMessageBox::question(this, title, Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::string> CMainFrame::ChooseOpenFile(std::string_view title,
                                                      std::string_view filter,
                                                      std::string_view initial) {
    const QString path = QFileDialog::getOpenFileName(this, Q(title), Q(initial), Q(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

std::optional<std::string> CMainFrame::ChooseSaveFile(std::string_view title,
                                                      std::string_view filter,
                                                      std::string_view initial) {
    const QString path = QFileDialog::getSaveFileName(this, Q(title), Q(initial), Q(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

void CMainFrame::SetCaption(std::string_view caption) {
    setWindowTitle(Q(caption));
}

void CMainFrame::RestoreWindowState(bool minimized, bool maximized) {
    if (maximized) {
        showMaximized();
    } else if (minimized) {
        showMinimized();
    }
}

void CMainFrame::ModeSelected(int mode) {
    if (mode == ModemEngine::kPactor && squelchBox_ != nullptr && squelchBox_->isVisible()) {
        squelchBox_->close();  // PACTOR has no squelch to set
    }
    scope_.Clear();
    if (spectrum_ != nullptr) {
        spectrum_->update();
    }
    UpdateStatusBar();
    if (logbook_ != nullptr) {
        logbook_->Qso().TouchQso();
    }
    rig_->RefreshQso(mode);
}

void CMainFrame::ClearReceiveViews() {
    rx_[0]->ClearView();
    rx_[1]->ClearView();
}

void CMainFrame::SpectrumLine(const float* levels, int count) {
    spectrum_->AddLine(levels, count);
}

void CMainFrame::ResetWaterfall() {
    if (spectrum_ != nullptr) {
        spectrum_->ResetWaterfall();
    }
}

void CMainFrame::OptionsChanged() {
    RefreshSquelchBox();
}

void CMainFrame::TransmitStyleChanged(bool underline) {
    kbd_->SetUnderlineStyle(underline);
}

void CMainFrame::TransmitSideChanged(bool all) {
    if (all) {
        ApplyColours();
    } else {
        ApplyTextColours(false);
        ApplyBackgrounds();
    }
}

void CMainFrame::SwapReceiveViews() {
    // Each channel's text moves with it to the other view.
    const QString first = rx_[0]->toHtml();
    rx_[0]->setHtml(rx_[1]->toHtml());
    rx_[1]->setHtml(first);
}

void CMainFrame::ClearTransmitBuffer() {
    kbd_->ClearBuffer();
}

void CMainFrame::BandApplied(const std::vector<std::string>& names, int position) {
    if (logbook_ != nullptr) {
        logbook_->SetBands(names, position);
    }
}

void CMainFrame::BandChanged() {
    logbook_->Qso().TouchQso();
}

void CMainFrame::ChannelFrequenciesChanged() {
    spectrum_->update();
}

void CMainFrame::InvalidateWaterfall() {
    spectrum_->update();
}

void CMainFrame::DrawTransmitSeparator() {
    spectrum_->update();  // the next line the frame hands over is the separator
}

bool CMainFrame::ViewHasFocus(int view) const {
    return rx_[view & 1]->hasFocus();
}

void CMainFrame::AppendToView(int view, std::uint8_t code) {
    rx_[view & 1]->AppendChar(code);
}

void CMainFrame::ServicePendingEvents() {
    // Timer ticks and repaints run between replay chunks; capture and commands wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

// --- SpectrumHost ---

int CMainFrame::SoundState() const {
    return logic_->SoundState();
}
bool CMainFrame::ImdMeasurement() const {
    return logic_->Modem().ImdActive();
}
bool CMainFrame::CursorsSwapped() const {
    return logic_->Modem().CursorsSwapped();
}
bool CMainFrame::TransmitSwapped() const {
    return logic_->Modem().TransmitSwapped();
}
bool CMainFrame::DualChannel() const {
    return logic_->Modem().Dual();
}
bool CMainFrame::TxLocked() const {
    return logic_->Modem().TxLocked();
}
bool CMainFrame::Pactor() const {
    return logic_->Modem().Mode() == ModemEngine::kPactor;
}
bool CMainFrame::Bpsk63() const {
    return logic_->Modem().Mode() == ModemEngine::kBpsk63;
}
bool CMainFrame::SnapOn() const {
    return logic_->Settings().snap == 1;
}
int CMainFrame::SampleRate() const {
    return logic_->SampleRate();
}
int CMainFrame::FreqMode() const {
    return logic_->Modem().Settings().frequencyMode;
}
PhaseScope* CMainFrame::WaterfallScope() {
    const MainSettings& s = logic_->Settings();
    return s.phaseScope == 1 && s.oldPhaseScope == 0 ? &scope_ : nullptr;
}
int CMainFrame::PhaseScopeSize() const {
    return logic_->Settings().phaseScopeSize;
}
int CMainFrame::ModemMode() const {
    return logic_->Modem().Mode();
}

void CMainFrame::ScopeValue(int channel, std::int32_t value, std::int32_t magnitude) {
    // Only the transmitting channel, and never what a history replay decodes.
    if (channel != logic_->Modem().TransmitChannel() || logic_->History().Replaying()) {
        return;
    }
    scope_.Add(value, magnitude);
}

double CMainFrame::BandStartKHz() const {
    return rig_->BandStartKhz();
}
double CMainFrame::ChannelFrequency(int channel) const {
    return logic_->Modem().Channel(channel).channelFrequency;
}
double CMainFrame::TransmitFrequency() const {
    return logic_->Modem().GetModulator().Frequency();
}
bool CMainFrame::Seeking() const {
    return logic_->Commands().Seeking();
}

void CMainFrame::SetChannelFrequency(int channel, double hz, int flags, bool replay) {
    logic_->Modem().SetChannelFrequency(channel, static_cast<float>(hz),
                                        static_cast<unsigned>(flags), replay);
    UpdateStatusBar();
}

void CMainFrame::StopSeekAndScan() {
    logic_->Commands().StopSeek();
}

void CMainFrame::UnlockTx() {
    if (TxLocked()) {
        logic_->Commands().ToggleTxLock();
    }
}

void CMainFrame::SwitchDualOn() {
    if (!DualChannel()) {
        logic_->Commands().ToggleDual();
    }
}

const double* CMainFrame::Markers(int& count) const {
    count = static_cast<int>(logic_->Markers().size());
    return logic_->Markers().data();
}

void CMainFrame::SpectrumHeightChanged(int height) {
    logic_->Settings().spectrumHeight = height;
}

// --- TransmitTextSource ---

std::optional<std::uint8_t> CMainFrame::NextCharacter() {
    return kbd_->NextChar();
}

void CMainFrame::Clear() {
    kbd_->ClearBuffer();
}

void CMainFrame::PrepareTransmission() {
    kbd_->PrepareTransmission();
}

// --- window events ---

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::FocusIn || (t == QEvent::MouseButtonPress && watched == spectrum_)) {
        // The pane last focused or clicked is the active pane.
        for (QWidget* pane : {static_cast<QWidget*>(rx_[0]), static_cast<QWidget*>(rx_[1]),
                              static_cast<QWidget*>(kbd_), static_cast<QWidget*>(spectrum_)}) {
            if (watched == pane) {
                activePane_ = pane;
            }
        }
    }
    if (t == QEvent::Resize && trackTxHeight_ && !isMinimized() && !isMaximized()) {
        if (watched == kbd_) {
            logic_->Settings().txPaneHeight = kbd_->height();
        } else if (watched == rx_[0]) {
            logic_->Settings().rxPaneHeight = rx_[0]->height();
        }
    }
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
        const Qt::KeyboardModifiers mods =
            QGuiApplication::queryKeyboardModifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods != lastMods_) {
            lastMods_ = mods;
            spectrum_->ChooseCursor(mods);
        }
        if (t == QEvent::KeyPress && isActiveWindow()) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (arrow && plain && logic_->Settings().arrowsForSeek == 1 &&
                SoundState() == kReceive) {
                logic_->Commands().Seek(key->key() == Qt::Key_Left ? -1 : +1);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            // The waterfall keeps its own colour table; everything else follows
            // the desktop's new colours once repainted.
            update();
            spectrum_->update();
            break;
        case QEvent::ActivationChange:
            if (isActiveWindow()) {
                kbd_->viewport()->repaint();
            }
            break;
        default:
            break;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    const QRect n = normalGeometry().isValid() ? normalGeometry() : geometry();
    WindowPlacement p;
    p.normal = {n.left(), n.top(), n.width(), n.height()};
    p.minimized = isMinimized();
    p.maximized = isMaximized();
    logic_->SaveWindowPlacement(p);
    SaveBarState();
    closing_ = true;
    timer_->stop();
    if (soundPoll_ != nullptr) {
        soundPoll_->stop();
    }
    logic_->StopSound();
    event->accept();
}

}  // namespace varkona
