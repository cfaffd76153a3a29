#include "app/ui/CMainFrame.h"

#include "app/FrameOtherPrograms.h"
#include "app/ui/WindowOtherPrograms.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogbookWindows.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/FirstStart.h"
#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/MixerProgram.h"
#include "app/RigPeripherals.h"
#include "app/StationFrequency.h"
#include "app/ui/BandDialog.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/MarkersDialog.h"
#include "app/ui/PttInterfaceDialog.h"
#include "app/ui/ReceivePrinter.h"
#include "app/ui/SoundCardDialog.h"
#include "app/ui/SoundDeviceParametersDialog.h"
#include "app/ui/SoundHistoryDialog.h"
#include "app/ui/SoundProblemStrip.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/SquelchBox.h"
#include "app/ui/TuningIndicatorBar.h"
#include "app/ui/WaterfallLevelControls.h"
#include "app/ui/WindowMacroHost.h"
#include "audio/SoundEngine.h"
#include "audio/devices/SoundSystem.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "base/AirText.h"
#include "logbook/Adif.h"
#include "modem/ModemEngine.h"
#include "modem/receive/ReceiveChannel.h"
#include "spectrum/ui/CSpectrumView.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxPane.h"
#include "textwin/ui/CRxView.h"

namespace varkona {

CMainFrame::CMainFrame(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      device_(std::move(options.device)),
      manualTimer_(options.manualTimer),
      messageHook_(std::move(options.messageHook)),
      dialogHook_(std::move(options.dialogHook)) {
    if (!device_) {
        device_ = MakeSoundDevice();  // the sound server where one runs, else PortAudio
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
        if (logic_ && logic_->SoundState() == SoundState::Transmit) {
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
    // The free area of the screen (without panels), and room for the title bar
    // the window manager puts above the window.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const WindowRect r = logic_->InitialWindowRect(
        WindowRect{screen.left(), screen.top(), screen.width(), screen.height()}, titleBar);
    setGeometry(r.left, r.top, r.width, r.height);
    if (logic_->Settings().showSplash) {
        ShowSplash(this);
    }

    BuildViews();
    BuildLogbook();
    BuildBandActivity();
    printer_ = new ReceivePrinter(this);
    BuildMenus();
    BuildMacros();
    logic_->Commands().BandApply();
    BuildStatusBar();
    BuildStationStatus();
    if (logic_->Settings().oldPhaseScope) {
        tuningBar_ = new TuningIndicatorBar([this] { return CurrentMode(); },
                                            [this] { return TransmitSwapped(); }, this);
        addDockWidget(Qt::RightDockWidgetArea, tuningBar_);
        tuningBar_->setFloating(true);
        tuningBar_->move(510, 330);
        // Closing it by its title bar is the same as switching the scope off.
        connect(tuningBar_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            if (!visible && !closing_ && isVisible() && !tuningBar_->isVisible() &&
                !isMinimized() && CurrentMode() != ModemMode::Pactor) {
                logic_->Settings().phaseScope = false;
            }
        });
    }
    RestoreBarState();
    SyncTuningBar();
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

namespace {

// Lines a receive pane keeps however small the window; lines the receive
// panes (together) and the transmit pane get before the waterfall gives way.
constexpr int kMinRxLines = 2;
constexpr int kWantedRxLines = 6;
constexpr int kWantedTxLines = 2;
// At most this share of the window's height goes to the band activity panel.
constexpr double kBandPanelShare = 0.3;

int TextHeight(const QTextEdit* view, int lines) {
    const int margins = static_cast<int>(2 * view->document()->documentMargin());
    return view->fontMetrics().lineSpacing() * lines + 2 * view->frameWidth() + margins;
}

// Lowers the waterfall (down to what its controls need) while the panes
// above it are lower than `wanted`; the operator's height is kept otherwise.
void GiveWayToThePanes(QSplitter& s1, int wanted) {
    const QList<int> sizes = s1.sizes();
    if (sizes.size() != 2) {
        return;
    }
    const int least = s1.widget(1)->minimumSizeHint().height();
    if (sizes[0] >= wanted || sizes[1] <= least) {
        return;
    }
    const int waterfall = std::max(least, sizes[0] + sizes[1] - wanted);
    s1.setSizes({sizes[0] + sizes[1] - waterfall, waterfall});
}

}  // namespace

int CMainFrame::PanesWanted() const {
    const bool dual = rxPane_[1]->isVisible() && s3_->orientation() == Qt::Vertical;
    const int header = rxPane_[0]->header()->sizeHint().height();
    const int rx = dual ? 2 * (header + TextHeight(rx_[0], kWantedRxLines / 2)) + s3_->handleWidth()
                        : header + TextHeight(rx_[0], kWantedRxLines);
    return rx + s2_->handleWidth() + std::max(TextHeight(kbd_, kWantedTxLines), kbd_->height());
}

void CMainFrame::CapBandPanel() {
    if (bandPanel_ == nullptr || !bandPanel_->isVisible() || bandPanel_->isFloating()) {
        return;
    }
    const Qt::DockWidgetArea area = dockWidgetArea(bandPanel_);
    if (area != Qt::BottomDockWidgetArea && area != Qt::TopDockWidgetArea) {
        return;
    }
    const int cap = std::max(bandPanel_->minimumSizeHint().height(),
                             static_cast<int>(height() * kBandPanelShare));
    if (bandPanel_->height() > cap) {
        resizeDocks({bandPanel_}, {cap}, Qt::Vertical);
    }
}

void CMainFrame::BuildViews() {
    MainSettings& s = logic_->Settings();
    s1_ = new QSplitter(Qt::Vertical, this);
    s2_ = new QSplitter(Qt::Vertical, s1_);
    s3_ = new QSplitter(s.splitRxVertical ? Qt::Horizontal : Qt::Vertical, s2_);
    s1_->setObjectName("S1");
    s2_->setObjectName("S2");
    s3_->setObjectName("S3");
    for (int i = 0; i < 2; ++i) {
        rxPane_[i] = new CRxPane(s3_);
        rxPane_[i]->setObjectName(i == 0 ? "RxPaneA" : "RxPaneB");
        rx_[i] = rxPane_[i]->view();
        rx_[i]->setObjectName(i == 0 ? "RxViewA" : "RxViewB");
        rx_[i]->SetCaptureHandler(
            [this](QsoField f, const std::string& w, bool add) { Capture(f, w, add); });
        // "Search in log..." starts from the selected word, else the call.
        rx_[i]->SetSearchTextHandler([this](const std::string& w) { searchText_ = AirToUtf8(w); });
        rx_[i]->SetLogSearch(
            [this] {
                const std::string word = searchText_;
                searchText_.clear();
                logbook_->Search(word.empty() ? logbook_->Qso().call : word);
            },
            [this] { return logbook_ != nullptr && logbook_->SearchAction()->isEnabled(); });
        s3_->addWidget(rxPane_[i]);
    }
    kbd_ = new CKbdBufferView(s2_);
    for (CRxView* rx : rx_) {
        // Typing in a receive pane types into the transmit pane, as after a capture.
        rx->SetTypedKeyHandler([this](QKeyEvent* key) {
            ActivatePane(kbd_);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                           key->isAutoRepeat(), static_cast<ushort>(key->count()));
            QCoreApplication::sendEvent(kbd_, &copy);
        });
    }
    kbd_->setObjectName("TxView");
    activePane_ = kbd_;
    kbd_->SetUnderlineStyle(!s.simpleTxEdit);
    kbd_->SetMarkWaiting(s.markUnsent);
    // The waterfall with its controls in a narrow column at its right.
    auto* waterfallPane = new QWidget(s1_);
    waterfallPane->setObjectName("WaterfallPane");
    spectrum_ = new CSpectrumView(*this, logic_->Levels(), palette_, waterfallPane);
    spectrum_->setObjectName("Waterfall");
    spectrum_->SetLevel(&logic_->WaterfallLevels());
    {
        auto* row = new QHBoxLayout(waterfallPane);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Over the waterfall while there is no audio: what is wrong and the way to fix it.
        auto* waterColumn = new QVBoxLayout;
        waterColumn->setContentsMargins(0, 0, 0, 0);
        waterColumn->setSpacing(0);
        auto* noAudio =
            new SoundProblemStrip(waterfallPane, [this] { Perform(CommandId::SoundCard); });
        waterColumn->addWidget(noAudio);
        waterColumn->addWidget(spectrum_, 1);
        row->addLayout(waterColumn, 1);
        auto* controls = new QWidget(waterfallPane);
        controls->setObjectName("WaterfallControls");
        // The pane is never lower than its controls, so they stay whole.
        controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        auto* column = new QVBoxLayout(controls);
        column->setContentsMargins(3, 2, 3, 2);
        column->setSpacing(2);
        spanBox_ = new QComboBox(controls);
        spanBox_->setObjectName("WaterfallSpan");
        spanBox_->setToolTip(tr("What the waterfall shows across its width"));
        const int nyquist = logic_->SampleRate() / 2;
        spanBox_->addItem(tr("0-%1 kHz").arg(nyquist / 1000.0, 0, 'f', 1));
        spanBox_->addItem(tr("0-3 kHz"));
        spanBox_->addItem(tr("Zoom x2"));
        spanBox_->addItem(tr("Zoom x4"));
        spanBox_->addItem(tr("1 px per bin"));
        column->addWidget(spanBox_);
        levelControls_ = new WaterfallLevelControls(*logic_, controls);
        column->addWidget(levelControls_);
        column->addStretch(1);
        row->addWidget(controls);
        spanBox_->setCurrentIndex(s.waterfallSpan);
        spectrum_->SetSpan(static_cast<SpanKind>(static_cast<int>(s.waterfallSpan)));
        connect(spanBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
            logic_->Settings().waterfallSpan = index;
            spectrum_->SetSpan(static_cast<SpanKind>(index));
        });
    }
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
    s1_->addWidget(waterfallPane);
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
    // pane above the height the settings give it; a line of text it keeps.
    kbd_->setMinimumHeight(TextHeight(kbd_, 1));
    // However small the window, a receive pane shows a few lines.
    for (CRxView* rx : rx_) {
        rx->setMinimumHeight(TextHeight(rx, kMinRxLines));
    }
    kbd_->installEventFilter(this);
    rx_[0]->installEventFilter(this);
    s1_->installEventFilter(this);  // the waterfall gives way to the panes
    setCentralWidget(s1_);

    const int cx = width();
    const int cy = height();
    // Without a stored height the waterfall takes about a third of the window:
    // a first guess now, the exact share once the panes have their real height
    // (the menus, bars and status line around them are not built yet).
    if (!logic_->Store().ReadRaw("Window", "SpectrumHeight")) {
        s.spectrumHeight = std::max(cy / 3, 60);
        waterfallAtAThird_ = true;
        connect(s1_, &QSplitter::splitterMoved, this, [this] { waterfallAtAThird_ = false; });
    }
    s1_->setSizes({std::max(cy - s.spectrumHeight - 7, 0), static_cast<int>(s.spectrumHeight)});
    s2_->setSizes(
        {std::max(cy - s.spectrumHeight - s.txPaneHeight, 0), static_cast<int>(s.txPaneHeight)});
    const bool dual = s.secondRxChannel;
    s3_->setSizes({dual ? cx * 6 / 10 : cx, dual ? cx * 4 / 10 : 0});
}

QSplitter* CMainFrame::splitter(int n) const {
    return n == 1 ? s1_ : n == 2 ? s2_ : s3_;
}

void CMainFrame::PlaceWaterfallAtAThird() {
    MainSettings& s = logic_->Settings();
    const int panes = s1_->height() - s1_->handleWidth();
    s.spectrumHeight = std::max(panes / 3, spectrum_->minimumHeight());
    const int above = std::max(panes - s.spectrumHeight, 0);
    s1_->setSizes({above, static_cast<int>(s.spectrumHeight)});
    s2_->setSizes({std::max(above - s2_->handleWidth() - s.txPaneHeight, 0),
                   static_cast<int>(s.txPaneHeight)});
}

void CMainFrame::RecalcLayout() {
    // Keep the transmit and waterfall panes at the heights they have now (the
    // operator may have dragged them in a maximised window, where they are not
    // recorded yet), else at their recorded heights.
    MainSettings& s = logic_->Settings();
    if (s1_->isVisible() && spectrum_->height() > 0 && kbd_->height() > 0) {
        s.spectrumHeight = spectrum_->height();
        s.txPaneHeight = kbd_->height();
    }
    const int h = s1_->height();
    const int free = std::max(h - s.txPaneHeight - s.spectrumHeight - 18, 0);
    s1_->setSizes({free + s.txPaneHeight + 7, std::max<int>(s.spectrumHeight, 25)});
    s2_->setSizes({free, static_cast<int>(s.txPaneHeight)});
}

void CMainFrame::ApplySecondChannelLayout() {
    const bool dual = logic_->Modem().Dual();
    rxPane_[1]->setVisible(dual);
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
    return logic_->Settings().oldPhaseScope ? QStringLiteral("ToolBars4")
                                            : QStringLiteral("ToolBars5");
}

void CMainFrame::RestoreBarState() {
    const std::string section = BarStateKey().toStdString();
    auto& store = logic_->Store();
    const std::string state = store.ReadString(section, "State", "");
    if (!state.empty()) {
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    }
    statusBar()->setVisible(store.ReadBool(section, "StatusBar", true));
}

void CMainFrame::SaveBarState() {
    const std::string section = BarStateKey().toStdString();
    auto& store = logic_->Store();
    store.WriteString(section, "State", saveState().toBase64().toStdString());
    store.WriteBool(section, "StatusBar", statusBar()->isVisible());
}

void CMainFrame::Capture(QsoField field, const std::string& word, bool addCall) {
    if (addCall) {
        AddOtherCall(qso_, word);
    } else {
        StoreCapturedWord(qso_, field, word);
    }
    // The log bar's contact takes the word by its own rules (look-up,
    // appending), in UTF-8 as all its text.
    CurrentQso& qso = logbook_->Qso();
    const std::string utf8 = AirToUtf8(word);
    if (addCall) {
        qso.SetQsoField(0, qso.AddedCall(utf8));
    } else {
        switch (field) {
            case QsoField::Call:
                qso.SetQsoField(0, utf8);
                break;
            case QsoField::Name:
                qso.SetQsoField(1, utf8);
                break;
            case QsoField::RstRcvd:
                qso.SetQsoField(2, utf8);
                break;
            case QsoField::Qth:
                qso.SetQsoField(3, utf8);
                break;
            case QsoField::Notes:
                qso.SetQsoField(4, utf8);
                break;
            case QsoField::RstSent:
                qso.SetQsoField(5, utf8);
                break;
        }
    }
    UpdateStatusBar();
}

void CMainFrame::BuildLogbook() {
    LogbookHooks hooks;
    hooks.mode = [this] { return logic_->Modem().Mode(); };
    hooks.focusTransmitPane = [this] { ActivateTransmitView(); };
    hooks.focusReceivePane = [this] { ActivatePane(rx_[TransmitViewIndex()]); };
    hooks.tabCommand = [this] { FocusKey(false); };
    hooks.notifyQsoItems = [this] {
        rig_->PublishQso(logic_->Modem().Mode(), logic_->Settings().logPrecision);
    };
    hooks.notifyQsoCommand = [this] { rig_->PublishQsoCommand(); };
    hooks.publishLoggedQso = [this](const QsoMirrorTexts& m) { rig_->PublishLoggedQso(m); };
    // A contact is logged on the RF frequency of the transmitting channel.
    hooks.bandStartKilohertz = [this] {
        return logic_->Station().RfKhz(logic_->ChannelFrequency(logic_->TransmitChannel()));
    };
    hooks.logPrecision = [this]() -> int { return logic_->Settings().logPrecision; };
    hooks.chooseBand = [this](int position) { logic_->Commands().ChooseBand(position); };
    hooks.programVersion = kProgramVersion;
    hooks.qsoSaved = [this](const QsoRecord& record) { logic_->OtherPrograms().QsoSaved(record); };
    hooks.runDialog = [this](QDialog& dialog) { return RunDialog(dialog); };
    hooks.browserSize = [this]() -> std::optional<std::pair<int, int>> {
        const int w = logic_->Store().ReadInt("LogBrowser", "Width", 0);
        const int h = logic_->Store().ReadInt("LogBrowser", "Height", 0);
        if (w < 200 || h < 150) {
            return std::nullopt;
        }
        return std::pair{w, h};
    };
    hooks.keepBrowserSize = [this](int width, int height) {
        logic_->Store().WriteInt("LogBrowser", "Width", width);
        logic_->Store().WriteInt("LogBrowser", "Height", height);
    };
    hooks.stationCall = [this] { return logic_->Settings().call.Get(); };
    hooks.stationLocator = [this] {
        return NormaliseGridsquare(logic_->Store().ReadString("Station", "Locator", ""));
    };
    if (messageHook_ || dialogHook_) {
        // Tests: the question goes to the dialog hook, which clicks a button.
        hooks.askSaveDiscard = [this](const std::string& text) {
            if (messageHook_) {
                messageHook_(text);
            }
            if (!dialogHook_) {
                return UnsavedAnswer::Discard;
            }
            QMessageBox box(QMessageBox::Question, QStringLiteral("Varkona"),
                            QString::fromStdString(text),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
            dialogHook_(box);
            const auto button = box.standardButton(box.clickedButton());
            return button == QMessageBox::Save      ? UnsavedAnswer::Save
                   : button == QMessageBox::Discard ? UnsavedAnswer::Discard
                                                    : UnsavedAnswer::Cancel;
        };
    }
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
    rig_->SetLogPath(logic_->ReceiveLogPath("Varkona.log"));
    otherPrograms_ = new WindowOtherPrograms(*logic_, logbook_->Qso(), this);
    otherPrograms_->SetTransmitPane(kbd_);
}

// --- running ---

void CMainFrame::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    ConnectSound();
    SetUpMixer(*logic_);
    // A card that goes away or comes back changes what the commands allow.
    logic_->Sound().SetDeviceWatch([this](SoundEngine::DeviceEvent) {
        UpdateCommandStates();
        UpdateStatusBar();
    });
    // The first tick opens the first-start assistant: a sound card that does not
    // open is said after it (once, if it still holds), not over it.
    if (FirstStartWanted(logic_->Store(), logic_->Settings())) {
        setProperty("holdErrors", true);
    }
    logic_->StartSound();
    if (!manualTimer_) {
        timer_->start();
    }
    UpdateStatusBar();  // the "no audio" strip when the card did not open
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
    RefreshPaneHeaders();
    RefreshStationStatus();
    if (auto* strip = findChild<SoundProblemStrip*>()) {
        strip->Refresh(started_ && logic_->SoundState() == SoundState::Off);
    }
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
    if (watched == s1_ && (t == QEvent::Show || t == QEvent::Resize) && waterfallAtAThird_ &&
        s1_->isVisible() && !isMinimized()) {
        // The panes' height is real now; bars that wrap into a second row or a
        // larger window change it again until the operator sets the height.
        PlaceWaterfallAtAThird();
    }
    if (watched == s1_ && (t == QEvent::Show || t == QEvent::Resize) && s1_->isVisible()) {
        GiveWayToThePanes(*s1_, PanesWanted());
        CapBandPanel();
    }
    if (t == QEvent::Resize && trackTxHeight_ && !isMinimized()) {
        if (watched == kbd_) {
            logic_->Settings().txPaneHeight = kbd_->height();
        } else if (watched == rx_[0]) {
            logic_->Settings().rxPaneHeight = rx_[0]->height();
        }
    }
    if (t == QEvent::ShortcutOverride && WindowKeyFor(watched, static_cast<QKeyEvent*>(event))) {
        // Left unclaimed, the key goes to the window's command (see WindowKeyFor).
        event->ignore();
        return true;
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
            // The arrows seek from the panes and the waterfall; a log-bar field
            // keeps them for its caret.
            const bool pane =
                watched == kbd_ || watched == rx_[0] || watched == rx_[1] || watched == spectrum_;
            if (arrow && plain && pane && logic_->Settings().arrowsForSeek &&
                SoundState() == SoundState::Receive) {
                // The seek command, which also ends a scan.
                Perform(key->key() == Qt::Key_Left ? CommandId::SeekLeft : CommandId::SeekRight);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::WindowKeyFor(const QObject* watched, const QKeyEvent* key) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;  // dialogs keep their keys
    }
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool horizontal = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
    // Ctrl+Left/Right (and with Shift) nudge the channel wherever the focus
    // is, not move a caret by words.
    if (horizontal &&
        (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        return true;
    }
    // Tab and Shift+Tab move between the panes; the transmit pane never sends
    // a TAB. (The log bar handles them itself: field to field.)
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    return tab && (mods & ~Qt::ShiftModifier) == 0 &&
           (watched == kbd_ || watched == rx_[0] || watched == rx_[1] || watched == spectrum_);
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
    // An unsaved contact is saved, discarded or keeps the window open, as the
    // operator answers.
    // A quit signal (main.cpp) sets "keepContact": nobody is there to answer,
    // and the unsaved contact stays kept for the next start.
    if (!closing_ && !property("keepContact").toBool() && !logbook_->ConfirmClose()) {
        event->ignore();
        return;
    }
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
