/*
 * Connects macro expansion to the main window. A key, a bar button or a menu item ends in
 * RunMacro, which converts the stored UTF-8 text to air text, has ExpandMacro fill it in through
 * the MacroHost methods here, and inserts the result into the transmit view. Those methods convert
 * to air text on the way out and back to UTF-8 on the way into the contact. The macro set is read
 * from the settings once, then changed by the edit dialog or a macro file. CMainFrame::BuildMacros
 * creates the host and its commands, menus and bar, and must run before any of them is used.
 */
#include "app/ui/WindowMacroHost.h"

#include "base/AirText.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include <ctime>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/RigPeripherals.h"
#include "app/StatusBarPanes.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/SquelchBox.h"
#include "base/AppPaths.h"
#include "logbook/ui/LogbookWindows.h"
#include "macros/MacroExpander.h"
#include "macros/ui/CMacroBar.h"
#include "macros/ui/MacroEditDialog.h"
#include "modem/ModemEngine.h"
#include "textwin/ui/CKbdBufferView.h"

namespace varkona {

namespace {

constexpr const char* kMacroFilter = "Macro files (*.mac);;All files (*)";

// Settings, contact fields and dialog answers are UTF-8, while the expander works on air text, so
// whatever is handed to it passes through here.
std::string ToAir(const std::string& utf8) {
    return Utf8ToAir(utf8);
}

// The action that follows `after` in `menu` (null: at the end).
QAction* ActionAfter(QMenu* menu, QAction* after) {
    const auto list = menu->actions();
    // indexOf gives -1 for an action that is not in the menu, and the last action has no
    // successor. Both give null, which QMenu::insertAction takes as "append".
    const auto at = list.indexOf(after);
    return at >= 0 && at + 1 < list.size() ? list[at + 1] : nullptr;
}

}  // namespace

// The identifiers lie in three separate runs: key 1 is 32870, keys 2 to 4 are 32804 to 32806, and
// keys 5 to 12 are 32935 to 32942. There is no range check, so a key outside 1 to 12 yields some
// other number.
CommandId FMacroCommand(int key) {
    if (key == 1) {
        return static_cast<CommandId>(32870);
    }
    return static_cast<CommandId>(key <= 4 ? 32804 + key - 2 : 32935 + key - 5);
}

// One unbroken run: key 1 gives 32893 and key 12 gives 32904.
CommandId CtrlMacroCommand(int key) {
    return static_cast<CommandId>(32893 + key - 1);
}

// One unbroken run from 32921 for key 1 to 32932 for key 12.
CommandId EditFMacroCommand(int key) {
    return static_cast<CommandId>(32921 + key - 1);
}

// Keys 1 to 9 give 32881 to 32889. The last three continue in another block, so key 10 gives 1130
// and key 12 gives 1132.
CommandId EditCtrlMacroCommand(int key) {
    return static_cast<CommandId>(key <= 9 ? 32881 + key - 1 : 1130 + key - 10);
}

WindowMacroHost::WindowMacroHost(CMainFrame& frame) : frame_(frame) {
    SettingsStore& store = frame_.logic().Store();
    // ReadMacroSet chooses the keys and fallbacks; this reader only adds the section. EditMacro
    // writes to the same section, which is how an edited macro is found again at the next start.
    set_ = ReadMacroSet([&store](const std::string& key, const std::string& fallback) {
        return store.ReadString(kMacroSection, key, fallback);
    });
}

void WindowMacroHost::RunMacro(const std::string& text) {
    const std::string air = ToAir(text);
    // "CQ CQ DE  pse K" never goes out: the operator is asked for the missing
    // data first, and the macro runs once they are there.
    if (const MissingOwnData missing = FindMissingOwnData(air, *this); missing.Any()) {
        // OK in the dialog does not prove that the fields were filled, so the data is checked a
        // second time. On Cancel, or if something is still missing, the macro is dropped before
        // any of its tags have run, and only the focus moves to the transmit view.
        if (!frame_.AskPersonalData(MissingOwnDataText(missing) + " The macro runs after OK.") ||
            FindMissingOwnData(air, *this).Any()) {
            frame_.ActivateTransmitView();
            return;
        }
    }
    // Expansion can do more than build text: it calls back into this object for values, questions
    // and window actions. A macro made only of actions may leave an empty result, and then nothing
    // is inserted.
    const std::string result = ExpandMacro(air, *this);
    frame_.ActivateTransmitView();
    if (!result.empty()) {
        frame_.kbdView()->InsertText(result);
    }
}

std::optional<std::string> WindowMacroHost::ChooseFile(const std::string& title,
                                                       const std::string& filter, bool save) {
    // A set hook replaces the whole dialog and receives just the title; the filter and the save
    // flag do not reach it.
    if (chooseFile) {
        return chooseFile(title);
    }
    // Macro files live with the program's other files, not wherever it was started.
    const QString folder =
        filter == kMacroFilter ? QString::fromStdString(MacroFolder().string()) : QString();
    // The comparison with kMacroFilter is by content, as filter is a std::string. Other filters
    // pass an empty folder, which lets Qt choose the starting place.
    QFileDialog dlg(&frame_, QString::fromStdString(title), folder, QString::fromStdString(filter));
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is added only to a name that has none: "contest" becomes "contest.mac", while
        // "contest.txt" stays as typed.
        dlg.setDefaultSuffix(QStringLiteral("mac"));
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    // The macro sets that come with the program are one click away.
    if (filter == kMacroFilter) {
        if (const auto shipped = ShippedDataDir()) {
            // setSidebarUrls replaces the whole list, so the existing places are fetched first and
            // the new one is appended to them.
            auto places = dlg.sidebarUrls();
            places.append(
                QUrl::fromLocalFile(QString::fromStdString((*shipped / "macros").string())));
            dlg.setSidebarUrls(places);
        }
    }
    // A cancelled dialog and an empty selection look the same to callers: no path, and nothing to
    // do.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dlg.selectedFiles().first().toStdString();
}

std::filesystem::path WindowMacroHost::MacroFolder() const {
    // Only the folder part matters, so the file need not exist: a path of /data/Varkona.mac would
    // give /data.
    return frame_.logic().ReceiveLogPath("Varkona.mac").parent_path();
}

void WindowMacroHost::LoadMacros() {
    const auto path = ChooseFile("Load macros", kMacroFilter, false);
    if (!path) {
        return;
    }
    const MacroFileResult result = LoadMacroFile(*path, set_);
    // The bar is redrawn before the result is examined, so it shows what set_ holds now even while
    // an error message is open.
    Refresh();
    switch (result) {
        case MacroFileResult::Ok:
            break;
        case MacroFileResult::CannotOpen:
            frame_.ShowMessage("Cannot open " + *path, "", MessageIcon::Exclamation);
            break;
        case MacroFileResult::ErrorReading:
            frame_.ShowMessage("Error reading " + *path, "", MessageIcon::Exclamation);
            break;
    }
}

// Does nothing until BuildMacros has handed over the bar through SetBar. The menu items are not
// touched here; they take their labels again when their submenu opens.
void WindowMacroHost::Refresh() {
    if (bar_ != nullptr) {
        bar_->Refresh();
    }
}

void WindowMacroHost::EditMacro(bool ctrl, int key) {
    const QString prompt =
        (ctrl ? QStringLiteral("Label for Ctrl-F%1:") : QStringLiteral("Label for F%1:")).arg(key);
    // The editor shows one line break where the text holds CR LF, and a lone
    // CR or LF as its tag.
    const QString shown = QString::fromStdString(MacroTextForEditor(set_.Text(ctrl, key)));
    MacroEditDialog dlg(prompt, QString::fromStdString(set_.Label(ctrl, key)), shown, &frame_);
    // Cancel leaves both the settings and set_ as they were.
    if (dlg.exec() != QDialog::Accepted) {
        return;
    }
    const std::string label = dlg.Label().toStdString();
    // Reverses MacroTextForEditor, so the line breaks shown in the editor return to the form in
    // which macros are stored.
    const std::string text = MacroTextFromEditor(dlg.Text().toStdString());
    SettingsStore& store = frame_.logic().Store();
    {
        // The batch groups the writes for label and text, and Finish reports whether they reached
        // the settings file. The inner block ends the batch before set_ is updated.
        SettingsStore::Batch batch(store);
        WriteMacro([&store](const std::string& k,
                            const std::string& v) { store.WriteString(kMacroSection, k, v); },
                   ctrl, key, label, text);
        if (!batch.Finish()) {
            frame_.ShowMessage("The macro could not be written to the settings file.", "",
                               MessageIcon::Exclamation);
        }
    }
    // Done even when writing failed, so that the edited macro still works until the program ends.
    // Refresh must come after both assignments for the bar to show the new label.
    set_.Label(ctrl, key) = label;
    set_.Text(ctrl, key) = text;
    Refresh();
}

void WindowMacroHost::SaveMacros() {
    const auto path = ChooseFile("Save macros", kMacroFilter, true);
    // A cancelled dialog gives no path and passes silently; the message appears only when a chosen
    // file could not be written.
    if (path && !SaveMacroFile(*path, set_)) {
        frame_.ShowMessage("Cannot create " + *path, "", MessageIcon::Exclamation);
    }
}

std::string WindowMacroHost::MyCall() const {
    return ToAir(frame_.logic().Settings().call);
}

std::string WindowMacroHost::MyName() const {
    return ToAir(frame_.logic().Settings().name);
}

std::string WindowMacroHost::MyQth() const {
    return ToAir(frame_.logic().Settings().qth);
}

bool WindowMacroHost::CwIdReady() const {
    const MainSettings& s = frame_.logic().Settings();
    // Both are needed: the option switched on and an identification text that is not empty.
    return s.useCwId && !s.cwId.Get().empty();
}

std::string WindowMacroHost::Qso(QsoValue field) const {
    const CurrentQso& q = frame_.logbook()->Qso();
    // Without a default label the compiler can warn when a new QsoValue is not handled. The empty
    // string after the switch covers values outside the enumeration.
    switch (field) {
        case QsoValue::Call:
            return ToAir(q.call);
        case QsoValue::Name:
            return ToAir(q.name);
        case QsoValue::Qth:
            return ToAir(q.qth);
        case QsoValue::Notes:
            return ToAir(q.notes);
        case QsoValue::RstSent:
            return ToAir(q.rstSent);
        case QsoValue::RstReceived:
            return ToAir(q.rstReceived);
    }
    return {};
}

// Returns nullopt when the operator cancels, which differs from an empty string, the answer when
// OK is pressed on an empty box.
std::optional<std::string> WindowMacroHost::AskRstToSend() {
    if (askRst) {
        return askRst();
    }
    QInputDialog dlg(&frame_);
    dlg.setWindowTitle(QStringLiteral("Report to send"));
    dlg.setLabelText(QStringLiteral("RST to send"));
    dlg.setTextValue(QStringLiteral("599"));
    // The box opens where it was last closed (stored under its old name, so
    // existing settings files keep the place).
    SettingsStore& store = frame_.logic().Store();
    const int left = store.ReadInt("Input Box", "Left", 0);
    const int top = store.ReadInt("Input Box", "Top", 0);
    // Zero for both coordinates counts as "no place stored", and Qt then positions the box itself.
    if (left != 0 || top != 0) {
        dlg.move(left, top);
    }
    // The zero timer fires once exec() runs the event loop, when the box is up. Selecting the
    // preset 599 lets the first typed digit replace it. With dlg as context the call is dropped if
    // the dialog is gone.
    QTimer::singleShot(0, &dlg, [&dlg] {
        if (auto* edit = dlg.findChild<QLineEdit*>()) {
            edit->selectAll();
        }
    });
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The place is kept after Cancel as well as after OK, but not from a minimised window, whose
    // position is not where the operator had put it.
    if (!dlg.isMinimized()) {
        store.WriteInt("Input Box", "Left", dlg.pos().x());
        store.WriteInt("Input Box", "Top", dlg.pos().y());
    }
    if (!ok) {
        return std::nullopt;
    }
    const QString text = dlg.textValue();
    return ToAir(text.toStdString());
}

void WindowMacroHost::SetRstSent(const std::string& rst) {
    CurrentQso& q = frame_.logbook()->Qso();
    // The reverse of Qso(): the contact holds UTF-8, so air text is converted back before it is
    // stored, and the bar is then told to show it.
    q.rstSent = AirToUtf8(rst);
    q.UpdateBar();
}

SoundState WindowMacroHost::SoundState() const {
    return frame_.SoundState();
}

std::optional<std::string> WindowMacroHost::ImdText() const {
    // A reading exists from the end of an IMD measurement until the next receive.
    if (!frame_.logic().ImdHold()) {
        return std::nullopt;
    }
    return ImdPaneText(frame_.StatusBarInputs());
}

bool WindowMacroHost::Utc() const {
    return frame_.logic().Settings().utc;
}

std::time_t WindowMacroHost::Now() const {
    return std::time(nullptr);
}

// The names are in table order, so the position of a name in this list is its index in the band
// table.
std::vector<std::string> WindowMacroHost::BandNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < BandTable::kBandCount; ++i) {
        names.push_back(ToAir(frame_.rig().Bands().At(i).name));
    }
    return names;
}

void WindowMacroHost::SelectBand(int index) {
    // BandApply takes no index, so the chosen band has to be in the settings before it is called.
    frame_.logic().Settings().bandIndex = index;
    frame_.logic().Commands().BandApply();
    frame_.logbook()->Qso().TouchQso();
}

std::optional<std::string> WindowMacroHost::ChooseSendFile() {
    return ChooseFile("Send File", "Text files (*.txt);;All files (*)", false);
}

void WindowMacroHost::Warn(const std::string& text, const std::string& caption) {
    frame_.ShowMessage(text, caption, MessageIcon::Exclamation);
}

void WindowMacroHost::SetLinkCommand(const std::string& command) {
    // The contact keeps the same UTF-8 text that goes to the link.
    const std::string text = AirToUtf8(command);
    frame_.logbook()->Qso().qsoCommand = text;
    frame_.rig().Station().Link().SendCommand(text);
}

// The commands only toggle, so the present state decides. With squelch on, a request for "on" must
// do nothing, since running the command would switch it off; a request for "off" runs it once.
void WindowMacroHost::SetOption(CommandId command, bool current, bool wanted) {
    if (current != wanted) {
        frame_.Perform(command);
    }
}

void WindowMacroHost::Perform(MacroAction action) {
    PerformAction(action);
    // The test relies on the order of MacroAction: the values from Squelch to SnapOff must stay
    // together, because an action placed between them would close the box too.
    if (action >= MacroAction::Squelch && action <= MacroAction::SnapOff &&
        frame_.squelchBox() != nullptr) {
        frame_.squelchBox()->close();  // an open threshold box would show stale options
    }
}

void WindowMacroHost::PerformAction(MacroAction action) {
    CMainFrame& f = frame_;
    // A reference to the live settings, so the on and off cases below compare with the state at
    // the moment the action runs.
    const auto& modem = f.logic().Modem().Settings();
    // Each case returns directly, so none falls through to the next. There is no default label,
    // which lets the compiler point out an action without a case.
    switch (action) {
        case MacroAction::ClearWindow:
            return f.Perform(CommandId::ClearCurrent);
        case MacroAction::ClearA:
            return f.Perform(CommandId::ClearA);
        case MacroAction::ClearB:
            return f.Perform(CommandId::ClearB);
        case MacroAction::ClearTx:
            return f.Perform(CommandId::ClearTx);
        case MacroAction::Receive:
            return f.Perform(CommandId::Rx);
        case MacroAction::Transmit:
            return f.Perform(CommandId::Tx);
        case MacroAction::SeekLeft:
            return f.Perform(CommandId::SeekLeft);
        case MacroAction::SeekRight:
            return f.Perform(CommandId::SeekRight);
        case MacroAction::Tune:
            return f.Perform(CommandId::Tune);
        case MacroAction::Bpsk31:
            return f.Perform(CommandId::Bpsk31);
        case MacroAction::Bpsk63:
            return f.Perform(CommandId::Bpsk63);
        case MacroAction::Qpsk31:
            return f.Perform(CommandId::Qpsk31);
        case MacroAction::Fsk31:
            return f.Perform(CommandId::Fsk31);
        case MacroAction::Fsk63:
            return f.Perform(CommandId::Fsk63);
        case MacroAction::SwapTransmit:
            return f.Perform(CommandId::TransmitSwap);
        case MacroAction::SwapCursors:
            return f.Perform(CommandId::SwapCursors);
        case MacroAction::Dual:
            return f.Perform(CommandId::DualChannel);
        case MacroAction::SaveQso:
            return f.logbook()->Qso().SaveCommand();
        case MacroAction::LogBar:
            // trigger() acts like a click on the menu item, so it has no effect while that action
            // is disabled.
            return f.logbook()->LogBarAction()->trigger();
        case MacroAction::LockTxToggle:
            return f.Perform(CommandId::TxLockToggle);
        case MacroAction::LockTx:
            return SetOption(CommandId::TxLockToggle, f.TxLocked(), true);
        case MacroAction::UnlockTx:
            return SetOption(CommandId::TxLockToggle, f.TxLocked(), false);
        case MacroAction::Squelch:
            return f.Perform(CommandId::Squelch);
        case MacroAction::SquelchOn:
            return SetOption(CommandId::Squelch, modem.squelch, true);
        case MacroAction::SquelchOff:
            return SetOption(CommandId::Squelch, modem.squelch, false);
        case MacroAction::Afc:
            return f.Perform(CommandId::Afc);
        case MacroAction::AfcOn:
            return SetOption(CommandId::Afc, modem.afc, true);
        case MacroAction::AfcOff:
            return SetOption(CommandId::Afc, modem.afc, false);
        case MacroAction::Snap:
            return f.Perform(CommandId::Snap);
        case MacroAction::SnapOn:
            return SetOption(CommandId::Snap, f.logic().Settings().snap, true);
        case MacroAction::SnapOff:
            return SetOption(CommandId::Snap, f.logic().Settings().snap, false);
        case MacroAction::PhaseScope:
            return f.Perform(CommandId::PhaseScope);
        case MacroAction::BandDialog:
            return f.Perform(CommandId::Band);
        case MacroAction::Volume:
            return f.Perform(CommandId::WaterfallDrive);
        case MacroAction::StartScan:
            return f.Perform(CommandId::StartScan);
        case MacroAction::StopScan:
            return f.Perform(CommandId::StopScan);
        case MacroAction::Bookmark:
            return f.logic().Commands().ToggleBookmarkAtCursor();
    }
}

void CMainFrame::BuildMacros() {
    // Comes first because the handlers and menu labels below reach the macro set through macros_.
    macros_ = std::make_unique<WindowMacroHost>(*this);
    for (int key = 1; key <= MacroSet::kKeys; ++key) {
        // Qt numbers its function keys consecutively, so key 5 gives Qt::Key_F5. The handlers
        // capture key by value because they run long after the loop has ended.
        const auto fkey = static_cast<Qt::Key>(Qt::Key_F1 + key - 1);
        AddCommand(nullptr, FMacroCommand(key), tr("F%1 macro").arg(key), {QKeySequence(fkey)},
                   [this, key] { macros_->RunMacro(false, key); });
        AddCommand(nullptr, CtrlMacroCommand(key), tr("Ctrl-F%1 macro").arg(key),
                   {QKeySequence(Qt::CTRL | fkey)}, [this, key] { macros_->RunMacro(true, key); });
    }
    // Sending a file is simply the macro text <FILE>, so it takes the same way through the
    // own-data check and expansion as a macro key.
    QAction* send = AddCommand(nullptr, CommandId::SendFile, tr("Send &file..."), {},
                               [this] { macros_->RunMacro(std::string("<FILE>")); });
    QAction* load = AddCommand(nullptr, CommandId::LoadMacros, tr("&Load macros..."), {},
                               [this] { macros_->LoadMacros(); });
    QAction* save = AddCommand(nullptr, CommandId::SaveMacros, tr("&Save macros..."), {},
                               [this] { macros_->SaveMacros(); });
    if (QMenu* file = menus_[0]) {
        file->insertAction(ActionAfter(file, action(CommandId::PrintSetup)), send);
    }
    // The edit commands, in two submenus whose items show the labels.
    QMenu* fMenu = new QMenu(tr("F&n macros"), this);
    QMenu* ctrlMenu = new QMenu(tr("C&trl-Fn macros"), this);
    for (const bool ctrl : {false, true}) {
        for (int key = 1; key <= MacroSet::kKeys; ++key) {
            // Used twice: called once below to name the new item, and given to AddCommand as its
            // updater. It reads the set each time, so a label changed by editing or loading is
            // picked up.
            auto label = [this, ctrl, key](QAction* a) {
                a->setText(QString::fromStdString(
                    MacroMenuText(ctrl, key, macros_->Set().Label(ctrl, key))));
            };
            QAction* item = AddCommand(
                nullptr, ctrl ? EditCtrlMacroCommand(key) : EditFMacroCommand(key), QString(), {},
                [this, ctrl, key] { macros_->EditMacro(ctrl, key); }, label);
            label(item);
            (ctrl ? ctrlMenu : fMenu)->addAction(item);
        }
    }
    for (QMenu* m : {fMenu, ctrlMenu}) {
        // The states are updated just before either submenu appears, which is when new labels have
        // to be in place.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    if (QMenu* configure = menus_[2]) {
        // After the personal data, before the drive items.
        QAction* before = action(CommandId::WaterfallDrive);
        // Every insertion goes in front of the same action, so the items appear in the order of
        // these calls: F macros, Ctrl macros, load, save, separator.
        configure->insertMenu(before, fMenu);
        configure->insertMenu(before, ctrlMenu);
        configure->insertAction(before, load);
        configure->insertAction(before, save);
        configure->insertSeparator(before);
    }

    // The macro bar, above the log bar.
    auto* bar = new CMacroBar(macros_->Set(), this);
    // "F2 CQ": the key beside the label, unless the operator chose the bare labels.
    bar->SetShowKeys(logic_->Store().ReadBool("Misc", "MacroKeysOnButtons", true));
    insertToolBar(logbook_->BarDock(), bar);
    // Each bar on its own row: side by side the log bar would be squeezed out of sight.
    insertToolBarBreak(logbook_->BarDock());
    // From here on Refresh reaches the bar, so loading or editing a macro redraws its buttons.
    macros_->SetBar(bar);
    connect(bar, &CMacroBar::runMacro, this, [this](bool ctrl, int key) {
        // A click performs the same command as the key. The window is then activated so that
        // typing continues there.
        Perform(ctrl ? CtrlMacroCommand(key) : FMacroCommand(key));
        activateWindow();
    });
    connect(bar, &CMacroBar::editMacro, this, [this](bool ctrl, int key) {
        Perform(ctrl ? EditCtrlMacroCommand(key) : EditFMacroCommand(key));
        activateWindow();
    });
    QAction* toggle = AddCommand(
        nullptr, CommandId::ControlBar, tr("&Control Bar"), {},
        [this, bar] {
            bar->setVisible(!bar->isVisible());
            // Hiding or showing the bar must not leave the keyboard focus away from the text being
            // typed.
            ActivateTransmitView();
        },
        [bar](QAction* a) { a->setChecked(bar->isVisible()); });
    toggle->setCheckable(true);
    if (QMenu* view = menus_[1]) {
        view->insertAction(logbook_->LogBarAction(), toggle);
    }
}

}  // namespace varkona
