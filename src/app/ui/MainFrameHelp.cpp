#include "app/ui/CMainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/CommandTable.h"
#include "app/UserGuide.h"

namespace varkona {

namespace {

// A help window that stays open beside the main window.
QDialog* MakeHelpWindow(QWidget* parent, const QString& name, const QString& title) {
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(name);
    dlg->setWindowTitle(title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(false);
    return dlg;
}

}  // namespace

void CMainFrame::ShowUserGuide() {
    if (auto* open = findChild<QDialog*>(QStringLiteral("UserGuide"))) {
        open->raise();
        open->activateWindow();
        return;
    }
#ifdef VARKONA_SOURCE_DOCS
    const std::filesystem::path sourceDocs = VARKONA_SOURCE_DOCS;
#else
    const std::filesystem::path sourceDocs;
#endif
    const auto guide = FindUserGuide(QApplication::applicationFilePath().toStdString(), sourceDocs);
    if (!guide) {
        ShowMessage(
            "The user guide is not installed: user-guide.md was found neither in the "
            "program's share/doc/varkona folder nor in its source tree.",
            "", MessageIcon::Exclamation);
        return;
    }
    QDialog* dlg = MakeHelpWindow(this, QStringLiteral("UserGuide"), tr("Varkona user guide"));
    auto* column = new QVBoxLayout(dlg);
    auto* text = new QTextBrowser(dlg);
    text->setObjectName("UserGuideText");
    // The other pages and the pictures are found beside the guide.
    text->setSource(QUrl::fromLocalFile(QString::fromStdString(guide->string())),
                    QTextDocument::MarkdownResource);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    column->addWidget(buttons);
    dlg->resize(760, 640);
    dlg->show();
}

void CMainFrame::ShowKeyboardShortcuts() {
    if (auto* open = findChild<QDialog*>(QStringLiteral("KeyboardShortcuts"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    QDialog* dlg =
        MakeHelpWindow(this, QStringLiteral("KeyboardShortcuts"), tr("Keyboard shortcuts"));
    auto* column = new QVBoxLayout(dlg);
    const std::vector<ShortcutLine> lines = KeyboardShortcuts();
    auto* table = new QTableWidget(static_cast<int>(lines.size()), 2, dlg);
    table->setObjectName("ShortcutTable");
    table->setHorizontalHeaderLabels({tr("Key"), tr("Action")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        const ShortcutLine& l = lines[static_cast<std::size_t>(row)];
        const QKeySequence key =
            QKeySequence::fromString(QString::fromStdString(l.key), QKeySequence::PortableText);
        auto* keyItem = new QTableWidgetItem(key.toString(QKeySequence::NativeText));
        keyItem->setData(Qt::UserRole, QString::fromStdString(l.key));
        table->setItem(row, 0, keyItem);
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(l.action)));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(table);
    column->addWidget(new QLabel(
        tr("F1 to F12 and Ctrl+F1 to Ctrl+F12 run the 24 macros; Tab and Shift+Tab move between "
           "the panes."),
        dlg));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    column->addWidget(buttons);
    dlg->resize(520, 560);
    dlg->show();
}

}  // namespace varkona
