/*
 * Presents the contacts found by a log search as a sortable list that can be filtered, and edits,
 * deletes or exports the selected ones. The search runs once, while the window is built, and its
 * result vector stays in search order while the list is sorted, hidden and shortened. Each list
 * row therefore carries its contact's position in that vector, and the actions go from row to
 * contact through it. Edits and deletes go to the log file first; the window follows when the
 * rewrite reports Done. A file-wide count of live windows keeps Search from opening a second one.
 */
#include "logbook/ui/CLogBrowser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "logbook/Adif.h"
#include "logbook/LogBrowser.h"
#include "logbook/ui/EditQsoDialog.h"
#include "logbook/ui/LogUiText.h"
#include "logbook/ui/SearchLogDialog.h"

namespace varkona {

namespace {

// Raised by the constructor and lowered by the destructor, so a window counts until it is
// destroyed, not just until it is closed.
int openCount = 0;

const QString kTitle = QStringLiteral("Varkona");

// The width is the nominal one in pixels: Fill uses it as the column's lower limit and twice its
// value as the upper limit.
struct ColumnSpec {
    const char* heading;
    int width;
};
// The order must match the Column enum and the texts array in SetRowTexts, since all three are
// indexed by the same column number. A new column needs an entry in each.
constexpr ColumnSpec kColumns[CLogBrowser::ColumnCount] = {
    {"Date and time (UTC)", 150},
    {"kHz", 60},
    {"Mode", 50},
    {"Call", 80},
    {"Sent", 40},
    {"Rcvd", 40},
    {"Name", 80},
    {"QTH", 100},
    {"Notes", 150},
};

// Where a list row's contact sits in the search results.
constexpr int kIndexRole = Qt::UserRole;
// What a column sorts by: the time and the frequency as numbers, the texts
// without regard to case.
constexpr int kSortRole = Qt::UserRole + 1;

// Qt's own item comparison looks at the displayed value. This one lets a cell show formatted text
// and still sort by the number stored under kSortRole.
class SortItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant a = data(kSortRole);
        const QVariant b = other.data(kSortRole);
        // Both sides must hold a double; otherwise the texts decide. As text, "14070.000" would
        // come before "7035.000" because '1' is less than '7'; as numbers, 7035 kHz comes first.
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
            return a.toDouble() < b.toDouble();
        }
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// These entries sit at position 0 of their lists. ApplyFilter recognises them by that position and
// not by their text, so they can be translated freely but must stay first.
const char* const kAllBands = "All bands";
const char* const kAllModes = "All modes";

}  // namespace

// The order of steps matters: the list must exist before the filter row, whose signals lead to
// ApplyFilter, and the filter row before Fill, which adds the bands and modes found to its lists.
CLogBrowser::CLogBrowser(std::filesystem::path log, const std::string& searchText, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(std::move(log)) {
    ++openCount;
    // Closing destroys the window, which is what lowers openCount and lets Search open another
    // one.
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
    // Tool tip events for cells arrive at the viewport, not at the table itself, so the filter has
    // to be installed there.
    list_->viewport()->installEventFilter(this);
    // A click on a heading sorts by that column; a second click reverses it.
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSectionsClickable(true);
    BuildFilterRow(layout);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    // The mnemonics of the buttons and of the filter row share one window, so their letters have
    // to differ: E, D and F here; I, B, O, R and T in the filter row.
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
    // A plain QWidget does not close on Esc as a QDialog does, so the shortcut supplies it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // The actions talk to the operator through these functions alone, which is why SetPrompts can
    // replace the whole set. Each default captures this window as the parent of its box.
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
        // The flag separates Cancel from OK on an empty box: cancelling gives nullopt, while an
        // empty answer comes back as an empty string.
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

    // Fill does not set the count label, and adding entries behind the current one in the band and
    // mode lists emits no index change. ApplyFilter is therefore called explicitly.
    Fill(searchText);
    ApplyFilter();

    int width = 0;
    for (int i = 0; i < list_->columnCount(); ++i) {
        width += list_->columnWidth(i);
    }
    // The nominal widths add up to 750, so columns at those widths give the floor of 760 plus 40,
    // a window 800 wide. An empty result has no columns and also opens at 800; columns adding up
    // to 900 give 940.
    resize(std::max(width, 760) + 40, 420);
    setMinimumSize(480, 240);
}

// Creates the filter widgets and connects them last, so that setting them up does not call
// ApplyFilter. The band and mode lists get their first entry here and the rest from Fill.
void CLogBrowser::BuildFilterRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    const auto label = [this, row](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        row->addWidget(l);
        row->addWidget(buddy);
    };
    callFilter_ = new QLineEdit(this);
    callFilter_->setObjectName(QStringLiteral("CallFilter"));
    callFilter_->setPlaceholderText(tr("part of a call"));
    callFilter_->setClearButtonEnabled(true);
    label(tr("F&ilter call:"), callFilter_);
    bandFilter_ = new QComboBox(this);
    bandFilter_->setObjectName(QStringLiteral("BandFilter"));
    bandFilter_->addItem(tr(kAllBands));
    label(tr("&Band:"), bandFilter_);
    modeFilter_ = new QComboBox(this);
    modeFilter_->setObjectName(QStringLiteral("ModeFilter"));
    modeFilter_->addItem(tr(kAllModes));
    label(tr("M&ode:"), modeFilter_);
    const QString dayTip = tr("A day as YYYY-MM-DD (UTC); empty: no limit");
    fromFilter_ = new QLineEdit(this);
    fromFilter_->setObjectName(QStringLiteral("FromFilter"));
    toFilter_ = new QLineEdit(this);
    toFilter_->setObjectName(QStringLiteral("ToFilter"));
    for (QLineEdit* e : {fromFilter_, toFilter_}) {
        e->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        e->setToolTip(dayTip);
        // Room for the ten characters of a date plus two wide letters, measured in the field's own
        // font.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00WW")));
    }
    label(tr("F&rom:"), fromFilter_);
    label(tr("&To:"), toFilter_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("Count"));
    row->addWidget(count_, 1, Qt::AlignRight);
    layout->addLayout(row);

    for (QLineEdit* e : {callFilter_, fromFilter_, toFilter_}) {
        connect(e, &QLineEdit::textChanged, this, &CLogBrowser::ApplyFilter);
    }
    for (QComboBox* c : {bandFilter_, modeFilter_}) {
        connect(c, &QComboBox::currentIndexChanged, this, &CLogBrowser::ApplyFilter);
    }
}

// Rebuilds the filter from the widgets and tests each list row against it. Rows are hidden, not
// removed, so clearing a field brings them back. It also has to run after an edit or a delete,
// because either can change which rows match or how many there are.
void CLogBrowser::ApplyFilter() {
    LogFilter filter;
    filter.call = callFilter_->text().trimmed().toStdString();
    if (bandFilter_->currentIndex() > 0) {
        filter.band = bandFilter_->currentText().toStdString();
    }
    if (modeFilter_->currentIndex() > 0) {
        filter.mode = modeFilter_->currentText().toStdString();
    }
    // A day being typed, or mistyped, shows red and limits nothing yet.
    const auto day = [](QLineEdit* e) -> std::optional<double> {
        const QString text = e->text().trimmed();
        const auto parsed = ParseFilterDay(text.toStdString());
        // An empty field and a valid day both return to the normal colour; other text turns red.
        // In both the empty and the red case the result is nullopt, so that end of the range stays
        // open.
        e->setStyleSheet(text.isEmpty() || parsed ? QString() : QStringLiteral("color: red"));
        return parsed;
    };
    filter.from = day(fromFilter_);
    filter.to = day(toFilter_);
    int shown = 0;
    for (int row = 0; row < list_->rowCount(); ++row) {
        const bool keep = MatchesFilter(RecordAt(row), filter);
        list_->setRowHidden(row, !keep);
        shown += keep ? 1 : 0;
    }
    const int all = list_->rowCount();
    // With 40 rows of which 3 match, the label reads "3 of 40 contacts"; with all shown it reads
    // "40 contacts", and an empty result reads "0 contacts".
    count_->setText(shown < all ? tr("%1 of %2 contacts").arg(shown).arg(all)
                    : all == 1  ? tr("1 contact")
                                : tr("%1 contacts").arg(all));
}

int CLogBrowser::ShownRows() const {
    int shown = 0;
    for (int row = 0; row < list_->rowCount(); ++row) {
        shown += list_->isRowHidden(row) ? 0 : 1;
    }
    return shown;
}

// Translates a list row to a position in rows_. The two differ as soon as the list is sorted or a
// row is removed. The number is kept on the item in column 0, and a row without that item gives
// -1.
int CLogBrowser::RecordIndex(int row) const {
    const QTableWidgetItem* item = list_->item(row, 0);
    return item != nullptr ? item->data(kIndexRole).toInt() : -1;
}

// The row must be one that Fill has filled: the -1 of RecordIndex is not checked for here. The
// reference points into rows_, so an edit of the same contact changes what it shows.
const QsoRecord& CLogBrowser::RecordAt(int row) const {
    return rows_[static_cast<std::size_t>(RecordIndex(row))];
}

// The Close button, Esc and the window frame all arrive here. The signal goes out before the base
// class handles the event, while the window still has its size.
void CLogBrowser::closeEvent(QCloseEvent* event) {
    emit Closing(size());
    QWidget::closeEvent(event);
}

CLogBrowser::~CLogBrowser() {
    --openCount;
}

int CLogBrowser::OpenCount() {
    return openCount;
}

// The count is checked before the dialog opens, so the operator is not asked for a text that could
// not be used. The returned window deletes itself when closed; a caller that keeps the pointer has
// to watch for that, for instance with a QPointer.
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

// Runs the search and builds the rows, and on the way collects each band and mode that occurs, so
// the filter lists offer just what the result contains.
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
    // Sorting stays off until every row is filled. The loop relies on list row and position in
    // rows_ being the same number, and a sort in between would break that.
    list_->setSortingEnabled(false);
    list_->setRowCount(static_cast<int>(rows_.size()));
    QStringList bands;
    QStringList modes;
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        const QsoRecord& r = rows_[static_cast<std::size_t>(row)];
        SetRowTexts(row, r);
        // SetRowTexts carries over the position found on the row's old item, but a new row has
        // none, so it is set here. From then on it survives both sorting and editing.
        list_->item(row, 0)->setData(kIndexRole, row);
        const QString band = QString::fromStdString(AdifBandForHertz(r.frequency));
        if (!band.isEmpty() && !bands.contains(band)) {
            bands << band;
        }
        const QString mode = QString::fromStdString(r.mode);
        if (!mode.isEmpty() && !modes.contains(mode)) {
            modes << mode;
        }
    }
    // Bands from the longest wave down, as a band list reads.
    std::sort(bands.begin(), bands.end(), [](const QString& a, const QString& b) {
        // A lower frequency means a longer wave, so 80m comes before 20m, where a text sort would
        // put 20m first. The dereference relies on AdifBandMegahertz knowing each name that
        // AdifBandForHertz returned.
        return *AdifBandMegahertz(a.toStdString()) < *AdifBandMegahertz(b.toStdString());
    });
    modes.sort();
    bandFilter_->addItems(bands);
    modeFilter_->addItems(modes);
    // Newest first; a click on a heading sorts by that column instead.
    list_->setSortingEnabled(true);
    list_->sortByColumn(TimeColumn, Qt::DescendingOrder);
    // The nominal widths suit a small dialog font: fit the contents, within
    // reason; tips show what a column still cuts off.
    list_->resizeColumnsToContents();
    for (int i = 0; i < ColumnCount; ++i) {
        // The Call column, nominally 80, shows the effect: contents needing 45 get 80, 95 stays
        // 95, and 200 is cut to 160.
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

// Replaces all items of one row, both when the list is first filled and after an edit. With
// sorting on, the row may have moved when this returns, so callers must not go on using the row
// number.
void CLogBrowser::SetRowTexts(int row, const QsoRecord& record) {
    const std::string texts[ColumnCount] = {
        logui::ListDateTime(record.start),  // ISO: sorts as it reads
        FormatKilohertzColumn(record.frequency),
        record.mode,
        record.call,
        record.rstSent,
        record.rstReceived,
        record.name,
        record.qth,
        record.notes,
    };
    // Setting items while sorted would move the row under our feet.
    const bool sorting = list_->isSortingEnabled();
    list_->setSortingEnabled(false);
    // Read before the loop, because setItem deletes the item it replaces and the position would be
    // lost with it.
    const QVariant index =
        list_->item(row, 0) != nullptr ? list_->item(row, 0)->data(kIndexRole) : QVariant();
    for (int col = 0; col < ColumnCount; ++col) {
        auto* item = new SortItem(QString::fromStdString(texts[col]));
        if (col == TimeColumn) {
            item->setData(kSortRole, record.start);
            item->setData(kIndexRole, index);
        }
        if (col == KilohertzColumn) {
            // The cast makes the stored value a double, the type SortItem requires for comparing
            // by number.
            item->setData(kSortRole, static_cast<double>(record.frequency));
            // "%11.3f" pads with spaces; the alignment does that here.
            item->setText(item->text().trimmed());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        list_->setItem(row, col, item);
    }
    // Switching sorting back on sorts the list again, which takes an edited contact to its new
    // place. While Fill runs, the saved state is off and nothing moves.
    list_->setSortingEnabled(sorting);
}

// The selection model lists rows in the order they were selected, so they are sorted into list
// order. DeleteSelected and ExportSelected take their contacts in this order.
std::vector<int> CLogBrowser::SelectedRows() const {
    std::vector<int> rows;
    if (list_->selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        // A row the filter hides is never acted on.
        if (!list_->isRowHidden(index.row())) {
            rows.push_back(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Hands the dialog to EditLogEntry as a callback, so the contact shown is the one that function
// passes in. The stored result and the list row change only after the rewrite is Done.
void CLogBrowser::EditSelected() {
    const std::vector<int> selected = SelectedRows();
    if (selected.size() != 1) {
        prompts_.information(tr("Select single entry to edit"));
        return;
    }
    const int row = selected.front();
    const auto index = static_cast<std::size_t>(RecordIndex(row));
    QsoRecord changed;
    // A log another program holds is not waited for: the window goes on and
    // the operator is told to try again.
    const RewriteResult result = EditLogEntry(
        log_, rows_[index],
        [&](QsoRecord& record) {
            if (editingHook_) {
                editingHook_(record);
            }
            if (!prompts_.editQso(record)) {
                return false;
            }
            // Copied out because the row is updated after EditLogEntry has returned. On cancel,
            // changed keeps its initial state.
            changed = record;
            return true;
        },
        DefaultWriterFactory(), false);
    switch (result.status) {
        case RewriteStatus::Done:
            if (changed.valid) {
                rows_[index] = changed;
                SetRowTexts(row, changed);
                // The edit may have taken the contact out of the filter, for example through a new
                // call, so the rows are tested again.
                ApplyFilter();
            }
            break;
        case RewriteStatus::Failed:
        case RewriteStatus::NotOpened:
            prompts_.warning(QString::fromStdString(result.error));
            break;
        case RewriteStatus::NotFound:
        case RewriteStatus::Cancelled:
            break;
    }
}

// Asks first, then passes copies of the selected contacts to the log rewrite. The list loses just
// the rows reported in removed, so a contact that was not deleted from the log stays visible.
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
        selectedRows.push_back(RecordAt(row));
    }
    std::vector<std::size_t> removed;
    const RewriteResult result =
        DeleteLogEntries(log_, selectedRows, removed, DefaultWriterFactory(), false);
    if (result.status == RewriteStatus::Failed || result.status == RewriteStatus::NotOpened) {
        prompts_.warning(QString::fromStdString(result.error));
        return;
    }
    if (result.status != RewriteStatus::Done) {
        return;
    }
    // Remove from the bottom so the row numbers above stay valid.
    std::vector<int> gone;
    for (std::size_t i : removed) {
        // The numbers in removed are positions in selectedRows, which was filled in step with
        // selected. With rows 2, 5 and 7 selected and removed holding 0 and 2, rows 2 and 7 go,
        // and 7 is taken out first.
        gone.push_back(selected[i]);
    }
    std::sort(gone.begin(), gone.end(), std::greater<>());
    // The results keep their entries (the rows' indices stay valid); only
    // the list loses the deleted rows.
    for (int row : gone) {
        list_->removeRow(row);
    }
    ApplyFilter();
}

// Writes the selected contacts in the order the list shows them, so sorting by a column beforehand
// sets the order of the export.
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
    // With the log at /data/radio.log, the name "export.txt" becomes /data/export.txt; an absolute
    // path is used as entered.
    if (file.is_relative()) {
        file = log_.parent_path() / file;
    }
    std::vector<QsoRecord> rows;
    for (int row : selected) {
        rows.push_back(RecordAt(row));
    }
    bool created = false;
    const WriterFactory defaults = DefaultWriterFactory();
    // Wraps the default factory to note whether the file could be opened at all. That decides
    // between the two messages below: "Cannot create file" or the error from writing.
    const WriterFactory writers = [&](const std::filesystem::path& path, std::string& error) {
        auto writer = defaults(path, error);
        created = writer != nullptr;
        return writer;
    };
    std::string error;
    // An empty name stops here before anything is written; created is still false, so it is
    // reported as a file that cannot be created.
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
            // The 8 pixels allow for the cell's margins. In a cell 80 wide, a text of 75 gets a
            // tip (83 is more than 80) and a text of 70 does not.
            if (list_->fontMetrics().horizontalAdvance(text) + 8 > cell.width()) {
                QToolTip::showText(help->globalPos(), text, list_->viewport(), cell);
                return true;
            }
        }
        // Reached over empty space and over texts that fit: a tip left from another cell is taken
        // down, and returning true keeps the table from handling the event itself.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varkona
