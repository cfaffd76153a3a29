#pragma once

#include <QObject>

#include "app/FrameOtherPrograms.h"

class QAction;
class QSocketNotifier;
class QWidget;

namespace varkona {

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

    // OtherProgramsUi
    std::string ContactCall() const override;
    void SetContactCall(const std::string& call) override;

private:
    void Watch();

    MainFrameLogic& frame_;
    CurrentQso& qso_;
    QWidget* window_;
    QAction* action_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace varkona
