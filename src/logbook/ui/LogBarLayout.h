#pragma once

#include <QLayout>
#include <QList>
#include <vector>

namespace varkona {

// The log bar's layout: its groups left to right, wrapping into further rows
// when the bar is too narrow for one (LayOutLogBar), so no group is ever
// squeezed below its minimum size or drawn over its neighbour. Each group is
// one widget; its minimum and preferred widths are the widget's minimum size
// hint and size hint. The height follows the width (heightForWidth).
class LogBarLayout : public QLayout {
    Q_OBJECT
public:
    explicit LogBarLayout(QWidget* parent = nullptr);
    ~LogBarLayout() override;

    // Adds a group; `stretch` is its share of a row's spare width.
    void AddGroup(QWidget* group, int stretch);
    // Pixels between rows (spacing() is the gap between groups in a row).
    void SetRowSpacing(int pixels) {
        rowSpacing_ = pixels;
        invalidate();
    }
    // Rows the groups took at the last geometry.
    int Rows() const { return rows_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the rows take at `width`; where each group goes (relative to
    // the layout's corner) and how many rows there are, when asked.
    int Arrange(int width, std::vector<QRect>* places, int* rowCount) const;

    std::vector<QLayoutItem*> items_;
    std::vector<int> stretch_;
    int rows_ = 0;
    int rowSpacing_ = 2;
};

}  // namespace varkona
