/*
 * Drives the real main window with synthetic audio and reads the waterfall picture back pixel by
 * pixel. A row starts as seeded noise plus a 1500 Hz tone, goes through the frame's analyser and
 * spectrum step, and is then measured as brightness at the tone and in a stretch without it. The
 * level controls are judged by those two numbers, first with Auto on and then set by hand.
 * Settings travel from one window to the next through the ini file, so a window is closed before
 * its stored values are checked.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "app/ui/CMainFrame.h"
#include "app/ui/PaletteDialog.h"
#include "app/ui/WaterfallLevelControls.h"
#include "spectrum/ui/CSpectrumView.h"
#include "support/MainWindowHarness.h"
#include "support/QtTestApp.h"

// The waterfall's level controls in the real window.

namespace varkona {
namespace {

// Weighs the channels by how bright they look to the eye. The weights add up to 1, so black gives
// 0 and white 255, and the limits in the tests are on that scale.
double Brightness(const QColor& c) {
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

class WaterfallLevelWindowTest : public test::MainWindowFixture {
protected:
    // Written here and not in Open(), because one test opens the window twice and expects the
    // second window to find what the first one stored.
    void SetUp() override { WriteIni("[Station]\nCall=VK0TST\n[Sound]\nLastFq=1500\n"); }
    void Open() { OpenWindow(nullptr, {}, {1000, 700}); }
    // One spectrum frame of seeded noise (RMS `rms`) with a tone at 1500 Hz
    // `toneDb` above the noise in its bin, through the frame's spectrum step.
    void Line(double rms, double toneDb) {
        // For 8 dB the factor is sqrt(6.31 * 768 / 262144), about 0.136: noise of RMS 3000 gets a
        // tone of amplitude 408. The tone is far below the noise in the samples and stands out
        // only in its own bin.
        const double amplitude = rms * std::sqrt(std::pow(10.0, toneDb / 10.0) * 768.0 / 262144.0);
        std::normal_distribution<double> noise(0.0, rms);
        std::vector<std::int16_t> block(512);
        MainFrameLogic& logic = frame_->logic();
        for (int b = 0; b < 4; ++b) {
            for (auto& s : block) {
                // The phase comes from sample_, which runs on across blocks and lines; restarting
                // it per block would break the tone at the joins and spread it over neighbouring
                // bins.
                const double v = noise(rng_) + amplitude * std::sin(2 * std::numbers::pi * 1500.0 *
                                                                    sample_ / 11025.0);
                // Clamped before the cast, since the noise has no upper bound and a value outside
                // 16 bits would wrap into a loud click.
                s = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
                ++sample_;
            }
            logic.Analyser().Collect(block);
        }
        logic.SpectrumStep();
    }
    // Mean brightness of the newest rows at the trace and away from it.
    struct Contrast {
        double trace = 0, noise = 0;
    };
    // Draws the given number of rows and averages them; rows must be at least 1, as it is a
    // divisor. The columns are looked up once, so the span must stay the same during the call.
    Contrast Rows(double rms, double toneDb, int rows) {
        CSpectrumView* view = frame_->spectrumView();
        const int traceColumn = view->CurrentSpan().FreqToColumn(1500.0);
        const int noiseFirst = view->CurrentSpan().FreqToColumn(600.0);
        const int noiseLast = view->CurrentSpan().FreqToColumn(1300.0);
        Contrast c;
        int noiseCount = 0;
        for (int i = 0; i < rows; ++i) {
            Line(rms, toneDb);
            const QImage& w = view->waterfall();
            const int y = view->currentRow();
            double peak = 0;
            // The brightest of three columns counts, so a tone that lands one column beside the
            // computed one is still found.
            for (int x = traceColumn - 1; x <= traceColumn + 1; ++x) {
                peak = std::max(peak, Brightness(w.pixelColor(x, y)));
            }
            c.trace += peak;
            for (int x = noiseFirst; x <= noiseLast; ++x) {
                c.noise += Brightness(w.pixelColor(x, y));
                ++noiseCount;
            }
        }
        c.trace /= rows;
        c.noise /= noiseCount;
        return c;
    }

    // The fixed seed repeats the same random sequence in each run, which keeps the brightness
    // limits from failing by chance.
    std::mt19937 rng_{17};
    long sample_ = 0;
};

TEST_F(WaterfallLevelWindowTest, ControlsSitBesideTheSpanChooserAndAutoIsOn) {
    Open();
    WaterfallLevelControls* c = frame_->levelControls();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parentWidget(), frame_->spanBox()->parentWidget());
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(c->autoBox()->isChecked());
    EXPECT_FALSE(c->referenceBox()->isEnabled()) << "Auto sets the reference";
    EXPECT_EQ(c->rangeBox()->value(), WaterfallLevel::kDefaultRangeDb);
}

TEST_F(WaterfallLevelWindowTest, AWeakTraceIsBrightOnADarkFloorAtLowAndHighGain) {
    Open();
    for (double rms : {30.0, 3000.0}) {
        SCOPED_TRACE(rms);
        // These rows are thrown away. On the second pass the noise is 100 times stronger, a step
        // of 40 dB that the tracked floor has to follow before anything is measured.
        Rows(rms, 8.0, 15);  // the floor settles
        const Contrast c = Rows(rms, 8.0, 20);
        EXPECT_LT(c.noise, 45.0) << "a dark floor";
        EXPECT_GT(c.trace, 2.0 * c.noise) << "the trace stands out";
        // The reference box shows where Auto put the darkest colour.
        const double floorDb = frame_->logic().WaterfallLevels().NoiseFloorDb();
        // The tolerance of 1 leaves room for the box holding a whole number while the floor is a
        // fraction.
        EXPECT_NEAR(frame_->levelControls()->referenceBox()->value(), floorDb - 6.0, 1.0);
    }
}

TEST_F(WaterfallLevelWindowTest, ManualLevelAndRangeDriveTheColoursAndAreKept) {
    Open();
    WaterfallLevelControls* c = frame_->levelControls();
    // Gives Auto enough rows to move the reference to this noise level, so that the later offsets
    // of +60 and -40 start from a meaningful value.
    Rows(300.0, 8.0, 15);
    const int tracked = c->referenceBox()->value();
    c->autoBox()->setChecked(false);
    EXPECT_TRUE(c->referenceBox()->isEnabled());
    EXPECT_EQ(c->referenceBox()->value(), tracked) << "the picture stays as it was";
    // A reference far above the band: everything dark.
    c->referenceBox()->setValue(tracked + 60);
    EXPECT_LT(Rows(300.0, 8.0, 5).trace, 1.0);
    // Far below with a wide range: the floor is no longer dark.
    c->referenceBox()->setValue(tracked - 40);
    c->rangeBox()->setValue(60);
    EXPECT_GT(Rows(300.0, 8.0, 5).noise, 60.0);
    CloseWindow();

    Open();
    c = frame_->levelControls();
    EXPECT_FALSE(c->autoBox()->isChecked());
    EXPECT_EQ(c->referenceBox()->value(), tracked - 40);
    EXPECT_EQ(c->rangeBox()->value(), 60);
    c->autoBox()->setChecked(true);
    EXPECT_FALSE(c->referenceBox()->isEnabled());
    CloseWindow();
    // Read after CloseWindow(), so the text checked is what the closed window left on disk. The
    // range of 60 has to survive Auto being switched on again.
    std::ifstream in(dir_ / "Varkona.ini");
    const std::string ini((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(ini.find("WaterfallAutoLevel=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WaterfallRange=60"), std::string::npos) << ini;
}

TEST_F(WaterfallLevelWindowTest, PaletteDialogOffersTheClassicColours) {
    Open();
    PaletteDialog dlg(WaterfallPalette::DefaultPoints(), QString(), [](const QString&) {});
    auto* classic = dlg.findChild<QAbstractButton*>(QStringLiteral("classicButton"));
    ASSERT_NE(classic, nullptr);
    classic->click();
    EXPECT_EQ(dlg.Points(), WaterfallPalette::ClassicPoints());
    dlg.findChild<QAbstractButton*>(QStringLiteral("defaultButton"))->click();
    EXPECT_EQ(dlg.Points(), WaterfallPalette::DefaultPoints());
}

}  // namespace
}  // namespace varkona
