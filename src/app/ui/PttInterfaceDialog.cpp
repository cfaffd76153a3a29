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

#include <cstdio>

#include "app/MainSettings.h"
#include "app/RigPeripherals.h"
#include "rig/CivFrame.h"
#include "rig/RigControl.h"

namespace varkona {

namespace {

bool IsComSlot(int index) {
    return index >= 1 && index <= SerialPort::kMaxPort;
}

}  // namespace

PttInterfaceDialog::PttInterfaceDialog(RigPeripherals& rig, std::vector<SerialDeviceEntry> devices,
                                       QWidget* parent)
    : QDialog(parent), rig_(rig) {
    setWindowTitle(tr("PTT interface"));
    rig.PullSettings();  // "Fourband" may have changed since the port was opened
    const RigPortSettings& s = rig.Station().Rig().Settings();

    port_ = new QComboBox(this);
    for (const std::string& name : PortChoiceList()) {
        port_->addItem(QString::fromStdString(name));
    }
    auto* portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(port_);
    settings_ = new QPushButton(tr("Settings"), this);
    settings_->setToolTip(tr("Radio settings of the kamrig CAT program"));

    device_ = new QComboBox(this);
    device_->setEditable(true);
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->setMinimumContentsLength(36);
    device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const SerialDeviceEntry& d : devices) {
        // Shown by node and adapter, stored by the stable name.
        const QString path = QString::fromStdString(d.path);
        device_->addItem(QString::fromStdString(SerialDeviceLabel(d)), path);
        device_->setItemData(device_->count() - 1, path, Qt::ToolTipRole);
    }
    deviceLabel_ = new QLabel(tr("De&vice:"), this);
    deviceLabel_->setBuddy(device_);
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        devicePaths_[static_cast<std::size_t>(slot)] = rig.ComDevice(slot);
    }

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
    grid->addWidget(deviceLabel_, 1, 0);
    grid->addWidget(device_, 1, 1);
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
    tcpPort_->setRange(1024, 65535);
    tcpPort_->setValue(link.tcpPort >= 1024 && link.tcpPort <= 65535 ? link.tcpPort : 7373);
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
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &PttInterfaceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PttInterfaceDialog::reject);
    connect(port_, &QComboBox::currentIndexChanged, this, &PttInterfaceDialog::PortChanged);
    connect(civ_, &QCheckBox::toggled, this, &PttInterfaceDialog::UpdateVisibility);
    connect(settings_, &QPushButton::clicked, this, &PttInterfaceDialog::RunCatSettings);

    const int number = s.number;
    port_->setCurrentIndex(number >= 0 && number < port_->count() ? number : 0);
    PortChanged(port_->currentIndex());
}

std::string PttInterfaceDialog::ChosenDevice() const {
    // A listed entry stands for its stable path; anything else was typed in
    // (or kept from the settings) and is used as written.
    const QString text = device_->currentText().trimmed();
    const int listed = device_->findText(text, Qt::MatchExactly);
    if (listed >= 0) {
        return device_->itemData(listed).toString().toStdString();
    }
    return text.toStdString();
}

void PttInterfaceDialog::RememberDevice() {
    if (IsComSlot(shownSlot_)) {
        devicePaths_[static_cast<std::size_t>(shownSlot_)] = ChosenDevice();
    }
}

void PttInterfaceDialog::PortChanged(int index) {
    RememberDevice();
    shownSlot_ = IsComSlot(index) ? index : 0;
    if (shownSlot_ != 0) {
        const QString path =
            QString::fromStdString(devicePaths_[static_cast<std::size_t>(shownSlot_)]);
        const int found = device_->findData(path);
        if (found >= 0) {
            device_->setCurrentIndex(found);
        } else {
            device_->setEditText(path);
        }
        deviceLabel_->setText(tr("De&vice of %1:").arg(port_->itemText(index)));
    }
    UpdateVisibility();
}

void PttInterfaceDialog::UpdateVisibility() {
    const int index = port_->currentIndex();
    const bool com = IsComSlot(index);
    settings_->setVisible(index == RigControl::kPortExternal);
    deviceLabel_->setVisible(com);
    device_->setVisible(com);
    const bool keying = com && rig_.Station().Rig().Settings().fourband == 0;
    rts_->setVisible(keying);
    dtr_->setVisible(keying);
    const bool civ = civ_->isChecked();
    modelLabel_->setVisible(civ);
    model_->setVisible(civ);
    baudLabel_->setVisible(civ);
    baud_->setVisible(civ);
}

void PttInterfaceDialog::RunCatSettings() {
    if (!rig_.StartCatSettings()) {
        QMessageBox::warning(this, tr("Varkona"),
                             tr("The CAT program could not be started:\n%1")
                                 .arg(QString::fromStdString(rig_.Station().Cat().Program())));
        return;
    }
    // The dialog stays open but idle until kamrig's own dialog is closed.
    setEnabled(false);
    if (catWatch_ == nullptr) {
        catWatch_ = new QTimer(this);
        catWatch_->setInterval(50);
        connect(catWatch_, &QTimer::timeout, this, [this] {
            if (!rig_.Station().Cat().IsRunning()) {
                catWatch_->stop();
                setEnabled(true);
            }
        });
    }
    catWatch_->start();
}

void PttInterfaceDialog::accept() {
    RememberDevice();
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        const std::string& path = devicePaths_[static_cast<std::size_t>(slot)];
        if (!path.empty() && path != rig_.ComDevice(slot)) {
            rig_.SetComDevice(slot, path);
        }
    }
    PttDialogResult r;
    r.portIndex = port_->currentIndex();
    r.useIcomCiv = civ_->isChecked();
    r.baudText = baud_->currentText().toStdString();
    r.modelText = model_->currentText().toStdString();
    r.rtsAsPtt = rts_->isChecked();
    r.dtrAsPtt = dtr_->isChecked();
    if (catWatch_ != nullptr && catWatch_->isActive()) {
        catWatch_->stop();
    }
    rig_.ApplyPttDialog(r);
    LinkSettings link;
    link.othersMayTransmit = othersTx_->isChecked();
    link.tcp = tcp_->isChecked();
    link.tcpPort = tcpPort_->value();
    if (!rig_.ApplyLinkSettings(link)) {
        QMessageBox::warning(this, tr("Varkona"),
                             tr("The program link cannot listen on TCP port %1:\n%2")
                                 .arg(link.tcpPort)
                                 .arg(QString::fromStdString(rig_.LinkError())));
    }
    QDialog::accept();
}

}  // namespace varkona
