/*
 * Chooses how the radio is keyed (no port, a serial device or the external CAT program) and sets
 * the CI-V and program link options. Each entry of the port list carries a kind and a path;
 * ChosenPort() turns the text in the box into that pair, and both UpdateVisibility() and accept()
 * work from it. The settings know serial devices by slot number, so accept() uses SlotFor() to get
 * from a path back to a slot. Choices reach the rig object only in accept(); Cancel passes none
 * on.
 */
#include "app/ui/PttInterfaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "app/FirstStart.h"
#include "app/MainSettings.h"
#include "app/RigPeripherals.h"
#include "rig/CivFrame.h"
#include "rig/RigControl.h"

namespace varkona {

namespace {

// Qt::UserRole already holds the path, which addItem() stores there, so the kind needs a role of
// its own.
constexpr int kKindRole = Qt::UserRole + 1;

// Slots count from 1 up to and including kMaxPort; any other number must not be used to look up a
// device.
bool IsComSlot(int number) {
    return number >= 1 && number <= SerialPort::kMaxPort;
}

}  // namespace

PttInterfaceDialog::PttInterfaceDialog(RigPeripherals& rig, std::vector<SerialDeviceEntry> devices,
                                       QWidget* parent)
    : QDialog(parent), rig_(rig) {
    setWindowTitle(tr("PTT interface"));
    rig.PullSettings();  // "Fourband" may have changed since the port was opened
    const RigPortSettings& s = rig.Station().Rig().Settings();
    // Remembered so that accept() can tell an unchanged port and SlotFor() can reuse the slot.
    initialNumber_ = s.number;

    // One list: no port, the serial devices by name (the device in use stays
    // listed while unplugged), the CAT program. A path may be typed in.
    port_ = new QComboBox(this);
    port_->setEditable(true);
    // Otherwise Enter would add a typed path as an entry with no kind or path, and ChosenPort()
    // would find that entry instead of using the text.
    port_->setInsertPolicy(QComboBox::NoInsert);
    port_->setMinimumContentsLength(36);
    // Sizes the box by the minimum length above, so a long device name does not stretch the
    // dialog.
    port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port_->setToolTip(
        tr("The serial device whose RTS or DTR line keys the radio; choose it from "
           "the list or type its path (/dev/ttyUSB0)"));
    const auto addPort = [this](const QString& text, PortKind kind, const std::string& path) {
        port_->addItem(text, QString::fromStdString(path));
        port_->setItemData(port_->count() - 1, static_cast<int>(kind), kKindRole);
        if (!path.empty()) {
            port_->setItemData(port_->count() - 1, QString::fromStdString(path), Qt::ToolTipRole);
        }
    };
    addPort(tr("None (VOX, or no interface)"), PortKind::None, {});
    const PttPortList ports =
        PttPortChoices(devices, IsComSlot(s.number) ? rig.ComDevice(s.number) : std::string());
    for (const PttPortChoice& p : ports.ports) {
        const QString label = QString::fromStdString(p.label);
        addPort(p.present ? label : tr("%1 (not plugged in)").arg(label), PortKind::Device, p.path);
    }
    addPort(tr("External (the kamrig CAT program)"), PortKind::External, {});
    if (IsComSlot(s.number) && ports.selected >= 0) {
        // "None" is row 0, so choice 2 of the list is row 3.
        port_->setCurrentIndex(ports.selected + 1);  // after "None"
        // Compared in accept() to see whether the device was changed.
        initialPath_ = ports.ports[static_cast<std::size_t>(ports.selected)].path;
    } else {
        // The external program was added last, hence count() - 1. Anything else without a matching
        // device shows "None".
        port_->setCurrentIndex(s.number == RigControl::kPortExternal ? port_->count() - 1 : 0);
    }
    auto* portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(port_);
    settings_ = new QPushButton(tr("Settings"), this);
    settings_->setToolTip(tr("Radio settings of the kamrig CAT program"));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    QPalette warn = problem_->palette();
    warn.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    problem_->setPalette(warn);

    rts_ = new QCheckBox(tr("&RTS as PTT"), this);
    dtr_ = new QCheckBox(tr("&DTR as PTT"), this);
    rts_->setChecked(s.rtsAsPtt);
    dtr_->setChecked(s.dtrAsPtt);

    civ_ = new QCheckBox(tr("Use Icom CI-V"), this);
    civ_->setChecked(s.useIcomCiv);
    model_ = new QComboBox(this);
    model_->setEditable(true);
    model_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& m : CivModelList()) {
        model_->addItem(QString::fromStdString(m));
    }
    char addr[16];
    // The address is looked up as two hex digits at the start of a model entry: 88 becomes "58"
    // and 5 becomes "05". The mask keeps it to one byte, so it can't grow longer.
    std::snprintf(addr, sizeof addr, "%02x", static_cast<unsigned>(s.icomAddr) & 0xffu);
    model_->setCurrentIndex(FindEntryWithPrefix(CivModelList(), addr));
    if (model_->currentIndex() < 0) {
        model_->setEditText(QString::fromLatin1(addr));  // an address typed in earlier
    }
    baud_ = new QComboBox(this);
    for (const std::string& b : CivBaudList()) {
        baud_->addItem(QString::fromStdString(b));
    }
    baud_->setCurrentIndex(FindEntryWithPrefix(CivBaudList(), std::to_string(s.serialSpeed)));
    modelLabel_ = new QLabel(tr("Radio &model (CI-V address):"), this);
    modelLabel_->setBuddy(model_);
    baudLabel_ = new QLabel(tr("&Baud rate:"), this);
    baudLabel_->setBuddy(baud_);

    auto* grid = new QGridLayout;
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(port_, 1);
    portRow->addWidget(settings_);
    grid->addWidget(portLabel, 0, 0);
    grid->addLayout(portRow, 0, 1);
    grid->addWidget(problem_, 1, 1);
    grid->addWidget(rts_, 2, 1);
    grid->addWidget(dtr_, 3, 1);
    grid->addWidget(civ_, 4, 0, 1, 2);
    grid->addWidget(modelLabel_, 5, 0);
    grid->addWidget(model_, 5, 1);
    grid->addWidget(baudLabel_, 6, 0);
    grid->addWidget(baud_, 6, 1);

    const LinkSettings& link = rig.Link();
    auto* linkBox = new QGroupBox(tr("Program link"), this);
    othersTx_ = new QCheckBox(tr("Let other programs &key the transmitter"), linkBox);
    othersTx_->setToolTip(tr(
        "Only while Varkona itself transmits or tunes; off, no other program can key the radio"));
    othersTx_->setChecked(link.othersMayTransmit);
    tcp_ = new QCheckBox(tr("Also listen on &TCP port (127.0.0.1):"), linkBox);
    tcp_->setToolTip(
        tr("Any user of this computer can reach a TCP port; the socket file is private"));
    tcp_->setChecked(link.tcp);
    tcpPort_ = new QSpinBox(linkBox);
    // Lower ports normally need special rights on Unix systems.
    tcpPort_->setRange(1024, 65535);
    // The spin box would pull a stored 80 up to 1024; the test makes it 7373 instead.
    tcpPort_->setValue(link.tcpPort >= 1024 && link.tcpPort <= 65535 ? link.tcpPort : 7373);
    // The connection below only reports later changes, so the first state is set here.
    tcpPort_->setEnabled(link.tcp);
    connect(tcp_, &QCheckBox::toggled, tcpPort_, &QSpinBox::setEnabled);
    auto* linkLayout = new QGridLayout(linkBox);
    linkLayout->addWidget(othersTx_, 0, 0, 1, 2);
    linkLayout->addWidget(tcp_, 1, 0);
    linkLayout->addWidget(tcpPort_, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(linkBox);
    outer->addStretch(1);
    outer->addWidget(buttons);
    // Ties the dialog's size to its layout, so it grows and shrinks as UpdateVisibility() shows
    // and hides rows.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &PttInterfaceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PttInterfaceDialog::reject);
    // Fires for a pick from the list and for each typed character. It is connected only now
    // because filling the list changes the text too, at a time when widgets that
    // UpdateVisibility() needs did not exist yet.
    connect(port_, &QComboBox::currentTextChanged, this, &PttInterfaceDialog::UpdateVisibility);
    connect(civ_, &QCheckBox::toggled, this, &PttInterfaceDialog::UpdateVisibility);
    connect(settings_, &QPushButton::clicked, this, &PttInterfaceDialog::RunCatSettings);
    UpdateVisibility();
}

PttInterfaceDialog::PortChoice PttInterfaceDialog::ChosenPort() const {
    // A listed entry stands for what it names (a device by its stable path);
    // anything else was typed in and is used as written.
    const QString text = port_->currentText().trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Searches by text because the current index of an editable box can still point at the last
    // picked entry while something else is typed. Only a whole label matches, so part of one
    // counts as a typed path.
    const int listed = port_->findText(text, Qt::MatchExactly);
    if (listed < 0) {
        return {PortKind::Device, text.toStdString()};
    }
    return {static_cast<PortKind>(port_->itemData(listed, kKindRole).toInt()),
            port_->itemData(listed).toString().toStdString()};
}

// Returns a slot without writing to it; accept() does that.
int PttInterfaceDialog::SlotFor(const std::string& path) const {
    // The slot already naming the device, else the slot in use.
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        if (rig_.ComDevice(slot) == path) {
            return slot;
        }
    }
    // With slot 3 in use, a new device takes over slot 3; coming from no port or the external
    // program it takes slot 1.
    return IsComSlot(initialNumber_) ? initialNumber_ : 1;
}

// Fits the visible controls to the current choice. Hidden boxes keep their state, and accept()
// still passes it on.
void PttInterfaceDialog::UpdateVisibility() {
    const PortChoice choice = ChosenPort();
    const bool device = choice.kind == PortKind::Device;
    settings_->setVisible(choice.kind == PortKind::External);
    // The keying lines are offered only for a serial device and only while fourband is 0.
    const bool keying = device && rig_.Station().Rig().Settings().fourband == 0;
    rts_->setVisible(keying);
    dtr_->setVisible(keying);
    const bool civ = civ_->isChecked();
    modelLabel_->setVisible(civ);
    model_->setVisible(civ);
    baudLabel_->setVisible(civ);
    baud_->setVisible(civ);
    // Said here, before OK tries to open it.
    QString problem;
    // The port needs both read and write access. errno holds the cause only right after the failed
    // call, so it is used at once. The result is a hint and does not block OK; a half-typed path
    // shows a problem until it is complete.
    if (device && ::access(choice.path.c_str(), R_OK | W_OK) != 0) {
        problem = QString::fromStdString(SerialOpenProblem(choice.path, errno));
    }
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

void PttInterfaceDialog::RunCatSettings() {
    // On failure the dialog stays enabled and no watch is started.
    if (!rig_.StartCatSettings()) {
        QMessageBox::warning(this, tr("Varkona"),
                             tr("The CAT program could not be started:\n%1")
                                 .arg(QString::fromStdString(rig_.Station().Cat().Program())));
        return;
    }
    // The dialog stays open but idle until kamrig's own dialog is closed.
    setEnabled(false);
    // Created at the first use and then reused, so the handler is connected once.
    if (catWatch_ == nullptr) {
        catWatch_ = new QTimer(this);
        // The program's end is found by asking every 50 ms.
        catWatch_->setInterval(50);
        connect(catWatch_, &QTimer::timeout, this, [this] {
            if (!rig_.Station().Cat().IsRunning()) {
                catWatch_->stop();
                // Qt leaves a child disabled if it was disabled on its own, so the TCP port field
                // stays grey while its box is unticked.
                setEnabled(true);
            }
        });
    }
    catWatch_->start();
}

// Settles the slot first, then applies the PTT settings, then the program link, and closes in
// every case.
void PttInterfaceDialog::accept() {
    const PortChoice choice = ChosenPort();
    PttDialogResult r;
    // Stays in force for the "None" entry, which matches no branch below.
    r.portIndex = RigControl::kPortNone;
    if (choice.kind == PortKind::External) {
        r.portIndex = RigControl::kPortExternal;
    } else if (choice.kind == PortKind::Device && IsComSlot(initialNumber_) &&
               choice.path == initialPath_) {
        r.portIndex = initialNumber_;  // unchanged: the slot keeps its value as written
    } else if (choice.kind == PortKind::Device) {
        r.portIndex = SlotFor(choice.path);
        // Written only if the slot names another device, so one that already matches is left
        // alone.
        if (rig_.ComDevice(r.portIndex) != choice.path) {
            rig_.SetComDevice(r.portIndex, choice.path);
        }
    }
    r.useIcomCiv = civ_->isChecked();
    r.baudText = baud_->currentText().toStdString();
    // Passed on as text, since an address typed by hand has no list entry.
    r.modelText = model_->currentText().toStdString();
    r.rtsAsPtt = rts_->isChecked();
    r.dtrAsPtt = dtr_->isChecked();
    // Stops the watch so that it can't re-enable a dialog that is closing.
    if (catWatch_ != nullptr && catWatch_->isActive()) {
        catWatch_->stop();
    }
    // The slot's device was set above, so the number handed over already stands for the chosen
    // path.
    rig_.ApplyPttDialog(r);
    LinkSettings link;
    link.othersMayTransmit = othersTx_->isChecked();
    link.tcp = tcp_->isChecked();
    // Kept even while TCP is off, so the chosen number is not lost.
    link.tcpPort = tcpPort_->value();
    // A failure only brings a warning: the PTT settings are already applied, and the dialog still
    // closes as accepted.
    if (!rig_.ApplyLinkSettings(link)) {
        QMessageBox::warning(this, tr("Varkona"),
                             tr("The program link cannot listen on TCP port %1:\n%2")
                                 .arg(link.tcpPort)
                                 .arg(QString::fromStdString(rig_.LinkError())));
    }
    QDialog::accept();
}

}  // namespace varkona
