#pragma once

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

#include "rig/HamlibDial.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace varkona {

struct ReportSettings;

// "Rig and reporting": the radio whose dial frequency is read through Hamlib
// (a model from Hamlib's list, or none for the band's dial), its port or
// address as `rigctl -r` takes it, and how often it is read; spotting to the
// reception-report network (with the station's locator) and publishing to an
// MQTT broker, both off until turned on here.
class RigDialog : public QDialog {
    Q_OBJECT
public:
    // `models`: Hamlib's models (HamlibDial::Models()); `current`: the radio
    // read now, if any.
    RigDialog(std::vector<std::pair<int, std::string>> models,
              const std::optional<HamlibDialConfig>& current, ReportSettings& reporting,
              QWidget* parent = nullptr);

    // OK: the reporting choices go into the settings.
    void accept() override;

    // What the dialog holds: nothing when no radio is chosen.
    std::optional<HamlibDialConfig> Rig() const;

    // For tests.
    QComboBox* ModelList() const { return model_; }
    QLineEdit* PortEdit() const { return port_; }
    QSpinBox* PollBox() const { return poll_; }
    QCheckBox* SpotBox() const { return spotOn_; }
    QLineEdit* LocatorEdit() const { return locator_; }
    QCheckBox* MqttBox() const { return mqttOn_; }
    QLineEdit* MqttEdit() const { return mqttUrl_; }

private:
    ReportSettings& reporting_;
    QCheckBox* spotOn_ = nullptr;
    QLineEdit* spotDestination_ = nullptr;
    QLineEdit* locator_ = nullptr;
    QLineEdit* antenna_ = nullptr;
    QCheckBox* mqttOn_ = nullptr;
    QLineEdit* mqttUrl_ = nullptr;
    QComboBox* model_ = nullptr;
    QLineEdit* port_ = nullptr;
    QSpinBox* poll_ = nullptr;
};

}  // namespace varkona
