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
    BandApply();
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
        s3_->addWidget(rx_[i]);
    }
    kbd_ = new CKbdBufferView(s2_);
    kbd_->setObjectName("TxView");
    activePane_ = kbd_;
    kbd_->SetUnderlineStyle(s.simpleTxEdit == 0);
    spectrum_ = new CSpectrumView(*this, logic_->Analyser(), logic_->Levels(), palette_, s1_);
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
        spectrum_->SetScaleColours(bk, tx);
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

void CMainFrame::SecondChannelLayout() {
    spectrum_->seeker().Stop();
    logic_->Modem().SetCursorsSwapped(false);
    const bool dual = logic_->Settings().secondRxChannel == 1;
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

void CMainFrame::ApplySecondChannelLayout() {
    SecondChannelLayout();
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

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text,
                                const QList<QKeySequence>& keys, std::function<void()> run,
                                std::function<void(QAction*)> rule) {
    auto* a = new QAction(text, this);
    a->setData(id);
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

QAction* CMainFrame::action(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second.action;
}

void CMainFrame::Perform(int id) {
    auto it = commands_.find(id);
    if (it != commands_.end() && it->second.run) {
        it->second.run();
    }
}

void CMainFrame::UpdateCommandStates() {
    for (auto& [id, c] : commands_) {
        if (c.rule) {
            c.rule(c.action);
        }
    }
}

void CMainFrame::BuildMenus() {
    MainSettings& s = logic_->Settings();
    auto checkable = [](QAction* a) {
        a->setCheckable(true);
        return a;
    };
    auto notTransmitting = [this](QAction* a) { a->setEnabled(SoundState() != kTransmit); };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddCommand(file, cmd::Print, tr("&Print...\tCtrl+P"), {QKeySequence(Qt::CTRL | Qt::Key_P)},
               [this] { printer_->Print(*PrintedView()); });
    AddCommand(file, cmd::PrintPreview, tr("Print Pre&view"), {},
               [this] { printer_->Preview(*PrintedView()); });
    AddCommand(file, cmd::PrintSetup, tr("P&rint Setup..."), {}, [this] { printer_->Setup(); });
    file->addSeparator();
    file->addAction(logbook_->SaveAction());
    file->addAction(logbook_->ClearAction());
    file->addAction(logbook_->SearchAction());
    file->addSeparator();
    AddCommand(
        file, cmd::OpenRxLog, tr("&Open RX log file..."), {}, [this] { OpenRxLog(); },
        [this](QAction* a) { a->setEnabled(logic_->Settings().rxLogOpen == 0); });
    AddCommand(
        file, cmd::CloseRxLog, tr("Clos&e RX log file"), {}, [this] { CloseRxLog(); },
        [this](QAction* a) { a->setEnabled(logic_->Settings().rxLogOpen == 1); });
    AddCommand(
        file, cmd::SaveLastSeconds, tr("Save last seco&nds..."),
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_W)}, [this] { SaveLastSeconds(); },
        [this](QAction* a) {
            const int secs = logic_->Settings().soundHistory;
            a->setText(tr("Save last %1 s&econds...").arg(secs));
            a->setEnabled(secs >= 1 && logic_->History().Exists());
        });
    file->addSeparator();
    file->addAction(logbook_->ImportAdifAction());
    file->addAction(logbook_->ExportAdifAction());
    file->addAction(logbook_->MergeAction());
    file->addSeparator();
    AddCommand(file, cmd::Exit, tr("E&xit"), {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(tr("Ed&it"));
    auto focusedEdit = [] { return qobject_cast<QTextEdit*>(QApplication::focusWidget()); };
    AddCommand(edit, cmd::Undo, tr("&Undo\tCtrl+Z"), {QKeySequence(Qt::ALT | Qt::Key_Backspace)},
               [focusedEdit] {
                   if (auto* e = focusedEdit()) {
                       e->undo();
                   }
               });
    edit->addSeparator();
    AddCommand(edit, cmd::Cut, tr("Cu&t\tCtrl+X"), {}, [focusedEdit] {
        if (auto* e = focusedEdit()) {
            e->cut();
        }
    });
    AddCommand(edit, cmd::Copy, tr("&Copy\tCtrl+C"), {}, [focusedEdit] {
        if (auto* e = focusedEdit()) {
            e->copy();
        }
    });
    AddCommand(edit, cmd::Paste, tr("&Paste\tCtrl+V"), {}, [focusedEdit] {
        if (auto* e = focusedEdit()) {
            e->paste();
        }
    });
    AddCommand(edit, cmd::InsertEnd, tr("Inse&rt '\u00ae'"), {QKeySequence(Qt::ALT | Qt::Key_End)},
               [this] {
                   kbd_->TypeChar(0xAE);
                   kbd_->TypeChar(13);
               });

    QMenu* clear = menuBar()->addMenu(tr("Clea&r"));
    AddCommand(clear, cmd::ClearA, tr("Clear &A"), {}, [this] {
        rx_[0]->ClearView();
        ActivateTransmitView();
    });
    AddCommand(
        clear, cmd::ClearB, tr("Clear &B"), {},
        [this] {
            rx_[1]->ClearView();
            ActivateTransmitView();
        },
        [this](QAction* a) { a->setEnabled(DualChannel()); });
    AddCommand(clear, cmd::ClearTx, tr("Clear &TX"), {}, [this] {
        kbd_->ClearBuffer();
        ActivateTransmitView();
    });
    AddCommand(clear, cmd::ClearAll, tr("&Clear All"), {}, [this] {
        rx_[0]->ClearView();
        rx_[1]->ClearView();
        kbd_->ClearBuffer();
        ActivateTransmitView();
    });
    AddCommand(clear, cmd::ClearCurrent, tr("Clear current &window"), {},
               [this] { ClearCurrentWindow(); });

    QMenu* mode = menuBar()->addMenu(tr("&Mode"));
    struct ModeItem {
        int id;
        int mode;
        QString text;
    };
    const ModeItem modes[] = {{cmd::Bpsk31, ModemEngine::kBpsk31, tr("&BPSK31")},
                              {cmd::Qpsk31, ModemEngine::kQpsk31, tr("&QPSK31")},
                              {cmd::Fsk31, ModemEngine::kFsk31, tr("&FSK31")},
                              {cmd::Bpsk63, ModemEngine::kBpsk63, tr("BPSK63")},
                              {cmd::Pactor, ModemEngine::kPactor, tr("&PACTOR RX")}};
    for (const auto& m : modes) {
        if (!ModemEngine::IsSelectableMode(m.mode)) {
            continue;  // that receiver is not part of this build yet
        }
        const int number = m.mode;
        checkable(AddCommand(
            mode, m.id, m.text, {}, [this, number] { SelectMode(number); },
            [this, number](QAction* a) {
                a->setChecked(logic_->Modem().Mode() == number);
                a->setEnabled(SoundState() != kTransmit);
            }));
    }
    if (ModemEngine::IsSelectableMode(ModemEngine::kFsk63)) {
        AddCommand(nullptr, cmd::Fsk63, tr("FSK63"), {},
                   [this] { SelectMode(ModemEngine::kFsk63); });
    }
    mode->addSeparator();
    checkable(AddCommand(
        mode, cmd::Inverted, tr("In&verted"), {}, [this] { logic_->Modem().ToggleInverted(); },
        [this](QAction* a) {
            const int m = logic_->Modem().Mode();
            a->setChecked(logic_->Modem().Inverted());
            a->setEnabled(m != 0 && m != 10 && m != 11);
        }));
    mode->addSeparator();
    AddCommand(
        mode, cmd::Tune, tr("&Tune.."), {}, [this] { TuneCarrier(); }, notTransmitting);
    checkable(AddCommand(
        mode, cmd::Imd, tr("IMD &Measurement"), {},
        [this] {
            if (SoundState() == kTransmit) {
                return;
            }
            const bool on = !logic_->Modem().ImdActive();
            if (on && !DualChannel()) {
                ToggleDual();
            }
            logic_->Modem().SetImdActive(on);
            spectrum_->update();
        },
        [this](QAction* a) {
            a->setChecked(logic_->Modem().ImdActive());
            a->setEnabled(SoundState() != kTransmit);
        }));

    QMenu* options = menuBar()->addMenu(tr("O&ptions"));
    checkable(AddCommand(
        options, cmd::Afc, tr("&AFC"), {},
        [this] {
            auto& m = logic_->Modem().Settings();
            m.afc = !m.afc;
            logic_->Settings().afc = m.afc ? 1 : 0;
            RefreshSquelchBox();
        },
        [this](QAction* a) { a->setChecked(logic_->Modem().Settings().afc); }));
    checkable(AddCommand(
        options, cmd::Snap, tr("S&nap"), {},
        [this] {
            logic_->Settings().snap = logic_->Settings().snap ? 0 : 1;
            RefreshSquelchBox();
        },
        [this](QAction* a) { a->setChecked(logic_->Settings().snap == 1); }));
    QAction* squelch = checkable(AddCommand(
        options, cmd::Squelch, tr("S&quelch"), {},
        [this] {
            auto& m = logic_->Modem().Settings();
            m.squelch = !m.squelch;
            logic_->Settings().squelch = m.squelch ? 1 : 0;
            RefreshSquelchBox();
        },
        [this](QAction* a) { a->setChecked(logic_->Modem().Settings().squelch); }));
    squelch->setEnabled(false);  // the menu item stays grayed; keys and macros toggle it
    AddCommand(options, cmd::SquelchThreshold, tr("Squelch threshol&d..."), {},
               [this] { ToggleSquelchBox(); });
    options->addSeparator();
    checkable(AddCommand(
        options, cmd::Rx, tr("&RX"), {}, [this] { logic_->Sound().Receive(); },
        [this](QAction* a) { a->setChecked(SoundState() == kReceive); }));
    checkable(AddCommand(
        options, cmd::Tx, tr("&TX"), {}, [this] { logic_->Sound().Transmit(); },
        [this](QAction* a) {
            a->setChecked(SoundState() == kTransmit);
            a->setEnabled(logic_->Modem().Mode() != ModemEngine::kPactor);
        }));
    QAction* off = checkable(AddCommand(
        options, cmd::SoundOff, tr("SB o&ff"), {}, [this] { logic_->Sound().SoundOff(); },
        [this](QAction* a) { a->setChecked(SoundState() == kSoundStateOff); }));
    off->setEnabled(false);
    options->addSeparator();
    checkable(AddCommand(
        options, cmd::ContinuousSeek, tr("&Continuous Seek"), {},
        [this] { logic_->Settings().seekAnimation = logic_->Settings().seekAnimation ? 0 : 1; },
        [this](QAction* a) { a->setChecked(logic_->Settings().seekAnimation == 1); }));
    checkable(AddCommand(
        options, cmd::ArrowsForSeek, tr("Arro&ws for Seek"), {},
        [this] { logic_->Settings().arrowsForSeek = logic_->Settings().arrowsForSeek ? 0 : 1; },
        [this](QAction* a) { a->setChecked(logic_->Settings().arrowsForSeek == 1); }));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(logbook_->LogBarAction());
    checkable(AddCommand(
        view, cmd::PhaseScope, tr("&Phase scope"), {},
        [this] {
            auto& v = logic_->Settings().phaseScope;
            v = v == 1 ? 0 : 1;
            spectrum_->update();
        },
        [this](QAction* a) {
            a->setChecked(logic_->Settings().phaseScope == 1);
            a->setEnabled(!Pactor());
        }));
    checkable(AddCommand(
        view, cmd::StatusBar, tr("St&atus Bar"), {},
        [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](QAction* a) { a->setChecked(statusBar()->isVisible()); }));
    auto toggleSetting = [this](SettingInt MainSettings::*setting) {
        return [this, setting] {
            SettingInt& v = logic_->Settings().*setting;
            v = v ? 0 : 1;
            UpdateStatusBar();
        };
    };
    auto settingRule = [this](SettingInt MainSettings::*setting) {
        return [this, setting](QAction* a) { a->setChecked(logic_->Settings().*setting == 1); };
    };
    checkable(AddCommand(view, cmd::Utc, tr("&UTC"), {}, toggleSetting(&MainSettings::utc),
                         settingRule(&MainSettings::utc)));
    checkable(AddCommand(view, cmd::FlashingTx, tr("Flashing 'T&X'"), {},
                         toggleSetting(&MainSettings::flashingTx),
                         settingRule(&MainSettings::flashingTx)));
    checkable(AddCommand(view, cmd::ShowFrequencies, tr("Show &frequencies"), {},
                         toggleSetting(&MainSettings::showSoundFq),
                         settingRule(&MainSettings::showSoundFq)));
    checkable(AddCommand(
        view, cmd::UnderlineSent, tr("Underline sent text"), {},
        [this] {
            auto& simple = logic_->Settings().simpleTxEdit;
            simple = simple ? 0 : 1;
            kbd_->SetUnderlineStyle(simple == 0);
        },
        [this](QAction* a) { a->setChecked(logic_->Settings().simpleTxEdit == 0); }));

    QMenu* channel = menuBar()->addMenu(tr("Chann&el"));
    checkable(AddCommand(
        channel, cmd::SingleChannel, tr("&Single channel mode"), {}, [this] { ToggleDual(); },
        [this](QAction* a) {
            a->setChecked(!DualChannel());
            a->setEnabled(SoundState() != kTransmit);
        }));
    checkable(AddCommand(
        channel, cmd::DualChannel, tr("&Dual channel mode"), {}, [this] { ToggleDual(); },
        [this](QAction* a) {
            a->setChecked(DualChannel());
            a->setEnabled(SoundState() != kTransmit);
        }));
    channel->addSeparator();
    auto swapRule = [this](bool b) {
        return [this, b](QAction* a) {
            a->setChecked(TransmitSwapped() == b);
            a->setEnabled(DualChannel() && SoundState() != kTransmit);
        };
    };
    checkable(AddCommand(
        channel, cmd::TransmitA, tr("Transmit &A"), {}, [this] { ToggleTransmitSwap(); },
        swapRule(false)));
    checkable(AddCommand(
        channel, cmd::TransmitB, tr("Transmit &B"), {}, [this] { ToggleTransmitSwap(); },
        swapRule(true)));

    QMenu* lock = menuBar()->addMenu(tr("Loc&k"));
    AddCommand(
        lock, cmd::LockTx, tr("Loc&k TX frequency"), {}, [this] { ToggleTxLock(); },
        [this](QAction* a) { a->setEnabled(!TxLocked()); });
    AddCommand(
        lock, cmd::UnlockTx, tr("&Unlock TX frequency"), {}, [this] { ToggleTxLock(); },
        [this](QAction* a) { a->setEnabled(TxLocked()); });

    QMenu* configure = menuBar()->addMenu(tr("Config&ure"));
    AddPersonalDataCommand(configure);
    AddCommand(configure, cmd::WaterfallDrive, tr("Waterfall dri&ve..."), {},
               [this] { StartMixer(true); });
    AddCommand(configure, cmd::TransmitterDrive, tr("Tr&ansmitter drive..."), {},
               [this] { StartMixer(false); });
    AddCommand(configure, cmd::SoundCard, tr("Sound ca&rd..."), {}, [this] { SoundCardDialog(); });
    AddCommand(configure, cmd::SerialPort, tr("Serial p&ort..."), {},
               [this] { PttInterfaceDialog(); });
    AddAppearanceCommands(configure);
    AddCommand(configure, cmd::Band, tr("&Band..."), {}, [this] { BandDialog(); });
    AddCommand(configure, cmd::MarkersDialog, tr("&Markers..."), {}, [this] {
        varkona::MarkersDialog dlg(logic_->Markers(), this);
        if (dlg.exec() == QDialog::Accepted) {
            logic_->Markers() = dlg.Markers();
        }
    });
    AddCommand(configure, cmd::SoundHistory, tr("Sound &history..."), {},
               [this] { SoundHistoryDialog(); });
    AddCommand(nullptr, cmd::FourBandSwitch, tr("Four-band switching"),
               {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_4)},
               [this] { SwitchBands(ToggleFourBandSwitch); });
    AddCommand(nullptr, cmd::TwoBandSwitch, tr("Two-band switching"),
               {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2)},
               [this] { SwitchBands(ToggleTwoBandSwitch); });
    const struct {
        int id;
        int freqMode;
        const char* text;
    } freqModes[] = {{cmd::DisplaySoundFq, kSpectrumTone, "Display sound frequency"},
                     {cmd::StartPlusSoundFq, kSpectrumUsb, "Start + sound frequency"},
                     {cmd::StartMinusSoundFq, kSpectrumLsb, "Start - sound frequency"}};
    for (const auto& f : freqModes) {
        checkable(AddCommand(
            nullptr, f.id, tr(f.text), {},
            [this, m = f.freqMode] {
                logic_->Settings().freqMode = m;
                spectrum_->update();
            },
            [this, m = f.freqMode](QAction* a) { a->setChecked(FreqMode() == m); }));
    }

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    AddCommand(help, cmd::About, tr("&About Varkona..."), {}, [this] { AboutBox(); });

    // Keys without menu items.
    AddCommand(nullptr, cmd::ToggleTxRx, tr("TX/RX"),
               {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Pause)},
               [this] { logic_->Sound().Toggle(); });
    AddCommand(nullptr, cmd::Escape, tr("Receive"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (SoundState() == kTransmit && logic_->Settings().clearOnEsc == 1) {
            kbd_->ClearBuffer();
        }
        logic_->Sound().Receive();
    });
    AddCommand(nullptr, cmd::FocusNext, tr("Next pane"), {QKeySequence(Qt::Key_Tab)},
               [this] { FocusKey(false); });
    AddCommand(nullptr, cmd::FocusPrevious, tr("Previous pane"),
               {QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}, [this] { FocusKey(true); });
    commands_[cmd::FocusPrevious].action->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::Key_Backtab)});
    AddCommand(nullptr, cmd::SwapCursors, tr("Swap cursors"),
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, [this] { SwapCursors(); });
    AddCommand(nullptr, cmd::TransmitSwap, tr("Swap transmit channel"), {},
               [this] { ToggleTransmitSwap(); });
    AddCommand(nullptr, cmd::TxLockToggle, tr("Lock TX frequency"), {}, [this] { ToggleTxLock(); });
    AddCommand(nullptr, cmd::SecondChannelLayout, tr("Second RX channel"), {},
               [this] { SecondChannelLayout(); });
    AddCommand(nullptr, cmd::SingleChannelCommand, tr("Single channel"), {},
               [this] { SingleChannel(); });
    AddCommand(
        nullptr, cmd::NudgeDown1, tr("Down 1 Hz"),
        {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left)},
        [this] { Nudge(cmd::NudgeDown1); });
    AddCommand(
        nullptr, cmd::NudgeUp1, tr("Up 1 Hz"),
        {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right)},
        [this] { Nudge(cmd::NudgeUp1); });
    AddCommand(
        nullptr, cmd::NudgeDown10, tr("Down 10 Hz"),
        {QKeySequence(Qt::CTRL | Qt::Key_Left), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
        [this] { Nudge(cmd::NudgeDown10); });
    AddCommand(nullptr, cmd::NudgeUp10, tr("Up 10 Hz"),
               {QKeySequence(Qt::CTRL | Qt::Key_Right),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)},
               [this] { Nudge(cmd::NudgeUp10); });
    AddCommand(
        nullptr, cmd::SeekLeft, tr("Seek left from the cursor"), {}, [this] { Seek(-1); },
        [this](QAction* a) { a->setEnabled(!Seeking() && !Pactor()); });
    AddCommand(
        nullptr, cmd::SeekRight, tr("Seek right from the cursor"), {}, [this] { Seek(+1); },
        [this](QAction* a) { a->setEnabled(!Seeking() && !Pactor()); });
    AddCommand(
        nullptr, cmd::StopSeek, tr("Stop Seek"), {}, [this] { spectrum_->seeker().Stop(); },
        [this](QAction* a) { a->setEnabled(Seeking()); });
    commands_[cmd::StopSeek].action->setStatusTip(tr("Stops the cursor"));

    for (QMenu* m : menuBar()->findChildren<QMenu*>()) {
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    (void)s;
    UpdateCommandStates();
}

void CMainFrame::SelectMode(int mode) {
    if (mode == ModemEngine::kPactor) {
        // PACTOR has no phase to show and no squelch to set.
        if (squelchBox_ != nullptr && squelchBox_->isVisible()) {
            squelchBox_->close();
        }
        spectrum_->update();
    }
    logic_->Modem().SelectMode(mode);
    logic_->Settings().mode = mode;
    scope_.Clear();
    RefreshSquelchBox();
    UpdateStatusBar();
}

void CMainFrame::ToggleDual() {
    if (SoundState() == kTransmit) {
        return;
    }
    auto& s = logic_->Settings();
    s.secondRxChannel = s.secondRxChannel ? 0 : 1;
    logic_->Modem().SetDual(s.secondRxChannel == 1);
    logic_->Modem().SetCursorsSwapped(false);
    if (s.secondRxChannel == 0) {
        logic_->Modem().SetImdActive(false);
        SingleChannel();
    }
    SecondChannelLayout();
    UpdateStatusBar();
}

void CMainFrame::SingleChannel() {
    if (SoundState() == kTransmit) {
        return;
    }
    auto& s = logic_->Settings();
    s.secondRxChannel = 0;
    ModemEngine& m = logic_->Modem();
    m.SetDual(false);
    if (m.TransmitSwapped()) {
        const double a = m.Channel(0).channelFrequency;
        const double b = m.Channel(1).channelFrequency;
        m.SetChannelFrequency(1, static_cast<float>(a), kTuneReceive);
        m.SetTransmitSwapped(false);
        m.SetChannelFrequency(0, static_cast<float>(b), kTuneReceive | kTuneTransmit);
    }
    m.SetTransmitSwapped(false);
    ApplyColours();
    SecondChannelLayout();
}

void CMainFrame::ToggleTransmitSwap() {
    spectrum_->seeker().Stop();
    if (SoundState() == kTransmit || !DualChannel()) {
        return;
    }
    ModemEngine& m = logic_->Modem();
    m.SetTransmitSwapped(!m.TransmitSwapped());
    ApplyTextColours(false);
    ApplyBackgrounds();
    const int tx = m.TransmitChannel();
    m.SetChannelFrequency(tx, m.Channel(tx).channelFrequency, kTuneTransmit);
    spectrum_->update();
}

void CMainFrame::ToggleTxLock() {
    logic_->Modem().ToggleTxLock();
    spectrum_->update();
}

void CMainFrame::SwapCursors() {
    if (!DualChannel() || SoundState() == kTransmit) {
        return;
    }
    ModemEngine& m = logic_->Modem();
    m.SetCursorsSwapped(!m.CursorsSwapped());
    // Each channel's text moves with it to the other view.
    const QString first = rx_[0]->toHtml();
    rx_[0]->setHtml(rx_[1]->toHtml());
    rx_[1]->setHtml(first);
    spectrum_->update();
}

void CMainFrame::Nudge(int id) {
    if (SoundState() == kTransmit) {
        return;
    }
    ModemEngine& m = logic_->Modem();
    const int channel = m.TransmitChannel();
    const double f = m.Channel(channel).channelFrequency;
    const bool lsb = FreqMode() == 2;
    const int step = (id == cmd::NudgeDown10 || id == cmd::NudgeUp10) ? 10 : 1;
    const bool down = (id == cmd::NudgeDown1 || id == cmd::NudgeDown10) != lsb;
    const double g = down ? std::max(f - step, 50.0) : std::min(f + step, 5000.0);
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    m.SetChannelFrequency(channel, static_cast<float>(std::trunc(g)), 3, shift);
    spectrum_->update();
}

void CMainFrame::Seek(int direction) {
    if (Pactor()) {
        return;
    }
    if (Seeking() || SoundState() != kReceive) {
        spectrum_->seeker().Stop();
        return;
    }
    const int tx = logic_->Modem().TransmitChannel();
    spectrum_->seeker().Start(direction, ChannelFrequency(tx), SampleRate());
    spectrum_->update();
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
    if (!chosen) {
        return;
    }
    auto& s = logic_->Settings();
    s.rxLogOpen = 1;
    s.rxLogFile = *chosen;
    if (!logic_->ReceiveLog().Open(logic_->ReceiveLogPath(*chosen).string())) {
        ShowMessage("Cannot open " + *chosen, "", MessageIcon::Exclamation);
        s.rxLogOpen = 0;
        s.rxLogFile = std::string();
    }
}

void CMainFrame::CloseRxLog() {
    logic_->ReceiveLog().Flush();
    logic_->ReceiveLog().Close();
    logic_->Settings().rxLogOpen = 0;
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
    const int err = logic_->History().SaveWav(*chosen);
    if (err != 0) {
        ShowMessage("Cannot write " + *chosen + ": " + std::strerror(err), "", MessageIcon::Error);
    }
}

void CMainFrame::TuneCarrier() {
    if (SoundState() == kTransmit) {
        return;
    }
    Transmitter& t = logic_->Modem().GetTransmitter();
    t.SetTune(true);
    logic_->Sound().Transmit();
    if (SoundState() != kTransmit) {  // refused (no call sign yet)
        t.SetTune(false);
        return;
    }
    QMessageBox::warning(this, tr("Tune TX"), tr("Tune your transmitter, then press OK."));
    logic_->Sound().Receive();
    t.SetTune(false);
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
        BandApply();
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
    BandApply();
    spectrum_->seeker().Stop();
    logbook_->Qso().TouchQso();
}

void CMainFrame::BandApply() {
    const BandApplyResult band = rig_->ApplyBand();
    logbook_->SetBands(band.listNames, band.position);
    logic_->Settings().freqMode = band.freqMode;
    spectrum_->update();
}

void CMainFrame::ChooseBand(int position) {
    MainSettings& s = logic_->Settings();
    s.bandIndex = BandIndexAtPosition(s.fourband, position);
    BandApply();
    spectrum_->seeker().Stop();
    logbook_->Qso().TouchQso();
}

void CMainFrame::SwitchBands(BandSwitchState (*toggle)(BandSwitchState)) {
    MainSettings& s = logic_->Settings();
    const BandSwitchState next = toggle({s.fourband, s.bandIndex});
    s.fourband = next.fourband;
    s.bandIndex = next.bandIndex;
    BandApply();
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
    rig_->RefreshQso(logic_->Settings().mode, q);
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
    hooks.modeNumber = [this]() -> int { return logic_->Settings().mode; };
    hooks.focusTransmitPane = [this] { ActivateTransmitView(); };
    hooks.focusReceivePane = [this] { ActivatePane(rx_[TransmitViewIndex()]); };
    hooks.tabCommand = [this] { FocusKey(false); };
    hooks.notifyQsoItems = [this] { PublishQso(); };
    hooks.bandStartKilohertz = [this] { return static_cast<double>(rig_->BandStartKhz()); };
    hooks.logPrecision = [this]() -> int { return logic_->Settings().logPrecision; };
    hooks.chooseBand = [this](int position) { ChooseBand(position); };
    if (messageHook_) {
        hooks.warn = [this](const std::string& text) { messageHook_(text); };
        hooks.askOkCancel = [this](const std::string& text, bool) {
            messageHook_(text);
            return false;
        };
        hooks.inform = [this](const std::string& text) { messageHook_(text); };
    }
    logbook_ = new LogbookWindows(*this, logic_->ReceiveLogPath("Varkona.log"), std::move(hooks));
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

void CMainFrame::SpectrumFrameReady() {
    spectrum_->update();
}

void CMainFrame::ChannelFrequenciesChanged() {
    spectrum_->update();
}

void CMainFrame::InvalidateWaterfall() {
    spectrum_->update();
}

void CMainFrame::DrawTransmitSeparator() {
    spectrum_->RequestSeparator();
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
    return logic_->Settings().freqMode;
}
PhaseScope* CMainFrame::WaterfallScope() {
    const MainSettings& s = logic_->Settings();
    return s.phaseScope == 1 && s.oldPhaseScope == 0 ? &scope_ : nullptr;
}
int CMainFrame::PhaseScopeSize() const {
    return logic_->Settings().phaseScopeSize;
}
int CMainFrame::ModemMode() const {
    return logic_->Settings().mode;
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
    return spectrum_ != nullptr && spectrum_->seeker().running();
}

void CMainFrame::SetChannelFrequency(int channel, double hz, int flags, bool replay) {
    logic_->Modem().SetChannelFrequency(channel, static_cast<float>(hz),
                                        static_cast<unsigned>(flags), replay);
    UpdateStatusBar();
}

void CMainFrame::StopSeekAndScan() {
    spectrum_->seeker().Stop();
}

void CMainFrame::UnlockTx() {
    if (TxLocked()) {
        ToggleTxLock();
    }
}

void CMainFrame::SwitchDualOn() {
    if (!DualChannel()) {
        ToggleDual();
    }
}

int CMainFrame::FftWindow() const {
    return logic_->Settings().fftWindow;
}
bool CMainFrame::SeekAnimation() const {
    return logic_->Settings().seekAnimation == 1;
}
int CMainFrame::AnimationSpeed() const {
    return logic_->Settings().animationSpeed;
}

const double* CMainFrame::Markers(int& count) const {
    count = static_cast<int>(logic_->Markers().size());
    return logic_->Markers().data();
}

void CMainFrame::DiscardTransmitChannelText() {
    logic_->Modem().Channel(logic_->Modem().TransmitChannel()).decodedText.clear();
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
                Seek(key->key() == Qt::Key_Left ? -1 : +1);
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
