#pragma once

#include <QWidget>

class QLabel;

namespace varkona {

class CRxView;

// A receive view under a one-line header that names the channel the view
// shows, where it is tuned and in which mode.
class CRxPane : public QWidget {
    Q_OBJECT
public:
    explicit CRxPane(QWidget* parent = nullptr);

    CRxView* view() const { return view_; }
    QLabel* header() const { return header_; }
    // Shows `text` in the header (nothing is redrawn when it is unchanged).
    void SetHeaderText(const QString& text);

private:
    QLabel* header_ = nullptr;
    CRxView* view_ = nullptr;
};

}  // namespace varkona
