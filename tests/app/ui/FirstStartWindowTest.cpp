#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/FirstStartAssistant.h"
#include "app/ui/PersonalDataDialog.h"
#include "app/ui/WindowMacroHost.h"
#include "audio/SoundEngine.h"
#include "audio/devices/FileSoundDevice.h"
#include "macros/ui/CMacroBar.h"
#include "modem/ModemEngine.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CKbdBufferView.h"

namespace varkona {
namespace {

// Two capture cards and one output, none of which ever delivers a block.
std::unique_ptr<test::FakeSoundDevice> TwoCards() {
    auto device = std::make_unique<test::FakeSoundDevice>();
    device->inputs = {"Built-in", "USB CODEC"};
    device->outputs = {"Built-in"};
    return device;
}

class FirstStartWindowTest : public test::MainWindowFixture {
protected:
    // Opens the window; the settings file is written with `ini` unless the
    // test has one already.
    void Open(const std::string& ini) {
        if (!std::filesystem::exists(ini_)) {
            WriteIni(ini);
        }
        OpenWindow(TwoCards(), [this](QDialog& d) {
            if (auto* a = dynamic_cast<FirstStartAssistant*>(&d)) {
                ++assistants_;
                return assistant_ ? assistant_(*a) : false;
            }
            if (auto* p = dynamic_cast<PersonalDataDialog*>(&d)) {
                reasons_.push_back(p->ReasonLabel()->isHidden()
                                       ? std::string()
                                       : p->ReasonLabel()->text().toStdString());
                return personal_ ? personal_(*p) : false;
            }
            return false;
        });
    }
    void Close() { CloseWindow(); }
    std::string Ini() const { return test::ReadFile(ini_); }
    std::string TxText() const { return frame_->kbdView()->toPlainText().toStdString(); }

    std::vector<std::string> reasons_;  // each Personal data box: why it was asked
    int assistants_ = 0;
    std::function<bool(FirstStartAssistant&)> assistant_;
    std::function<bool(PersonalDataDialog&)> personal_;
};

// Presses one of the assistant's buttons as the operator would.
void Press(FirstStartAssistant& a, QWizard::WizardButton which) {
    QAbstractButton* b = a.button(which);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isVisible()) << which;
    b->click();
}

TEST_F(FirstStartWindowTest, TheAssistantWalksThroughItsStepsOnTheFirstStart) {
    std::vector<std::string> titles;
    assistant_ = [&](FirstStartAssistant& a) {
        a.show();
        EXPECT_EQ(a.currentId(), FirstStartAssistant::CallStep);
        // Every step says why it asks.
        for (int step = 0; step < FirstStartAssistant::kSteps; ++step) {
            const auto* why = a.page(step)->findChild<QLabel*>("Why");
            EXPECT_TRUE(why != nullptr && why->text().size() > 40) << step;
        }
        // A name in the call field is refused with a reason; the step stays.
        QTest::keyClicks(a.CallEdit(), "john");
        EXPECT_EQ(a.CallEdit()->text(), "JOHN");  // shown as it is kept
        Press(a, QWizard::NextButton);
        EXPECT_EQ(a.currentId(), FirstStartAssistant::CallStep);
        EXPECT_TRUE(a.ProblemLabel(FirstStartAssistant::CallStep)->text().contains("digit"));
        a.CallEdit()->clear();
        QTest::keyClicks(a.CallEdit(), "dl1abc/p");
        Press(a, QWizard::NextButton);
        titles.push_back(a.currentPage()->title().toStdString());

        QTest::keyClicks(a.NameEdit(), "Ann");
        Press(a, QWizard::NextButton);
        titles.push_back(a.currentPage()->title().toStdString());
        QTest::keyClicks(a.QthEdit(), "Lyon");
        Press(a, QWizard::CustomButton1);  // Skip: the QTH stays as it was
        titles.push_back(a.currentPage()->title().toStdString());

        EXPECT_EQ(a.InputBox()->count(), 3);  // the preferred card, then both by name
        a.InputBox()->setCurrentIndex(2);
        Press(a, QWizard::NextButton);
        titles.push_back(a.currentPage()->title().toStdString());
        EXPECT_EQ(a.PttBox()->itemData(0).toString(), "");  // "None" comes first
        Press(a, QWizard::FinishButton);
        return a.result() == QDialog::Accepted;
    };
    Open("");
    EXPECT_EQ(assistants_, 1);
    EXPECT_TRUE(reasons_.empty());  // the bare Personal data box is not shown
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Step 2 of 5: Your name", "Step 3 of 5: Your location (QTH)",
                          "Step 4 of 5: Sound card", "Step 5 of 5: Push-to-talk port"}));
    MainSettings& s = frame_->logic().Settings();
    EXPECT_EQ(s.call.Get(), "DL1ABC/P");
    EXPECT_EQ(s.cwId.Get(), "de DL1ABC/P sk");
    EXPECT_EQ(s.name.Get(), "Ann");
    EXPECT_EQ(s.qth.Get(), "");
    EXPECT_EQ(s.mixerDeviceName.Get(), "USB CODEC");
    EXPECT_EQ(frame_->logic().Sound().InputDevice(), 1);
    EXPECT_EQ(frame_->logic().Modem().Settings().cwId, "de DL1ABC/P sk");
    // Written at once, not only at an orderly exit.
    EXPECT_NE(Ini().find("Call=DL1ABC/P"), std::string::npos);
    EXPECT_NE(Ini().find("FirstStartDone=1"), std::string::npos);
    for (int i = 0; i < 20; ++i) {
        frame_->TickNow();
    }
    EXPECT_EQ(frame_->windowTitle(), "DL1ABC/P - Varkona");

    // Not again on the next start.
    Close();
    assistants_ = 0;
    Open("");
    EXPECT_EQ(assistants_, 0);
    EXPECT_TRUE(reasons_.empty());

    // The Configure menu runs it again, starting from what is set.
    std::string shownCall;
    assistant_ = [&](FirstStartAssistant& a) {
        shownCall = a.CallEdit()->text().toStdString();
        return false;
    };
    frame_->Perform(CommandId::FirstStart);
    EXPECT_EQ(assistants_, 1);
    EXPECT_EQ(shownCall, "DL1ABC/P");
    EXPECT_EQ(frame_->logic().Settings().call.Get(), "DL1ABC/P");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FirstStartWindowTest, CancelLeavesTheDefaultsAndIsNotOfferedAgain) {
    assistant_ = [](FirstStartAssistant& a) {
        a.show();
        QTest::keyClicks(a.CallEdit(), "N0CALL");
        Press(a, QWizard::NextButton);
        Press(a, QWizard::CancelButton);
        return a.result() == QDialog::Accepted;
    };
    Open("[Station]\nName=Bob\n");
    EXPECT_EQ(assistants_, 1);
    EXPECT_EQ(frame_->logic().Settings().call.Get(), "");
    EXPECT_EQ(frame_->logic().Settings().name.Get(), "Bob");
    EXPECT_EQ(frame_->logic().Sound().InputDevice(), -1);

    // Still no call at the next start: the personal data are asked for, with a reason.
    Close();
    assistants_ = 0;
    Open("");
    EXPECT_EQ(assistants_, 0);
    ASSERT_EQ(reasons_.size(), 1u);
    EXPECT_NE(reasons_[0].find("call sign"), std::string::npos);
}

TEST_F(FirstStartWindowTest, AMacroThatSendsMissingOwnDataAsksForItFirst) {
    Open("[Misc]\nFirstStartDone=1\n");
    reasons_.clear();  // the first tick's box, cancelled

    frame_->Perform(FMacroCommand(2));  // "CQ CQ CQ DE <MYCALL> pse K"
    ASSERT_EQ(reasons_.size(), 1u);
    EXPECT_EQ(reasons_[0],
              "This macro sends your call sign, which is not set yet. The macro runs after OK.");
    EXPECT_EQ(TxText(), "");  // cancelled: nothing queued

    personal_ = [](PersonalDataDialog& p) {
        QTest::keyClicks(p.CallEdit(), "n0call");
        return true;
    };
    frame_->Perform(FMacroCommand(2));
    EXPECT_EQ(reasons_.size(), 2u);
    // The call in capitals; the default CQ ends by handing back to receive.
    EXPECT_EQ(TxText(), "CQ CQ CQ DE N0CALL pse K \u00ae\n");
    EXPECT_EQ(frame_->logic().Settings().call.Get(), "N0CALL");

    // With the call set, the same key runs at once.
    frame_->kbdView()->ClearBuffer();
    frame_->Perform(FMacroCommand(2));
    EXPECT_EQ(reasons_.size(), 2u);
    EXPECT_EQ(TxText(), "CQ CQ CQ DE N0CALL pse K \u00ae\n");
}

TEST_F(FirstStartWindowTest, MacroButtonsShowTheirKeysUnlessTheOperatorChoseNot) {
    struct Case {
        const char* ini;
        const char* f2;
    };
    const Case cases[] = {
        {"[Station]\nCall=VK0TST\n", "F2 CQ"},
        {"[Station]\nCall=VK0TST\n[Misc]\nMacroKeysOnButtons=0\n", "CQ"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(tmp_ / "Varkona.ini");
        Open(c.ini);
        CMacroBar* bar = frame_->findChild<CMacroBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->button(2)->text(), c.f2) << c.ini;
        Close();
    }
}

TEST_F(FirstStartWindowTest, MacroFilesAreLookedForInTheDataFolder) {
    Open("[Station]\nCall=VK0TST\n");
    EXPECT_EQ(frame_->macros().MacroFolder(), tmp_.Path());
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = d->directory().absolutePath();
        d->reject();
    });
    frame_->Perform(CommandId::LoadMacros);
    EXPECT_EQ(std::filesystem::path(shown.toStdString()), std::filesystem::canonical(tmp_.Path()));
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// The first start on a computer without a sound card: the assistant comes
// alone, the one message about the card follows it and names the cause, and
// the window shows that there is no audio with a way to the sound dialog.
TEST_F(FirstStartWindowTest, WithoutASoundCardTheMessageFollowsTheAssistant) {
    auto none = std::make_unique<test::FakeSoundDevice>();
    none->failCapture = true;
    none->inputs.clear();
    std::size_t messagesDuringAssistant = 99;
    WriteIni("");
    OpenWindow(std::move(none), [&](QDialog& d) {
        if (dynamic_cast<FirstStartAssistant*>(&d) != nullptr) {
            ++assistants_;
            messagesDuringAssistant = messages_.size();
        }
        return false;
    });
    EXPECT_EQ(assistants_, 1);
    EXPECT_EQ(messagesDuringAssistant, 0u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("there is no sound input on this computer"), std::string::npos)
        << messages_[0];
    auto* strip = frame_->findChild<QFrame*>("NoAudio");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    const auto* text = strip->findChild<QLabel*>("NoAudioText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(
        text->text().startsWith("No audio: Sound card is already in use or does not "
                                "exist: there is no sound input"))
        << text->text().toStdString();
    EXPECT_NE(strip->findChild<QPushButton*>("NoAudioSoundCard"), nullptr);
}

// A recording that cannot be read is a file error, not a sound card one.
TEST_F(FirstStartWindowTest, AMissingRecordingIsReportedAsAFileError) {
    WriteIni("[Station]\nCall=VK0TST\n");
    const std::string missing = (dir_ / "missing.wav").string();
    OpenWindow(std::make_unique<FileSoundDevice>(FileSoundDevice::Options{missing, "", true}));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Cannot read the recording " + missing, 0), 0u) << messages_[0];
    EXPECT_EQ(messages_[0].find("Sound card"), std::string::npos);
    EXPECT_TRUE(frame_->findChild<QFrame*>("NoAudio")->isVisible());
}

}  // namespace
}  // namespace varkona
