/*
 * Edits the settings of three UDP outputs and shows a live status line for each. The constructor
 * fills the controls from the settings passed in and starts a timer that keeps asking the callback
 * for those lines. On OK, accept() builds a changed copy and stores it in result_ only when every
 * field has passed its check. After Cancel or a refused OK, Result() therefore still gives the
 * settings the dialog was opened with.
 */
#include "app/ui/OtherProgramsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "otherprograms/WsjtxMessages.h"

namespace varkona {

namespace {

QLabel* ActivityLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Lets the operator mark the text and copy it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

OtherProgramsDialog::OtherProgramsDialog(const OtherProgramsSettings& settings,
                                         std::function<std::string(int)> activity, QWidget* parent)
    : QDialog(parent), result_(settings), activityText_(std::move(activity)) {
    setWindowTitle(tr("Other programs"));
    auto* layout = new QVBoxLayout(this);

    auto* wsjtx = new QGroupBox(tr("WSJT-X UDP messages (loggers, maps, alert tools)"), this);
    auto* wf = new QFormLayout(wsjtx);
    wsjtxOn_ = new QCheckBox(tr("&Send decodes, status and logged contacts"), wsjtx);
    wsjtxOn_->setChecked(settings.wsjtxEnabled);
    wf->addRow(wsjtxOn_);
    wsjtxTarget_ = new QLineEdit(QString::fromStdString(settings.wsjtx.ToString()), wsjtx);
    wf->addRow(tr("&Address (host:port):"), wsjtxTarget_);
    multicast_ = new QLineEdit(QString::fromStdString(settings.multicastGroup), wsjtx);
    multicast_->setPlaceholderText(tr("none (e.g. 239.255.0.1)"));
    wf->addRow(tr("&Multicast group:"), multicast_);
    acceptFrom_ = new QLineEdit(QString::fromStdString(settings.acceptFrom), wsjtx);
    wf->addRow(tr("Accept commands &from:"), acceptFrom_);
    allowTransmit_ = new QCheckBox(tr("Other programs may put &text on the air"), wsjtx);
    allowTransmit_->setChecked(settings.allowTransmit);
    wf->addRow(allowTransmit_);
    // The index is the number handed to the callback in RefreshActivity(), so label and group must
    // stay paired.
    activity_[0] = ActivityLabel(wsjtx);
    wf->addRow(tr("Received:"), activity_[0]);
    layout->addWidget(wsjtx);

    auto* n1mm = new QGroupBox(tr("Contest logger contact broadcast (contactinfo XML)"), this);
    auto* nf = new QFormLayout(n1mm);
    n1mmOn_ = new QCheckBox(tr("Send each saved &contact"), n1mm);
    n1mmOn_->setChecked(settings.n1mmEnabled);
    nf->addRow(n1mmOn_);
    n1mmTarget_ = new QLineEdit(QString::fromStdString(settings.n1mm.ToString()), n1mm);
    nf->addRow(tr("Add&ress (host:port):"), n1mmTarget_);
    activity_[1] = ActivityLabel(n1mm);
    nf->addRow(tr("Received:"), activity_[1]);
    layout->addWidget(n1mm);

    auto* adif = new QGroupBox(tr("ADIF over UDP (one record per contact)"), this);
    auto* af = new QFormLayout(adif);
    adifOn_ = new QCheckBox(tr("Send each saved contact as &ADIF"), adif);
    adifOn_->setChecked(settings.adifEnabled);
    af->addRow(adifOn_);
    adifTarget_ = new QLineEdit(QString::fromStdString(settings.adif.ToString()), adif);
    af->addRow(tr("Addr&ess (host:port):"), adifTarget_);
    activity_[2] = ActivityLabel(adif);
    af->addRow(tr("Received:"), activity_[2]);
    layout->addWidget(adif);

    auto* note = new QLabel(tr("Nothing is sent until switched on. A logger that is not running "
                               "loses nothing: the log file stays the record."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Fills the lines at once, as the timer first fires a second later. All three labels have to
    // exist by now.
    RefreshActivity();
    // Nothing stops this timer before the dialog is destroyed, so whatever the callback refers to
    // has to live as long as the dialog.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &OtherProgramsDialog::RefreshActivity);
    timer->start(1000);
}

void OtherProgramsDialog::RefreshActivity() {
    for (int i = 0; i < 3; ++i) {
        // Calling an empty std::function would throw, so without a callback each line reads "off".
        activity_[i]->setText(activityText_ ? QString::fromStdString(activityText_(i)) : tr("off"));
    }
}

// Stops at the first bad field: it warns, puts the focus there and returns with the dialog still
// open. Addresses are checked even for outputs that are switched off.
void OtherProgramsDialog::accept() {
    // Starting from result_ carries over any setting that has no control here.
    OtherProgramsSettings s = result_;
    // Ties each address field to its place in the local copy; the pointers lead into s, so a later
    // row that fails leaves result_ untouched.
    const struct {
        QLineEdit* edit;
        UdpTarget* target;
        std::uint16_t port;
        QString what;
    } targets[] = {{wsjtxTarget_, &s.wsjtx, kWsjtxDefaultPort, tr("WSJT-X UDP messages")},
                   {n1mmTarget_, &s.n1mm, kN1mmDefaultPort, tr("Contact broadcast")},
                   {adifTarget_, &s.adif, kAdifUdpDefaultPort, tr("ADIF over UDP")}};
    for (const auto& t : targets) {
        std::string error;
        const auto parsed = ParseUdpTarget(t.edit->text().toStdString(), t.port, &error);
        if (!parsed) {
            QMessageBox::warning(this, tr("Other programs"),
                                 tr("%1 address: %2").arg(t.what, QString::fromStdString(error)));
            t.edit->setFocus();
            return;
        }
        *t.target = *parsed;
    }
    s.wsjtxEnabled = wsjtxOn_->isChecked();
    s.multicastGroup = multicast_->text().trimmed().toStdString();
    s.acceptFrom = acceptFrom_->text().trimmed().toStdString();
    // A blank or all-space field becomes the loopback address before the check below sees it, so
    // an accepted dialog never stores an empty one.
    if (s.acceptFrom.empty()) {
        s.acceptFrom = "127.0.0.1";
    }
    // Both checks run while the list is built, and an empty text means no problem. If both fields
    // are bad, the multicast group is reported first and the other at the next OK.
    for (const auto& [edit, problem] :
         {std::pair{multicast_, MulticastGroupProblem(s.multicastGroup)},
          std::pair{acceptFrom_, AcceptFromProblem(s.acceptFrom)}}) {
        if (!problem.empty()) {
            QMessageBox::warning(this, tr("Other programs"), QString::fromStdString(problem));
            edit->setFocus();
            return;
        }
    }
    s.allowTransmit = allowTransmit_->isChecked();
    s.n1mmEnabled = n1mmOn_->isChecked();
    s.adifEnabled = adifOn_->isChecked();
    // The only place where the edits reach Result().
    result_ = s;
    // Qualified, because a plain accept() would call this override again.
    QDialog::accept();
}

}  // namespace varkona
