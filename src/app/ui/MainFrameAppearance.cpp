// The main window's fonts, colours and personal data.

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>

#include "app/Appearance.h"
#include "app/FirstStart.h"
#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/RigPeripherals.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/FirstStartAssistant.h"
#include "app/ui/PersonalDataDialog.h"
#include "audio/SoundEngine.h"
#include "modem/ModemEngine.h"
#include "rig/SerialPort.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {

namespace {

// Limits for a size worked out from a stored height; QFont does not accept a point size of zero or
// less, and a damaged setting must not give giant letters.
constexpr double kMinPoints = 1.0;
constexpr double kMaxPoints = 400.0;
// The text views' size until the operator chooses a font.
constexpr double kDefaultTextPoints = 11.0;

// The colour commands, in menu order.
struct ColourItem {
    CommandId id;
    const char* text;
    const char* title;  // the colour dialog's title: what the colour is for
    // A pointer to member, so the table can be constant and still reach the setting in whichever
    // MainSettings object it is applied to.
    SettingInt MainSettings::*setting;
    bool textColour;  // else a background
};

// A row here is all a colour needs: AddAppearanceCommands() makes the menu entry from it and
// ColourCommand() finds it again by id, taking the first match, so ids must not repeat.
constexpr ColourItem kColourItems[] = {
    {CommandId::ChannelAFont, "Channel A font...", "Text colour of channel A",
     &MainSettings::rxFontColorT, true},
    {CommandId::ChannelBFont, "Channel B font...", "Text colour of channel B",
     &MainSettings::rxFontColorB, true},
    {CommandId::ActiveRxBackground, "Active RX window background...",
     "Background of the transmitting channel's receive pane", &MainSettings::rxBgColor, false},
    {CommandId::PassiveRxBackground, "Passive RX window background...",
     "Background of the other receive pane", &MainSettings::rx2BgColor, false},
    {CommandId::TxFont, "TX font...", "Colour of sent text", &MainSettings::txFontColor, true},
    {CommandId::TxBackground, "TX background...", "Background of the transmit pane",
     &MainSettings::txBgColor, false},
};

// The value packs two things: the upper half of the low byte is the family, the lowest two bits
// the pitch. The pitch is asked only when the family is none of the known ones, so a plain
// fixed-pitch font still gets the typewriter hint.
QFont::StyleHint HintForFamily(std::int32_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case kFamilyRoman:
            return QFont::Serif;
        case kFamilySwiss:
            return QFont::SansSerif;
        case kFamilyModern:
            return QFont::TypeWriter;
        case kFamilyScript:
            return QFont::Cursive;
        case kFamilyDecorative:
            return QFont::Decorative;
        default:
            return (pitchAndFamily & 3) == kFixedPitch ? QFont::TypeWriter : QFont::AnyStyle;
    }
}

// The font the keys describe, starting from `base` for what they leave open.
QFont FontFromKeys(const FontKeys& k, const QFont& base) {
    QFont f(base);
    f.setFamily(QString::fromStdString(k.faceName));
    // Qt falls back on the hint when the named family is not installed, and KeysFromFont() reads
    // it to rebuild the family bits.
    f.setStyleHint(HintForFamily(k.pitchAndFamily));
    f.setFixedPitch((k.pitchAndFamily & 3) == kFixedPitch);
    // A height of 0 leaves the size of `base`, as a weight of 0 or less leaves its weight; the
    // slant and the lines below are always taken from the keys.
    if (k.height != 0) {
        f.setPointSizeF(std::clamp(PointsFromHeight(k.height), kMinPoints, kMaxPoints));
    }
    if (k.weight > 0) {
        // QFont weights run from 1 to 1000, so a stored 1200 becomes 1000.
        f.setWeight(static_cast<QFont::Weight>(std::clamp(k.weight, 1, 1000)));
    }
    f.setItalic(k.italic != 0);
    f.setUnderline(k.underline != 0);
    f.setStrikeOut(k.strikeOut != 0);
    return f;
}

// The reverse of FontFromKeys(): what one writes the other must read back as the same font.
FontKeys KeysFromFont(const QFont& f) {
    FontKeys k;
    k.faceName = f.family().toStdString();
    // A font set in pixels reports a point size of -1. It is then stored as a negative height, so
    // 16 pixels become -16.
    if (f.pointSizeF() > 0) {
        k.height = HeightFromPoints(f.pointSizeF());
    } else if (f.pixelSize() > 0) {
        k.height = -f.pixelSize();
    }
    k.weight = f.weight();
    k.italic = f.italic() ? 1 : 0;
    k.underline = f.underline() ? 1 : 0;
    k.strikeOut = f.strikeOut() ? 1 : 0;
    // QFontInfo tells about the font really in use; QFont alone only knows whether fixed pitch was
    // asked for.
    const bool fixed = QFontInfo(f).fixedPitch();
    std::int32_t family = 0;
    switch (f.styleHint()) {
        case QFont::Serif:
            family = kFamilyRoman;
            break;
        case QFont::SansSerif:
            family = kFamilySwiss;
            break;
        case QFont::TypeWriter:
            family = kFamilyModern;
            break;
        case QFont::Cursive:
            family = kFamilyScript;
            break;
        case QFont::Decorative:
        // The keys have no family of their own for Fantasy, so it comes back as Decorative.
        case QFont::Fantasy:
            family = kFamilyDecorative;
            break;
        default:
            // Without a usable hint a fixed-pitch font is filed as modern, which HintForFamily()
            // turns into the typewriter hint again.
            family = fixed ? kFamilyModern : 0;
            break;
    }
    k.pitchAndFamily = (fixed ? kFixedPitch : kVariablePitch) | family;
    return k;
}

}  // namespace

// Needs the receive and transmit views to exist, as it uses them without a check.
void CMainFrame::BuildAppearance() {
    ApplyColours();
    const FontKeys keys = ReadFontKeys(logic_->Store());
    // An empty face name means no font was chosen. textFont_ then stays unset, and FontCommand()
    // starts from the view's own font.
    if (!keys.faceName.empty()) {
        SetTextFont(FontFromKeys(keys, rx_[0]->font()));
    } else {
        // Without a chosen font the views show the desktop's fixed-pitch font,
        // at a size that reads easily beside the waterfall.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(kDefaultTextPoints);
        for (CRxView* v : rx_) {
            v->setFont(fixed);
        }
        kbd_->setFont(fixed);
    }
}

void CMainFrame::ApplyColours() {
    ApplyBackgrounds();
    ApplyTextColours(true);
}

// `toExisting` is passed on to the receive views: ApplyColours() asks for the text already there
// as well, PttSwitched() and ColourCommand() do not. Only the receive colours take the flag.
void CMainFrame::ApplyTextColours(bool toExisting) {
    // Without all three views the call does nothing, so it may come at a time when the window is
    // not complete.
    if (rx_[0] == nullptr || rx_[1] == nullptr || kbd_ == nullptr) {
        return;
    }
    MainSettings& s = logic_->Settings();
    // Received text keeps its channel's colour while transmitting too: the
    // echo of sent text takes the sent colour as it comes.
    const ViewColourSet v = TextColoursFor(ColoursOf(s), TransmitSwapped(), SoundState::Receive);
    rx_[0]->SetReceiveColour(v.first, toExisting);
    rx_[1]->SetReceiveColour(v.second, toExisting);
    for (CRxView* r : rx_) {
        r->SetSentColour(s.txFontColor);
    }
    kbd_->SetTextColour(v.transmit);
}

void CMainFrame::ApplyBackgrounds() {
    if (rx_[0] == nullptr || rx_[1] == nullptr || kbd_ == nullptr) {
        return;
    }
    // The settings name backgrounds by role, the transmitting channel's pane and the other one, so
    // which view gets which depends on the swap.
    const ViewColourSet v = BackgroundsFor(ColoursOf(logic_->Settings()), TransmitSwapped());
    rx_[0]->SetBackgroundColour(v.first);
    rx_[1]->SetBackgroundColour(v.second);
    kbd_->SetBackgroundColour(v.transmit);
}

// Both directions of the switch do the same: the colours are worked out again, and the receive
// views are told to leave earlier text alone.
void CMainFrame::PttSwitched(bool /*on*/) {
    ApplyTextColours(false);
}

// textFont_ keeps the font as given; the views get a copy with the lines taken off.
void CMainFrame::SetTextFont(const QFont& font) {
    textFont_ = font;
    // The views take face, size, weight and slant: underline marks sent text.
    QFont shown(font);
    shown.setUnderline(false);
    shown.setStrikeOut(false);
    for (CRxView* v : rx_) {
        v->setFont(shown);
    }
    kbd_->setFont(shown);
}

// True means accepted. A dialog hook answers in place of the operator and is asked first; with a
// message hook alone the dialog counts as cancelled.
bool CMainFrame::RunDialog(QDialog& dialog) {
    if (dialogHook_) {
        return dialogHook_(dialog);
    }
    if (messageHook_) {
        return false;  // a test without a dialog hook: never block on a modal dialog
    }
    return dialog.exec() == QDialog::Accepted;
}

void CMainFrame::AddPersonalDataCommand(QMenu* menu) {
    AddCommand(menu, CommandId::PersonalData, tr("Personal &Data..."), {},
               [this] { PersonalDataCommand(); });
}

void CMainFrame::AddAppearanceCommands(QMenu* menu) {
    AddCommand(menu, CommandId::Font, tr("&Font..."), {}, [this] { FontCommand(); });
    QMenu* colours = menu->addMenu(tr("&Colors"));
    colours->setObjectName(QStringLiteral("Colors"));
    // Qt menus do not show the tooltips of their actions unless told to.
    colours->setToolTipsVisible(true);
    for (const ColourItem& item : kColourItems) {
        const CommandId id = item.id;
        // The lambda keeps only the id, and ColourCommand() looks up the row when it runs.
        AddCommand(colours, id, tr(item.text), {}, [this, id] { ColourCommand(id); });
    }
}

void CMainFrame::OpenPersonalData() {
    // After the timer step or the command that asked has finished.
    QTimer::singleShot(0, this, [this] {
        PersonalDataCommand(
            tr("Your call sign is not set yet. The macros send it, and nothing "
               "is transmitted without it. Cancel to listen only."));
    });
}

bool CMainFrame::AskPersonalData(const std::string& reason) {
    return PersonalDataCommand(QString::fromStdString(reason));
}

bool CMainFrame::PersonalDataCommand(const QString& reason) {
    // A modal dialog keeps the event loop running, so a timer or command can ask again while it is
    // open. FirstStartCommand() uses the same flag, so the two dialogs never stack. The second
    // caller gets false, just as for a cancel.
    if (personalDataOpen_) {
        return false;
    }
    personalDataOpen_ = true;
    MainSettings& s = logic_->Settings();
    // A hidden main window is not used as parent; the dialog then stands on its own.
    varkona::PersonalDataDialog dlg(ReadPersonalData(s), isVisible() ? this : nullptr);
    dlg.SetReason(reason);
    auto& store = logic_->Store();
    dlg.SetLocator(store.ReadString("Station", "Locator", ""));
    const bool ok = RunDialog(dlg);
    // Cancel changes neither the settings nor the store. On OK the locator goes straight to the
    // store, apart from the other personal data, and the modem is handed the new CW ID in the
    // running program.
    if (ok) {
        const PersonalData d = dlg.Result();
        StorePersonalData(s, d);
        store.WriteString("Station", "Locator", dlg.Locator());
        logic_->Modem().SetCwId(d.useCwId, d.cwId, d.fastCwId);
    }
    personalDataOpen_ = false;
    rig_->RefreshStation();
    return ok;
}

void CMainFrame::OpenFirstStart() {
    // One message at a time: errors wait until the assistant has closed
    // (this runs while the window is still being built).
    setProperty("holdErrors", true);
    QTimer::singleShot(0, this, [this] {
        FirstStartCommand();
        // Released once the assistant has closed, before the held error is looked at.
        setProperty("holdErrors", false);
        // The assistant may have chosen a working card: only a problem that
        // remains is still worth a message.
        const QString deferred = property("deferredError").toString();
        // Emptied whether or not it is shown, so an old error cannot turn up again later.
        setProperty("deferredError", QVariant());
        if (!deferred.isEmpty() && logic_->SoundState() == SoundState::Off) {
            ShowMessage(deferred.toStdString(), "", MessageIcon::Error);
        }
        UpdateStatusBar();
    });
}

// Gathers what is in use now, lets the assistant ask, and applies the answers in turn: personal
// data, sound, then the port. The early return skips the mark at the end, so a call that came at
// the wrong moment does not use up the offer.
void CMainFrame::FirstStartCommand() {
    if (personalDataOpen_) {
        return;
    }
    personalDataOpen_ = true;
    MainSettings& s = logic_->Settings();
    SoundEngine& sound = logic_->Sound();
    FirstStartChoices choices;
    choices.personal = ReadPersonalData(s);
    choices.inputs = sound.Device().InputDevices();
    choices.outputs = sound.Device().OutputDevices();
    choices.input = sound.InputDeviceName();
    choices.output = sound.OutputDeviceName();
    choices.serial = ListSerialDevices();
    const int port = s.portNumber;
    // A port number outside 1 to kMaxPort has no device; `ptt` stays empty and the assistant
    // starts from no port.
    if (port >= 1 && port <= SerialPort::kMaxPort) {
        choices.ptt = rig_->ComDevice(port);
    }
    FirstStartAssistant dlg(choices, isVisible() ? this : nullptr);
    const bool ok = RunDialog(dlg);
    personalDataOpen_ = false;
    if (ok) {
        const FirstStartAnswers answers = dlg.Answers();
        // The settings are read again after the dialog and the answers laid over them, so a
        // skipped step keeps the present value.
        const PersonalData d = PersonalDataAfter(ReadPersonalData(s), answers);
        StorePersonalData(s, d);
        logic_->Modem().SetCwId(d.useCwId, d.cwId, d.fastCwId);
        rig_->RefreshStation();
        ApplySoundAnswers(s, sound, answers);
        if (const auto plan =
                PttPlanFor(answers, [this](int slot) { return rig_->ComDevice(slot); })) {
            // A plan with an index below 1 has no slot to fill. Otherwise the device is put into
            // its slot first, so that the slot is right when ApplyPttDialog() works with the
            // result.
            if (plan->portIndex >= 1) {
                rig_->SetComDevice(plan->portIndex, plan->device);
            }
            rig_->ApplyPttDialog(PttResultFor(*plan, s));
            logic_->Commands().BandApply();
        }
    }
    // Finished or cancelled, it is not offered again; what it stored is kept
    // even if the program does not end in order.
    auto& store = logic_->Store();
    // Reached after Finish and Cancel alike. If the mark cannot be written, WriteBackAll() is not
    // tried, and either failure gives one message.
    if (!MarkFirstStartDone(store) || !s.WriteBackAll()) {
        ShowMessage("Cannot write the settings file: " + store.LastError(), "", MessageIcon::Error);
    }
}

void CMainFrame::FontCommand() {
    QFont initial = textFont_ ? *textFont_ : rx_[0]->font();
    // The list shows real families, not aliases such as "monospace".
    initial.setFamily(QFontInfo(initial).family());
    QFontDialog dlg(initial, this);
    dlg.setWindowTitle(tr("Font"));
    // Underline and strike-out have no place in the text views. The sample
    // shows text as the panes do; the dialog's own sample depends on the
    // writing system it guesses and can stay empty.
    const QString sampleText = QStringLiteral("CQ CQ de DL1ABC 599 AaBbYyZz 0123456789");
    // These boxes belong to Qt's own dialog, so they are told apart by their contents: the one
    // with check boxes holds the effects, the one with a line edit the sample. If neither is
    // found, the dialog simply stays as it is.
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>()) {
        if (!box->findChildren<QCheckBox*>().isEmpty()) {
            box->hide();
        } else if (auto* sample = box->findChild<QLineEdit*>()) {
            sample->setText(sampleText);
            connect(&dlg, &QFontDialog::currentFontChanged, sample, [sample, sampleText] {
                // Filled only when empty, so a text the operator typed is not replaced.
                if (sample->text().isEmpty()) {
                    sample->setText(sampleText);
                }
            });
        }
    }
    if (!RunDialog(dlg)) {
        return;
    }
    QFont chosen = dlg.currentFont();
    // The starting font may carry these from the stored keys, and with the box hidden the operator
    // could not switch them off.
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
    // Applied before it is stored: if writing fails, the font still holds for this session and the
    // message tells of the failure.
    SetTextFont(chosen);
    auto& store = logic_->Store();
    if (!WriteFontKeys(store, KeysFromFont(chosen))) {
        ShowMessage("Cannot write the settings file: " + store.LastError(), "", MessageIcon::Error);
    }
}

// An id that is not in the table does nothing.
void CMainFrame::ColourCommand(CommandId id) {
    const auto item = std::find_if(std::begin(kColourItems), std::end(kColourItems),
                                   [id](const ColourItem& c) { return c.id == id; });
    if (item == std::end(kColourItems)) {
        return;
    }
    // A reference to the live setting: the assignment after the dialog changes it directly, and a
    // cancel leaves it untouched.
    SettingInt& setting = logic_->Settings().*(item->setting);
    QColorDialog dlg(ColourFromInt(setting), this);
    dlg.setWindowTitle(tr(item->title));
    if (!RunDialog(dlg)) {
        return;
    }
    setting = ColourToInt(dlg.currentColor());
    // The Apply functions read the settings, so they must run after the new value is in place;
    // only the group the colour belongs to is done again.
    if (item->textColour) {
        ApplyTextColours(false);
    } else {
        ApplyBackgrounds();
    }
}

}  // namespace varkona
