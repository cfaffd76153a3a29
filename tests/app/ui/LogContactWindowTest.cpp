#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ui/CMainFrame.h"
#include "logbook/Adif.h"
#include "logbook/LogDate.h"
#include "logbook/TextReader.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "support/MainWindowHarness.h"

namespace varkona {
namespace {

// The contact in the real window: the exit question, a contact that outlives
// a kill, and the export that names the station.
class LogContactWindowTest : public test::MainWindowFixture {
protected:
    CLogBar& Bar() { return *frame_->logbook()->Bar(); }
    std::filesystem::path Log() const { return dir_ / "Varkona.log"; }

    // The exit question's button to press (none: the box is left unanswered).
    QMessageBox::StandardButton press_ = QMessageBox::NoButton;
    int questions_ = 0;
    std::filesystem::path exportTo_;

    CMainFrame& Open() {
        return OpenWindow(nullptr, [this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                ++questions_;
                if (QAbstractButton* b = box->button(press_)) {
                    b->click();
                }
                return false;
            }
            if (auto* files = qobject_cast<QFileDialog*>(&d)) {
                files->selectFile(QString::fromStdString(exportTo_.string()));
                return true;
            }
            return false;
        });
    }
};

TEST_F(LogContactWindowTest, ExitWithAnUnsavedContactAsksAndAKillKeepsIt) {
    Open();
    QTest::keyClicks(Bar().Edit(CLogBar::CallField), "g4xyz");
    EXPECT_EQ(Bar().UnsavedMark()->text(), "*");
    const QString timeOn = Bar().TimeOnEdit()->text();
    EXPECT_FALSE(timeOn.isEmpty());

    // Cancel: the window stays and so does the contact.
    press_ = QMessageBox::Cancel;
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(questions_, 1);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(Bar().Edit(CLogBar::CallField)->text(), "G4XYZ");

    // Killed: no question, no close. The next start has the contact back,
    // unsaved, with the time it began.
    frame_.reset();
    Open();
    EXPECT_EQ(Bar().Edit(CLogBar::CallField)->text(), "G4XYZ");
    EXPECT_EQ(Bar().UnsavedMark()->text(), "*");
    EXPECT_EQ(Bar().TimeOnEdit()->text(), timeOn);

    // Save: logged, and nothing is kept for the next start.
    press_ = QMessageBox::Save;
    EXPECT_TRUE(frame_->close());
    frame_.reset();
    EXPECT_NE(test::ReadFile(Log()).find(";G4XYZ;"), std::string::npos);
    Open();
    EXPECT_TRUE(Bar().Edit(CLogBar::CallField)->text().isEmpty());
    EXPECT_EQ(Bar().UnsavedMark()->text(), " ");

    // Discard: closes without logging.
    QTest::keyClicks(Bar().Edit(CLogBar::CallField), "dl1abc");
    press_ = QMessageBox::Discard;
    EXPECT_TRUE(frame_->close());
    frame_.reset();
    EXPECT_EQ(test::ReadFile(Log()).find("DL1ABC"), std::string::npos);
    Open();
    EXPECT_TRUE(Bar().Edit(CLogBar::CallField)->text().isEmpty());
}

TEST_F(LogContactWindowTest, TheExportNamesTheStationFromPersonalData) {
    WriteIni("[Station]\nCall=g4xyz\nLocator=IO91wm\n");
    test::WriteFile(Log(), "0;N0CALL;20261218025911;7;;;14071010;14071010;;BPSK;;;;;;;;;;\r\n");
    exportTo_ = dir_ / "export.adi";
    Open();
    frame_->logbook()->ExportAdifAction()->trigger();
    ASSERT_TRUE(std::filesystem::exists(exportTo_));
    TextReader in(::open(exportTo_.c_str(), O_RDONLY), exportTo_.string());
    AdifReader reader(in);
    AdifRecord r;
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.Find("STATION_CALLSIGN").value_or(""), "G4XYZ");
    EXPECT_EQ(r.Find("OPERATOR").value_or(""), "G4XYZ");
    EXPECT_EQ(r.Find("MY_GRIDSQUARE").value_or(""), "IO91wm");
    EXPECT_EQ(r.Find("TIME_ON").value_or(""), "025911");
    EXPECT_EQ(r.Find("TIME_OFF").value_or(""), "030611");
}

}  // namespace
}  // namespace varkona
