/*
 * Places the log bar's groups in wrapping rows and derives the bar's height from its width.
 * Arrange does the work for both questions Qt asks: heightForWidth wants the height alone, and
 * setGeometry also wants the rectangles and the row count. It measures the visible items, lets
 * LayOutLogBar assign rows and x positions, then works out the row heights and tops itself. items_
 * and stretch_ run in parallel, so whatever adds or removes an entry must change both.
 */
#include "logbook/ui/LogBarLayout.h"

#include <QWidget>
#include <algorithm>

#include "logbook/LogBarRows.h"

namespace varkona {

LogBarLayout::LogBarLayout(QWidget* parent) : QLayout(parent) {}

LogBarLayout::~LogBarLayout() {
    // The layout owns its items, and QLayout does not delete them. A QWidgetItem does not own its
    // widget, so the groups themselves are not deleted here.
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void LogBarLayout::AddGroup(QWidget* group, int stretch) {
    // Gives the group the layout's parent widget as its parent, which QWidgetItem does not do.
    addChildWidget(group);
    items_.push_back(new QWidgetItem(group));
    stretch_.push_back(stretch);
    invalidate();
}

void LogBarLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    stretch_.push_back(0);
    invalidate();
}

QLayoutItem* LogBarLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* LogBarLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    // Ownership of the item passes to the caller, and its stretch goes with it so that later
    // indexes still match.
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    stretch_.erase(stretch_.begin() + index);
    invalidate();
    return item;
}

int LogBarLayout::Arrange(int width, std::vector<QRect>* places, int* rowCount) const {
    const QMargins m = contentsMargins();
    const int inner = std::max(width - m.left() - m.right(), 0);
    // spacing() can be -1 when the style gives no single value; that counts as no gap.
    const int gap = std::max(spacing(), 0);
    std::vector<LogBarItem> groups;
    std::vector<QLayoutItem*> shown;
    std::vector<int> stretch;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        if (item->isEmpty()) {
            continue;  // a hidden group takes no room
        }
        const int minimum = item->minimumSize().width();
        groups.push_back({minimum, std::max(item->sizeHint().width(), minimum), stretch_[i]});
        shown.push_back(item);
    }
    const std::vector<LogBarPlace> at = LayOutLogBar(groups, inner, gap);
    const int rows = LogBarRowCount(at);
    if (rowCount != nullptr) {
        *rowCount = rows;
    }
    // At least one row is kept even with no visible group, so the back() calls at the end have an
    // element to read.
    std::vector<int> rowHeight(static_cast<std::size_t>(std::max(rows, 1)), 0);
    for (std::size_t i = 0; i < at.size(); ++i) {
        int& h = rowHeight[static_cast<std::size_t>(at[i].row)];
        h = std::max(h, shown[i]->sizeHint().height());
    }
    std::vector<int> rowTop(rowHeight.size(), m.top());
    for (std::size_t r = 1; r < rowHeight.size(); ++r) {
        // With a top margin of 4, a first row 24 high and a row spacing of 2, the second row
        // starts at 4 + 24 + 2 = 30.
        rowTop[r] = rowTop[r - 1] + rowHeight[r - 1] + rowSpacing_;
    }
    if (places != nullptr) {
        places->assign(items_.size(), QRect());
        std::size_t next = 0;
        for (std::size_t i = 0; i < items_.size() && next < shown.size(); ++i) {
            // Places are indexed like items_, but `at` covers visible items alone. For A, hidden
            // B, C, place 0 takes at[0], place 1 stays an empty rectangle and place 2 takes at[1].
            if (items_[i] != shown[next]) {
                continue;
            }
            const LogBarPlace& p = at[next];
            const auto r = static_cast<std::size_t>(p.row);
            (*places)[i] = QRect(m.left() + p.x, rowTop[r], p.width, rowHeight[r]);
            ++next;
        }
    }
    return rowTop.back() + rowHeight.back() + m.bottom();
}

int LogBarLayout::heightForWidth(int width) const {
    return Arrange(width, nullptr, nullptr);
}

QSize LogBarLayout::sizeHint() const {
    // Everything in one row asks for the sum of the preferred widths; the
    // height is that of the rows at the present width.
    const QMargins m = contentsMargins();
    int width = m.left() + m.right();
    int shown = 0;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            width += std::max(item->sizeHint().width(), item->minimumSize().width());
            ++shown;
        }
    }
    width += std::max(spacing(), 0) * std::max(shown - 1, 0);
    // Before the first setGeometry there is no width yet, so the height is worked out for the full
    // one-row width.
    const int current = geometry().width();
    return {width, heightForWidth(current > 0 ? current : width)};
}

QSize LogBarLayout::minimumSize() const {
    // As narrow as the widest group, as low as one row: the rows a width
    // needs come from heightForWidth and the size hint.
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
            height = std::max(height, item->sizeHint().height());
        }
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void LogBarLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QRect> places;
    // rows_ changes here alone; the size queries pass no row pointer, so trying out a width does
    // not disturb Rows().
    Arrange(rect.width(), &places, &rows_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->isEmpty()) {
            items_[i]->setGeometry(places[i].translated(rect.topLeft()));
        }
    }
}

}  // namespace varkona
