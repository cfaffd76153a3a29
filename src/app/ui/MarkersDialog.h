#pragma once

#include <QDialog>

#include <array>

class QDoubleSpinBox;
class QPushButton;

namespace varkona {

// "Markers": the five audio frequencies the waterfall marks with red dots
// (0 Hz: none).
class MarkersDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCount = 5;

    MarkersDialog(const std::array<double, kCount>& markers, QWidget* parent = nullptr);

    // The values as shown (after OK: the new markers).
    std::array<double, kCount> Markers() const;

    QDoubleSpinBox* Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    QPushButton* ClearAllButton() const { return clearAll_; }

private:
    std::array<QDoubleSpinBox*, kCount> fields_{};
    QPushButton* clearAll_ = nullptr;
};

}  // namespace varkona
