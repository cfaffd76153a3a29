#pragma once

#include <QObject>

#include "app/FrameOtherPrograms.h"

class QAction;
class QSocketNotifier;
class QWidget;

namespace varkona {

class BandActivityPanel;
class CKbdBufferView;
class CurrentQso;
class MainFrameLogic;

// The window's side of the other programs: answers what arrives as soon as
// it arrives (a HaltTx ends a transmission at once), puts a Reply's call
// into the log bar and offers "&Other programs..." with its dialog.
class WindowOtherPrograms : public QObject, public OtherProgramsUi {
    Q_OBJECT
public:
    WindowOtherPrograms(MainFrameLogic& frame, CurrentQso& qso, QWidget* window);
    ~WindowOtherPrograms() override;

    // Configure menu: "&Other programs...".
    QAction* Action() const { return action_; }
    void OpenDialog();

    // Where a HighlightCallsign colours its call, and where a FreeText the
    // operator allowed is typed.
    void SetBandPanel(BandActivityPanel* panel) { bandPanel_ = panel; }
    void SetTransmitPane(CKbdBufferView* pane) { transmitPane_ = pane; }

    // OtherProgramsUi
    std::string ContactCall() const override;
    void SetContactCall(const std::string& call) override;
    void HighlightCall(const std::string& call, const QtColor& background,
                       const QtColor& foreground) override;
    void TransmitText(const std::string& air) override;

private:
    void Watch();

    MainFrameLogic& frame_;
    CurrentQso& qso_;
    QWidget* window_;
    QAction* action_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    BandActivityPanel* bandPanel_ = nullptr;
    CKbdBufferView* transmitPane_ = nullptr;
};

}  // namespace varkona
