/*
 * Shows the band decoder's signals as a table and turns mouse clicks on its rows into tune, mode
 * and replay signals. Refresh merges the model's rows into rows_ by signal id, and Show then
 * rewrites the whole table from rows_, so a table row and its rows_ index match. The audio cell of
 * each row also carries the frequency, id and mode text that the click handlers and the
 * reselection read back. The event filter tracks whether the pointer is over the list, and while
 * it is, Refresh neither sorts nor removes rows. A changed filter or a departed pointer takes
 * effect at the next Refresh.
 */
#include "banddecoder/ui/BandActivityPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace varkona {

namespace {

// Windows-1252 bytes as text (the receive views show them the same way).
QString FromReceived(const std::string& bytes) {
    // Control bytes become spaces, so a line break in the received text cannot split the cell.
    // 0x80 to 0x9F go through the table, for example 0x80 gives U+20AC, the euro sign. The
    // remaining bytes equal their Unicode code points, as in Latin-1, so 0xE9 gives U+00E9.
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    static const char16_t kHigh[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) {
            out += QChar(u' ');
        } else if (b >= 0x80 && b < 0xA0) {
            out += QChar(kHigh[b - 0x80]);
        } else {
            out += QChar(static_cast<char16_t>(b));
        }
    }
    return out;
}

// Beside the audio frequency (Qt::UserRole): the signal's id and its mode text.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kModeRole = Qt::UserRole + 2;

// Makes a cell that can be selected but not edited. The caller must hand it to the table with
// setItem, which takes ownership.
QTableWidgetItem* Item(const QString& text,
                       Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

BandActivityPanel::BandActivityPanel(QWidget* parent) : QDockWidget(tr("Band activity"), parent) {
    setObjectName(QStringLiteral("BandActivityPanel"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    cqOnly_ = new QCheckBox(tr("&CQ only"), body);
    summary_ = new QLabel(body);
    bar->addWidget(cqOnly_);
    bar->addStretch(1);
    bar->addWidget(summary_);
    layout->addLayout(bar);
    table_ = new QTableWidget(0, kColumns, body);
    table_->setHorizontalHeaderLabels(
        {tr("Audio Hz"), tr("Dial kHz"), tr("Mode"), tr("S/N dB"), tr("Call"), tr("Text")});
    // Column widths are counted in digits of the table's font, so they follow the font size: with
    // digits 8 pixels wide the audio column gets 9 * 8 = 72 pixels. The text column has no width
    // here because the last section stretches.
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const auto& [column, digits] :
         {std::pair{kAudio, 9}, {kDial, 10}, {kMode, 9}, {kSnr, 7}, {kCall, 11}}) {
        table_->setColumnWidth(column, digit * digits);
    }
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideLeft);  // the newest text stays in sight
    layout->addWidget(table_);
    setWidget(body);

    // Enter and Leave are watched on the viewport, the widget that holds the cells, so the pointer
    // over the headings does not hold the rows still.
    table_->viewport()->installEventFilter(this);
    table_->viewport()->setMouseTracking(true);
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            // The mode goes out before the frequency; the header promises receivers this order.
            RequestMode(row);
            emit TuneRequested(0, hz);
        }
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // rowAt gives -1 below the last row, which RowFrequency turns into 0, so a right click on
        // empty space does nothing. No mode is sent here, since ModeRequested speaks for channel A
        // only.
        const int row = table_->rowAt(pos.y());
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            table_->selectRow(row);
            emit TuneRequested(1, hz);
        }
    });
    // The first click of a double click has already come through cellClicked, so the tune request
    // precedes the replay request.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            RequestMode(row);
            emit ReplayRequested(hz);
        }
    });
    // Only a flag is set; the rows change at the next Refresh, which has the model at hand.
    connect(cqOnly_, &QCheckBox::toggled, this, [this] { filterChanged_ = true; });
}

bool BandActivityPanel::CqOnly() const {
    return cqOnly_->isChecked();
}

void BandActivityPanel::SetCqOnly(bool on) {
    cqOnly_->setChecked(on);
}

// Returns 0 for a row that does not exist or has no audio cell; the click handlers take that as
// nothing to tune to.
double BandActivityPanel::RowFrequency(int row) const {
    if (row < 0 || row >= table_->rowCount()) {
        return 0.0;
    }
    const QTableWidgetItem* item = table_->item(row, kAudio);
    return item != nullptr ? item->data(Qt::UserRole).toDouble() : 0.0;
}

void BandActivityPanel::Refresh(const BandActivity& activity) {
    // Three things call for a redraw: new data or a new filter, retired rows whose fade must keep
    // counting even when the model stands still, and an order held for a pointer that has since
    // left.
    const bool changed = activity.Generation() != shown_ || filterChanged_;
    const bool fading =
        std::any_of(rows_.begin(), rows_.end(), [](const Shown& s) { return s.retired; });
    const bool released = heldOrder_ && !pointerOver_;
    if (!changed && !fading && !released) {
        return;
    }
    shown_ = activity.Generation();
    // Counts only the calls that get past the check above. Retired rows always get past it, so
    // their fade advances on every call.
    ++refreshes_;
    if (filterChanged_) {
        rows_.clear();  // the filter wants exactly its rows
        filterChanged_ = false;
    }
    const auto fresh = activity.Rows(CqOnly());
    // Marks the fresh rows that already have an entry in rows_; the unmarked ones are appended
    // below.
    std::vector<bool> placed(fresh.size(), false);
    for (Shown& s : rows_) {
        const auto it = std::find_if(fresh.begin(), fresh.end(),
                                     [&](const BandActivity::Row& r) { return r.id == s.row.id; });
        if (it != fresh.end()) {
            // The data is replaced in place, so a signal whose frequency has drifted keeps its row
            // until the next sort. One that comes back during its fade is revived here.
            s.row = *it;
            s.retired = false;
            placed[static_cast<std::size_t>(it - fresh.begin())] = true;
        } else if (!s.retired || pointerOver_) {
            // Its fade begins when it is first missed, or once the pointer leaves.
            s.retired = true;
            s.retiredAt = refreshes_;
        }
    }
    // Under the pointer nothing moves or goes: what the operator aims at stays there.
    if (!pointerOver_) {
        // A signal first missed at refresh 20 goes at refresh 34, as 34 - 20 reaches
        // kFadeRefreshes. While the pointer is over the list retiredAt is stamped anew each time,
        // so the full fade starts after it leaves.
        std::erase_if(rows_, [this](const Shown& s) {
            return s.retired && refreshes_ - s.retiredAt >= kFadeRefreshes;
        });
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (!placed[i]) {
            rows_.push_back({fresh[i], false, 0});
        }
    }
    // Remembers that the sort was skipped, so that the first Refresh after the pointer leaves runs
    // even without new data.
    heldOrder_ = pointerOver_;
    if (!pointerOver_) {
        std::stable_sort(rows_.begin(), rows_.end(), [](const Shown& a, const Shown& b) {
            return a.row.audioHz < b.row.audioHz;
        });
    }
    Show();
    summary_->setText(
        tr("%n signal(s), %1 station(s) heard", nullptr, static_cast<int>(fresh.size()))
            .arg(activity.Heard().Size()));
}

void BandActivityPanel::HighlightCall(const QString& call, const QColor& background,
                                      const QColor& foreground) {
    // Keys are trimmed and upper case; Show looks calls up in upper case too.
    const QString key = call.trimmed().toUpper();
    if (key.isEmpty()) {
        return;
    }
    // A call that is already kept can still change its colours when the map is full; only new
    // calls are turned away then.
    if (!background.isValid() && !foreground.isValid()) {
        highlights_.erase(key);
    } else if (highlights_.size() < kMaxHighlights || highlights_.count(key) > 0) {
        highlights_[key] = {background, foreground};
    }
    // Redraws from the rows already held, so the colours appear without waiting for a Refresh.
    Show();
}

// Rebuilds each cell from rows_. As the items are new every time, no colour or tooltip of an
// earlier signal lingers in a row.
void BandActivityPanel::Show() {
    // The selection is remembered by signal id, because the same signal may land in another row.
    // It must be read before the loop replaces the items.
    const int currentRow = table_->currentRow();
    const QTableWidgetItem* current = currentRow >= 0 ? table_->item(currentRow, kAudio) : nullptr;
    const int selectedId = current != nullptr ? current->data(kIdRole).toInt() : -1;
    // Painting is held back until the table is complete, so no half-filled state is drawn.
    table_->setUpdatesEnabled(false);
    table_->setRowCount(static_cast<int>(rows_.size()));
    const QColor cqColour = CqColour(palette());
    const QColor faded = palette().color(QPalette::Disabled, QPalette::Text);
    int reselect = -1;
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const Shown& shown = rows_[static_cast<std::size_t>(r)];
        const BandActivity::Row& row = shown.row;
        const auto right = Qt::AlignRight | Qt::AlignVCenter;
        auto* audio = Item(QString::number(row.audioHz, 'f', 1), right);
        // The exact frequency is kept beside the text, which is rounded to one decimal, so a click
        // tunes to the unrounded value.
        audio->setData(Qt::UserRole, row.audioHz);
        audio->setData(kIdRole, row.id);
        audio->setData(kModeRole, QString::fromStdString(row.mode));
        table_->setItem(r, kAudio, audio);
        table_->setItem(
            r, kDial,
            Item(row.dialKhz > 0.0 ? QString::number(row.dialKhz, 'f', 2) : QString(), right));
        table_->setItem(r, kMode, Item(QString::fromStdString(row.mode)));
        table_->setItem(r, kSnr, Item(QString::number(std::lround(row.snrDb)), right));
        auto* call = Item(QString::fromStdString(row.call));
        QFont bold = call->font();
        bold.setBold(true);
        call->setFont(bold);
        table_->setItem(r, kCall, call);
        table_->setItem(r, kText, Item(FromReceived(row.text)));
        // A row without a call is never looked up and so takes no highlight.
        const auto marked = row.call.empty()
                                ? highlights_.end()
                                : highlights_.find(QString::fromStdString(row.call).toUpper());
        const Highlight* highlight = marked != highlights_.end() ? &marked->second : nullptr;
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            // The order of these steps sets the priority: the CQ colour first, then a highlight
            // over it where its colours are valid. A retired row gets neither, only the faded
            // text.
            item->setBackground(row.cq && !shown.retired ? QBrush(cqColour) : QBrush());
            if (shown.retired) {
                item->setForeground(faded);
                item->setToolTip(tr("No longer heard"));
            } else if (row.cq) {
                item->setToolTip(tr("Calling CQ"));
            }
            if (highlight != nullptr && !shown.retired) {
                if (highlight->background.isValid()) {
                    item->setBackground(highlight->background);
                }
                if (highlight->foreground.isValid()) {
                    item->setForeground(highlight->foreground);
                }
            }
        }
        if (row.id == selectedId) {
            reselect = r;
        }
    }
    if (reselect >= 0) {
        // Selecting from code does not emit cellClicked, so a redraw never sends a tune request.
        table_->selectRow(reselect);
    } else {
        table_->clearSelection();
    }
    table_->setUpdatesEnabled(true);
}

QSize BandActivityPanel::sizeHint() const {
    const QSize base = QDockWidget::sizeHint();
    const int row = table_->verticalHeader()->defaultSectionSize();
    const int height = cqOnly_->sizeHint().height() +
                       table_->horizontalHeader()->sizeHint().height() + 5 * row + 24;
    // The preferred height is capped, not raised: a base hint smaller than five rows' worth
    // stands.
    return {base.width(), std::min(base.height(), height)};
}

// Can index rows_ by table row because Show writes them in the same order. Out of range gives
// false.
bool BandActivityPanel::RowRetired(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) &&
           rows_[static_cast<std::size_t>(row)].retired;
}

std::optional<BandActivityPanel::RowMode> BandActivityPanel::ModeOfRow(
    const std::string& modeText) {
    std::string text = modeText;
    // Strips every trailing question mark, so "BPSK31?" is matched as "BPSK31". What remains must
    // match exactly, including case.
    while (!text.empty() && text.back() == '?') {
        text.pop_back();  // the decoder's best guess is still the best there is
    }
    if (text == "BPSK31") {
        return RowMode{ModemMode::Bpsk31, false};
    }
    if (text == "BPSK63") {
        return RowMode{ModemMode::Bpsk63, false};
    }
    if (text == "QPSK31") {
        return RowMode{ModemMode::Qpsk31, false};
    }
    if (text == "QPSK31i") {
        return RowMode{ModemMode::Qpsk31, true};
    }
    return std::nullopt;
}

QColor BandActivityPanel::CqColour(const QPalette& palette) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    // A grey selection has no hue and hsvHue gives -1, which lies outside the green range, so CQ
    // rows stay green.
    const int selectionHue = palette.color(QPalette::Highlight).hsvHue();
    // Green says "open for a contact"; where the selection is itself greenish, amber.
    const bool greenSelection = selectionHue >= 80 && selectionHue <= 170;
    const int hue = greenSelection ? 40 : 120;
    // The same hue is used dim on a dark base (value 90) and pale on a light one (value 240), to
    // keep the text readable.
    return dark ? QColor::fromHsv(hue, 160, 90) : QColor::fromHsv(hue, 70, 240);
}

// Sends nothing when the row's text names no modem mode; the caller still goes on to tune or
// replay.
void BandActivityPanel::RequestMode(int row) {
    if (row < 0 || row >= table_->rowCount() || table_->item(row, kAudio) == nullptr) {
        return;
    }
    const auto mode =
        ModeOfRow(table_->item(row, kAudio)->data(kModeRole).toString().toStdString());
    if (mode) {
        emit ModeRequested(mode->mode, mode->inverted);
    }
}

bool BandActivityPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport()) {
        if (event->type() == QEvent::Enter) {
            pointerOver_ = true;
        } else if (event->type() == QEvent::Leave) {
            pointerOver_ = false;
        }
    }
    // Events are only observed and then passed on, so the table still handles them itself.
    return QDockWidget::eventFilter(watched, event);
}

void BandActivityPanel::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    emit VisibilityChanged(true);
}

void BandActivityPanel::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    emit VisibilityChanged(false);
}

}  // namespace varkona
