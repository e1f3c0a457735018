// The notes search tree's data on a real portfolio: the months, the nodes of a month and the delete.
#include "Portfolio.h"
#include "common/Globals.h"
#include "journal/NotesStore.h"
#include "journal/NotesTree.h"

#include "runtime/Clock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using journal::NodeKind;

namespace {

// The fixture replaces the portfolio's codes and exchanges with three exchanges of known keys, so
// the expected node keys can be written out. Tests add codes and entries with the helpers, build a
// month's tree with Month and compare its flat list of nodes, in which a node names its parent by
// key.
class NotesTree : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        exec("DELETE FROM tblCodes");
        exec("DELETE FROM tblExchanges");
        // The first element names the pair type, which lets the others be written as plain braces.
        for (const auto &[id, name] : {std::pair{1, "ASX"}, {2, "NYSE"}, {3, "LSE"}})
            exec(
                "INSERT INTO tblExchanges (Exchange_ID, ExchangeName, ExchangeCode, ExchangeDelay) VALUES (?, ?, ?, 0)",
                {id, QString(name), QString(name)});
    }
    // The exchange and the company are variants so that a test can store Null in them. The key is
    // looked up by the code's text, so a code may be added once per test. Codes are inactive by
    // default because the tree leaves active ones out.
    std::int32_t addCode(const char *code, const zv::Variant &exchange, bool active = false,
                         const zv::Variant &company = QStringLiteral("Co"))
    {
        exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Active, contract_size) VALUES (?, ?, ?, ?, 0)",
             {QString(code), company, exchange, active});
        return zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {QString(code)}));
    }
    std::int32_t addNote(std::int32_t codeId, const zv::Variant &when, const zv::Variant &trade = zv::Variant::Null())
    {
        exec("INSERT INTO tblNotes (Code_ID, Lastupdate, Trade_ID) VALUES (?, ?, ?)", {codeId, when, trade});
        // Keys grow with each insert, so the highest one belongs to the entry just added.
        return zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    }
    static QStringList Keys(const journal::NotesTreeData &tree)
    {
        QStringList keys;
        for (const journal::NotesNode &n : tree.nodes)
            keys << n.key;
        return keys;
    }
    // The pointer goes into the tree's own nodes and is valid as long as that tree is. A key that
    // is not there gives nullptr, which tests use to check that an entry is absent.
    static const journal::NotesNode *Find(const journal::NotesTreeData &tree, const QString &key)
    {
        for (const journal::NotesNode &n : tree.nodes) {
            if (n.key == key)
                return &n;
        }
        return nullptr;
    }
    journal::NotesTreeData Month(int year, int month)
    {
        // The 15th is just a day inside the month: the tests expect entries from the 1st to the
        // end. The format passed here is the one the entry texts show their dates in.
        return journal::ReadNotesTree(db(), zv::Date::FromYMD(year, month, 15), QStringLiteral("dd/MM/yyyy"));
    }
};

} // namespace

TEST_F(NotesTree, AMonthListsExchangesThenItsCodesWithTheirEntries)
{
    const auto wbc = addCode("WBC", 1);
    // Added after the other code but expected before it, so the tree's order of codes is not the
    // order of insertion. The Null company leaves empty brackets in the node's text.
    const auto bhp = addCode("BHP", 1, false, zv::Variant::Null());
    addCode("IBM", 2, true); // an active code: its exchange is listed, the code is not
    addCode("NULLX", zv::Variant::Null());
    addCode("ZEROX", 0);
    // Exchange 9 does not exist. This code is reported in skippedCodes, while those with a Null or
    // 0 exchange are dropped without being reported.
    const auto lost = addCode("LOST", 9);
    // Trade 5 carries an option code, which the entry that refers to this trade shows in front of
    // its date.
    exec("INSERT INTO tblBuy (Buy_ID, OptionCode, Code_ID) VALUES (5, 'BHPXYZ', ?)", {bhp});
    const auto withTrade = addNote(bhp, zv::Date::FromYMD(2024, 3, 1), 5);
    const auto plain = addNote(bhp, zv::Date::FromYMD(2024, 3, 20));
    // The month's upper bound includes midnight of the next month's first day, so this entry
    // belongs to March; the one a second later does not, nor does the one without a date.
    const auto midnight = addNote(wbc, zv::Date::FromYMD(2024, 4, 1));
    addNote(bhp, zv::Variant::Null());
    addNote(bhp, zv::Date::FromYMDHMS(2024, 4, 1, 0, 0, 1));

    const journal::NotesTreeData march = Month(2024, 3);
    // Exchanges are sorted before the comparison because their order is left open. The order of
    // the other nodes is checked as it stands.
    QStringList exchanges, rest;
    for (const journal::NotesNode &n : march.nodes)
        (n.kind == NodeKind::Exchange ? exchanges : rest) << n.key;
    exchanges.sort();
    EXPECT_EQ(exchanges, (QStringList{"ID1", "ID2"}));
    // Both exchanges come before the codes, so a parent is in place before the nodes that name it.
    // The third exchange has no code and is not listed.
    EXPECT_EQ(march.nodes[0].kind, NodeKind::Exchange);
    EXPECT_EQ(march.nodes[1].kind, NodeKind::Exchange);
    const QString b = QString::number(bhp), w = QString::number(wbc);
    // Each code is followed by its "New" node and then by its entries. The space in "ID " sets a
    // code apart from an exchange, and an entry's key is a space, its number and an i.
    EXPECT_EQ(rest, (QStringList{"ID " + b, "New " + b, QStringLiteral(" %1i").arg(withTrade),
                                 QStringLiteral(" %1i").arg(plain), "ID " + w, "New " + w,
                                 QStringLiteral(" %1i").arg(midnight)}));
    EXPECT_EQ(march.skippedCodes, std::vector<std::int32_t>{lost});

    const journal::NotesNode *code = Find(march, "ID " + b);
    EXPECT_EQ(code->text, "BHP ()");
    EXPECT_EQ(code->parentKey, "ID1");
    EXPECT_EQ(Find(march, "New " + b)->text, "Add New Record");
    EXPECT_EQ(Find(march, QStringLiteral(" %1i").arg(withTrade))->text, "BHPXYZ  01/03/2024     Trade # 5");
    // Without a trade the option code and the trade number are empty, but the two spaces before
    // the date and the three after it stay.
    EXPECT_EQ(Find(march, QStringLiteral(" %1i").arg(plain))->text, "  20/03/2024   ");
    EXPECT_EQ(Find(march, QStringLiteral(" %1i").arg(plain))->code, "BHP");

    // Midnight on the first of April belongs to both months.
    const journal::NotesTreeData april = Month(2024, 4);
    EXPECT_TRUE(Find(april, QStringLiteral(" %1i").arg(midnight)));
    EXPECT_FALSE(Find(april, QStringLiteral(" %1i").arg(plain)));
}

TEST_F(NotesTree, APortfolioWithoutExchangesGivesAnEmptyTree)
{
    exec("DELETE FROM tblExchanges");
    addCode("BHP", 1);
    const auto tree = Month(2024, 3);
    EXPECT_TRUE(tree.nodes.empty());
    // The code still names exchange 1, which is gone, so it is counted as skipped.
    EXPECT_EQ(tree.skippedCodes.size(), 1u);
}

TEST_F(NotesTree, MonthsGoBackOverTheYearEndOnTheirLastDay)
{
    // The list starts with the given month and goes back 30 more, which makes 31.
    const auto months = journal::MonthList(zv::Date::FromYMD(2024, 3, 31));
    ASSERT_EQ(months.size(), 31u);
    // The number is the count of months back and also the index in the list. From March 2024, 1
    // gives the leap day, 3 crosses into 2023, and 30 (two years and six months) gives September
    // 2021.
    const std::pair<int, zv::Date> expected[] = {{0, zv::Date::FromYMD(2024, 3, 31)},
                                                 {1, zv::Date::FromYMD(2024, 2, 29)},
                                                 {3, zv::Date::FromYMD(2023, 12, 31)},
                                                 {4, zv::Date::FromYMD(2023, 11, 30)},
                                                 {30, zv::Date::FromYMD(2021, 9, 30)}};
    for (const auto &[n, date] : expected)
        EXPECT_EQ(months[n].Serial(), date.Serial()) << n;
}

TEST_F(NotesTree, NodeKeysReadAsTheirKindAndNumber)
{
    // One space decides between an exchange ("ID8") and a code ("ID 8"). An empty key reads as
    // entry 0, so callers get a number that belongs to no stored entry.
    const std::tuple<const char *, NodeKind, int> cases[] = {
        {"ID8", NodeKind::Exchange, 8}, {"ID 8", NodeKind::Code, 8}, {"New 8", NodeKind::NewEntry, 8},
        {" 12i", NodeKind::Entry, 12},  {"", NodeKind::Entry, 0},
    };
    for (const auto &[key, kind, id] : cases) {
        const journal::NodeKey k = journal::ParseNodeKey(QString::fromLatin1(key));
        EXPECT_EQ(k.kind, kind) << key;
        EXPECT_EQ(k.id, id) << key;
    }
}

TEST_F(NotesTree, ADeleteTakesTheEntryAndItsPicturesTogetherOrNeither)
{
    const auto bhp = addCode("BHP", 1);
    const auto gone = addNote(bhp, zv::Date::FromYMD(2024, 3, 2));
    const auto kept = addNote(bhp, zv::Date::FromYMD(2024, 3, 3));
    // The entry to be deleted gets two pictures and the other one gets one, so a count of 1
    // afterwards shows that both went and the other's stayed.
    for (auto note : {gone, gone, kept})
        journal::StorePicture(db(), 0, QStringLiteral("p%1.jpg").arg(note), note);
    ASSERT_TRUE(journal::DeleteNote(db(), gone, "frmFindNotes"));
    EXPECT_EQ(count("tblNotes"), 1);
    EXPECT_EQ(count("tblPic"), 1);

    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    // From here on, deleting a picture fails inside the database. An entry deleted without its
    // picture would show as a count of 0 in tblNotes.
    EXPECT_EQ(sqlite3_exec(raw, "CREATE TRIGGER keep_pics BEFORE DELETE ON tblPic BEGIN SELECT RAISE(ABORT, 'no'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_FALSE(journal::DeleteNote(db(), kept, "frmFindNotes"));
    EXPECT_EQ(count("tblNotes"), 1);
    EXPECT_EQ(count("tblPic"), 1);
    ASSERT_FALSE(zvtest::LoggedErrors().isEmpty());
    // The form name passed to DeleteNote appears in the log in capitals.
    EXPECT_TRUE(zvtest::LoggedErrors().last().contains("FRMFINDNOTES"));
}
