#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandId.h"
#include "app/FrameUi.h"
#include "app/MainFrameOptions.h"
#include "app/RigPeripheralsOptions.h"
#include "app/StatusBarPanes.h"
#include "app/ui/SquelchBox.h"
#include "audio/SoundDevice.h"
#include "modem/receive/ScopeOutput.h"
#include "modem/transmit/TransmitTextSource.h"
#include "spectrum/SpectrumHost.h"
#include "spectrum/WaterfallPalette.h"
#include "textwin/RxTextRules.h"

class QDialog;
class QKeyEvent;
class QMessageBox;
class QSplitter;
class QSocketNotifier;
class QTimer;
class QLabel;
class QTextEdit;

class QComboBox;
namespace varkona {

class LogbookWindows;
class WindowOtherPrograms;
class MainFrameLogic;
class RigPeripherals;
class BandActivity;
class BandActivityPanel;
class BandLink;
class ReceivePrinter;
class CVarkonaStatusBar;

class CKbdBufferView;
class CRxPane;
class CRxView;
class CSpectrumView;
class WaterfallLevelControls;

class WindowMacroHost;
class TuningIndicatorBar;

// Everything CMainFrame needs to start.
struct MainWindowOptions {
    MainFrameOptions frame;
    // The sound device; null: the sound card through PortAudio.
    std::unique_ptr<SoundDevice> device;
    // Do not start the 300 ms timer (tests drive Tick()).
    bool manualTimer = false;
    // When set, message boxes are handed here instead of shown (tests).
    std::function<void(const std::string&)> messageHook;
    // When set, the personal data, font and colour dialogs are handed here
    // instead of shown; it returns true for OK (tests). With a message hook
    // and no dialog hook they are cancelled.
    std::function<bool(QDialog&)> dialogHook;
    // The rig port, CAT program and link server (tests: a fake line driver,
    // a private socket).
    RigPeripheralsOptions rig;
};

// The terminal's main window: receive views, transmit view and waterfall in
// splitters, the menus and accelerators, the 300 ms timer, and the routing
// between the headless main frame and the views.
class CMainFrame : public QMainWindow,
                   public FrameUi,
                   public SpectrumHost,
                   public TransmitTextSource,
                   public ScopeOutput {
    Q_OBJECT
public:
    explicit CMainFrame(MainWindowOptions options, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Starts the sound and the timer; call once after show().
    void Start();

    MainFrameLogic& logic() { return *logic_; }
    RigPeripherals& rig() { return *rig_; }
    CSpectrumView* spectrumView() const { return spectrum_; }
    // The span chooser beside the waterfall.
    QComboBox* spanBox() const { return spanBox_; }
    WaterfallLevelControls* levelControls() const { return levelControls_; }
    CRxView* rxView(int index) const { return rx_[index & 1]; }
    // A receive view with its header.
    CRxPane* rxPane(int index) const { return rxPane_[index & 1]; }
    LogbookWindows* logbook() const { return logbook_; }
    CKbdBufferView* kbdView() const { return kbd_; }
    QSplitter* splitter(int n) const;
    // The action of a command identifier (null when the program has no such command).
    QAction* action(CommandId id) const;
    QAction* action(int id) const { return action(static_cast<CommandId>(id)); }
    // Runs a command as a menu, key or macro would.
    void Perform(CommandId id);
    void Perform(int id) { Perform(static_cast<CommandId>(id)); }
    // Re-evaluates every check and enable rule (menus do this as they open).
    void UpdateCommandStates();
    // One main-timer step, as the timer runs it.
    void TickNow();
    // The last error box while it is open (errors never block the window).
    QMessageBox* errorBox() const;
    // "The recording ... has ended" with "Play again", while it is open.
    QMessageBox* inputEndBox() const;
    // The floating tuning-indicator bar ("OldPhaseScope" 1), else null.
    TuningIndicatorBar* tuningBar() const { return tuningBar_; }
    // The squelch-threshold box while it is open.
    SquelchBox* squelchBox() const { return squelchBox_.data(); }
    // The pane that was activated last (one of the four views).
    QWidget* activePane() const { return activePane_; }
    // The fields word capture has filled.
    const QsoTextFields& qsoFields() const { return qso_; }
    // The waterfall's colour points take new values (and are stored at once).
    void ApplyPalette(const WaterfallPalette::Points& points);
    // The macro set and macro expansion.
    WindowMacroHost& macros() const { return *macros_; }
    // The Personal data dialog with a line saying why it is asked; true on OK.
    bool AskPersonalData(const std::string& reason);

    // FrameUi
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<std::string> ChooseOpenFile(std::string_view title, std::string_view filter,
                                              std::string_view initial) override;
    std::optional<std::string> ChooseSaveFile(std::string_view title, std::string_view filter,
                                              std::string_view initial) override;
    void SetCaption(std::string_view caption) override;
    void RestoreWindowState(bool minimized, bool maximized) override;
    void ModeSelected(ModemMode mode) override;
    void OpenPersonalData() override;
    void OpenFirstStart() override;
    void PttSwitched(bool on) override;
    void ClearReceiveViews() override;
    void ApplySecondChannelLayout() override;
    void UpdateStatusBar() override;
    void RecalcLayout() override;
    void SpectrumLine(const float* levels, int count) override;
    void ResetWaterfall() override;
    void OptionsChanged() override;
    void TransmitStyleChanged(bool underline) override;
    void TransmitMarkChanged(bool mark) override;
    void TransmitSideChanged(bool all) override;
    void SwapReceiveViews() override;
    void ClearTransmitBuffer() override;
    void BandApplied(const std::vector<std::string>& names, int position) override;
    void BandChanged() override;
    void ChannelFrequenciesChanged() override;
    void StationFrequencyChanged() override;
    void InvalidateWaterfall() override;
    void DrawTransmitSeparator() override;
    bool ViewHasFocus(int view) const override;
    void AppendToView(int view, std::uint8_t code) override;
    void AppendSentToView(int view, std::uint8_t code) override;
    void BreakViewLine(int view) override;
    void ServicePendingEvents() override;
    void InputEnded(std::string_view name) override;

    // SpectrumHost
    varkona::SoundState SoundState() const override;
    bool ImdMeasurement() const override;
    bool CursorsSwapped() const override;
    bool TransmitSwapped() const override;
    bool DualChannel() const override;
    bool TxLocked() const override;
    bool Pactor() const override;
    bool Bpsk63() const override;
    bool SnapOn() const override;
    int SampleRate() const override;
    FrequencyMode FreqMode() const override;
    double BandStartKHz() const override;
    double ChannelFrequency(int channel) const override;
    double TransmitFrequency() const override;
    bool Seeking() const override;
    bool Scanning() const override;
    void SetChannelFrequency(int channel, double hz, TuneTarget target, bool replay) override;
    void StopSeekAndScan() override;
    void UnlockTx() override;
    void SwitchDualOn() override;
    void NoteFrequency(int hz, bool fromDrag) override;
    BookmarkTable* ShownBookmarks() override;
    std::vector<std::pair<double, std::string>> CallLabels() const override;
    void TuneToBookmark(int slot, int channel, bool replay) override;
    void EditBookmark(int slot, int hz) override;
    const double* Markers(int& count) const override;
    void CursorMeasured(const CursorMeasurement& m) override;
    void SpectrumHeightChanged(int height) override;
    PhaseScope* WaterfallScope() override;
    int PhaseScopeSize() const override;
    ModemMode CurrentMode() const override;

    // ScopeOutput: the decoders' phase per symbol.
    void ScopeValue(int channel, std::int32_t value, std::int32_t magnitude) override;

    // TransmitTextSource
    std::optional<std::uint8_t> NextCharacter() override;
    void Clear() override;
    void PrepareTransmission() override;

    CVarkonaStatusBar* varkonaStatusBar() const { return statusBar_; }
    // What the status bar shows: the frame's state and the log's contact.
    StatusInputs StatusBarInputs() const;
    // Gives the transmit pane the focus.
    void ActivateTransmitView();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Whether the window's own command takes this key from the focused widget
    // `watched` (the keys the panes and the log bar would otherwise claim).
    bool WindowKeyFor(const QObject* watched, const QKeyEvent* key) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command {
        QAction* action = nullptr;
        std::function<void()> run;
        std::function<void(QAction*)> rule;
    };

    void BuildViews();
    // Gives the waterfall a third of the panes' height as they are laid out now.
    void PlaceWaterfallAtAThird();
    // The height the receive and transmit panes get before the waterfall
    // gives way (a few lines each).
    int PanesWanted() const;
    // Keeps a docked band activity panel to its share of the window.
    void CapBandPanel();
    void BuildLogbook();
    void BuildMenus();
    void BuildBandActivity();
    // The band decoder's RF column follows the station's dial and sideband.
    void SetBandDial(BandActivity& band);
    // The status bar's station label: the RF frequency and the radio's and
    // the reports' state (MainFrameStation.cpp).
    void BuildStationStatus();
    void RefreshStationStatus();
    void RigAndReportingDialog();
    void BuildStatusBar();
    // The macro keys and the macro commands of the File and Configure menus
    // (WindowMacroHost.cpp).
    void BuildMacros();
    QAction* AddCommand(QMenu* menu, CommandId id, const QString& text,
                        const QList<QKeySequence>& keys, std::function<void()> run,
                        std::function<void(QAction*)> rule = {});
    // What a command does in the window itself (dialogs, clipboard, focus,
    // printing); empty for the frame's commands.
    std::function<void()> WindowHandler(CommandId id);
    void ConnectSound();
    // One idle notification of the event loop, throttled by "IdleEach".
    void OnIdle();
    void ServiceSoundNow();
    void ApplyColours();
    // The receive panes' headers follow their channels' frequency and mode.
    void RefreshPaneHeaders();
    // Fonts, colours and personal data (MainFrameAppearance.cpp).
    void BuildAppearance();
    void AddPersonalDataCommand(QMenu* menu);
    void AddAppearanceCommands(QMenu* menu);
    void ApplyTextColours(bool toExisting);
    void ApplyBackgrounds();
    void SetTextFont(const QFont& font);
    bool PersonalDataCommand(const QString& reason = {});
    // The first-start assistant; Finish stores its answers, and it is not
    // offered by itself again either way.
    void FirstStartCommand();
    void FontCommand();
    void ColourCommand(CommandId id);
    bool RunDialog(QDialog& dialog);
    void RestoreBarState();
    void SaveBarState();
    QString BarStateKey() const;

    // Commands the window carries out itself.
    void ClearCurrentWindow();
    void FocusKey(bool backwards);
    // Makes a view the active pane and gives it the focus.
    void ActivatePane(QWidget* pane);
    // The receive view "Print..." and "Print Preview" print.
    const QTextEdit* PrintedView() const;
    int TransmitViewIndex() const;
    void OpenRxLog();
    void SaveLastSeconds();
    void SoundCardDialog();
    void PttInterfaceDialog();
    void BandDialog();
    // "Waterfall drive..." (recording level) and "Transmitter drive...": the desktop's mixer.
    void StartMixer(bool recording);
    // "Squelch threshold...": opens the box, or closes it when it is open.
    void ToggleSquelchBox();
    // The squelch switch, AFC, snap or the mode changed: an open box follows.
    void RefreshSquelchBox();
    void SoundHistoryDialog();
    // The tuning-indicator bar shows while "PhaseScope" is on.
    void SyncTuningBar();
    void ScanPropertiesDialog();
    void WaterfallColoursDialog();
    void AboutBox();
    // Help > "User guide" and "Keyboard shortcuts": windows that stay open
    // beside the main window (MainFrameHelp.cpp).
    void ShowUserGuide();
    void ShowKeyboardShortcuts();
    void Capture(QsoField field, const std::string& word, bool addCall);

    std::unique_ptr<SoundDevice> device_;
    std::unique_ptr<RigPeripherals> rig_;  // outlives logic_, which drives it
    std::unique_ptr<MainFrameLogic> logic_;
    WaterfallPalette palette_;
    QSplitter* s1_ = nullptr;
    QSplitter* s2_ = nullptr;
    QSplitter* s3_ = nullptr;
    CRxView* rx_[2] = {nullptr, nullptr};
    CRxPane* rxPane_[2] = {nullptr, nullptr};
    CKbdBufferView* kbd_ = nullptr;
    CSpectrumView* spectrum_ = nullptr;
    QComboBox* spanBox_ = nullptr;
    WaterfallLevelControls* levelControls_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* soundPoll_ = nullptr;
    QSocketNotifier* soundNotifier_ = nullptr;
    QSocketNotifier* linkNotifier_ = nullptr;
    std::map<CommandId, Command> commands_;
    // The File, View and Configure menus, where macro commands are added.
    std::array<QMenu*, 3> menus_{};
    Qt::KeyboardModifiers lastMods_ = Qt::NoModifier;
    int resizeSkip_ = 1;
    bool trackTxHeight_ = false;
    // No waterfall height was stored: it takes a third of the panes' height,
    // as they are laid out, until the operator drags it.
    bool waterfallAtAThird_ = false;
    bool manualTimer_ = false;
    bool started_ = false;
    bool closing_ = false;
    bool inService_ = false;
    std::function<void(const std::string&)> messageHook_;
    std::function<bool(QDialog&)> dialogHook_;
    std::optional<QFont> textFont_;  // the three text views' font, once one is set
    bool personalDataOpen_ = false;
    QsoTextFields qso_;
    std::string searchText_;                  // the receive view's selected word for a log search
    QLabel* stationStatus_ = nullptr;         // in the status bar (child object)
    BandActivityPanel* bandPanel_ = nullptr;  // the "Band activity" dock (child object)
    std::shared_ptr<BandLink> bandLink_;      // the link topic "Band", from first use
    WindowOtherPrograms* otherPrograms_ = nullptr;  // Configure > Other programs (child object)
    LogbookWindows* logbook_ = nullptr;             // the log bar and the log search (child object)
    ReceivePrinter* printer_ = nullptr;
    // The view last focused or clicked: the target of "Clear current window"
    // and the reference of the Tab keys.
    QWidget* activePane_ = nullptr;
    CVarkonaStatusBar* statusBar_ = nullptr;
    PhaseScope scope_;  // the transmitting channel's last symbols
    TuningIndicatorBar* tuningBar_ = nullptr;
    QPointer<SquelchBox> squelchBox_;
    QPointer<QMessageBox> inputEndBox_;
    QPointer<QMessageBox> errorBox_;  // the error shown last, while it is open
    std::unique_ptr<WindowMacroHost> macros_;
};

}  // namespace varkona
