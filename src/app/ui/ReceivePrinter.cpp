/*
 * Sends a text view's contents to paper or to a preview through one QPrinter that lives as long as
 * the object. Print and Preview both end in PrintDocument, which sets the margins for the current
 * paper and prints a clone. Setup changes only the shared printer, so its choices reach the next
 * print or preview.
 */
#include "app/ui/ReceivePrinter.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace varkona {

ReceivePrinter::ReceivePrinter(QWidget* parent)
    : QObject(parent), parent_(parent), printer_(std::make_unique<QPrinter>()) {
    printer_->setDocName(QStringLiteral("Varkona"));
}

ReceivePrinter::~ReceivePrinter() = default;

QMarginsF ReceivePrinter::PageMargins(QSizeF page) {
    // The order is left, top, right, bottom: A4 at 210 x 297 mm gives 21, 24.75, 17.5 and 24.75.
    return QMarginsF(page.width() / 10, page.height() / 12, page.width() / 12, page.height() / 12);
}

void ReceivePrinter::PrintDocument(const QTextDocument& document, QPrinter& printer) {
    // The full sheet is measured, not the area inside the margins, so printing again does not
    // shrink the text further.
    const QSizeF page = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    printer.setPageMargins(PageMargins(page), QPageLayout::Millimeter);
    // Print a copy, so the page layout never touches the live window.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->print(&printer);
}

void ReceivePrinter::Print(const QTextEdit& view) {
    QPrintDialog dialog(printer_.get(), parent_);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, view.textCursor().hasSelection());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (printer_->printRange() == QPrinter::Selection) {
        QTextDocument selection;
        selection.setDefaultFont(view.document()->defaultFont());
        // The fragment goes into a temporary document, which first takes the view's default font.
        QTextCursor(&selection).insertFragment(view.textCursor().selection());
        PrintDocument(selection, *printer_);
        return;
    }
    PrintDocument(*view.document(), *printer_);
}

void ReceivePrinter::Preview(const QTextEdit& view) {
    QPrintPreviewDialog dialog(printer_.get(), parent_);
    dialog.setWindowTitle(tr("Print Preview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&view](QPrinter* printer) { PrintDocument(*view.document(), *printer); });
    dialog.exec();
}

void ReceivePrinter::Setup() {
    QPageSetupDialog dialog(printer_.get(), parent_);
    dialog.exec();
}

}  // namespace varkona
