#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <utility>

#include "spectrum/WaterfallPalette.h"

class QPushButton;

namespace varkona {

// "Spectrum colors": the waterfall's nine colour points, each picked with the
// colour chooser, the 200-step gradient they give, the built-in points, and
// palette files to load and save. Only "Apply" changes the waterfall.
class PaletteDialog : public QDialog {
    Q_OBJECT
public:
    // `warn` shows a warning text (a message box in the window). Load starts
    // in `fileFolder` (the shipped palettes), Save in the save folder.
    PaletteDialog(const WaterfallPalette::Points& points, QString fileFolder,
                  std::function<void(const QString&)> warn, QWidget* parent = nullptr);
    // Where Save starts: a folder the operator may write to (default: the
    // load folder).
    void SetSaveFolder(QString folder) { saveFolder_ = std::move(folder); }

    const WaterfallPalette::Points& Points() const { return points_; }
    // The gradient shown (entries 0..199 of a palette built from the points).
    const WaterfallPalette& Preview() const { return preview_; }
    // Point k takes a colour (red + 256 green + 65536 blue); the preview follows.
    void SetPoint(int k, int colour);
    void RestoreDefaults();
    // The older colours (yellow on olive), kept for operators who prefer them.
    void RestoreClassic();
    // Reads a palette file; warnings as the operator would see them. True
    // when all nine points were read; otherwise the points stay as they were.
    bool LoadFrom(const QString& path);
    bool SaveTo(const QString& path);
    void Apply();

signals:
    // "Apply": the waterfall takes these points.
    void applied(const WaterfallPalette::Points& points);

private:
    void Rebuild();
    void ChooseColour(int k);
    void LoadCommand();
    void SaveCommand();

    WaterfallPalette::Points points_;
    WaterfallPalette preview_;
    QString folder_;
    QString saveFolder_;
    std::function<void(const QString&)> warn_;
    QWidget* bar_ = nullptr;
    std::array<QPushButton*, WaterfallPalette::kPoints> swatches_{};
};

}  // namespace varkona
