#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QSpinBox;

namespace varkona {

struct MainSettings;

// "Scan properties": what a scan does at a signal (stop, dwell, or wait for
// the squelch to close), the dwell time, and the marks written at a stop.
// "OK" stores the settings; "Cancel" nothing.
class ScanPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ScanPropertiesDialog(MainSettings& settings, QWidget* parent = nullptr);

    // Stores the dialog's values (what OK does).
    void Store();
    void accept() override;

private:
    void UpdateEnables();

    MainSettings& settings_;
    QButtonGroup* type_ = nullptr;
    QSpinBox* dwell_ = nullptr;
    QCheckBox* markTime_ = nullptr;
    QCheckBox* markFq_ = nullptr;
};

}  // namespace varkona
