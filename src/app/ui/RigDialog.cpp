/*
 * Builds the form for the Hamlib radio, spot reporting and MQTT publishing, and hands its result
 * back in two ways. The reporting half is written into the caller's ReportSettings by accept, once
 * the addresses of the features switched on have parsed. The radio half is not stored here: the
 * caller asks Rig for it. Until OK succeeds the settings are only read, so Cancel leaves them as
 * they were.
 */
#include "app/ui/RigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/SpotSession.h"
#include "app/StationReports.h"
#include "report/MqttPublisher.h"
#include "report/UdpSender.h"

namespace varkona {

RigDialog::RigDialog(std::vector<std::pair<int, std::string>> models,
                     const std::optional<HamlibDialConfig>& current, ReportSettings& reporting,
                     QWidget* parent)
    : QDialog(parent), reporting_(reporting) {
    setWindowTitle(tr("Rig and reporting"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("The radio's dial frequency is read through Hamlib, about once per interval, and "
           "never set from here. Every RF frequency shown, logged or sent is the dial plus "
           "(upper sideband) or minus (lower sideband) the audio frequency. Without a radio "
           "the band's dial is used."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    model_ = new QComboBox(this);
    // Each row carries its Hamlib model number as item data, with 0 for no radio. The enabling
    // code and Rig go by that number, so rows can be reordered without changing what a choice
    // means.
    model_->addItem(tr("None (the band's dial)"), 0);
    for (const auto& [number, name] : models) {
        model_->addItem(QString::number(number) + "  " + QString::fromStdString(name), number);
    }
    model_->setMaxVisibleItems(20);
    form->addRow(tr("&Model:"), model_);
    port_ = new QLineEdit(this);
    port_->setPlaceholderText(tr("/dev/ttyUSB0 or localhost:4532"));
    port_->setToolTip(
        tr("A serial device, or HOST:PORT for a network model "
           "(2: rigctld, 4: FLRig)"));
    form->addRow(tr("&Port or address:"), port_);
    poll_ = new QSpinBox(this);
    poll_->setRange(200, 10000);
    poll_->setSingleStep(100);
    poll_->setSuffix(tr(" ms"));
    form->addRow(tr("Read &every:"), poll_);
    layout->addLayout(form);

    // Without a current radio the port and interval come from the defaults of HamlibDialConfig, so
    // the fields are already filled in when a model is picked.
    const HamlibDialConfig shown = current.value_or(HamlibDialConfig{});
    // findData gives -1 for a model that is not in the list, and the choice then falls back to row
    // 0, no radio.
    const int index = current ? model_->findData(current->model) : 0;
    model_->setCurrentIndex(index < 0 ? 0 : index);
    port_->setText(QString::fromStdString(shown.port));
    // The spin box limits the value to its range: an interval of 50 ms would be shown, and
    // returned by Rig, as 200.
    poll_->setValue(shown.pollMs);
    const auto enable = [this] {
        const bool on = model_->currentData().toInt() != 0;
        port_->setEnabled(on);
        poll_->setEnabled(on);
    };
    connect(model_, &QComboBox::currentIndexChanged, this, enable);
    // The row was selected before the signal was connected, so the port and interval fields need
    // this first call to match it.
    enable();

    auto* spots = new QGroupBox(tr("Spots to the reception-report network"), this);
    auto* spotForm = new QFormLayout(spots);
    spotOn_ = new QCheckBox(tr("&Report the stations the band decoder hears"), spots);
    spotOn_->setToolTip(
        tr("Sent every five minutes while the Band activity panel is open, "
           "each call at most once per five minutes; never while transmitting"));
    spotForm->addRow(spotOn_);
    locator_ = new QLineEdit(QString::fromStdString(reporting_.locator.Get()), spots);
    locator_->setPlaceholderText(tr("JO62qm"));
    spotForm->addRow(tr("Your &locator:"), locator_);
    antenna_ = new QLineEdit(QString::fromStdString(reporting_.antenna.Get()), spots);
    antenna_->setPlaceholderText(tr("optional, e.g. dipole"));
    spotForm->addRow(tr("&Antenna:"), antenna_);
    spotDestination_ =
        new QLineEdit(QString::fromStdString(reporting_.spotDestination.Get()), spots);
    spotForm->addRow(tr("&Send to:"), spotDestination_);
    spotOn_->setChecked(reporting_.spotOn);
    layout->addWidget(spots);

    auto* broker = new QGroupBox(tr("MQTT broker"), this);
    auto* brokerForm = new QFormLayout(broker);
    mqttOn_ = new QCheckBox(tr("P&ublish decoded lines and stations heard"), broker);
    brokerForm->addRow(mqttOn_);
    mqttUrl_ = new QLineEdit(QString::fromStdString(reporting_.mqttUrl.Get()), broker);
    mqttUrl_->setToolTip(
        tr("mqtt://HOST:PORT/PREFIX: topics PREFIX/decode, PREFIX/heard and "
           "PREFIX/status"));
    brokerForm->addRow(tr("&Broker:"), mqttUrl_);
    mqttOn_->setChecked(reporting_.mqttOn);
    layout->addWidget(broker);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this connection runs the override below with its checks, although it
    // names the base class.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void RigDialog::accept() {
    const std::string destination = spotDestination_->text().trimmed().toStdString();
    const std::string url = mqttUrl_->text().trimmed().toStdString();
    // An address is checked only while its feature is ticked. One that is switched off may
    // therefore hold an unfinished address, which is still saved as typed, without the surrounding
    // spaces.
    if (spotOn_->isChecked() && !HostPort::Parse(destination)) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The spot address must be HOST:PORT, for example %1.")
                                 .arg(QString::fromUtf8(kDefaultSpotDestination)));
        return;
    }
    if (mqttOn_->isChecked() && !MqttUrl::Parse(url)) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The broker must be mqtt://HOST:PORT/PREFIX, for example "
                                "mqtt://localhost:1883/varkona."));
        return;
    }
    // Nothing is written before both checks have passed. A refused OK leaves the dialog open and
    // every setting unchanged, even when only the second address was wrong.
    reporting_.spotOn = spotOn_->isChecked();
    reporting_.spotDestination = destination;
    reporting_.locator = locator_->text().trimmed().toStdString();
    reporting_.antenna = antenna_->text().trimmed().toStdString();
    reporting_.mqttOn = mqttOn_->isChecked();
    reporting_.mqttUrl = url;
    QDialog::accept();
}

// Reads the widgets as they stand and does not know whether OK or Cancel was pressed, so the
// caller must look at the dialog's result first. The port is returned trimmed but otherwise
// unchecked, and may be empty.
std::optional<HamlibDialConfig> RigDialog::Rig() const {
    const int model = model_->currentData().toInt();
    if (model == 0) {
        return std::nullopt;
    }
    return HamlibDialConfig{model, port_->text().trimmed().toStdString(), poll_->value()};
}

}  // namespace varkona
