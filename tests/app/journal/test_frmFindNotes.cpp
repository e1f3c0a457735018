// The notes search tree offscreen on a real portfolio, docked in the main window: the month list, a
// click opening an entry or a new one, the popup's items, the main window's popup handler and the delete.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "journal/NotesStore.h"
#include "journal/Register.h"
#include "journal/frmFindNotes.h"
#include "journal/frmNotes.h"
#include "shell/mdiMain.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Builds a small tree on two exchanges and three codes: note A belongs to BHP and trade 7, note B
// to IBM and no trade. The main window is a real one, since the tree docks in it and its
// mnuTreeView is the popup under test. The helpers address tree nodes by key rather than by
// position.
class NotesTreeWindow : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        DateFormat = QStringLiteral("dd/MM/yyyy");
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        PortfolioFolderName = QStringLiteral("Zvdata");
        journal::Register();
        main = new mdiMain();
        main->resize(1000, 700);
        main->show();
        // Emptied first, so that the tree holds just the rows added here; a test below expects
        // exactly two top nodes.
        exec("DELETE FROM tblCodes");
        exec("DELETE FROM tblExchanges");
        // The ids are set by hand because the exchange node's key is built from them, ID1 for
        // exchange 1.
        for (const auto &[id, name] : {std::pair{1, "Australian Securities Exchange"}, {2, "New York Stock Exchange"}})
            exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeName, ExchangeDelay) VALUES (?, ?, 0)",
                 {id, QString(name)});
        bhp = addCode("BHP", 1, "BHP Group");
        // The blank inside the code would expose handling that cuts a code at its first blank.
        spaced = addCode("BH P", 1, "Spaced Code");
        ibm = addCode("IBM", 2, "IBM Corp");
        // Note A's tree text starts with this option code, so its trade 7 must exist as a row.
        exec("INSERT INTO tblBuy (Buy_ID, OptionCode, Code_ID) VALUES (7, 'BHPQ24', ?)", {bhp});
        noteA = addNote(bhp, 7, "first look");
        noteB = addNote(ibm, zv::Variant::Null(), "earnings");
    }
    void TearDown() override
    {
        // The main window is left out of this loop and deleted by hand below, after the windows
        // docked in it have been unloaded and their deferred deletes run.
        for (QWidget *w : Forms::Loaded())
            if (w != main)
                Forms::Unload(w);
        Drain();
        delete main;
        Drain();
        // Takes the form names back, so that they do not outlive the test that registered them.
        for (const char *name : {"frmNotes", "frmViewGraphs", "frmFindNotes", "frmWatchList"})
            Forms::unregisterForm(QString::fromLatin1(name));
        WorkingPath.clear();
        PortfolioTest::TearDown();
    }
    static void Drain()
    {
        // Deferred deletes are sent by name because processEvents() alone leaves them waiting
        // here; repeating it catches those posted during an earlier round.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    std::int32_t addCode(const char *code, int exchange, const char *company)
    {
        exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Active, contract_size) VALUES (?, ?, ?, False, 0)",
             {QString(code), QString(company), exchange});
        return zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {QString(code)}));
    }
    // A Null trade gives an entry that belongs to a code alone. The date is today, which places
    // the entry in the month the tree opens with.
    std::int32_t addNote(std::int32_t codeId, const zv::Variant &trade, const char *notes)
    {
        exec("INSERT INTO tblNotes (Code_ID, Trade_ID, Notes, Lastupdate) VALUES (?, ?, ?, ?)",
             {codeId, trade, QString(notes), zv::Clock::Today()});
        // The highest id is taken for the row just added, which holds as long as ids grow.
        return zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    }
    frmFindNotes *Open()
    {
        // Queued before the load, as the tip comes up while the window opens.
        ui->Reply(zv::ui::result::OK); // the tip
        auto *w = qobject_cast<frmFindNotes *>(Forms::LoadForm(QStringLiteral("frmFindNotes")));
        modWindows::ShowWindow(w);
        QCoreApplication::processEvents();
        // A node under a collapsed parent has an empty rectangle, and RightClick needs a real one
        // to aim at.
        w->tvNotes->expandAll();
        return w;
    }
    static frmNotes *Notes()
    {
        // LoadedForm is read straight after IsFormLoaded(), which leaves the form it found there;
        // a second lookup in between could change what is cast.
        return IsFormLoaded(frmNotesFace::Name) ? qobject_cast<frmNotes *>(LoadedForm.data()) : nullptr;
    }
    // An entry's key has a leading blank and a trailing i: id 12 gives " 12i". Codes use "ID 12"
    // and "New 12", exchanges "ID1" without a blank.
    static QString EntryKey(std::int32_t id) { return QStringLiteral(" %1i").arg(id); }
    static void RightClick(frmFindNotes *w, QTreeWidgetItem *item)
    {
        // visualItemRect() answers in viewport coordinates, so the mouse events go to the viewport
        // and not to the tree itself.
        const QPoint at = w->tvNotes->visualItemRect(item).center();
        QTest::mousePress(w->tvNotes->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(w->tvNotes->viewport(), Qt::RightButton, {}, at);
    }
    void Select(frmFindNotes *w, const QString &key) { w->tvNotes->setCurrentItem(w->Node(key)); }
    std::vector<bool> MenuItems() const
    {
        // One flag per action in menu order. These positions agree with the indexes given to
        // mnuTree_Click(): 0 adds, 1 opens, 2 deletes.
        std::vector<bool> shown;
        for (QAction *a : main->mnuTreeView->actions())
            shown.push_back(a->isVisible());
        return shown;
    }

    mdiMain *main = nullptr;
    std::int32_t bhp = 0, spaced = 0, ibm = 0, noteA = 0, noteB = 0;
};

} // namespace

TEST_F(NotesTreeWindow, TheMonthListAndTheTreeOfTheMonth)
{
    frmFindNotes *w = Open();
    EXPECT_EQ(ui->Last().text,
              "Did you know you can also edit and delete trading notes by right clicking on a trading entry.");
    EXPECT_EQ(ui->Last().dontShowKey, "DeleteNotes");
    ASSERT_EQ(w->cmbMonth->count(), 31);
    const zv::Date today = zv::Clock::Today();
    EXPECT_EQ(w->cmbMonth->itemText(0), zv::Format(zv::Variant(today), "mmmm yyyy"));
    // addMonths() falls back to a month's last day where needed: from 31 March it gives 28 or 29
    // February. The box must hold the date made the same way.
    EXPECT_EQ(w->cmbMonth->itemData(1).toDouble(), zv::Date::FromQDate(today.ToQDate().addMonths(-1)).Serial());
    ASSERT_EQ(w->tvNotes->topLevelItemCount(), 2);
    QTreeWidgetItem *code = w->Node(QStringLiteral("ID %1").arg(bhp));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(0), "BHP (BHP Group)");
    ASSERT_EQ(code->childCount(), 2);
    EXPECT_EQ(code->child(0)->text(0), "Add New Record");
    EXPECT_EQ(code->child(1)->text(0),
              "BHPQ24  " + zv::FormatPicture(zv::Variant(today), DateFormat) + "     Trade # 7");

    // An earlier month lists the codes with their "Add New Record" only.
    w->cmbMonth->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), so the user's choice is imitated by
    // emitting it.
    emit w->cmbMonth->activated(1);
    EXPECT_FALSE(w->Node(EntryKey(noteA)));
    EXPECT_TRUE(w->Node(QStringLiteral("New %1").arg(ibm)));
}

TEST_F(NotesTreeWindow, AClickOpensTheEntryOrANewOneWithTheCodeAsStored)
{
    frmFindNotes *w = Open();
    w->NodeClick(w->Node(EntryKey(noteB)));
    frmNotes *n = Notes();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->lblRec_ID->text(), QString::number(noteB));
    EXPECT_EQ(n->lblCode->text(), "IBM");
    EXPECT_EQ(n->BoxText("Notes"), "earnings");
    EXPECT_EQ(n->TopBar->Caption(), "Trade notes for IBM (IBM Corp)");

    // "Add New Record" under a code with a blank in it: the whole code, and nothing of the entry shown before.
    w->NodeClick(w->Node(QStringLiteral("New %1").arg(spaced)));
    EXPECT_EQ(Notes(), n);
    EXPECT_EQ(n->lblCode->text(), "BH P");
    EXPECT_EQ(n->lblcode_ID->text(), QString::number(spaced));
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
    EXPECT_TRUE(n->BoxText("Notes").isEmpty());
    EXPECT_EQ(n->TopBar->Caption(), "Trade notes for BH P (Spaced Code)");

    // Saving closes the notes window, and the tree lists the new entry.
    n->SetBoxText("Notes", "a new idea");
    n->btnSave->click();
    // The save closes the window for good once the deletes have run, so n must not be used from
    // here on.
    Drain();
    const auto added = zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    EXPECT_TRUE(w->Node(EntryKey(added)));

    // Exchange and code nodes open nothing.
    w->NodeClick(w->Node("ID1"));
    w->NodeClick(w->Node(QStringLiteral("ID %1").arg(bhp)));
    EXPECT_FALSE(Notes());
}

TEST_F(NotesTreeWindow, ThePopupOffersItsItemsByTheKeyClicked)
{
    frmFindNotes *w = Open();
    RightClick(w, w->Node(QStringLiteral("New %1").arg(bhp)));
    // A right click leaves the flag set and opens no notes window; the popup items that do open
    // one clear it again.
    EXPECT_TRUE(w->blnNoClick);
    EXPECT_FALSE(Notes());
    EXPECT_EQ(MenuItems(), (std::vector<bool>{true, false, false, true, true}));
    // Closed by hand, otherwise the last check could find the popup of the click before still
    // showing.
    main->mnuTreeView->hide();
    RightClick(w, w->Node(EntryKey(noteA)));
    EXPECT_EQ(MenuItems(), (std::vector<bool>{false, true, true, true, true}));
    main->mnuTreeView->hide();
    RightClick(w, w->Node(QStringLiteral("ID %1").arg(bhp)));
    EXPECT_FALSE(main->mnuTreeView->isVisible());
}

// By keys alone: the Menu key and Shift+F10 on the current node are its right click, the menu just below
// the node rather than wherever the mouse happens to be.
TEST_F(NotesTreeWindow, TheMenuKeysOpenThePopupOfTheCurrentNodeBesideIt)
{
    frmFindNotes *w = Open();
    w->show();
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        QTreeWidgetItem *entry = w->Node(EntryKey(noteA));
        w->tvNotes->setCurrentItem(entry);
        QTest::keyClick(w->tvNotes, k.key, k.modifiers);
        EXPECT_TRUE(w->blnNoClick);
        EXPECT_FALSE(Notes());
        ASSERT_TRUE(main->mnuTreeView->isVisible());
        EXPECT_EQ(MenuItems(), (std::vector<bool>{false, true, true, true, true}));
        const QRect row = w->tvNotes->visualItemRect(entry);
        // bottomLeft() is the row's last pixel line, not the one after: a row from y 40 with
        // height 20 gives 59.
        EXPECT_EQ(main->mnuTreeView->pos(), w->tvNotes->viewport()->mapToGlobal(row.bottomLeft()));
        main->mnuTreeView->hide();
    }
    // F10 alone is no menu key.
    QTest::keyClick(w->tvNotes, Qt::Key_F10);
    EXPECT_FALSE(main->mnuTreeView->isVisible());
}

TEST_F(NotesTreeWindow, TheMainWindowsPopupActsOnTheSelectedNode)
{
    // Without the tree window the handler does nothing.
    main->mnuTree_Click(1);
    EXPECT_FALSE(Notes());

    frmFindNotes *w = Open();
    // No selected node: nothing, and nothing logged for the user.
    w->tvNotes->setCurrentItem(nullptr);
    main->mnuTree_Click(1);
    EXPECT_FALSE(Notes());

    struct Case {
        int index;
        QString key;
        bool opens;
    };
    // The two items that open nothing come first, then the one for an existing entry and the one
    // for a new one.
    const Case cases[] = {{3, EntryKey(noteA), false},
                          {4, EntryKey(noteA), false},
                          {1, EntryKey(noteA), true},
                          {0, QStringLiteral("New %1").arg(ibm), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Select(w, c.key);
        // Set as a right click leaves it, so the check can tell an item that clears it from one
        // that does not.
        w->blnNoClick = true;
        main->mnuTree_Click(c.index);
        EXPECT_EQ(w->blnNoClick, !c.opens);
        EXPECT_EQ(Notes() != nullptr, c.opens);
        if (Notes()) {
            EXPECT_EQ(Notes()->lblRec_ID->text(), c.index == 1 ? QString::number(noteA) : QString());
            Forms::Unload(Notes());
            Drain();
        }
    }

    // "Delete Entry" on a code node deletes nothing and leaves no delete waiting for the next click.
    ui->Clear();
    Select(w, QStringLiteral("ID %1").arg(bhp));
    main->mnuTree_Click(2);
    EXPECT_FALSE(w->blnDelete);
    w->NodeClick(w->Node(EntryKey(noteA)));
    // A delete left waiting would have asked its question at the click just made.
    EXPECT_TRUE(ui->Messages().empty());
    Forms::Unload(Notes());
    Drain();

    // On an entry: No keeps it, Yes deletes it with its pictures and rebuilds the tree.
    journal::StorePicture(db(), 0, "a.jpg", noteA);
    // No has to come first, as Yes removes the entry both rounds use. Counts go from 2 notes and 1
    // picture to 1 and 0, note B remaining.
    for (int answer : {zv::ui::result::No, zv::ui::result::Yes}) {
        Select(w, EntryKey(noteA));
        ui->Reply(answer);
        main->mnuTree_Click(2);
        EXPECT_EQ(ui->Last().text, "Do you wish to DELETE this record?\r\nThis operation can not be undone.");
        EXPECT_EQ(ui->Last().buttons, zv::ui::buttons::YesNo);
        EXPECT_EQ(ui->Last().icon, zv::ui::icon::Deletion);
        EXPECT_TRUE(ui->Last().dontShowKey.isEmpty());
        EXPECT_FALSE(w->blnDelete);
        EXPECT_FALSE(Notes());
        const bool deleted = answer == zv::ui::result::Yes;
        EXPECT_EQ(count("tblNotes"), deleted ? 1 : 2);
        EXPECT_EQ(count("tblPic"), deleted ? 0 : 1);
        EXPECT_EQ(w->Node(EntryKey(noteA)) == nullptr, deleted);
    }
}

// Not a check: a month with two exchanges and entries, for a look by eye.
TEST_F(NotesTreeWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    // Added before the tree is opened, so IBM shows two entries.
    addNote(ibm, zv::Variant::Null(), "second");
    frmFindNotes *w = Open();
    w->LoadTreeView();
    w->tvNotes->expandAll();
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmFindNotes.png");
    main->grab().save(folder + "/frmFindNotes-main.png");
}
