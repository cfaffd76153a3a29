#include "logbook/ui/CLogBrowser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "logbook/LogBrowser.h"
#include "logbook/ui/EditQsoDialog.h"
#include "logbook/ui/LogUiText.h"
#include "logbook/ui/SearchLogDialog.h"

namespace varkona {

namespace {

int openCount = 0;

const QString kTitle = QStringLiteral("Varkona");

struct ColumnSpec {
    const char* heading;
    int width;
};
constexpr ColumnSpec kColumns[CLogBrowser::ColumnCount] = {
    {" UTC", 110}, {"kHz", 60},  {"Mode", 50}, {"Call", 80},   {"Sent", 40},
    {"Rcvd", 40},  {"Name", 80}, {"QTH", 100}, {"Notes", 150},
};

}  // namespace

CLogBrowser::CLogBrowser(std::filesystem::path log, const std::string& searchText, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(std::move(log)) {
    ++openCount;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Search results"));

    auto* layout = new QVBoxLayout(this);
    list_ = new QTableWidget(this);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    edit_ = new QPushButton(tr("&Edit"), this);
    delete_ = new QPushButton(tr("&Delete"), this);
    toFile_ = new QPushButton(tr("To &File"), this);
    close_ = new QPushButton(tr("Close"), this);
    for (QPushButton* b : {edit_, delete_, toFile_, close_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(edit_, &QPushButton::clicked, this, &CLogBrowser::EditSelected);
    connect(delete_, &QPushButton::clicked, this, &CLogBrowser::DeleteSelected);
    connect(toFile_, &QPushButton::clicked, this, &CLogBrowser::ExportSelected);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { EditSelected(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    prompts_.information = [this](const QString& text) {
        QMessageBox::information(this, kTitle, text);
    };
    prompts_.warning = [this](const QString& text) { QMessageBox::warning(this, kTitle, text); };
    prompts_.askYesNo = [this](const QString& text) {
        return QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    prompts_.inputText = [this](const QString& prompt,
                                const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, kTitle, prompt, QLineEdit::Normal, text, &ok);
        if (!ok) {
            return std::nullopt;
        }
        return answer;
    };
    prompts_.editQso = [this](QsoRecord& record) {
        return EditQsoDialog::EditRecord(record, this);
    };

    Fill(searchText);

    int width = 0;
    for (int i = 0; i < list_->columnCount(); ++i) {
        width += list_->columnWidth(i);
    }
    resize(std::max(width, 760) + 40, 360);
}

CLogBrowser::~CLogBrowser() {
    --openCount;
}

int CLogBrowser::OpenCount() {
    return openCount;
}

CLogBrowser* CLogBrowser::Search(const std::filesystem::path& log, const QString& initial,
                                 QWidget* parent) {
    if (openCount > 0) {
        return nullptr;
    }
    const auto text = SearchLogDialog::Ask(initial, parent);
    if (!text) {
        return nullptr;
    }
    auto* window = new CLogBrowser(log, *text, parent);
    window->show();
    return window;
}

void CLogBrowser::Fill(const std::string& searchText) {
    rows_ = SearchLog(log_, searchText);
    if (rows_.empty()) {
        // Nothing found: an empty list without columns.
        list_->setColumnCount(0);
        list_->setRowCount(0);
        return;
    }
    list_->setColumnCount(ColumnCount);
    QStringList headings;
    for (const auto& c : kColumns) {
        headings << QString::fromLatin1(c.heading);
    }
    list_->setHorizontalHeaderLabels(headings);
    list_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        SetRowTexts(row, rows_[static_cast<std::size_t>(row)]);
    }
    // The nominal widths suit a small dialog font: fit the contents, within
    // reason; tips show what a column still cuts off.
    list_->resizeColumnsToContents();
    for (int i = 0; i < ColumnCount; ++i) {
        list_->setColumnWidth(
            i, std::clamp(list_->columnWidth(i), kColumns[i].width, kColumns[i].width * 2));
    }
    // A single hit is what the search was for: Edit and Delete act on it at
    // once. Several hits stay unselected, so nothing is deleted by surprise.
    if (rows_.size() == 1) {
        list_->setCurrentCell(0, 0);
        list_->selectRow(0);
    }
}

void CLogBrowser::SetRowTexts(int row, const QsoRecord& record) {
    const std::string texts[ColumnCount] = {
        logui::ListDateTime(record.start),
        FormatKilohertzColumn(record.frequency),
        record.mode,
        record.call,
        record.rstSent,
        record.rstReceived,
        record.name,
        record.qth,
        record.notes,
    };
    for (int col = 0; col < ColumnCount; ++col) {
        auto* item = new QTableWidgetItem(QString::fromStdString(texts[col]));
        if (col == KilohertzColumn) {
            // "%11.3f" pads with spaces; the alignment does that here.
            item->setText(item->text().trimmed());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        list_->setItem(row, col, item);
    }
}

std::vector<int> CLogBrowser::SelectedRows() const {
    std::vector<int> rows;
    if (list_->selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CLogBrowser::EditSelected() {
    const std::vector<int> selected = SelectedRows();
    if (selected.size() != 1) {
        prompts_.information(tr("Select single entry to edit"));
        return;
    }
    const int row = selected.front();
    QsoRecord changed;
    const RewriteResult result =
        EditLogEntry(log_, rows_[static_cast<std::size_t>(row)], [&](QsoRecord& record) {
            if (editingHook_) {
                editingHook_(record);
            }
            if (!prompts_.editQso(record)) {
                return false;
            }
            changed = record;
            return true;
        });
    switch (result.status) {
        case RewriteStatus::Done:
            if (changed.valid) {
                rows_[static_cast<std::size_t>(row)] = changed;
                SetRowTexts(row, changed);
            }
            break;
        case RewriteStatus::Failed:
            prompts_.warning(QString::fromStdString(result.error));
            break;
        case RewriteStatus::NotOpened:
        case RewriteStatus::NotFound:
        case RewriteStatus::Cancelled:
            break;
    }
}

void CLogBrowser::DeleteSelected() {
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) {
        prompts_.information(tr("Nothing selected"));
        return;
    }
    const QString question = selected.size() == 1
                                 ? tr("Delete selected QSO?")
                                 : tr("Delete %1 lines from the log?").arg(selected.size());
    if (!prompts_.askYesNo(question)) {
        return;
    }
    std::vector<QsoRecord> selectedRows;
    selectedRows.reserve(selected.size());
    for (int row : selected) {
        selectedRows.push_back(rows_[static_cast<std::size_t>(row)]);
    }
    std::vector<std::size_t> removed;
    const RewriteResult result = DeleteLogEntries(log_, selectedRows, removed);
    if (result.status == RewriteStatus::Failed) {
        prompts_.warning(QString::fromStdString(result.error));
        return;
    }
    if (result.status != RewriteStatus::Done) {
        return;
    }
    // Remove from the bottom so the row numbers above stay valid.
    std::vector<int> gone;
    for (std::size_t i : removed) {
        gone.push_back(selected[i]);
    }
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (int row : gone) {
        list_->removeRow(row);
        rows_.erase(rows_.begin() + row);
    }
}

void CLogBrowser::ExportSelected() {
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) {
        prompts_.information(tr("Nothing selected"));
        return;
    }
    const auto name =
        prompts_.inputText(tr("Input file name for selected QSOs"), QStringLiteral("export.txt"));
    if (!name) {
        return;
    }
    // A bare name lands beside the log, in the data folder.
    std::filesystem::path file(name->trimmed().toStdString());
    if (file.is_relative()) {
        file = log_.parent_path() / file;
    }
    std::vector<QsoRecord> rows;
    for (int row : selected) {
        rows.push_back(rows_[static_cast<std::size_t>(row)]);
    }
    bool created = false;
    const WriterFactory defaults = DefaultWriterFactory();
    const WriterFactory writers = [&](const std::filesystem::path& path, std::string& error) {
        auto writer = defaults(path, error);
        created = writer != nullptr;
        return writer;
    };
    std::string error;
    if (name->trimmed().isEmpty() || !WriteQsoText(file, rows, error, writers)) {
        if (!created) {
            prompts_.warning(tr("Cannot create file ") + name->trimmed());
        } else {
            prompts_.warning(QString::fromStdString(error));
        }
    }
}

bool CLogBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::ToolTip) {
        // Tips only for texts the column cuts off.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = list_->indexAt(help->pos());
        if (index.isValid()) {
            const QString text = index.data().toString();
            const QRect cell = list_->visualRect(index);
            if (list_->fontMetrics().horizontalAdvance(text) + 8 > cell.width()) {
                QToolTip::showText(help->globalPos(), text, list_->viewport(), cell);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varkona
