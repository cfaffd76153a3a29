/*
 * Lists the occupied bookmark slots as table rows and polls for changes made elsewhere. Refresh()
 * alone fills the rows: it compares the current tags and frequencies with shown_ and rebuilds only
 * on a difference. Each cell carries its slot index, which tuning and deleting read back through
 * SelectedSlot(). The window keeps a reference to the frame logic, which must outlive it.
 */
#include "app/ui/BookmarkListWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/StationFrequency.h"
#include "spectrum/BookmarkTable.h"

namespace varkona {

namespace {

// A bookmark set or removed elsewhere shows up here after about half a second.
constexpr int kFollowMs = 500;

// The slot travels in the item's user data because row and slot numbers differ once a slot is
// free. The caller must hand the item to the table, which then owns it.
QTableWidgetItem* Cell(const QString& text, int slot) {
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, slot);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

BookmarkListWindow::BookmarkListWindow(MainFrameLogic& logic, std::function<void()> changed,
                                       QWidget* parent)
    : QDialog(parent), logic_(logic), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("BookmarkList"));
    setWindowTitle(tr("Bookmarks"));
    setModal(false);
    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({tr("Tag"), tr("Audio Hz"), tr("Dial kHz")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setToolTip(tr("Double-click to tune channel A to a bookmark"));
    empty_ = new QLabel(tr("No bookmarks yet. Ctrl+click on the waterfall, or the F10 macro "
                           "\"Mark\", puts one at a station."),
                        this);
    empty_->setWordWrap(true);

    tune_ = new QPushButton(tr("&Tune A"), this);
    tune_->setToolTip(tr("Tune channel A to the chosen bookmark"));
    delete_ = new QPushButton(tr("&Delete"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(tune_, QDialogButtonBox::ActionRole);
    buttons->addButton(delete_, QDialogButtonBox::ActionRole);

    auto* column = new QVBoxLayout(this);
    column->addWidget(table_, 1);
    column->addWidget(empty_);
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(tune_, &QPushButton::clicked, this, &BookmarkListWindow::TuneSelected);
    connect(delete_, &QPushButton::clicked, this, &BookmarkListWindow::DeleteSelected);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { TuneSelected(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, &BookmarkListWindow::UpdateButtons);
    // Bookmarks come and go from the waterfall and the macros meanwhile.
    follow_ = new QTimer(this);
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, &BookmarkListWindow::Refresh);
    follow_->start();
    // Comes after the buttons are created, since Refresh() ends in UpdateButtons(), which uses
    // them.
    Refresh();
    resize(360, 320);
}

void BookmarkListWindow::Refresh() {
    const auto& marks = logic_.Commands().Bookmarks().Slots();
    std::vector<std::pair<int, int>> now;
    std::vector<int> slotOf;
    for (int i = 0; i < BookmarkTable::kSlots; ++i) {
        const BookmarkTable::Slot& s = marks[static_cast<std::size_t>(i)];
        // A negative number marks a free slot. With only slots 0 and 2 in use, the rows are 0 and
        // 1 and slotOf is {0, 2}.
        if (s.number >= 0) {
            now.emplace_back(s.number, s.frequency);
            slotOf.push_back(i);
        }
    }
    // An unchanged list keeps its selection and scroll position. The buttons are still updated,
    // because transmitting can start or stop without any bookmark changing.
    if (now == shown_ && table_->rowCount() == static_cast<int>(now.size())) {
        UpdateButtons();
        return;
    }
    // The chosen bookmark stays chosen (by its tag) across the rebuild.
    const int row = table_->currentRow();
    // Must be read before shown_ is replaced, as the table's rows still match the old list. If
    // tags 1, 2, 3 are listed with 3 chosen and 1 is removed, tag 3 is found again at row 1 rather
    // than row 2.
    const int chosenTag = row >= 0 && row < static_cast<int>(shown_.size())
                              ? shown_[static_cast<std::size_t>(row)].first
                              : -1;
    shown_ = now;
    table_->setRowCount(static_cast<int>(now.size()));
    const StationFrequency& station = logic_.Station();
    // The first row is the fallback when the chosen tag is gone or nothing was chosen; -1 means
    // there is no row to select.
    int select = now.empty() ? -1 : 0;
    for (int r = 0; r < static_cast<int>(now.size()); ++r) {
        const auto [tag, hz] = now[static_cast<std::size_t>(r)];
        const int slot = slotOf[static_cast<std::size_t>(r)];
        table_->setItem(r, 0, Cell(QString::number(tag), slot));
        table_->setItem(r, 1, Cell(QString::number(hz), slot));
        table_->setItem(r, 2, Cell(QString::number(station.RfKhz(hz), 'f', 2), slot));
        if (tag == chosenTag) {
            select = r;
        }
    }
    table_->resizeColumnsToContents();
    if (select >= 0) {
        table_->selectRow(select);
    }
    table_->setVisible(!now.empty());
    empty_->setVisible(now.empty());
    // Selecting a row that is already selected emits no signal, so the buttons are updated
    // explicitly.
    UpdateButtons();
}

int BookmarkListWindow::SelectedSlot() const {
    // With no current row, item() gets row -1 and returns null. A row can also be current without
    // being selected, hence the second test. Column 0 is enough, as the cells of a row share one
    // slot.
    const QTableWidgetItem* item = table_->item(table_->currentRow(), 0);
    return item == nullptr || table_->selectedItems().isEmpty() ? -1
                                                                : item->data(Qt::UserRole).toInt();
}

void BookmarkListWindow::TuneSelected() {
    const int slot = SelectedSlot();
    if (slot >= 0) {
        // The 0 is channel A.
        logic_.Commands().TuneToBookmark(slot, 0, false);
    }
}

void BookmarkListWindow::DeleteSelected() {
    const int slot = SelectedSlot();
    if (slot < 0) {
        return;
    }
    // The slot is freed first, so that both the callback and the rebuild see the table without it.
    // Refreshing here avoids waiting for the timer.
    logic_.Commands().Bookmarks().Remove(slot);
    if (changed_) {
        changed_();
    }
    Refresh();
}

void BookmarkListWindow::UpdateButtons() {
    const bool chosen = SelectedSlot() >= 0;
    // Tuning is not offered during transmission, whereas deleting needs only a selected row.
    tune_->setEnabled(chosen && logic_.SoundState() != SoundState::Transmit);
    delete_->setEnabled(chosen);
}

}  // namespace varkona
