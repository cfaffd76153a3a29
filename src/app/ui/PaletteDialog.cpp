/*
 * Edits the colour points of the waterfall palette with a live preview. points_ is the working
 * state: swatch clicks, the built-in sets and loaded files all change it and then call Rebuild(),
 * which brings the gradient, the swatches and the bar into line. Apply() sends the points out
 * through the applied signal, and nothing else does. Two colour layouts meet here: points keep red
 * in the low byte, while gradient entries keep it in the third byte.
 */
#include "app/ui/PaletteDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "spectrum/PaletteFile.h"

namespace varkona {

namespace {

const char* const kPaletteFilter = "Palette files (*.pal);;All files (*)";

QColor ColourOf(std::uint32_t argb) {
    // fromRgb ignores the alpha byte, so entries are drawn opaque.
    return QColor::fromRgb(argb);
}

// The gradient bar: column i of a bar W wide shows entry i * 199 / W.
class GradientBar : public QWidget {
public:
    explicit GradientBar(const WaterfallPalette& palette, QWidget* parent)
        : QWidget(parent), palette_(palette) {
        setMinimumSize(200, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = std::max(width(), 1);
        for (int i = 0; i < w; ++i) {
            // Integer division spreads the entries over any width: on a bar 400 wide, columns 200
            // and 201 both show entry 99 and column 202 shows entry 100.
            p.setPen(ColourOf(palette_.Argb(i * (WaterfallPalette::kGradient - 1) / w)));
            p.drawLine(i, 0, i, height() - 1);
        }
    }

private:
    // A reference, so the bar paints the rebuilt preview without being handed a new one; the
    // palette must exist whenever the bar paints.
    const WaterfallPalette& palette_;
};

}  // namespace

// `warn` has to be callable, since load and save failures call it without a test.
PaletteDialog::PaletteDialog(const WaterfallPalette::Points& points, QString fileFolder,
                             std::function<void(const QString&)> warn, QWidget* parent)
    : QDialog(parent),
      points_(points),
      preview_(points),
      folder_(std::move(fileFolder)),
      warn_(std::move(warn)) {
    setWindowTitle(tr("Spectrum colors"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Palette"), this));
    bar_ = new GradientBar(preview_, this);
    bar_->setObjectName(QStringLiteral("paletteBar"));
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    for (int k = 0; k < WaterfallPalette::kPoints; ++k) {
        auto* b = new QPushButton(QString::number(k), this);
        b->setObjectName(QStringLiteral("swatch%1").arg(k));
        b->setFixedSize(32, 32);
        // k is captured by value because the click comes long after the loop has ended.
        connect(b, &QPushButton::clicked, this, [this, k] { ChooseColour(k); });
        swatches_[static_cast<std::size_t>(k)] = b;
        row->addWidget(b);
    }
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto add = [&](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Keeps Enter from pressing one of these, such as Default, which would replace the points
        // being edited.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    add(tr("&Default"), "defaultButton", [this] { RestoreDefaults(); });
    add(tr("C&lassic"), "classicButton", [this] { RestoreClassic(); });
    add(tr("&Load"), "loadButton", [this] { LoadCommand(); });
    add(tr("&Save"), "saveButton", [this] { SaveCommand(); });
    buttons->addStretch();
    add(tr("&Apply"), "applyButton", [this] { Apply(); });
    // Closing drops unapplied edits but takes back nothing that Apply has already sent.
    add(tr("&Close"), "closeButton", [this] { reject(); });
    layout->addLayout(buttons);
    // Comes last because it touches the bar and every swatch.
    Rebuild();
}

// Must follow every change to points_, or the dialog would go on showing the old colours.
void PaletteDialog::Rebuild() {
    preview_.Build(points_);
    for (int k = 0; k < WaterfallPalette::kPoints; ++k) {
        // Point k sits at entry 25 * k, so point 3 is entry 75. The last point would land on 200,
        // one past the end, and takes entry 199 instead.
        const int entry =
            k == WaterfallPalette::kPoints - 1 ? WaterfallPalette::kGradient - 1 : 25 * k;
        const QColor c = ColourOf(preview_.Argb(entry));
        // Keeps the number readable: a grey of 200 gets black digits, a grey of 60 white ones.
        const QColor text = c.lightness() > 128 ? Qt::black : Qt::white;
        swatches_[static_cast<std::size_t>(k)]->setStyleSheet(
            QStringLiteral("background-color: %1; color: %2;").arg(c.name(), text.name()));
    }
    bar_->update();
}

void PaletteDialog::SetPoint(int k, int colour) {
    // A point number out of range is ignored.
    if (k < 0 || k >= WaterfallPalette::kPoints) {
        return;
    }
    // Keeps the three colour bytes only; -1, for example, becomes 0xffffff, which is white.
    points_[static_cast<std::size_t>(k)] = colour & 0xffffff;
    Rebuild();
}

void PaletteDialog::ChooseColour(int k) {
    const int c = points_[static_cast<std::size_t>(k)];
    // Unpacks red from the low byte: 0x00ffff gives red 255, green 255, blue 0, which is yellow.
    const QColor chosen = QColorDialog::getColor(
        QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff), this, tr("Colour point %1").arg(k));
    // A cancelled chooser returns an invalid colour, and the point stays as it was.
    if (chosen.isValid()) {
        // Packs in the same order: red 16, green 32, blue 48 give 16 + 8192 + 3145728 = 3153936.
        SetPoint(k, chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    }
}

void PaletteDialog::RestoreDefaults() {
    points_ = WaterfallPalette::DefaultPoints();
    Rebuild();
}

void PaletteDialog::RestoreClassic() {
    points_ = WaterfallPalette::ClassicPoints();
    Rebuild();
}

bool PaletteDialog::LoadFrom(const QString& path) {
    // A file that does not read whole changes nothing.
    WaterfallPalette::Points read = points_;
    const PaletteReadResult r = ReadPaletteFile(path.toStdString(), read);
    switch (r.status) {
        case PaletteReadStatus::Ok:
            points_ = read;
            Rebuild();
            return true;
        case PaletteReadStatus::CannotOpen:
            warn_(tr("Cannot open ") + path);
            break;
        case PaletteReadStatus::MissingLine:
            warn_(tr("Error reading ") + path);
            break;
        case PaletteReadStatus::WrongFormat:
            warn_(tr("Wrong format of ") + path);
            break;
    }
    return false;
}

// Writes the points as edited, whether or not they were applied.
bool PaletteDialog::SaveTo(const QString& path) {
    if (!WritePaletteFile(path.toStdString(), points_)) {
        warn_(tr("Cannot create ") + path);
        return false;
    }
    return true;
}

void PaletteDialog::LoadCommand() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Load Palette"), folder_, tr(kPaletteFilter));
    if (!path.isEmpty()) {
        // The result can be dropped, as LoadFrom() has already warned of a failure.
        LoadFrom(path);
    }
}

void PaletteDialog::SaveCommand() {
    QString path = QFileDialog::getSaveFileName(this, tr("Save Palette"),
                                                saveFolder_.isEmpty() ? folder_ : saveFolder_,
                                                tr(kPaletteFilter));
    if (path.isEmpty()) {
        return;
    }
    if (!path.contains(QLatin1Char('.'))) {
        path += QStringLiteral(".pal");
    }
    SaveTo(path);
}

void PaletteDialog::Apply() {
    // The dialog stays open, so further colours can be tried.
    emit applied(points_);
}

}  // namespace varkona
