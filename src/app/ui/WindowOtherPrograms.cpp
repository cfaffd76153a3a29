/*
 * Links the frame's exchange with other programs to the window. A socket notifier calls Service()
 * when data arrives, and requests come back through the OtherProgramsUi methods, which pass them
 * to the contact, the band panel or the transmit pane. OpenDialog edits the settings, applies them
 * and then renews the notifier. The panel and pane are set later by the window, and until then
 * requests for them are ignored.
 */
#include "app/ui/WindowOtherPrograms.h"

#include <QAction>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <chrono>

#include "app/MainFrameLogic.h"
#include "app/ui/OtherProgramsDialog.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "logbook/CurrentQso.h"
#include "textwin/ui/CKbdBufferView.h"

namespace varkona {

namespace {

// The colour as Qt reads it from the data stream it came in, so every colour
// spec (RGB, HSV, HSL, CMYK, extended RGB) means what the sender meant.
QColor ToQColor(const QtColor& c) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The order follows Qt's own stream layout for a colour: the spec as a signed byte, then
        // alpha, the three components and the padding. Reordering the fields would shift the
        // values into the wrong components.
        out << static_cast<qint8>(c.spec) << c.alpha << c.c1 << c.c2 << c.c3 << c.pad;
    }
    QDataStream in(bytes);
    QColor colour;
    in >> colour;
    // A failed read gives an invalid colour rather than a half-read one.
    return in.status() == QDataStream::Ok ? colour : QColor();
}

}  // namespace

WindowOtherPrograms::WindowOtherPrograms(MainFrameLogic& frame, CurrentQso& qso, QWidget* window)
    : QObject(window), frame_(frame), qso_(qso), window_(window) {
    action_ = new QAction(tr("&Other programs..."), this);
    action_->setStatusTip(
        tr("What loggers, maps and alert tools see of this station and may ask of it"));
    connect(action_, &QAction::triggered, this, &WindowOtherPrograms::OpenDialog);
    // The callbacks are registered before Watch, so the first data to arrive already finds the
    // window to answer to.
    frame_.OtherPrograms().SetUi(this);
    Watch();
}

// The frame is gone by the time the window's children are: nothing to undo there.
WindowOtherPrograms::~WindowOtherPrograms() = default;

void WindowOtherPrograms::Watch() {
    // A notifier is bound to one descriptor for life, so it is replaced, not changed. A negative
    // descriptor means there is nothing to watch, and notifier_ stays null.
    delete notifier_;
    notifier_ = nullptr;
    const int fd = frame_.OtherPrograms().Fd();
    if (fd >= 0) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this,
                [this] { frame_.OtherPrograms().Service(); });
    }
}

void WindowOtherPrograms::OpenDialog() {
    FrameOtherPrograms& others = frame_.OtherPrograms();
    const auto activity = [&others](int i) {
        const OtherProgramsSettings& s = others.Settings();
        // Indexed by the same number that is cast to UdpChannel below, so this order must match
        // the order of that enumeration.
        const bool on[] = {s.wsjtxEnabled, s.n1mmEnabled, s.adifEnabled};
        OtherProgramsSession* session = others.Session();
        if (session == nullptr) {
            return std::string("off");
        }
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        std::string line =
            DescribeActivity(session->Activity(static_cast<UdpChannel>(i)), on[i], now);
        // The counts belong to the session, not to one channel, so they are shown on the first
        // line only, for example "; 2 malformed, 3 from other addresses dropped".
        if (i == 0 && on[0] && (session->Malformed() > 0 || session->Ignored() > 0)) {
            line += "; " + std::to_string(session->Malformed()) + " malformed, " +
                    std::to_string(session->Ignored()) + " from other addresses dropped";
        }
        if (i == 0 && !session->LastProblem().empty()) {
            line += "; " + session->LastProblem();
        }
        return line;
    };
    OtherProgramsDialog dialog(others.Settings(), activity, window_);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A failed save only warns. The settings are applied all the same and last until the program
    // ends.
    if (!dialog.Result().Save(frame_.Store())) {
        QMessageBox::warning(window_, tr("Other programs"),
                             tr("The settings could not be written; they hold until the "
                                "program ends."));
    }
    others.Apply(dialog.Result());
    // Apply may leave a different descriptor or none, so the notifier is renewed before any
    // problem is reported; the message box runs an event loop in which data can already arrive.
    Watch();
    if (const std::string problem = others.Problem(); !problem.empty()) {
        QMessageBox::warning(window_, tr("Other programs"), QString::fromStdString(problem));
    }
}

std::string WindowOtherPrograms::ContactCall() const {
    return qso_.call;
}

void WindowOtherPrograms::SetContactCall(const std::string& call) {
    // As a call captured from the receive pane: the log is searched for its
    // name and QTH, and the bar shows it.
    qso_.SetQsoField(0, call);
}

void WindowOtherPrograms::HighlightCall(const std::string& call, const QtColor& background,
                                        const QtColor& foreground) {
    if (bandPanel_ != nullptr) {
        bandPanel_->HighlightCall(QString::fromStdString(call), ToQColor(background),
                                  ToQColor(foreground));
    }
}

void WindowOtherPrograms::TransmitText(const std::string& air) {
    // The text is already air text and is inserted without conversion.
    if (transmitPane_ != nullptr) {
        transmitPane_->InsertText(air);
    }
}

}  // namespace varkona
