#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectrum/FakeSpectrumHost.h"
#include "spectrum/ui/CSpectrumView.h"
#include "support/QtTestApp.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

// Fills the analyser's frame with a tone at the centre of a bin.
void FeedTone(SpectrumAnalyser& a, int bin, double amplitude) {
    std::vector<std::int16_t> block(512);
    int n = 0;
    while (!a.FrameReady()) {
        for (auto& s : block) {
            s = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * bin * n++ / 2048.0));
        }
        a.Collect(block);
    }
}

// One spectrum frame of a tone through the history into the view, as the
// frame hands it over.
void AddTone(CSpectrumView& v, LevelHistory& levels, SpectrumAnalyser& a, int bin) {
    FeedTone(a, bin, 8000);
    const auto& line = a.ComputeLevelLine(2);
    levels.StoreLine(line, kSpectrumBins);
    a.ClearReady();
    v.AddLine(line.data(), static_cast<int>(line.size()));
}

QImage Paint(CSpectrumView& v) {
    QImage img(v.size(), QImage::Format_RGB32);
    QPainter p(&img);
    v.Render(p);
    return img;
}

struct ViewFixture : ::testing::Test {
    test::FakeSpectrumHost host;
    SpectrumAnalyser analyser;
    WaterfallPalette palette;
    LevelHistory levels;
    CSpectrumView view{host, levels, palette};
    // One column per bin, so pixels sit at bin positions.
    ViewFixture() {
        view.resize(640, 120);
        view.SetSpan(SpanKind::PerBin);
    }
};

TEST_F(ViewFixture, EachFrameAddsOneRowAtTheTop) {
    host.markers[0] = 1500;  // column 279
    AddTone(view, levels, analyser, 300);
    QImage img = Paint(view);
    EXPECT_EQ(view.rowsDrawn(), 1);
    // The newest row sits right under the scale: bright at the tone, dark beside it.
    const QColor tone = img.pixelColor(300, 20);
    const QColor quiet = img.pixelColor(200, 20);
    EXPECT_GT(tone.red() + tone.green(), 300);
    EXPECT_LT(quiet.red() + quiet.green() + quiet.blue(), 130);
    EXPECT_EQ(img.pixelColor(279, 20), QColor(255, 0, 0));
    EXPECT_GT(view.history().LevelAt(300), view.history().LevelAt(200) + 10);

    // Painting again adds no row: the picture stays.
    img = Paint(view);
    EXPECT_EQ(view.rowsDrawn(), 1);
    EXPECT_EQ(img.pixelColor(300, 20), tone);

    // The separator row pushes the tone row down by one.
    view.AddLine(nullptr, 0);
    img = Paint(view);
    EXPECT_EQ(img.pixelColor(300, 21), tone);
    EXPECT_EQ(img.pixelColor(10, 20), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(11, 20), QColor(0, 0, 0));

    // A resize starts a black waterfall.
    view.resize(500, 100);
    AddTone(view, levels, analyser, 100);
    img = Paint(view);
    EXPECT_EQ(view.currentRow(), 79);
    EXPECT_EQ(img.pixelColor(300, 40), QColor(0, 0, 0));
}

TEST_F(ViewFixture, ScaleAndCursorsAreDrawn) {
    host.dual = true;
    const QImage img = Paint(view);
    // Long tick at 500 Hz (column 93), short at 100 Hz (column 19).
    EXPECT_EQ(img.pixelColor(93, 14), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(19, 14), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(19, 17), QColor(255, 255, 255));
    // Diamond of channel A at 1000 Hz (column 186), triangle of B at 1200 Hz (223).
    EXPECT_EQ(img.pixelColor(186, 26), QColor(168, 40, 40));
    EXPECT_EQ(img.pixelColor(223, 26), QColor(0, 0, 127));
}

TEST_F(ViewFixture, ClicksTuneTheChannels) {
    view.show();
    for (int i = 0; i < 8; ++i) {  // fill the history with the signal
        AddTone(view, levels, analyser, 300);
    }
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(302, 60));
    EXPECT_NEAR(host.freq[0] * 2048 / 11025, 300.0, 0.3);  // snapped onto the tone
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(400, 60));
    EXPECT_DOUBLE_EQ(host.freq[0], 400 * 11025 / 2048.0);  // nothing there: exact bin
    QTest::mouseClick(&view, Qt::RightButton, Qt::ShiftModifier, QPoint(350, 60));
    EXPECT_DOUBLE_EQ(host.freq[1], 350 * 11025 / 2048.0);
    EXPECT_TRUE(host.lastReplay);
}

}  // namespace
}  // namespace varkona
