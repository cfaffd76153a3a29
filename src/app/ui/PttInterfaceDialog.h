#pragma once

#include <QDialog>

#include <array>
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

// "PTT interface": which port keys the radio (none, a COM slot and its device,
// or the external CAT program), RTS/DTR as push-to-talk, Icom CI-V, and who
// else may use the program link (keying by other programs, the TCP listener).
class PttInterfaceDialog : public QDialog {
    Q_OBJECT
public:
    // devices: the serial devices offered for the COM slots (ListSerialDevices()).
    PttInterfaceDialog(RigPeripherals& rig, std::vector<SerialDeviceEntry> devices,
                       QWidget* parent = nullptr);

    void accept() override;

    // For tests.
    QComboBox* PortList() const { return port_; }
    QComboBox* DeviceList() const { return device_; }
    QPushButton* SettingsButton() const { return settings_; }
    QCheckBox* RtsBox() const { return rts_; }
    QCheckBox* DtrBox() const { return dtr_; }
    QCheckBox* CivBox() const { return civ_; }
    QComboBox* ModelList() const { return model_; }
    QComboBox* BaudList() const { return baud_; }
    QLabel* DeviceLabel() const { return deviceLabel_; }
    QCheckBox* OthersMayTransmitBox() const { return othersTx_; }
    QCheckBox* TcpBox() const { return tcp_; }
    QSpinBox* TcpPortBox() const { return tcpPort_; }

private:
    void PortChanged(int index);
    void UpdateVisibility();
    void RememberDevice();
    std::string ChosenDevice() const;
    void RunCatSettings();

    RigPeripherals& rig_;
    std::array<std::string, 10> devicePaths_;  // by slot 1..9
    int shownSlot_ = 0;
    QComboBox* port_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QComboBox* device_ = nullptr;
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
