/*
 * Opens the main frame's two help windows: the user guide, a Markdown browser with a contents
 * list, and a table of keyboard shortcuts. Both are modeless dialogs made by MakeHelpWindow and
 * owned by the frame. The object name given there is what a second call searches for, so an open
 * window is raised instead of doubled. In the guide, loadResource notes each picture's own size
 * and FitImages scales from it after a resize, after a change of page and when the window first
 * shows.
 */
#include "app/ui/CMainFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/CommandTable.h"
#include "app/UserGuide.h"

namespace varkona {

namespace {

// The guide's text: pictures are drawn no wider than the window (smaller ones
// at their own size), and follow the window as it is resized.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // The base class may hand a picture back as an image, raw bytes or a pixmap, so all three are
    // turned into a QImage and its size is noted before any scaling. Pages, and pictures that
    // can't be decoded, are returned just as they were loaded.
    QVariant loadResource(int type, const QUrl& name) override {
        QVariant loaded = QTextBrowser::loadResource(type, name);
        if (type == QTextDocument::ImageResource) {
            QImage image;
            if (loaded.typeId() == QMetaType::QImage) {
                image = loaded.value<QImage>();
            } else if (loaded.typeId() == QMetaType::QByteArray) {
                image.loadFromData(loaded.toByteArray());
            } else if (loaded.typeId() == QMetaType::QPixmap) {
                image = loaded.value<QPixmap>().toImage();
            }
            if (!image.isNull()) {
                // Filed under the bare file name, without its folder: the same key that FitImages
                // builds from the picture's name in the text.
                natural_[name.fileName()] = image.size();
                return image;
            }
        }
        return loaded;
    }

    // Sets each picture's drawn size from its own and the text's width.
    void FitImages() {
        // The margin counts on both sides and 8 more pixels are kept free: a viewport of 600 with
        // a margin of 4 leaves 600 - 8 - 8 = 584. The floor of 120 keeps the width positive in a
        // very narrow pane.
        const int room = std::max(
            120, viewport()->width() - 2 * static_cast<int>(document()->documentMargin()) - 8);
        // First find them all: changing a format changes the fragments.
        struct Picture {
            int position;
            int length;
            QTextImageFormat format;
        };
        std::vector<Picture> pictures;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                    pictures.push_back({fragment.position(), fragment.length(),
                                        fragment.charFormat().toImageFormat()});
                }
            }
        }
        QTextCursor cursor(document());
        for (Picture& p : pictures) {
            const QString key = QUrl(p.format.name()).fileName();
            if (!natural_.contains(key)) {
                // Not loaded yet: ask the document for it once.
                document()->resource(QTextDocument::ImageResource, QUrl(p.format.name()));
            }
            // The request above leads to loadResource, which fills natural_, so the lookup has to
            // come after it. A picture that couldn't be read has no entry; value() then gives an
            // invalid size and its format is left alone.
            const QSize size = natural_.value(key);
            if (!size.isValid() || size.width() <= 0) {
                continue;
            }
            // With room for 584, a picture of 1168 x 600 gets scale 0.5 and is drawn at 584 x 300;
            // one 300 wide is capped at scale 1.0 and keeps its size.
            const double scale = std::min(1.0, static_cast<double>(room) / size.width());
            const double width = std::floor(size.width() * scale);
            const double height = std::floor(size.height() * scale);
            // Pictures that already fit are not touched, so a repeated call at the same width
            // edits nothing and causes no new layout.
            if (p.format.width() == width && p.format.height() == height) {
                continue;
            }
            p.format.setWidth(width);
            p.format.setHeight(height);
            // Changing a format keeps the text's length, so the positions collected above stay
            // right for the pictures still to come.
            cursor.setPosition(p.position);
            cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(p.format);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        FitImages();
    }

private:
    // Size in pixels of each loaded picture by file name, before scaling. Entries stay when the
    // page changes.
    QHash<QString, QSize> natural_;
};

// Scrolls the text to a heading of the guide.
void ShowHeading(QTextBrowser* text, const QString& heading) {
    // Looks only in the page now loaded and stops at the first heading whose trimmed text equals
    // the wanted one exactly, case included. Without a match the view stays where it is.
    QTextDocument* doc = text->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && block.text().trimmed() == heading) {
            const QRectF at = doc->documentLayout()->blockBoundingRect(block);
            // The block's top is measured from the top of the document, which is also what the
            // vertical scroll bar counts.
            text->verticalScrollBar()->setValue(static_cast<int>(at.top()));
            QTextCursor cursor(block);
            text->setTextCursor(cursor);
            return;
        }
    }
}

// A help window that stays open beside the main window.
QDialog* MakeHelpWindow(QWidget* parent, const QString& name, const QString& title) {
    auto* dlg = new QDialog(parent);
    // Callers find an open window again by this name, so it must differ for each kind of help
    // window.
    dlg->setObjectName(name);
    dlg->setWindowTitle(title);
    // Closing destroys the dialog, so a later search by name finds nothing and a new one is built.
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
    // Back and Home above the text, as in a web browser; the contents at its left.
    auto* navigation = new QHBoxLayout;
    auto* back = new QPushButton(tr("< &Back"), dlg);
    back->setObjectName("GuideBack");
    back->setEnabled(false);
    // Push buttons in a dialog are auto-default, so Enter could press this one while the reader is
    // in the text or the list.
    back->setAutoDefault(false);
    auto* home = new QPushButton(tr("&Guide start"), dlg);
    home->setObjectName("GuideHome");
    home->setAutoDefault(false);
    navigation->addWidget(back);
    navigation->addWidget(home);
    navigation->addStretch(1);
    column->addLayout(navigation);

    auto* split = new QSplitter(Qt::Horizontal, dlg);
    auto* contents = new QListWidget(split);
    contents->setObjectName("GuideContents");
    auto* text = new GuideBrowser(split);
    text->setObjectName("UserGuideText");
    text->setOpenExternalLinks(true);
    split->addWidget(contents);
    split->addWidget(text);
    // Index 0 is the contents list, which keeps its width; index 1, the text, takes the extra room
    // when the window grows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);

    const QUrl guideUrl = QUrl::fromLocalFile(QString::fromStdString(guide->string()));
    // The other pages and the pictures are found beside the guide.
    text->setSource(guideUrl, QTextDocument::MarkdownResource);
    // Read a second time, as raw text, just for the headings. If that fails the list stays empty
    // and the guide's text is unaffected.
    QFile file(QString::fromStdString(guide->string()));
    if (file.open(QIODevice::ReadOnly)) {
        for (const GuideHeading& h : GuideContents(file.readAll().toStdString())) {
            auto* item = new QListWidgetItem(QString::fromStdString(h.text), contents);
            // The heading is kept without the indent that level 3 entries get below, because
            // ShowHeading compares the exact text.
            item->setData(Qt::UserRole, QString::fromStdString(h.text));
            if (h.level == 3) {
                item->setText(QStringLiteral("    ") + item->text());
            }
        }
    }
    // Measured after the list is filled, since the hint comes from the widest entry.
    contents->setMinimumWidth(contents->sizeHintForColumn(0) + 24);
    connect(contents, &QListWidget::itemClicked, text, [text, guideUrl](QListWidgetItem* item) {
        // A link may have led to another page, and ShowHeading searches the current document only,
        // so the guide has to be loaded again first.
        if (text->source() != guideUrl) {
            text->setSource(guideUrl, QTextDocument::MarkdownResource);
        }
        ShowHeading(text, item->data(Qt::UserRole).toString());
    });
    connect(text, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, text, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, text, [text, guideUrl] {
        text->setSource(guideUrl, QTextDocument::MarkdownResource);
        // Goes to the top even when the guide is already the page shown.
        text->verticalScrollBar()->setValue(0);
    });
    // A new page brings pictures in their unfitted size without any resize event, so they are
    // fitted here.
    connect(text, &QTextBrowser::sourceChanged, text, [text] { text->FitImages(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    column->addWidget(buttons);
    // Most of the main window, never more than the screen.
    const QRect screen =
        this->screen() != nullptr ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 600);
    // An available area of 1024 x 600 gives min(980, 984) = 980 by min(720, 540) = 540.
    dlg->resize(std::min(980, screen.width() - 40), std::min(720, screen.height() - 60));
    dlg->show();
    // The guide was loaded before sourceChanged was connected, so its pictures are fitted here,
    // once showing the window has given the text its real width.
    text->FitImages();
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
        // The table's keys are in Qt's portable spelling; going through QKeySequence shows them
        // the way the user's platform writes them.
        const QKeySequence key =
            QKeySequence::fromString(QString::fromStdString(l.key), QKeySequence::PortableText);
        auto* keyItem = new QTableWidgetItem(key.toString(QKeySequence::NativeText));
        keyItem->setData(Qt::UserRole, QString::fromStdString(l.bound));
        table->setItem(row, 0, keyItem);
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(l.action)));
    }
    // Done after the rows are filled, since the widths come from the cells; the action column then
    // stretches over what is left.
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
