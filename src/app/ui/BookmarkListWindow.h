#pragma once

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace varkona {

class MainFrameLogic;

// "Bookmarks": the remembered frequencies as a list beside the waterfall's
// numbered tags. A double click (or "Tune A") tunes channel A there; "Delete"
// removes the bookmark. Modeless; follows the bookmarks while it is open.
class BookmarkListWindow : public QDialog {
    Q_OBJECT
public:
    // changed: called after a bookmark was removed (the waterfall repaints).
    BookmarkListWindow(MainFrameLogic& logic, std::function<void()> changed,
                       QWidget* parent = nullptr);

    // Rebuilds the list when the bookmarks differ from what it shows.
    void Refresh();

    // For tests.
    QTableWidget* Table() const { return table_; }
    QPushButton* TuneButton() const { return tune_; }
    QPushButton* DeleteButton() const { return delete_; }

private:
    int SelectedSlot() const;
    void TuneSelected();
    void DeleteSelected();
    void UpdateButtons();

    MainFrameLogic& logic_;
    std::function<void()> changed_;
    std::vector<std::pair<int, int>> shown_;  // (tag number, Hz) in list order
    QTableWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* tune_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTimer* follow_ = nullptr;
};

}  // namespace varkona
