/*
 * Builds the real main window on the fixture's folder and drives it as far as its first tick.
 * OpenWindow() extends the options from WindowOptions() and keeps the window in frame_, while the
 * message hook fills messages_.
 */
#include "support/MainWindowHarness.h"

#include <QApplication>

#include "support/FakeSoundDevice.h"

namespace varkona::test {

void MainWindowFixture::WriteIni(const std::string& text) const {
    WriteFile(ini_, text);
}

MainWindowOptions MainWindowFixture::WindowOptions(std::unique_ptr<SoundDevice> device) {
    MainWindowOptions o;
    o.frame.settingsFile = ini_;
    o.frame.dataDir = dir_;
    o.device = device ? std::move(device) : HandDevice();
    o.rig.catProgram = "/nonexistent/kamrig";
    o.rig.socketPath = dir_ / "link.sock";
    // The hook captures the fixture, so the window has to be destroyed before messages_ is.
    o.messageHook = [this](const std::string& m) { messages_.push_back(m); };
    return o;
}

CMainFrame& MainWindowFixture::OpenWindow(std::unique_ptr<SoundDevice> device,
                                          std::function<bool(QDialog&)> dialogs, QSize size) {
    if (!std::filesystem::exists(ini_)) {
        WriteIni("[Station]\nCall=VK0TST\n");
    }
    MainWindowOptions o = WindowOptions(std::move(device));
    o.manualTimer = true;
    o.dialogHook = std::move(dialogs);
    // Called twice, this builds the new window before the old one is destroyed; CloseWindow() in
    // between avoids the overlap.
    frame_ = std::make_unique<CMainFrame>(std::move(o));
    frame_->resize(size);
    frame_->show();
    frame_->Start();
    frame_->TickNow();
    QApplication::processEvents();
    return *frame_;
}

void MainWindowFixture::CloseWindow() {
    if (frame_) {
        frame_->close();
        frame_.reset();
    }
}

}  // namespace varkona::test
