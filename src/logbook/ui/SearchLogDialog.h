#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace varkona {

// "Search in logfile": asks for the text to look for in the log.
class SearchLogDialog : public QDialog {
    Q_OBJECT
public:
    // `initial` is the text the field starts with (the current call).
    explicit SearchLogDialog(const QString& initial, QWidget* parent = nullptr);

    // After the dialog closed: the search text ("Search" gives the field in
    // upper case, "Whole log" gives "/"), or nothing when cancelled.
    std::optional<std::string> SearchText() const { return searchText_; }

    // Runs the dialog modally and returns SearchText().
    static std::optional<std::string> Ask(const QString& initial, QWidget* parent);

    QLineEdit* StringEdit() const { return edit_; }
    QPushButton* SearchButton() const { return search_; }
    QPushButton* WholeLogButton() const { return wholeLog_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QLineEdit* edit_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* wholeLog_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::optional<std::string> searchText_;
};

}  // namespace varkona
