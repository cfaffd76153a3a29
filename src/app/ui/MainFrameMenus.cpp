/*
 * Builds the menu bar from the command table and carries out the commands chosen there or by key.
 * BuildMenus gives each ordinary table entry an action through AddCommand, with a handler from
 * WindowHandler, and files both in commands_. A triggered action goes to Perform, which runs that
 * handler or, if it is empty, passes the command to the frame logic. UpdateCommandStates sets
 * enabling, checks and texts again each time a menu opens. The remaining methods move the focus,
 * clear, print and save, guided by activePane_, the pane last activated.
 */
#include "app/ui/CMainFrame.h"
#include "app/ui/QtText.h"
#include "app/ui/WindowOtherPrograms.h"
#include "banddecoder/ui/BandActivityPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

#include <cstring>
#include <map>

#include "app/CommandTable.h"
#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/ui/BookmarkListWindow.h"
#include "app/ui/MarkersDialog.h"
#include "app/ui/ReceivePrinter.h"
#include "app/ui/SoundDeviceParametersDialog.h"
#include "app/ui/TuningIndicatorBar.h"
#include "audio/SoundHistory.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogbookWindows.h"
#include "modem/ModemEngine.h"
#include "spectrum/ui/CSpectrumView.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {

// --- commands ---

namespace {

// Splits a list such as "Ctrl+P;F5" into two shortcuts for one action. Empty parts are skipped, so
// an empty string gives no shortcut, and a semicolon can't itself be named as a key.
QList<QKeySequence> KeysOf(const char* keys) {
    QList<QKeySequence> out;
    for (const QString& k : QString::fromLatin1(keys).split(';', Qt::SkipEmptyParts)) {
        out << QKeySequence::fromString(k, QKeySequence::PortableText);
    }
    return out;
}

// Items that take part in a one-of-many or on/off choice show a check.
bool IsCheckItem(CommandId id, const CommandSnapshot& s) {
    // The two bars are named here because their check follows the widget's visibility, which the
    // rules in BuildMenus read, and not the snapshot.
    return CommandRule(id, s).checked.has_value() || id == CommandId::StatusBar ||
           id == CommandId::TuningIndicatorBar;
}

}  // namespace

// The frame owns the action. An empty run sends the command to the frame logic, and an empty rule
// leaves its state to CommandRule alone. Adding the same id again replaces its entry in commands_.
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
        // An action belongs to some widget before its shortcut can work, so one without a menu is
        // attached to the frame itself.
        addAction(a);  // keys and macros only
    }
    // Only the id is captured; the handler is looked up on each trigger, so menus, keys and direct
    // calls of Perform take the same path.
    connect(a, &QAction::triggered, this, [this, id] { Perform(id); });
    commands_[id] = Command{a, std::move(run), std::move(rule)};
    return a;
}

QAction* CMainFrame::action(CommandId id) const {
    auto it = commands_.find(id);
    // Null for an id without an action, such as a mode that BuildMenus left out.
    return it == commands_.end() ? nullptr : it->second.action;
}

void CMainFrame::Perform(CommandId id) {
    auto it = commands_.find(id);
    if (it == commands_.end()) {
        return;
    }
    // Commands that need widgets or dialogs have a handler here; an empty one marks a command the
    // frame logic does by itself. Unknown ids have already been dropped above.
    if (it->second.run) {
        it->second.run();
    } else {
        logic_->Commands().Perform(id);
    }
}

void CMainFrame::UpdateCommandStates() {
    // One snapshot serves the whole pass, so all the items are judged by the same state.
    const CommandSnapshot snapshot = logic_->Commands().Snapshot();
    for (auto& [id, c] : commands_) {
        const CommandState st = CommandRule(id, snapshot);
        c.action->setEnabled(st.enabled);
        if (st.checked) {
            // setChecked does not emit triggered, so bringing a check up to date never runs the
            // command. With no value the check is left as it is.
            c.action->setChecked(*st.checked);
        }
        if (!st.text.empty()) {
            c.action->setText(Q(st.text));
        }
        // The window's own rule comes last, so what it sets wins over CommandRule.
        if (c.rule) {
            c.rule(c.action);
        }
    }
}

// Returns the work of a command that needs the window, or an empty function for the rest. The
// returned functions look up focus, panes and bars when they run, not when the menus are built.
std::function<void()> CMainFrame::WindowHandler(CommandId id) {
    auto focusedEdit = [](void (QTextEdit::*f)()) {
        return [f] {
            // The edit is whichever has the focus at the moment of the command; with the focus on
            // another kind of widget nothing happens.
            if (auto* e = qobject_cast<QTextEdit*>(QApplication::focusWidget())) {
                (e->*f)();
            }
        };
    };
    auto nudge = [this](int step, bool down) {
        return [this, step, down] {
            // Shift is read from the keyboard as the command runs, since the action itself doesn't
            // carry it, and is passed on to Nudge.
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
            return [this, cut = focusedEdit(&QTextEdit::cut)] {
                // The transmit pane decides what may be cut from what is sent.
                if (QApplication::focusWidget() == kbd_) {
                    kbd_->CutSelection();
                } else {
                    cut();
                }
            };
        case CommandId::Copy:
            return focusedEdit(&QTextEdit::copy);
        case CommandId::Paste:
            return focusedEdit(&QTextEdit::paste);
        case CommandId::InsertEnd:
            return [this] {
                // Both characters go into the transmit pane in this order, whichever pane has the
                // focus.
                kbd_->TypeChar(0xAE);
                kbd_->TypeChar(13);
            };
        case CommandId::ClearA:
        case CommandId::ClearB:
            return [this, id] {
                // Channel A is rx_[0] and B is rx_[1]. Clearing a receive pane by command hands
                // the focus back to the transmit pane, ready for typing.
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
            // "VolumeCtrl" on: the program's own level dialog; off: the desktop's mixer.
            return [this] {
                if (!RunSoundDeviceParameters(*logic_, this, false,
                                              [this](QDialog& d) { return RunDialog(d); })) {
                    StartMixer(true);
                }
            };
        case CommandId::TransmitterDrive:
            return [this] { StartMixer(false); };
        case CommandId::FirstStart:
            return [this] { FirstStartCommand(); };
        case CommandId::SoundCard:
            return [this] { SoundCardDialog(); };
        case CommandId::SerialPort:
            return [this] { PttInterfaceDialog(); };
        case CommandId::RigAndReporting:
            return [this] { RigAndReportingDialog(); };
        case CommandId::Band:
            return [this] { BandDialog(); };
        case CommandId::MarkersDialog:
            return [this] {
                varkona::MarkersDialog dlg(logic_->Markers(), this);
                // The markers are replaced only when the dialog is accepted; the spectrum is then
                // repainted to show them.
                if (dlg.exec() == QDialog::Accepted) {
                    logic_->Markers() = dlg.Markers();
                    spectrum_->update();
                }
            };
        case CommandId::SoundHistory:
            return [this] { SoundHistoryDialog(); };
        case CommandId::PhaseScope:
            return [this] {
                // Called on the frame logic directly: CMainFrame::Perform would find this same
                // handler and call it without end. The tuning bar is matched afterwards, when the
                // new state is in place.
                logic_->Commands().Perform(CommandId::PhaseScope);
                SyncTuningBar();
            };
        case CommandId::TuningIndicatorBar:
            return [this] {
                if (tuningBar_ != nullptr) {
                    tuningBar_->setVisible(!tuningBar_->isVisible());
                }
            };
        case CommandId::ScanProperties:
            return [this] { ScanPropertiesDialog(); };
        case CommandId::WaterfallColours:
            return [this] { WaterfallColoursDialog(); };
        case CommandId::About:
            return [this] { AboutBox(); };
        case CommandId::UserGuide:
            return [this] { ShowUserGuide(); };
        case CommandId::KeyboardShortcuts:
            return [this] { ShowKeyboardShortcuts(); };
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

// Walks CommandTable in order, so the table decides the order of the items in each menu. The
// logbook, band panel and other-programs objects are used without a check and must exist before
// this is called.
void CMainFrame::BuildMenus() {
    std::map<MenuId, QMenu*> menus;
    const std::pair<MenuId, const char*> titles[] = {
        {MenuId::File, "&File"},           {MenuId::Edit, "Ed&it"}, {MenuId::Mode, "&Mode"},
        {MenuId::Options, "O&ptions"},     {MenuId::View, "&View"}, {MenuId::Channel, "Chann&el"},
        {MenuId::Configure, "Config&ure"}, {MenuId::Help, "&Help"}};
    for (const auto& [m, title] : titles) {
        menus[m] = menuBar()->addMenu(tr(title));
        menus[m]->setToolTipsVisible(true);
    }
    // The clear commands edit the panes: a submenu at the end of Edit.
    menus[MenuId::Clear] = new QMenu(tr("C&lear"), menus[MenuId::Edit]);
    menus[MenuId::Clear]->setToolTipsVisible(true);
    // The submenu is hung into Edit at the first Clear entry met, so its place there also follows
    // from the table.
    bool clearPlaced = false;
    menus_ = {menus[MenuId::File], menus[MenuId::View], menus[MenuId::Configure]};
    const CommandSnapshot snapshot = logic_->Commands().Snapshot();
    std::map<ChoiceGroup, QActionGroup*> groups;
    for (const CommandEntry& e : CommandTable()) {
        // An entry without a menu still gets its action, for its keys. Separators, the "@" entries
        // and WaterfallColours use the menu pointer directly, so those must name a menu.
        QMenu* menu = e.menu == MenuId::None ? nullptr : menus[e.menu];
        if (e.menu == MenuId::Clear && !clearPlaced) {
            menus[MenuId::Edit]->addMenu(menu);
            clearPlaced = true;
        }
        if (e.id == CommandId::WaterfallColours) {
            // Beside the other colours: the item opens "Spectrum colors".
            if (auto* colours = menu->findChild<QMenu*>(QStringLiteral("Colors"))) {
                menu = colours;
                menu->addSeparator();
            }
        }
        if (e.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        // Texts that begin with "@" are placeholders, not labels: each stands for one or more
        // actions supplied elsewhere. The logbook and band panel actions are added as they are,
        // without an entry in commands_, so UpdateCommandStates leaves them alone.
        const std::string_view text(e.text);
        if (text == "@log-qso") {
            menu->addAction(logbook_->SaveAction());
            menu->addAction(logbook_->ClearAction());
            menu->addAction(logbook_->SearchAction());
            continue;
        }
        if (text == "@band-activity") {
            menu->addAction(bandPanel_->toggleViewAction());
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
            menu->addAction(otherPrograms_->Action());
            continue;
        }
        if (text == "@appearance") {
            AddAppearanceCommands(menu);
            continue;
        }
        if (text == "@sound-levels") {
            // Varkona's own level dialog, whatever "VolumeCtrl" says: its
            // "Volume control" box is where that is switched.
            QAction* levels = menu->addAction(tr("So&und card levels..."));
            levels->setObjectName(QStringLiteral("SoundLevels"));
            levels->setStatusTip(tr("Varkona's own control of the sound card's levels"));
            levels->setToolTip(levels->statusTip());
            connect(levels, &QAction::triggered, this, [this] {
                // Passes true where WaterfallDrive passes false, and ignores the result, so this
                // item does not fall back to the desktop's mixer.
                RunSoundDeviceParameters(*logic_, this, true,
                                         [this](QDialog& d) { return RunDialog(d); });
            });
            continue;
        }
        const auto mode = ModeOfCommand(e.id);
        if (mode && !ModemEngine::IsSelectableMode(*mode)) {
            continue;  // that receiver is not part of this build
        }
        std::function<void(QAction*)> rule;
        if (e.id == CommandId::StatusBar) {
            // Reads the bar itself, so the check is right however the bar was shown or hidden.
            // While the frame is hidden isVisible() is false; the next opening of a menu reads it
            // again.
            rule = [this](QAction* a) { a->setChecked(statusBar()->isVisible()); };
        }
        if (e.id == CommandId::Cut || e.id == CommandId::Paste) {
            // A receive pane is read-only: nothing to cut from or paste into.
            rule = [](QAction* a) {
                const auto* edit = qobject_cast<const QTextEdit*>(QApplication::focusWidget());
                // With the focus outside any text edit the item is enabled, whatever CommandRule
                // said.
                a->setEnabled(edit == nullptr || !edit->isReadOnly());
            };
        }
        if (e.id == CommandId::TuningIndicatorBar) {
            rule = [this](QAction* a) {
                a->setEnabled(tuningBar_ != nullptr);
                a->setChecked(tuningBar_ != nullptr && tuningBar_->isVisible());
            };
        }
        // The handler may be empty, which Perform takes as a command for the frame logic.
        QAction* a = AddCommand(menu, e.id, tr(e.text), KeysOf(e.keys), WindowHandler(e.id),
                                std::move(rule));
        if (e.tip != nullptr) {
            a->setStatusTip(tr(e.tip));
            a->setToolTip(tr(e.tip));
        }
        if (e.id == CommandId::Bookmarks) {
            // The tags' list, to tune to or delete a bookmark by its frequency.
            QAction* list = menu->addAction(tr("Bookmark l&ist"));
            list->setObjectName(QStringLiteral("BookmarkListAction"));
            list->setStatusTip(tr("The bookmarks by frequency: tune to one or delete it"));
            connect(list, &QAction::triggered, this, [this] {
                // Closing deletes the list window, so finding one means it is open and it is used
                // again. Refresh runs in both cases, so an open list also shows the present
                // bookmarks.
                auto* open = findChild<BookmarkListWindow*>();
                if (open == nullptr) {
                    open = new BookmarkListWindow(
                        *logic_, [this] { spectrum_->update(); }, this);
                    open->setAttribute(Qt::WA_DeleteOnClose);
                }
                open->Refresh();
                open->show();
                open->raise();
                open->activateWindow();
            });
        }
        // Has to be settled before UpdateCommandStates runs at the end, because setChecked has no
        // effect on an action that isn't checkable.
        a->setCheckable(IsCheckItem(e.id, snapshot));
        // One of many: radio items of one exclusive group.
        if (const ChoiceGroup g = ChoiceGroupOf(e.id); g != ChoiceGroup::None) {
            // The reference points into the map, so the group made for the first member is stored
            // and shared by the later ones. Being exclusive, it unchecks the other members when
            // one is checked.
            QActionGroup*& group = groups[g];
            if (group == nullptr) {
                group = new QActionGroup(this);
                group->setExclusive(true);
            }
            a->setCheckable(true);
            group->addAction(a);
        }
    }
    // These three are used without a test, so the table must hold them, or the action would be
    // null. Set after the loop, the texts replace a status tip from the table, while the tool tip
    // stays.
    commands_[CommandId::StopSeek].action->setStatusTip(tr("Stops the cursor"));
    commands_[CommandId::Imd].action->setStatusTip(
        tr("Keeps receiving while you transmit and measures your signal's IMD on channel B "
           "(dual-channel mode turns on); the reading shows in the status bar's IMD pane while "
           "the signal idles"));
    commands_[CommandId::Tune].action->setStatusTip(
        tr("Transmits an unmodulated carrier for tuning the transmitter"));

    // The search goes through all levels, so submenus such as Clear are refreshed on opening too.
    // A menu created after this point is not connected.
    for (QMenu* m : menuBar()->findChildren<QMenu*>()) {
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    // Gives the actions their first state, since shortcuts can be used before any menu has been
    // opened.
    UpdateCommandStates();
}

// Index into rx_ of the receive pane that goes with the transmitting channel: 0 as a rule, 1 while
// transmission is swapped.
int CMainFrame::TransmitViewIndex() const {
    return TransmitSwapped() ? 1 : 0;
}

void CMainFrame::ActivateTransmitView() {
    ActivatePane(kbd_);
}

void CMainFrame::ActivatePane(QWidget* pane) {
    // Kept apart from Qt's focus, so the pane is still known while a menu, a dialog or a log bar
    // field has the focus.
    activePane_ = pane;
    pane->setFocus(Qt::OtherFocusReason);
}

// Clears the receive pane that is active and then moves to the transmit pane. With any other
// active pane the transmit buffer is cleared and the focus stays put.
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

// Forwards the round is transmit pane, log bar, receive pane and back to the transmit pane;
// backwards it is the reverse, and a hidden log bar is skipped. Only the receive pane of the
// transmitting channel is entered this way, but from either receive pane the keys lead on.
void CMainFrame::FocusKey(bool backwards) {
    // The log bar takes part only while it shows; the active pane stays as it
    // was while one of its fields has the focus.
    CLogBar* bar =
        logbook_ != nullptr && logbook_->BarDock()->isVisible() ? logbook_->Bar() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // Tested before activePane_, which still names the pane used before the bar. Going by that
    // alone, a step forwards from the bar after the transmit pane would land in the call field
    // again.
    if (bar != nullptr && focus != nullptr && bar->isAncestorOf(focus)) {
        // Out of the bar: on to the receive pane, or back to the transmit pane.
        if (backwards) {
            ActivateTransmitView();
        } else {
            ActivatePane(rx_[TransmitViewIndex()]);
        }
        return;
    }
    const bool inTx = activePane_ == kbd_;
    if (!backwards) {
        if (!inTx) {
            ActivateTransmitView();
        } else if (bar != nullptr) {
            // Forwards the bar is entered at its call field, backwards at its notes field.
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

// Gives a receive pane even when the transmit pane is active, so the print commands can use the
// result without a null test.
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
    // Cancelling the file dialog leaves the present log as it is.
    if (chosen) {
        logic_->Commands().OpenRxLog(*chosen);
    }
}

void CMainFrame::SaveLastSeconds() {
    // Without a sound history there is nothing to save, so no file dialog appears.
    if (!logic_->History().Exists()) {
        return;
    }
    // The length comes from the settings: a value of 30 gives "Save last 30 seconds into WAV
    // file".
    const std::string title = "Save last " + std::to_string(logic_->Settings().soundHistory.Get()) +
                              " seconds into WAV file";
    auto chosen = ChooseSaveFile(title, "WAV files (*.wav);;All files (*)",
                                 logic_->ReceiveLogPath("History.wav").string());
    if (!chosen) {
        return;
    }
    // Zero means the file was written; any other value is an errno code, which strerror turns into
    // text for the message.
    const int err = logic_->Commands().SaveLastSeconds(*chosen);
    if (err != 0) {
        ShowMessage("Cannot write " + *chosen + ": " + std::strerror(err), "", MessageIcon::Error);
    }
}

}  // namespace varkona
