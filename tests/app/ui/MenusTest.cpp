/*
 * Drives a real main window and checks its menu bar against the command table and against what its
 * actions do. Each test opens the window first, finds top-level menus by title and gets single
 * actions from the frame by command id. Commands are then performed or triggered, and the outcome
 * is read back from the modem, from the check marks or from the dialogs that appear. Two of the
 * tests hand OpenWindow a callback that receives dialogs and notes their titles or contents in
 * local variables, which are compared once the command has returned.
 */
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

#include "app/CommandRules.h"
#include "app/CommandTable.h"
#include "app/ui/CMainFrame.h"
#include "modem/ModemEngine.h"
#include "support/MainWindowHarness.h"

namespace varkona {
namespace {

class MenusTest : public test::MainWindowFixture {
protected:
    // The match is on the raw action text, mnemonic mark included, so "&Mode" is found and "Mode"
    // is not. Bar entries without a submenu are passed over, and an unknown title gives nullptr.
    // It reads frame_, so OpenWindow must have run.
    QMenu* Menu(const QString& title) const {
        for (QAction* a : frame_->menuBar()->actions()) {
            if (a->menu() != nullptr && a->text() == title) {
                return a->menu();
            }
        }
        return nullptr;
    }
};

TEST_F(MenusTest, ModesAreRadioItemsOfOneGroupFsk63Included) {
    OpenWindow();
    QMenu* modes = Menu("&Mode");
    ASSERT_NE(modes, nullptr);
    // Filled from the first selectable mode; each later mode is then compared with it, which is
    // how one shared group is shown.
    QActionGroup* group = nullptr;
    for (const CommandEntry& e : CommandTable()) {
        // The result of ModeOfCommand is tested before it is dereferenced, so commands that are no
        // mode drop out without reaching IsSelectableMode.
        if (!ModeOfCommand(e.id) || !ModemEngine::IsSelectableMode(*ModeOfCommand(e.id))) {
            continue;
        }
        QAction* a = frame_->action(e.id);
        ASSERT_NE(a, nullptr) << e.text;
        EXPECT_TRUE(modes->actions().contains(a)) << e.text;
        EXPECT_TRUE(a->isCheckable()) << e.text;
        ASSERT_NE(a->actionGroup(), nullptr) << e.text;
        if (group == nullptr) {
            group = a->actionGroup();
        }
        EXPECT_EQ(a->actionGroup(), group) << e.text;
    }
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    // Every item of the group is a mode.
    for (QAction* a : group->actions()) {
        // The reverse of the loop above: that one shows the selectable modes are in the group,
        // this one that nothing else is. It relies on each action carrying its command id as an
        // int in data().
        EXPECT_TRUE(ModeOfCommand(static_cast<CommandId>(a->data().toInt())))
            << a->text().toStdString();
    }

    frame_->Perform(CommandId::Fsk63);
    frame_->UpdateCommandStates();
    EXPECT_EQ(frame_->logic().Modem().Mode(), ModemMode::Fsk63);
    EXPECT_EQ(group->checkedAction(), frame_->action(CommandId::Fsk63));
    // A second mode shows that the check mark moves with the modem. It is read only after
    // UpdateCommandStates.
    frame_->Perform(CommandId::Bpsk31);
    frame_->UpdateCommandStates();
    EXPECT_EQ(group->checkedAction(), frame_->action(CommandId::Bpsk31));
}

TEST_F(MenusTest, DialogCommandsEndInAnEllipsisAndNameTheirDialogs) {
    QString colourTitle, sample;
    OpenWindow(nullptr, [&](QDialog& d) {
        if (auto* c = qobject_cast<QColorDialog*>(&d)) {
            colourTitle = c->windowTitle();
        }
        if (auto* f = qobject_cast<QFontDialog*>(&d)) {
            for (QGroupBox* box : f->findChildren<QGroupBox*>()) {
                // isVisibleTo asks whether the box would show if the dialog did, so the answer
                // does not depend on the dialog being on screen.
                if (box->isVisibleTo(f)) {
                    for (QLineEdit* e : box->findChildren<QLineEdit*>()) {
                        // Texts are appended, so the startsWith check below looks at the first
                        // non-empty field found.
                        sample += e->text();
                    }
                }
            }
        }
        return false;
    });
    for (int raw :
         {ToInt(CommandId::PersonalData), ToInt(CommandId::Font), ToInt(CommandId::ChannelAFont),
          ToInt(CommandId::TxBackground), ToInt(CommandId::ScanProperties),
          ToInt(CommandId::SoundCard), ToInt(CommandId::About)}) {
        QAction* a = frame_->action(raw);
        ASSERT_NE(a, nullptr) << raw;
        EXPECT_TRUE(a->text().endsWith("...")) << a->text().toStdString();
        // The label and the OpensDialog rule are checked together, so a command added to one but
        // not the other fails here.
        EXPECT_TRUE(OpensDialog(static_cast<CommandId>(raw))) << raw;
    }
    EXPECT_EQ(frame_->action(CommandId::Tune)->text(), "&Tune");

    frame_->Perform(CommandId::ChannelAFont);
    EXPECT_EQ(colourTitle, "Text colour of channel A");
    frame_->Perform(CommandId::Font);
    EXPECT_TRUE(sample.startsWith("CQ CQ de")) << sample.toStdString();
}

TEST_F(MenusTest, ItemsSitWhereTheyBelongAndTogglesCanBeChosen) {
    // Collects the title of each dialog the callback sees during the whole test. The last check
    // expects exactly one entry, so a dialog opened by an earlier step would fail it too.
    QStringList dialogs;
    OpenWindow(nullptr, [&](QDialog& d) {
        dialogs << d.windowTitle();
        return false;
    });
    QStringList titles;
    for (QAction* a : frame_->menuBar()->actions()) {
        titles << a->text();
    }
    // Order and mnemonics both count: the marked letters F, I, M, P, V, E, U and H are all
    // different, and moving a mark changes the string.
    EXPECT_EQ(titles, (QStringList{"&File", "Ed&it", "&Mode", "O&ptions", "&View", "Chann&el",
                                   "Config&ure", "&Help"}));
    // A missing menu yields false, which would also satisfy the EXPECT_FALSE checks; the title
    // list above is what shows those menus exist.
    const auto in = [&](QMenu* menu, CommandId id) {
        return menu != nullptr && menu->actions().contains(frame_->action(id));
    };
    // Clearing edits the panes; receive, transmit and sound off work the
    // channels, as does the transmit lock.
    QMenu* clear = Menu("Ed&it")->findChild<QMenu*>();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->title(), "C&lear");
    for (CommandId id : {CommandId::ClearA, CommandId::ClearB, CommandId::ClearTx,
                         CommandId::ClearAll, CommandId::ClearCurrent}) {
        EXPECT_TRUE(in(clear, id)) << ToInt(id);
    }
    for (CommandId id : {CommandId::Rx, CommandId::Tx, CommandId::SoundOff, CommandId::LockTx,
                         CommandId::UnlockTx}) {
        EXPECT_TRUE(in(Menu("Chann&el"), id)) << ToInt(id);
        EXPECT_FALSE(in(Menu("O&ptions"), id)) << ToInt(id);
    }
    EXPECT_FALSE(frame_->action(CommandId::SoundOff)->statusTip().isEmpty());
    // "Waterfall..." among the colours, where "Spectrum colors" reads right.
    QMenu* colours = Menu("Config&ure")->findChild<QMenu*>("Colors");
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(in(colours, CommandId::WaterfallColours));
    // actions() lists direct entries only, so an item inside the Colors submenu does not count as
    // an item of its parent.
    EXPECT_FALSE(in(Menu("Config&ure"), CommandId::WaterfallColours));

    // Squelch and sound off are not grey; choosing Squelch toggles it.
    emit Menu("O&ptions")->aboutToShow();
    QAction* squelch = frame_->action(CommandId::Squelch);
    ASSERT_TRUE(squelch->isEnabled());
    // Saved so that the test holds whichever way squelch starts out.
    const bool before = squelch->isChecked();
    squelch->trigger();
    // The signal is emitted by hand, which runs its handlers without popping the menu up, before
    // the check mark is read again.
    emit Menu("O&ptions")->aboutToShow();
    EXPECT_NE(squelch->isChecked(), before);
    EXPECT_EQ(frame_->logic().Modem().Settings().squelch, !before);
    emit Menu("Chann&el")->aboutToShow();
    EXPECT_TRUE(frame_->action(CommandId::SoundOff)->isEnabled());

    // Items that ask for a file first say so.
    int asking = 0;
    for (QMenu* menu : {Menu("&File"), Menu("Config&ure")}) {
        for (QAction* a : menu->actions()) {
            const QString text = a->text();
            if (a->menu() == nullptr &&
                (text.contains("ADIF") || text.contains("&Merge") || text.contains("macros"))) {
                EXPECT_TRUE(text.endsWith("...")) << text.toStdString();
                ++asking;
            }
        }
    }
    // The exact count keeps the loop from passing on nothing: if one item were renamed out of the
    // filter, asking would be 4.
    EXPECT_EQ(asking, 5);

    // The program's own level dialog is one item away, "VolumeCtrl" off.
    ASSERT_FALSE(frame_->logic().Settings().volumeCtrl.Get());
    auto* levels = Menu("Config&ure")->findChild<QAction*>("SoundLevels");
    ASSERT_NE(levels, nullptr);
    // findChild also searches nested menus, so this confirms that the item sits directly in the
    // menu.
    EXPECT_TRUE(Menu("Config&ure")->actions().contains(levels));
    levels->trigger();
    EXPECT_EQ(dialogs, QStringList{"Sound Device Parameters"});
}

TEST_F(MenusTest, HelpOpensTheGuideAndAKeyListTakenFromTheCommandTable) {
    OpenWindow();
    QMenu* help = Menu("&Help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->actions().contains(frame_->action(CommandId::UserGuide)));
    EXPECT_TRUE(help->actions().contains(frame_->action(CommandId::KeyboardShortcuts)));

    frame_->Perform(CommandId::UserGuide);
    // Looked up after Perform has returned, so the guide has to live on as a named child of the
    // frame.
    auto* guide = frame_->findChild<QDialog*>("UserGuide");
    ASSERT_NE(guide, nullptr) << (messages_.empty() ? "" : messages_.back());
    auto* text = guide->findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains("user guide", Qt::CaseInsensitive));
    EXPECT_TRUE(text->toPlainText().contains("Receive panes"));

    // The operator's guide comes first, with its contents beside the text.
    auto* contents = guide->findChild<QListWidget*>("GuideContents");
    ASSERT_NE(contents, nullptr);
    ASSERT_GT(contents->count(), 5);
    EXPECT_EQ(contents->item(0)->text(), "Getting on the air");
    QListWidgetItem* panes = nullptr;
    for (int i = 0; i < contents->count(); ++i) {
        if (contents->item(i)->text() == "Receive panes") {
            panes = contents->item(i);
        }
    }
    ASSERT_NE(panes, nullptr);
    guide->resize(700, 500);
    // Lets the resize and layout take effect first, since the scroll position and the picture
    // widths below are measured against the resized view.
    QApplication::processEvents();
    emit contents->itemClicked(panes);
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    // No picture is wider than the text.
    int pictures = 0;
    // Pictures are stored as text fragments with an image format, so the walk goes through each
    // block and each of its fragments.
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                EXPECT_LE(it.fragment().charFormat().toImageFormat().width(),
                          text->viewport()->width());
            }
        }
    }
    EXPECT_GT(pictures, 0);
    // Back returns from a page the guide links to.
    auto* back = guide->findChild<QPushButton*>("GuideBack");
    ASSERT_NE(back, nullptr);
    const QUrl start = text->source();
    // Resolving against the current page swaps the last path part: a page at guide/start.md would
    // lead to guide/band-activity.md.
    text->setSource(start.resolved(QUrl("band-activity.md")), QTextDocument::MarkdownResource);
    EXPECT_TRUE(back->isEnabled());
    // click() does nothing on a disabled button, hence the check just before it.
    back->click();
    EXPECT_EQ(text->source(), start);

    frame_->Perform(CommandId::KeyboardShortcuts);
    auto* keys = frame_->findChild<QDialog*>("KeyboardShortcuts");
    ASSERT_NE(keys, nullptr);
    auto* table = keys->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    std::set<std::string> listed;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Column 0 keeps its keys under UserRole as a list split by semicolons, apart from the
        // text shown; "F1;Ctrl+H" would add two entries.
        for (const QString& k : table->item(row, 0)->data(Qt::UserRole).toString().split(';')) {
            listed.insert(k.toStdString());
        }
        EXPECT_FALSE(table->item(row, 1)->text().isEmpty());
        // Keys as they are pressed: Qt's own name for Shift+Tab stays out.
        EXPECT_FALSE(table->item(row, 0)->text().contains("Backtab"))
            << table->item(row, 0)->text().toStdString();
    }
    // Each key of each action the window has is in the list.
    for (const CommandEntry& e : CommandTable()) {
        QAction* a = frame_->action(e.id);
        // The null test must come before the look at the first character. Entries whose text
        // starts with '@' are left out of the comparison.
        if (a == nullptr || e.text == nullptr || e.text[0] == '@') {
            continue;
        }
        for (const QKeySequence& k : a->shortcuts()) {
            // Compared in portable form, which is the same on each platform, whereas native key
            // names differ.
            EXPECT_TRUE(listed.count(k.toString(QKeySequence::PortableText).toStdString()))
                << k.toString().toStdString();
        }
    }
}

}  // namespace
}  // namespace varkona
