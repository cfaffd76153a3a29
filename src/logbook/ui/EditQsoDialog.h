#pragma once

#include <QDialog>
#include <functional>

#include "logbook/LogBrowser.h"

class QLineEdit;

namespace varkona {

// "Edit QSO": the fields of one logged contact. OK checks the date and the
// frequency and keeps the dialog open with a message when either does not read.
class EditQsoDialog : public QDialog {
    Q_OBJECT
public:
    enum Field {
        DateField,
        KilohertzField,
        ModeField,
        CallField,
        NameField,
        QthField,
        RstReceivedField,
        RstSentField,
        NotesField,
        FieldCount
    };

    EditQsoDialog(const QsoEdit& values, QWidget* parent = nullptr);

    // The values after a successful OK.
    const QsoEdit& Values() const { return values_; }
    QLineEdit* Edit(Field field) const { return edits_[field]; }

    // Runs the dialog on a record; on OK the record takes the values (ApplyQsoEdit).
    static bool EditRecord(QsoRecord& record, QWidget* parent);

    void accept() override;

    // Shows why OK was refused (a value did not read); a message box unless
    // replaced (tests).
    void SetMessageHandler(std::function<void(const QString&)> handler) {
        showMessage_ = std::move(handler);
    }

private:
    QsoEdit values_;
    std::function<void(const QString&)> showMessage_;
    QLineEdit* edits_[FieldCount] = {};
};

}  // namespace varkona
