#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>

#include <memory>

class QPrinter;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace varkona {

// Prints a receive window's text: "Print...", "Print Preview" and "Print
// Setup..." share one printer, so the paper and printer chosen in the set-up
// stay for the session.
class ReceivePrinter : public QObject {
    Q_OBJECT
public:
    explicit ReceivePrinter(QWidget* parent);
    ~ReceivePrinter() override;

    // The print dialog, then the view's text on the chosen printer.
    void Print(const QTextEdit& view);
    // The preview window for the view's text.
    void Preview(const QTextEdit& view);
    // The page set-up dialog.
    void Setup();

    // The margins for a page of this size (any unit, the result in the same):
    // a tenth of the width on the left, a twelfth on the right and a twelfth of
    // the height at top and bottom.
    static QMarginsF PageMargins(QSizeF page);
    // Lays the document out on the printer's pages with those margins and prints it.
    static void PrintDocument(const QTextDocument& document, QPrinter& printer);

private:
    QWidget* parent_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace varkona
