// Every save of an edit whose row another window deletes while the edit is open: it stores nothing (no
// new row in place of the one that has gone, no ledger line) and tells the trader so.
#include "Portfolio.h"
#include "cash/BankEntry.h"
#include "cash/Dividend.h"
#include "common/Globals.h"
#include "common/LotState.h"
#include "journal/NotesStore.h"
#include "journal/NotesTree.h"
#include "journal/WatchStore.h"
#include "options/StrategySave.h"
#include "refdata/DefaultData.h"
#include "setup/SecurityCodes.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"

#include "QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Adds the default reference data and one BHP code to the empty portfolio, and keeps the ids the
// edits refer to. The base SetUp has to run first, since the rows below are written through its
// connection.
class EditsMeanwhile : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
        // The ids are looked up by name or order, so the tests don't rest on the numbers the
        // default data happens to get.
        account = zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = 'Default Account'"));
        system = zv::CLng(scalar("SELECT System_ID FROM tblSystem ORDER BY System_ID"));
        exec("INSERT INTO tblCodes (Code, Company, contract_size, exchange_ID, Active) VALUES ('BHP', 'BHP Ltd', 100, "
             "1, True)");
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
    }
    void TearDown() override
    {
        // The settings are program-wide and outlive the fixture, so they are put back for the next
        // test.
        ProgramState::ResetPortfolioSettings();
        zv::Clock::UseSystem();
        PortfolioTest::TearDown();
    }

    // What the trader is told by the save: its message, or the refusal it raised for its window to show.
    QString Told()
    {
        // A refusal that was raised never went through the message double, so it is looked at
        // first. With neither a refusal nor a message the text is empty, and the comparison with
        // the expected message fails.
        if (!raised.isEmpty())
            return raised;
        return ui->Messages().empty() ? QString() : ui->Messages().back().text;
    }

    std::int32_t account = 0, system = 0, code = 0;
    // Filled by a saveEdit whose save throws, and cleared before each edit, so one case's refusal
    // can't answer for the next.
    QString raised;
};

// One kind of edit, run as store, then removes, then saveEdit on the id that store gave. The
// lambdas in it capture the fixture, so a Case must not outlive the test that builds it.
struct Case {
    const char *name;
    const char *table;
    // Stores the row as a window would, and gives its id.
    std::function<std::int32_t()> store;
    // What the other window removes with it.
    std::vector<const char *> removes;
    // Saves the edit of row `id`; true when it says it stored.
    std::function<bool(std::int32_t id)> saveEdit;
    // Compared as a whole with what Told() gives, so a changed wording in the program has to be
    // changed here too.
    QString message;
};

// The bankId is left unset, which makes the save a new entry; the edit case sets it to the stored
// id.
cash::BankEntry Deposit(std::int32_t account, double amount)
{
    cash::BankEntry e;
    e.kind = 1;
    e.amount = amount;
    e.date = zv::Date::FromYMD(2024, 6, 2);
    e.accountId = account;
    return e;
}

// The figures agree with one another: 1000 shares at 0.5 make the 500.00 of netTotal. The
// dividendId is left unset for a new record.
cash::DividendRecord Dividend(std::int32_t accountId, std::int32_t codeId, std::int32_t systemId)
{
    cash::DividendRecord r;
    r.accountId = accountId;
    r.codeId = codeId;
    r.systemId = systemId;
    r.statusId = cash::StatusPaid;
    r.typeId = 2;
    r.typeText = "Final";
    r.codeText = "BHP";
    r.datePaid = zv::Date::FromYMD(2024, 6, 3);
    r.qty = "1000";
    r.rate = "0.5";
    r.withholding = "0";
    r.franking = "0";
    r.companyTax = "30";
    r.netTotal = "$500.00";
    return r;
}

// An id of 0 asks for a new note, any other for an edit of that one.
journal::NoteSave Note(std::int32_t id)
{
    journal::NoteSave n;
    n.notesId = id;
    n.code = "BHP";
    n.date = zv::Date::FromYMD(2024, 6, 14);
    return n;
}

// The single line comes in a vector because SaveWatch takes the whole list. An id of 0 stands for
// a line not stored yet.
std::vector<journal::WatchRow> WatchLine(std::int32_t id, const char *reason)
{
    journal::WatchRow row;
    row.watchId = id;
    row.code = "BHP";
    row.reason = QString::fromLatin1(reason);
    return {row};
}

TEST_F(EditsMeanwhile, ASaveOfARowDeletedInAnotherWindowStoresNothingAndSaysSo)
{
    const Case cases[] = {
        {"bank entry",
         "tblBank",
         [this] { return cash::SaveBankEntry(Deposit(account, 100)); },
         {"DELETE FROM tblLog WHERE Bank_ID = ?", "DELETE FROM tblBank WHERE Bank_ID = ?"},
         [this](std::int32_t id) {
             // The amount goes from 100 to 150, so there is a real change to store and a save
             // can't pass by having nothing to do.
             cash::BankEntry e = Deposit(account, 150);
             e.bankId = id;
             // The save gives back an id, and 0 means that nothing was stored.
             return cash::SaveBankEntry(e) != 0;
         },
         "This entry has been deleted in another window, so nothing has been saved."},
        {"dividend",
         "tblDividend",
         [this] { return cash::SaveDividend(Dividend(account, code, system)); },
         {"DELETE FROM tblLog WHERE Dividend_ID = ?", "DELETE FROM tblDividend WHERE Dividend_ID = ?"},
         [this](std::int32_t id) {
             cash::DividendRecord r = Dividend(account, code, system);
             r.dividendId = id;
             r.netTotal = "$600.00";
             return cash::SaveDividend(r) != 0;
         },
         "This dividend has been deleted in another window, so nothing has been saved."},
        {"code",
         "tblCodes",
         [this] {
             setup::CodeRecord c;
             c.code = "RIO";
             c.exchangeId = 1;
             return setup::SaveCode(db(), c);
         },
         {"DELETE FROM tblCodes WHERE Code_ID = ?"},
         [this](std::int32_t id) {
             setup::CodeRecord c;
             c.id = id;
             c.code = "RIO";
             c.company = "Rio Tinto";
             c.exchangeId = 1;
             // SaveCode refuses by throwing, where the other saves report through their result.
             // The exception is turned into false here, and its text is kept for Told().
             try {
                 setup::SaveCode(db(), c);
                 return true;
             } catch (const zv::Error &e) {
                 // Tells a refusal meant for the trader from a database error that happens to be
                 // thrown at the same place.
                 EXPECT_TRUE(lot_state::IsRefusal(e));
                 raised = e.Description();
                 return false;
             }
         },
         "This code has been deleted in another window, so nothing has been saved."},
        {"note",
         "tblNotes",
         [] { return journal::SaveNote(Note(0), "frmNotes").notesId; },
         {"DELETE FROM tblNotes WHERE Notes_ID = ?"},
         [](std::int32_t id) {
             journal::NoteSave n = Note(id);
             n.texts.insert("Notes", "edited");
             return journal::SaveNote(n, "frmNotes").saved;
         },
         "This note has been deleted in another window, so nothing has been saved."},
        {"strategy",
         "tblWrite",
         [this] {
             // This row is written directly, without the strategy save, so its id has to be read
             // back: the highest Write_ID is the one just added.
             exec("INSERT INTO tblWrite (Code_ID, StrategyName) VALUES (?, 'Collar')", {code});
             return zv::CLng(scalar("SELECT Write_ID FROM tblWrite ORDER BY Write_ID DESC"));
         },
         {"DELETE FROM tblWrite WHERE Write_ID = ?"},
         [this](std::int32_t id) {
             options::StrategyDetails d;
             d.code = "BHP";
             d.multiplier = "100";
             d.opened = zv::Date::FromYMD(2024, 6, 14);
             d.accountId = account;
             d.systemId = system;
             d.strategyName = "Collar";
             // The id travels as text in these details, and a filled one makes the save an edit.
             d.writeId = QString::number(id);
             return options::SaveStrategy(db(), d, options::Sheet{}).saved;
         },
         "This strategy has been deleted in another window, so nothing has been saved."},
        {"watch-list line",
         "tblWatch",
         [] {
             std::vector<journal::WatchRow> rows = WatchLine(0, "breakout");
             EXPECT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
             // SaveWatch writes the new id into the row it was handed, so the vector has to be a
             // named variable that can be read afterwards.
             return rows[0].watchId;
         },
         {"DELETE FROM tblWatch WHERE Watch_ID = ?"},
         [](std::int32_t id) {
             std::vector<journal::WatchRow> rows = WatchLine(id, "edited");
             const bool saved = journal::SaveWatch(rows, "frmWatchList");
             // Besides refusing, the save marks the line itself as gone.
             EXPECT_TRUE(rows[0].gone);
             return saved;
         },
         "This watch-list line has been deleted in another window, so nothing has been saved."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        const long before = count(table);
        const std::int32_t id = c.store();
        ASSERT_GT(id, 0) << zvtest::LoggedErrors().join("\n").toStdString();
        // Exactly one row must have been added. Otherwise the count after the edit would prove
        // nothing.
        ASSERT_EQ(count(table), before + 1);
        // The order in the list matters: ledger lines go before the entry they point to.
        for (const char *remove : c.removes)
            exec(QString::fromLatin1(remove), {id});
        // Counted after the removal, so the number already lacks the deleted entry's ledger lines
        // and any line the refused save wrote would show.
        const long lines = count("tblLog");

        // Messages from storing the row are dropped, so Told() can only find what the edit said.
        // The queued OK answers the message box the edit brings up.
        ui->Clear();
        raised.clear();
        ui->Reply(zv::ui::result::OK);
        EXPECT_FALSE(c.saveEdit(id));
        EXPECT_EQ(Told(), c.message);
        // The count was one higher after the store and came back with the removal, so a save that
        // inserted the row anew would give before + 1.
        EXPECT_EQ(count(table), before);
        EXPECT_EQ(count("tblLog"), lines);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
        ui->Clear();
    }
}

} // namespace
