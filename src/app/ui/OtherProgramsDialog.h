#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "otherprograms/OtherProgramsSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace varkona {

// "Other programs": what loggers, maps and alert tools see of the station
// and may ask of it. The WSJT-X UDP messages (address, multicast group, the
// address commands are taken from, whether another program may transmit),
// the contest loggers' contact broadcast and the ADIF record per contact,
// each with its address and a line saying what came back from it.
class OtherProgramsDialog : public QDialog {
    Q_OBJECT
public:
    // `activity(i)` gives the line for destination i (0 WSJT-X, 1 contact
    // broadcast, 2 ADIF); it is read again every second while the dialog is open.
    OtherProgramsDialog(const OtherProgramsSettings& settings,
                        std::function<std::string(int)> activity, QWidget* parent = nullptr);

    // The choices, once accepted.
    const OtherProgramsSettings& Result() const { return result_; }
    void accept() override;

    // For tests.
    QCheckBox* WsjtxBox() const { return wsjtxOn_; }
    QLineEdit* WsjtxTarget() const { return wsjtxTarget_; }
    QLineEdit* MulticastGroup() const { return multicast_; }
    QLineEdit* AcceptFrom() const { return acceptFrom_; }
    QCheckBox* TransmitBox() const { return allowTransmit_; }
    QLabel* ActivityLine(int i) const { return activity_[i]; }

private:
    void RefreshActivity();

    OtherProgramsSettings result_;
    std::function<std::string(int)> activityText_;
    QCheckBox* wsjtxOn_ = nullptr;
    QLineEdit* wsjtxTarget_ = nullptr;
    QLineEdit* multicast_ = nullptr;
    QLineEdit* acceptFrom_ = nullptr;
    QCheckBox* allowTransmit_ = nullptr;
    QCheckBox* n1mmOn_ = nullptr;
    QLineEdit* n1mmTarget_ = nullptr;
    QCheckBox* adifOn_ = nullptr;
    QLineEdit* adifTarget_ = nullptr;
    QLabel* activity_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace varkona
