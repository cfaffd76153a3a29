#pragma once

#include <QDialog>
#include <string>

#include "app/Appearance.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace varkona {

// "Personal data": the operator's call sign, name, QTH, locator and CW
// identification. Typing the call rewrites the CW identification to match.
class PersonalDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit PersonalDataDialog(const PersonalData& data, QWidget* parent = nullptr);

    // What the controls hold now.
    PersonalData Result() const;
    // The Maidenhead locator (kept beside the personal data: "Station/Locator");
    // Locator() gives it as exports write it, empty when none or not valid.
    void SetLocator(const std::string& locator);
    std::string Locator() const;
    QLineEdit* LocatorEdit() const { return locator_; }
    // A line above the fields saying why the data are asked for now.
    void SetReason(const QString& reason);
    QLabel* ReasonLabel() const { return reason_; }

    QLineEdit* CallEdit() const { return call_; }
    QLineEdit* CwIdEdit() const { return cwId_; }
    QCheckBox* UseCwIdBox() const { return useCwId_; }

private:
    void UpdateEnabled();

    QLineEdit* call_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* qth_ = nullptr;
    QLineEdit* locator_ = nullptr;
    QCheckBox* useCwId_ = nullptr;
    QRadioButton* fast_ = nullptr;
    QRadioButton* slow_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* cwIdLabel_ = nullptr;
    QLineEdit* cwId_ = nullptr;
};

}  // namespace varkona
