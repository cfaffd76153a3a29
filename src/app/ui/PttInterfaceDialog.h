#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "rig/SerialDevices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace varkona {

class RigPeripherals;

// "PTT interface": which port keys the radio (none, a serial device chosen by
// name or typed in as a path, or the external CAT program), RTS/DTR as
// push-to-talk, Icom CI-V, and who else may use the program link (keying by
// other programs, the TCP listener). The chosen device is kept in a COM slot
// of the settings ("Number" and "Com<n>Device"), as before.
class PttInterfaceDialog : public QDialog {
    Q_OBJECT
public:
    // devices: the serial devices offered by name (ListSerialDevices()).
    PttInterfaceDialog(RigPeripherals& rig, std::vector<SerialDeviceEntry> devices,
                       QWidget* parent = nullptr);

    void accept() override;

    // For tests.
    QComboBox* PortList() const { return port_; }
    QPushButton* SettingsButton() const { return settings_; }
    QCheckBox* RtsBox() const { return rts_; }
    QCheckBox* DtrBox() const { return dtr_; }
    QCheckBox* CivBox() const { return civ_; }
    QComboBox* ModelList() const { return model_; }
    QComboBox* BaudList() const { return baud_; }
    // Why the chosen device cannot be opened now (hidden when it can).
    QLabel* ProblemLabel() const { return problem_; }
    QCheckBox* OthersMayTransmitBox() const { return othersTx_; }
    QCheckBox* TcpBox() const { return tcp_; }
    QSpinBox* TcpPortBox() const { return tcpPort_; }

    // What the port list names now: none, a serial device (path) or the CAT
    // program.
    enum class PortKind { None, Device, External };
    struct PortChoice {
        PortKind kind = PortKind::None;
        std::string path;
    };
    PortChoice ChosenPort() const;

private:
    void UpdateVisibility();
    int SlotFor(const std::string& path) const;
    void RunCatSettings();

    RigPeripherals& rig_;
    int initialNumber_ = 0;
    std::string initialPath_;  // the device listed for the slot in use on opening
    QComboBox* port_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* settings_ = nullptr;
    QCheckBox* rts_ = nullptr;
    QCheckBox* dtr_ = nullptr;
    QCheckBox* civ_ = nullptr;
    QComboBox* model_ = nullptr;
    QLabel* modelLabel_ = nullptr;
    QLabel* baudLabel_ = nullptr;
    QComboBox* baud_ = nullptr;
    QTimer* catWatch_ = nullptr;
    QCheckBox* othersTx_ = nullptr;
    QCheckBox* tcp_ = nullptr;
    QSpinBox* tcpPort_ = nullptr;
};

}  // namespace varkona
