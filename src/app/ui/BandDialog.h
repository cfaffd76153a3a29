#pragma once

#include <QDialog>

#include <array>

#include "app/Bands.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace varkona {

// "Band properties": each band's name, spectrum start (the dial frequency,
// kHz) and spectrum option, and which band is active. With the band-switch
// mode on only the bands the band list offers are shown; the others keep
// their values.
class BandDialog : public QDialog {
    Q_OBJECT
public:
    BandDialog(const BandTable& table, int bandIndex, int fourband, QWidget* parent = nullptr);

    // The edited table and the activated band (valid after accept()).
    const BandTable& Table() const { return table_; }
    int BandIndex() const { return bandIndex_; }

    QRadioButton* ActivateButton(int row) const { return rows_[Row(row)].activate; }
    QLineEdit* NameEdit(int row) const { return rows_[Row(row)].name; }
    QLineEdit* StartEdit(int row) const { return rows_[Row(row)].start; }
    QRadioButton* OptionButton(int row, FrequencyMode option) const;

    void accept() override;

private:
    struct RowWidgets {
        QRadioButton* activate = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* start = nullptr;
        QButtonGroup* options = nullptr;
    };
    static std::size_t Row(int row) {
        return static_cast<std::size_t>(row < 0 || row >= BandTable::kBandCount ? 0 : row);
    }

    BandTable table_;
    int bandIndex_ = 0;
    QButtonGroup* activate_ = nullptr;
    std::array<RowWidgets, BandTable::kBandCount> rows_;
};

}  // namespace varkona
