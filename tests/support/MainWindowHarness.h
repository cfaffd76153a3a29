#pragma once

#include <QSize>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/RigPeripherals.h"
#include "app/ui/CMainFrame.h"
#include "support/TempDir.h"

class QDialog;

namespace varkona::test {

// A fixture for tests of the real main window, run offscreen: a private
// folder holding the settings file, the data and the link socket, no CAT
// program, and message boxes collected instead of shown.
class MainWindowFixture : public ::testing::Test {
protected:
    void TearDown() override { frame_.reset(); }

    // Writes the settings file the window will read.
    void WriteIni(const std::string& text) const;
    // The options of a window on the private folder. `device` null: a hand-fed
    // capture device without playback.
    MainWindowOptions WindowOptions(std::unique_ptr<SoundDevice> device = nullptr);
    // Builds the window on WindowOptions() with a manual timer, shows it,
    // starts it and runs the first tick (which applies the saved mode and
    // layout). The settings file is written first with the call VK0TST unless
    // the test has written one.
    CMainFrame& OpenWindow(std::unique_ptr<SoundDevice> device = nullptr,
                           std::function<bool(QDialog&)> dialogs = {}, QSize size = {800, 600});
    // Closes the window as the user would, and destroys it.
    void CloseWindow();

    TempDir tmp_;
    const std::filesystem::path dir_ = tmp_.Path();
    const std::filesystem::path ini_ = dir_ / "Varkona.ini";
    std::unique_ptr<CMainFrame> frame_;
    std::vector<std::string> messages_;
};

}  // namespace varkona::test
