#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logbook/QsoRecord.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varkona {

// The questions and messages of the result window. The defaults are message
// boxes, an input box and the "Edit QSO" dialog; tests put their own answers in.
struct LogBrowserPrompts {
    std::function<void(const QString& text)> information;
    std::function<void(const QString& text)> warning;
    std::function<bool(const QString& text)> askYesNo;
    // The input box: the text entered, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& prompt, const QString& text)> inputText;
    // The "Edit QSO" dialog on a record; true (record changed) on OK.
    std::function<bool(QsoRecord& record)> editQso;
};

// "Search results": the contacts a log search found, newest first, with a
// filter row (call, band, mode, date range), click-to-sort columns and Edit,
// Delete, To File and Close. Modeless and resizable; it deletes itself when
// closed. Its rows are what the log held when the search ran: edits and
// deletes find their lines again by start, mode and call.
class CLogBrowser : public QWidget {
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        KilohertzColumn,
        ModeColumn,
        CallColumn,
        SentColumn,
        ReceivedColumn,
        NameColumn,
        QthColumn,
        NotesColumn,
        ColumnCount
    };

    // Searches `log` for `searchText` ("/" for the whole log) and fills the list.
    CLogBrowser(std::filesystem::path log, const std::string& searchText,
                QWidget* parent = nullptr);
    ~CLogBrowser() override;

    // Result windows open now; searching is disabled while there are any.
    static int OpenCount();

    // Runs the "Search in logfile" dialog (starting with `initial`) and opens a
    // result window for the answer; nothing when cancelled or while a result
    // window is open.
    static CLogBrowser* Search(const std::filesystem::path& log, const QString& initial,
                               QWidget* parent);

    // Replaces the questions and messages (tests).
    void SetPrompts(LogBrowserPrompts prompts) { prompts_ = std::move(prompts); }
    // Called with the contact about to be edited, before the dialog opens, so
    // program links can show it.
    void SetEditingHook(std::function<void(const QsoRecord& record)> hook) {
        editingHook_ = std::move(hook);
    }

    // The selected rows, in list order (as shown: sorted and filtered).
    std::vector<int> SelectedRows() const;
    // The contact a list row shows.
    const QsoRecord& RecordAt(int row) const;
    // Rows the filter leaves shown.
    int ShownRows() const;

    // The buttons' actions.
    void EditSelected();
    void DeleteSelected();
    void ExportSelected();

    QTableWidget* List() const { return list_; }
    const std::vector<QsoRecord>& Rows() const { return rows_; }
    QPushButton* EditButton() const { return edit_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* ToFileButton() const { return toFile_; }
    QPushButton* CloseButton() const { return close_; }
    // The filter row.
    QLineEdit* CallFilter() const { return callFilter_; }
    QComboBox* BandFilter() const { return bandFilter_; }
    QComboBox* ModeFilter() const { return modeFilter_; }
    QLineEdit* FromFilter() const { return fromFilter_; }
    QLineEdit* ToFilter() const { return toFilter_; }
    QLabel* CountLabel() const { return count_; }

signals:
    // The window is closing at this size (kept for the next one).
    void Closing(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Fill(const std::string& searchText);
    void SetRowTexts(int row, const QsoRecord& record);
    void BuildFilterRow(QBoxLayout* layout);
    void ApplyFilter();
    int RecordIndex(int row) const;

    std::filesystem::path log_;
    std::vector<QsoRecord> rows_;
    QTableWidget* list_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* toFile_ = nullptr;
    QPushButton* close_ = nullptr;
    QLineEdit* callFilter_ = nullptr;
    QComboBox* bandFilter_ = nullptr;
    QComboBox* modeFilter_ = nullptr;
    QLineEdit* fromFilter_ = nullptr;
    QLineEdit* toFilter_ = nullptr;
    QLabel* count_ = nullptr;
    LogBrowserPrompts prompts_;
    std::function<void(const QsoRecord&)> editingHook_;
};

}  // namespace varkona
