// The schema as data: what the new-file step, the upgrade steps and the reference rows rely on.
#include "schema/SchemaDefs.h"

#include <gtest/gtest.h>

#include <QSet>
#include <map>

using namespace schema;

// Every column is counted once by kind and once by rule, so each group of totals adds up to 358 by
// itself. Adding or dropping one column, or giving it another kind or rule, changes at least one
// figure here.
TEST(SchemaDefs, TotalsByKindAndRule)
{
    std::map<Kind, int> kinds;
    std::map<Rule, int> rules;
    for (const ColumnDef &c : Columns()) {
        ++kinds[c.kind];
        ++rules[c.rule];
    }
    EXPECT_EQ(Columns().size(), 358u);
    EXPECT_EQ(kinds[Kind::Long], 96);
    EXPECT_EQ(kinds[Kind::Text], 87);
    EXPECT_EQ(kinds[Kind::Memo], 10);
    EXPECT_EQ(kinds[Kind::Currency], 58);
    EXPECT_EQ(kinds[Kind::Double], 39);
    EXPECT_EQ(kinds[Kind::Date], 19);
    EXPECT_EQ(kinds[Kind::YesNo], 49);
    EXPECT_EQ(rules[Rule::AutoNumber], 28);
    EXPECT_EQ(rules[Rule::WriterKey], 1);
    EXPECT_EQ(rules[Rule::NullAllowed], 167);
    // The groups also explain each other: 97 is the 87 Text and 10 Memo columns, the 49 NeverNull
    // are the YesNo columns, and 28 AutoNumber with one WriterKey give the 29 tables a key each.
    EXPECT_EQ(rules[Rule::NullOrEmpty], 97);
    EXPECT_EQ(rules[Rule::Required], 15);
    EXPECT_EQ(rules[Rule::NullDefault1], 1);
    EXPECT_EQ(rules[Rule::NeverNull], 49);
}

TEST(SchemaDefs, KindsAndRulesAgree)
{
    for (const ColumnDef &c : Columns()) {
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        const bool text = c.kind == Kind::Text || c.kind == Kind::Memo;
        // Comparing two booleans checks both directions: a text column with another rule fails,
        // and so does a NullOrEmpty rule on a number.
        EXPECT_EQ(text, c.rule == Rule::NullOrEmpty);
        EXPECT_EQ(c.kind == Kind::YesNo, c.rule == Rule::NeverNull);
        // This holds one way: these three rules need a Long, while a Long may carry other rules.
        if (c.rule == Rule::AutoNumber || c.rule == Rule::WriterKey || c.rule == Rule::NullDefault1) {
            EXPECT_EQ(c.kind, Kind::Long);
        }
        EXPECT_EQ(c.kind == Kind::Text, c.size > 0);
        if (c.kind == Kind::Text) {
            EXPECT_TRUE(QSet<int>({6, 10, 50, 60, 100, 200, 255}).contains(c.size));
        }
    }
}

TEST(SchemaDefs, TablesInAlphabeticalCreationOrderEachWithOneKey)
{
    const std::vector<QString> tables = TableNames();
    // Fatal on purpose, since tables[4] below would read past the end of a shorter list.
    ASSERT_EQ(tables.size(), 29u);
    EXPECT_EQ(tables.front(), "tblAccount");
    EXPECT_EQ(tables[4], "tblCapitalReturn");
    EXPECT_EQ(tables.back(), "tblWrite");
    // Neighbours must be strictly less than, ignoring case, so a name listed twice fails as well.
    for (size_t i = 1; i < tables.size(); ++i)
        EXPECT_LT(QString::compare(tables[i - 1], tables[i], Qt::CaseInsensitive), 0) << tables[i].toStdString();

    const std::map<QString, int> sizes = {{"tblBuy", 65},    {"tblNotes", 47}, {"tblDividend", 35},
                                          {"tblGlobal", 33}, {"tblSector", 2}, {"tblRule", 4}};
    for (const auto &[table, n] : sizes)
        EXPECT_EQ(ColumnsOf(table).size(), size_t(n)) << table.toStdString();

    for (const QString &t : tables) {
        int keys = 0;
        // The comparison adds 0 or 1, so a table with no key and a table with two both miss the
        // expected 1.
        for (const ColumnDef &c : ColumnsOf(t))
            keys += c.rule == Rule::AutoNumber || c.rule == Rule::WriterKey;
        EXPECT_EQ(keys, 1) << t.toStdString();
    }
    EXPECT_STREQ(KeyColumn("tblsplit")->name, "Code_Split_ID");
    EXPECT_EQ(KeyColumn("tblExchanges")->rule, Rule::WriterKey);
}

TEST(SchemaDefs, NamesSpelledAsCreated)
{
    for (auto [table, column] : {std::pair{"tblExchanges", "ExchnageURL"},
                                 {"tblInstruments", "Multipler"},
                                 {"tblNotes", "DoDiffrent"},
                                 {"tblGlobal", "Include_fess_in_PL"},
                                 {"tblLog", "Trade_IDCLose"}}) {
        // FindColumn ignores case, so finding the column is not enough; the STREQ below pins the
        // exact spelling.
        const ColumnDef *c = FindColumn(table, column);
        ASSERT_NE(c, nullptr) << column;
        EXPECT_STREQ(c->name, column);
    }
    EXPECT_NE(FindColumn("TBLBUY", "totalcost"), nullptr);
    EXPECT_EQ(FindColumn("tblBuy", "NoSuchColumn"), nullptr);
    EXPECT_EQ(FindColumn("tblBuy", "Global_ID")->rule, Rule::NullDefault1);
}

TEST(SchemaDefs, IndexCatalogue)
{
    ASSERT_EQ(Indexes().size(), 109u);
    const std::vector<QString> tables = TableNames();
    QString previousTable;
    int primaries = 0;
    int descending = 0;
    for (const IndexDef &i : Indexes()) {
        SCOPED_TRACE(std::string(i.table) + "." + i.name);
        const ColumnDef *col = FindColumn(i.table, i.column);
        ASSERT_NE(col, nullptr);
        EXPECT_STREQ(col->name, i.column);
        const bool primary = QLatin1String(i.name) == QLatin1String("PrimaryKey");
        EXPECT_EQ(i.primary, primary);
        EXPECT_EQ(i.nulls == Nulls::Disallowed, primary);
        if (primary) {
            ++primaries;
            // previousTable still holds the table of the index before this one, so a PrimaryKey
            // listed second in its table compares equal and fails.
            EXPECT_NE(QLatin1String(i.table), previousTable) << "PrimaryKey is the first index of its table";
            EXPECT_TRUE(i.unique);
            // This compares pointers: both lookups must reach the same ColumnDef entry, not two
            // that look alike.
            EXPECT_EQ(col, KeyColumn(i.table));
        }
        descending += i.order == Order::Descending;
        previousTable = QLatin1String(i.table);
    }
    EXPECT_EQ(primaries, 29);
    EXPECT_EQ(descending, 4);

    const std::map<QString, int> counts = {
        {"tblBuy", 13}, {"tblLog", 10}, {"tblDividend", 9}, {"tblType_Dividend_Status", 1}};
    for (const auto &[table, n] : counts)
        EXPECT_EQ(IndexesOf(table).size(), size_t(n)) << table.toStdString();

    // PrimaryKey entries are left out here; among the rest a single unique index is expected,
    // Trade_ID of tblBank.
    int uniqueSecondary = 0;
    for (const IndexDef &i : Indexes())
        if (i.unique && !i.primary) {
            ++uniqueSecondary;
            EXPECT_STREQ(i.table, "tblBank");
            EXPECT_STREQ(i.name, "Trade_ID");
        }
    EXPECT_EQ(uniqueSecondary, 1);
}
