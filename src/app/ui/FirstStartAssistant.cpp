/*
 * Builds a wizard of five pages and collects what the operator confirmed on them. The constructor
 * creates the fields, filled with the current choices, and AddStep() wraps each in a page. The
 * step number is page id and index into answered_, skipped_ and problems_ alike, so these must
 * stay in line. Moving on runs validateCurrentPage(), which marks the step as answered or holds
 * the page with a reason; SkipStep() takes the same path with skipping_ set. Answers() then reads
 * only the answered steps, and storing them is left to the caller.
 */
#include "app/ui/FirstStartAssistant.h"
#include "app/ui/QtText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "audio/SoundEngine.h"

namespace varkona {

namespace {

// "Preferred soundcard" first (no name), then the cards by description with
// their stable names as data and tooltip.
QComboBox* CardList(const std::vector<SoundDeviceEntry>& cards, const std::string& current,
                    QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItem(QString::fromUtf8(kPreferredSoundcardText), QString());
    for (const SoundDeviceEntry& c : cards) {
        box->addItem(Q(c.description), Q(c.name));
        box->setItemData(box->count() - 1, Q(c.name), Qt::ToolTipRole);
    }
    // A card that is not in the list gives -1 and the first entry is selected. Its data is empty,
    // so Answers() then sees a difference from the name in choices_.
    const int at = box->findData(Q(current));
    box->setCurrentIndex(at >= 0 ? at : 0);
    return box;
}

}  // namespace

// The copy in choices_ is what Answers() later compares the sound cards with.
FirstStartAssistant::FirstStartAssistant(const FirstStartChoices& choices, QWidget* parent)
    : QWizard(parent), choices_(choices) {
    setWindowTitle(tr("Varkona - first start"));
    setObjectName(QStringLiteral("FirstStartAssistant"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setOption(QWizard::HaveCustomButton1);
    setButtonText(QWizard::CustomButton1, tr("&Skip"));
    button(QWizard::CustomButton1)->setToolTip(tr("Leave this setting as it is and go on"));
    // Skip sits between Back and Next; a custom button needs its place in this list as well as the
    // option above.
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::CustomButton1,
                     QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton});
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1) {
            SkipStep();
        }
    });

    call_ = new QLineEdit(Q(choices.personal.call), this);
    call_->setObjectName(QStringLiteral("Call"));
    call_->setMaxLength(16);
    call_->setPlaceholderText(tr("e.g. DL1ABC"));
    // Shown as it is kept and sent: in capitals.
    connect(call_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText() moves the cursor to the end, which would throw the operator out of the
            // middle of the call. It does not emit textEdited, so this handler is not entered
            // again.
            const int at = call_->cursorPosition();
            call_->setText(upper);
            call_->setCursorPosition(at);
        }
        // The complaint was about the old text. The label is created by AddStep() below, before
        // anyone can type.
        ProblemLabel(CallStep)->clear();
    });
    AddStep(CallStep, tr("Your call sign"),
            tr("Welcome to Varkona. Your call sign identifies you on the air: the macros send "
               "it, the window title and the log show it, and nothing is transmitted without "
               "it. Skip this step if you only want to listen."),
            call_, tr("&Call sign:"));

    name_ = new QLineEdit(Q(choices.personal.name), this);
    name_->setObjectName(QStringLiteral("Name"));
    AddStep(NameStep, tr("Your name"),
            tr("Your first name is what other operators call you by: the macros put it into "
               "your greeting (\"name is ...\")."),
            name_, tr("&Name:"));

    qth_ = new QLineEdit(Q(choices.personal.qth), this);
    qth_->setObjectName(QStringLiteral("Qth"));
    AddStep(QthStep, tr("Your location (QTH)"),
            tr("Your town or locator tells the other station where you are: the macros send "
               "it with your station's description."),
            qth_, tr("&QTH:"));

    auto* sound = new QWidget(this);
    auto* soundForm = new QFormLayout(sound);
    soundForm->setContentsMargins(0, 0, 0, 0);
    input_ = CardList(choices.inputs, choices.input, sound);
    input_->setObjectName(QStringLiteral("Input"));
    output_ = CardList(choices.outputs, choices.output, sound);
    output_->setObjectName(QStringLiteral("Output"));
    soundForm->addRow(tr("&Input (receiver audio):"), input_);
    soundForm->addRow(tr("&Output (transmitter audio):"), output_);
    // The empty label tells AddStep() that this widget brings its own labelled rows.
    AddStep(SoundStep, tr("Sound card"),
            tr("Varkona hears the receiver through a sound card's input and sends through its "
               "output. Choose the card your radio is connected to; \"%1\" is the desktop's "
               "default device.")
                .arg(QString::fromUtf8(kPreferredSoundcardText)),
            sound, QString());
    // A note only: validateCurrentPage() has no check for this step, so it does not hold the
    // operator here. With both lists empty it speaks of a card, else of the one side that is
    // empty.
    if (choices.inputs.empty() || choices.outputs.empty()) {
        ProblemLabel(SoundStep)->setText(
            tr("No sound %1 was found. Connect the card (or start the sound server) and choose "
               "it later under Configure > Sound card.")
                .arg(choices.inputs.empty() && choices.outputs.empty() ? tr("card")
                     : choices.inputs.empty()                          ? tr("input")
                                                                       : tr("output")));
    }

    ptt_ = new QComboBox(this);
    ptt_->setObjectName(QStringLiteral("Ptt"));
    ptt_->addItem(tr("None (VOX, or no interface)"), QString());
    const PttPortList ports = PttPortChoices(choices.serial, choices.ptt);
    for (const PttPortChoice& p : ports.ports) {
        // Shown by node and adapter, stored by the stable name.
        ptt_->addItem(p.present ? Q(p.label) : tr("%1 (not plugged in)").arg(Q(p.label)),
                      Q(p.path));
        ptt_->setItemData(ptt_->count() - 1, Q(p.path), Qt::ToolTipRole);
    }
    // A `selected` of 2 is entry 3 of the box, and -1 lands on "None" at 0.
    ptt_->setCurrentIndex(ports.selected + 1);  // after "None"
    // Read back from the box rather than taken from choices.ptt, so that Answers() compares like
    // with like and an untouched box is never a change.
    initialPtt_ = ptt_->currentData().toString().toStdString();
    AddStep(PttStep, tr("Push-to-talk port"),
            tr("Varkona switches your transmitter on and off through the RTS and DTR lines of a "
               "serial port (a USB interface or the radio's own USB port). Choose the port, or "
               "None when the radio keys itself by VOX. More settings are under Configure > "
               "Serial port."),
            ptt_, tr("&Port:"));
    if (choices.serial.empty()) {
        ProblemLabel(PttStep)->setText(tr("No serial port was found on this computer."));
    }
    setMinimumWidth(fontMetrics().averageCharWidth() * 72);
}

// Lays out one page: the reason, the field, then an empty line for problems. Steps count from 0
// but are shown from 1, so CallStep reads "Step 1 of 5".
QWizardPage* FirstStartAssistant::AddStep(int step, const QString& title, const QString& why,
                                          QWidget* field, const QString& fieldLabel) {
    auto* page = new QWizardPage(this);
    page->setTitle(tr("Step %1 of %2: %3").arg(step + 1).arg(int(kSteps)).arg(title));
    auto* layout = new QVBoxLayout(page);
    auto* reason = new QLabel(why, page);
    reason->setObjectName(QStringLiteral("Why"));
    reason->setWordWrap(true);
    layout->addWidget(reason);
    layout->addSpacing(fontMetrics().height() / 2);
    if (fieldLabel.isEmpty()) {
        field->setParent(page);
        layout->addWidget(field);
    } else {
        auto* form = new QFormLayout;
        auto* label = new QLabel(fieldLabel, page);
        // Without a buddy the "&" in the label would not lead the keyboard to the field; a row
        // made from a ready label does not set it.
        label->setBuddy(field);
        form->addRow(label, field);
        layout->addLayout(form);
    }
    auto* problem = new QLabel(page);
    problem->setObjectName(QStringLiteral("Problem"));
    problem->setWordWrap(true);
    QPalette warn = problem->palette();
    warn.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    problem->setPalette(warn);
    layout->addWidget(problem);
    layout->addStretch(1);
    // Must be set for each step, since ProblemLabel() and validateCurrentPage() use the pointer
    // without a check.
    problems_[static_cast<std::size_t>(step)] = problem;
    // With the step as its id, currentId() gives the step back, and QWizard goes through the pages
    // in the order of the enum.
    setPage(step, page);
    return page;
}

// Moves on without an answer. Before the wizard is shown currentId() is -1, and nothing happens.
void FirstStartAssistant::SkipStep() {
    const int step = currentId();
    if (step < 0 || step >= kSteps) {
        return;
    }
    // Read by validateCurrentPage(), which next() runs before it leaves the page; it must be
    // cleared afterwards, or the next real answer would count as skipped.
    skipping_ = true;
    if (step + 1 < kSteps) {
        next();
    } else {
        // The last page has no next one, so the marks are set here and the wizard is accepted
        // directly. skipping_ is still on, so a validation on the way through accept() comes to
        // the same result.
        skipped_[static_cast<std::size_t>(step)] = true;
        answered_[static_cast<std::size_t>(step)] = false;
        accept();
    }
    skipping_ = false;
}

bool FirstStartAssistant::validateCurrentPage() {
    const int step = currentId();
    if (step < 0 || step >= kSteps) {
        return true;
    }
    const auto at = static_cast<std::size_t>(step);
    // Both marks are set afresh on each pass, because Back allows a second visit: a name first
    // confirmed and then skipped must drop out of Answers().
    skipped_[at] = skipping_;
    answered_[at] = false;
    if (skipping_) {
        return true;
    }
    QLabel* problem = problems_[at];
    std::string why;
    switch (step) {
        case CallStep: {
            // Normalised for the check only; the field keeps what was typed.
            const std::string call = NormaliseCall(call_->text().toStdString());
            if (call.empty()) {
                skipped_[at] = true;  // nothing typed: as good as Skip
                return true;
            }
            why = CallProblemText(CheckCall(call));
            break;
        }
        case NameStep:
            why = PersonalTextProblem(name_->text().toStdString());
            break;
        case QthStep:
            why = PersonalTextProblem(qth_->text().toStdString());
            break;
        // Card and port are picked from lists, so there is no text to check.
        default:
            break;
    }
    // An empty `why` means no objection. Returning false keeps the wizard on this page.
    if (!why.empty()) {
        problem->setText(Q(why));
        return false;
    }
    answered_[at] = true;
    return true;
}

// Meant for after the wizard was accepted. A member left unset says "no answer", so a skipped step
// is not mistaken for an emptied field.
FirstStartAnswers FirstStartAssistant::Answers() const {
    FirstStartAnswers a;
    const auto answered = [this](int step) { return answered_[static_cast<std::size_t>(step)]; };
    if (answered(CallStep)) {
        a.call = call_->text().toStdString();
    }
    if (answered(NameStep)) {
        a.name = name_->text().toStdString();
    }
    if (answered(QthStep)) {
        a.qth = qth_->text().toStdString();
    }
    if (answered(SoundStep)) {
        const std::string in = input_->currentData().toString().toStdString();
        const std::string out = output_->currentData().toString().toStdString();
        // Only a change restarts the sound.
        if (in != choices_.input) {
            a.inputDevice = in;
        }
        if (out != choices_.output) {
            a.outputDevice = out;
        }
    }
    if (answered(PttStep)) {
        const std::string device = ptt_->currentData().toString().toStdString();
        // Going through the step without touching the box leaves the member unset.
        if (device != initialPtt_) {
            a.pttDevice = device;
        }
    }
    return a;
}

}  // namespace varkona
