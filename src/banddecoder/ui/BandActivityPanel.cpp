#include "banddecoder/ui/BandActivityPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace varkona {

namespace {

// Windows-1252 bytes as text (the receive views show them the same way).
QString FromReceived(const std::string& bytes) {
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

    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            emit TuneRequested(0, hz);
        }
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = table_->rowAt(pos.y());
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            table_->selectRow(row);
            emit TuneRequested(1, hz);
        }
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const double hz = RowFrequency(row);
        if (hz > 0.0) {
            emit ReplayRequested(hz);
        }
    });
    connect(cqOnly_, &QCheckBox::toggled, this, [this] { filterChanged_ = true; });
}

bool BandActivityPanel::CqOnly() const {
    return cqOnly_->isChecked();
}

void BandActivityPanel::SetCqOnly(bool on) {
    cqOnly_->setChecked(on);
}

double BandActivityPanel::RowFrequency(int row) const {
    if (row < 0 || row >= table_->rowCount()) {
        return 0.0;
    }
    const QTableWidgetItem* item = table_->item(row, kAudio);
    return item != nullptr ? item->data(Qt::UserRole).toDouble() : 0.0;
}

void BandActivityPanel::Refresh(const BandActivity& activity) {
    if (activity.Generation() == shown_ && !filterChanged_) {
        return;
    }
    shown_ = activity.Generation();
    filterChanged_ = false;
    const auto rows = activity.Rows(CqOnly());
    const int selectedRow = table_->currentRow();
    const double selectedHz = RowFrequency(selectedRow);
    table_->setUpdatesEnabled(false);
    table_->setRowCount(static_cast<int>(rows.size()));
    const QColor cqColour = palette().color(QPalette::Highlight).lighter(170);
    int reselect = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const BandActivity::Row& row = rows[static_cast<std::size_t>(r)];
        const auto right = Qt::AlignRight | Qt::AlignVCenter;
        auto* audio = Item(QString::number(row.audioHz, 'f', 1), right);
        audio->setData(Qt::UserRole, row.audioHz);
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
        for (int c = 0; c < kColumns; ++c) {
            table_->item(r, c)->setBackground(row.cq ? QBrush(cqColour) : QBrush());
            if (row.cq) {
                table_->item(r, c)->setToolTip(tr("Calling CQ"));
            }
        }
        if (selectedHz > 0.0 && std::abs(row.audioHz - selectedHz) < 15.0) {
            reselect = r;
        }
    }
    if (reselect >= 0) {
        table_->selectRow(reselect);
    } else {
        table_->clearSelection();
    }
    table_->setUpdatesEnabled(true);
    summary_->setText(
        tr("%n signal(s), %1 station(s) heard", nullptr, static_cast<int>(rows.size()))
            .arg(activity.Heard().Size()));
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
