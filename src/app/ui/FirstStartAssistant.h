#pragma once

#include <QWizard>

#include <array>
#include <string>
#include <vector>

#include "app/Appearance.h"
#include "app/FirstStart.h"
#include "audio/SoundDevice.h"
#include "rig/SerialDevices.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace varkona {

// What the assistant offers and starts from.
struct FirstStartChoices {
    PersonalData personal;
    std::vector<SoundDeviceEntry> inputs;
    std::vector<SoundDeviceEntry> outputs;
    std::string input;  // the card in use by name; empty: the preferred one
    std::string output;
    std::vector<SerialDeviceEntry> serial;
    std::string ptt;  // the device that keys the radio now; empty: none
};

// The first-start assistant: five short steps (call, name, QTH, sound card,
// push-to-talk port), each saying why it asks and each skippable. Finish
// hands back the answers; Cancel leaves everything as it is.
class FirstStartAssistant : public QWizard {
    Q_OBJECT
public:
    enum Step { CallStep, NameStep, QthStep, SoundStep, PttStep, kSteps };

    explicit FirstStartAssistant(const FirstStartChoices& choices, QWidget* parent = nullptr);

    // The answers of the steps gone through with Next or Finish; skipped steps
    // and steps left unchanged stay empty.
    FirstStartAnswers Answers() const;

    // Skips the current step (the "Skip" button).
    void SkipStep();

    bool validateCurrentPage() override;

    // For tests.
    QLineEdit* CallEdit() const { return call_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* QthEdit() const { return qth_; }
    QComboBox* InputBox() const { return input_; }
    QComboBox* OutputBox() const { return output_; }
    QComboBox* PttBox() const { return ptt_; }
    // The line under a step's field that says what is wrong with it.
    QLabel* ProblemLabel(int step) const { return problems_[static_cast<std::size_t>(step)]; }

private:
    QWizardPage* AddStep(int step, const QString& title, const QString& why, QWidget* field,
                         const QString& fieldLabel);

    FirstStartChoices choices_;
    std::array<bool, kSteps> skipped_{};
    std::array<bool, kSteps> answered_{};
    std::array<QLabel*, kSteps> problems_{};
    bool skipping_ = false;
    QLineEdit* call_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* qth_ = nullptr;
    QComboBox* input_ = nullptr;
    QComboBox* output_ = nullptr;
    QComboBox* ptt_ = nullptr;
    std::string initialPtt_;  // the port selected at the start
};

}  // namespace varkona
