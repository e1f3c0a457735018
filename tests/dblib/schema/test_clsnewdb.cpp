// A new portfolio file, checked through the database layer's catalogue listing and by adding rows.
#include "ErrorOf.h"
#include "schema/SchemaDefs.h"
#include "schema/clsNewDB.h"

#include "TempDir.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "ui/TestBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unistd.h>

using schema::Kind;
using schema::Rule;
using zv::Variant;

namespace {

// Builds a portfolio at path and returns what CreateMDB reports: 0 when all went well, otherwise
// the number of the first error. Tests pass altered definitions to make a chosen step fail. Attach
// takes over the new object, so nothing is deleted here.
long CreateWith(const QString &path, schema::Definitions defs = schema::Portfolio())
{
    auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB(std::move(defs)));
    return newDB->CreateMDB(path);
}

// The rule a listed column carries, read from its properties.
Rule RuleOf(const zv::db::Column &c, const zv::db::Table &t)
{
    // A listed column has no rule of its own, so it is worked out from its flags, and the order of
    // the tests matters: AutoIncrement settles a key before Nullable is looked at, and the zero
    // length flag is taken before a default value. Exchange_ID, for instance, has no
    // AutoIncrement, refuses Null and is the sole PrimaryKey column, so it comes out as WriterKey.
    if (c.AutoIncrement)
        return Rule::AutoNumber;
    if (!c.Nullable) {
        if (c.ColumnKind() == zv::db::Kind::YesNo)
            return Rule::NeverNull;
        const zv::db::Index *pk = t.FindIndex(QStringLiteral("PrimaryKey"));
        if (pk && pk->Columns.size() == 1 && pk->Columns[0].Name.compare(c.Name, Qt::CaseInsensitive) == 0)
            return Rule::WriterKey;
        return Rule::Required;
    }
    if (c.AllowZeroLength)
        return Rule::NullOrEmpty;
    if (!c.Default.IsEmpty())
        return Rule::NullDefault1;
    return Rule::NullAllowed;
}

// Maps the database layer's kinds to the schema's. The switch has no default, so a compiler that
// warns about unhandled enumerators points here when a kind is added. The Long returned after the
// failure only gives the function a value.
Kind KindOf(zv::db::Kind k)
{
    switch (k) {
    case zv::db::Kind::Long: return Kind::Long;
    case zv::db::Kind::Text: return Kind::Text;
    case zv::db::Kind::Memo: return Kind::Memo;
    case zv::db::Kind::Currency: return Kind::Currency;
    case zv::db::Kind::Double: return Kind::Double;
    case zv::db::Kind::Date: return Kind::Date;
    case zv::db::Kind::YesNo: return Kind::YesNo;
    case zv::db::Kind::Other: break;
    }
    ADD_FAILURE() << "unexpected column kind";
    return Kind::Long;
}

// A value of the column's kind for the columns a row must have.
Variant SomeValue(const schema::ColumnDef &c, int n)
{
    // n becomes the value of Long columns and the day of Date columns, so it must be a valid day
    // of March; callers pass 1 or 2. For tblExchanges, whose key the writer gives, this yields the
    // keys 1 and 2 that the AutoNumber tables produce by themselves.
    switch (c.kind) {
    case Kind::Long: return Variant(n);
    case Kind::Double: return Variant(365.0);
    case Kind::Currency: return Variant(zv::Currency::FromScaled(15000));
    case Kind::Date: return Variant(zv::Date::FromYMD(2024, 3, n));
    case Kind::Text:
    case Kind::Memo: return Variant("x");
    case Kind::YesNo: return Variant(true);
    }
    return Variant();
}

// The columns an insert can't do without. The others fill themselves: AutoNumber counts, Yes/No
// becomes False, and the rest take Null or their default. Fifteen Required columns and one
// WriterKey make the 16 counted further down.
bool MustBeGiven(const schema::ColumnDef &c)
{
    return c.rule == Rule::Required || c.rule == Rule::WriterKey;
}

// Adds a row giving only the columns a row must have (all but `leaveOut`); returns the new key.
Variant AddMinimalRow(zv::db::Connection &conn, const QString &table, int n, const char *leaveOut = nullptr)
{
    zv::db::Recordset rs;
    rs.Open(table, conn, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    rs.AddNew();
    for (const schema::ColumnDef &c : schema::ColumnsOf(table))
        if (MustBeGiven(c) && !(leaveOut && QLatin1String(c.name) == QLatin1String(leaveOut)))
            rs.SetValue(QLatin1String(c.name), SomeValue(c, n));
    try {
        rs.Update();
    } catch (...) {
        // The refused row is still pending in the recordset, so it is cancelled before the error
        // goes on to the caller, which checks its number.
        rs.CancelUpdate();
        throw;
    }
    return rs.Value(QLatin1String(schema::KeyColumn(table)->name));
}

using zvtest::ErrorOf;

long RowCount(zv::db::Connection &conn, const QString &table)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ") + table, conn, zv::db::adOpenStatic, zv::db::adLockReadOnly);
    return rs.RecordCount();
}

QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Sets up a path but no file. The members are destroyed in reverse order, so catalog goes before
// the connection it points to, and both before dir, which holds the file. ui records the message
// boxes; a test that expects one queues its reply first.
class NewPortfolio : public ::testing::Test {
protected:
    void SetUp() override { path = dir.file(QStringLiteral("New.zvd")); }
    void Open()
    {
        conn.Open(path);
        catalog.SetActiveConnection(&conn);
    }
    std::vector<QString> Titles() const
    {
        std::vector<QString> titles;
        for (const zv::ui::Recorded &m : ui.Messages())
            titles.push_back(m.caption);
        return titles;
    }

    zvtest::TempDir dir;
    QString path;
    zv::ui::TestBackend ui;
    zv::db::Connection conn;
    zv::db::Catalog catalog;
};

// The whole file once for the tests that only read or add rows.
class CompletePortfolio : public NewPortfolio {
protected:
    void SetUp() override
    {
        // The base class sets path, which CreateWith needs. A fatal failure in SetUp makes the
        // test framework skip the test body, so no test runs on a half-made file.
        NewPortfolio::SetUp();
        ASSERT_EQ(CreateWith(path), 0);
        ASSERT_TRUE(ui.Messages().empty());
        Open();
    }
};

TEST_F(CompletePortfolio, ListsEveryTableColumnKindRuleAndIndex)
{
    // Listing and definitions are walked in step, so tables, columns and indexes must come in the
    // schema's order as well as match in content.
    const std::vector<zv::db::Table> tables = catalog.Tables();
    ASSERT_EQ(tables.size(), 29u);
    const std::vector<QString> names = schema::TableNames();
    std::map<Kind, int> kinds;
    std::map<Rule, int> rules;
    size_t columns = 0, indexes = 0;
    // One iterator runs through the schema's flat index list across all tables and is not reset
    // per table. It is compared with end() before each use, as a file with extra indexes would
    // push it past the list.
    auto defIndex = schema::Indexes().begin();
    for (size_t t = 0; t < tables.size(); ++t) {
        const zv::db::Table &table = tables[t];
        EXPECT_EQ(table.Name, names[t]);
        const std::vector<schema::ColumnDef> defs = schema::ColumnsOf(table.Name);
        ASSERT_EQ(table.Columns.size(), defs.size()) << table.Name.toStdString();
        for (size_t i = 0; i < defs.size(); ++i) {
            const zv::db::Column &c = table.Columns[i];
            SCOPED_TRACE((table.Name + u'.' + c.Name).toStdString());
            const Kind kind = KindOf(c.ColumnKind());
            const Rule rule = RuleOf(c, table);
            EXPECT_EQ(c.Name, QLatin1String(defs[i].name));
            EXPECT_EQ(kind, defs[i].kind);
            EXPECT_EQ(rule, defs[i].rule);
            if (kind == Kind::Text) {
                EXPECT_EQ(c.DefinedSize, defs[i].size);
            }
            if (rule == Rule::NullDefault1) {
                EXPECT_EQ(zv::CLng(c.Default), 1);
            }
            ++kinds[kind];
            ++rules[rule];
        }
        columns += table.Columns.size();
        for (const zv::db::Index &ix : table.Indexes) {
            ASSERT_NE(defIndex, schema::Indexes().end());
            const schema::IndexDef &d = *defIndex++;
            SCOPED_TRACE((table.Name + u'.' + ix.Name).toStdString());
            EXPECT_EQ(table.Name, QLatin1String(d.table));
            EXPECT_EQ(ix.Name, QLatin1String(d.name));
            ASSERT_EQ(ix.Columns.size(), 1u);
            EXPECT_EQ(ix.Columns[0].Name, QLatin1String(d.column));
            EXPECT_EQ(ix.Columns[0].Order == zv::db::adSortDescending, d.order == schema::Order::Descending);
            EXPECT_EQ(ix.PrimaryKey, d.primary);
            EXPECT_EQ(ix.Unique, d.unique);
            EXPECT_FALSE(ix.Clustered);
            EXPECT_EQ(ix.Nulls == zv::db::adIndexNullsDisallow, d.nulls == schema::Nulls::Disallowed);
        }
        indexes += table.Indexes.size();

        EXPECT_EQ(RowCount(conn, table.Name), 0) << "a new table is empty";
    }
    // The two breakdowns below each add up to these 358 columns, and they agree with each other:
    // 87 Text and 10 Memo match the 97 NullOrEmpty, 49 Yes/No match the 49 NeverNull, and 28
    // AutoNumber keys plus one WriterKey give one key for each of the 29 tables. A change to the
    // schema must be carried into all of them.
    EXPECT_EQ(columns, 358u);
    EXPECT_EQ(indexes, 109u);
    const std::map<Kind, int> wantKinds = {{Kind::Long, 96},   {Kind::Text, 87}, {Kind::Memo, 10}, {Kind::Currency, 58},
                                           {Kind::Double, 39}, {Kind::Date, 19}, {Kind::YesNo, 49}};
    const std::map<Rule, int> wantRules = {{Rule::AutoNumber, 28},  {Rule::WriterKey, 1}, {Rule::NullAllowed, 167},
                                           {Rule::NullOrEmpty, 97}, {Rule::Required, 15}, {Rule::NullDefault1, 1},
                                           {Rule::NeverNull, 49}};
    EXPECT_EQ(kinds, wantKinds);
    EXPECT_EQ(rules, wantRules);
}

TEST_F(CompletePortfolio, IndexesAreFoundWithoutRegardToCase)
{
    // The first entry spells out std::tuple, which lets the rest be plain braces. Each lookup
    // differs in case from the stored name, and the index found keeps the stored spelling:
    // "Trade_IDCLose" finds "Trade_IDClose".
    for (auto [table, asLookedUp, name] : {std::tuple{"tblBroker", "primaryKey", "PrimaryKey"},
                                           {"tblBank", "BanK_ID", "Bank_ID"},
                                           {"tblLog", "Log_ID", "log_ID"},
                                           {"tblLog", "Trade_IDCLose", "Trade_IDClose"}}) {
        const zv::db::Table t = catalog.GetTable(QLatin1String(table));
        const zv::db::Index *ix = t.FindIndex(QLatin1String(asLookedUp));
        ASSERT_NE(ix, nullptr) << asLookedUp;
        EXPECT_EQ(ix->Name, QLatin1String(name));
    }
}

// Every table: a row given only what it must have numbers its AutoNumber key from 1 and reads back
// False in Yes/No columns, 1 in the one default column and Null everywhere else.
TEST_F(CompletePortfolio, RowsAddedWithoutValuesTakeTheColumnRules)
{
    for (const QString &table : schema::TableNames()) {
        SCOPED_TRACE(table.toStdString());
        const schema::ColumnDef *key = schema::KeyColumn(table);
        // Two rows are added because a second key of 2 shows that the number goes up; one row
        // would pass with a fixed 1.
        ASSERT_NO_THROW({
            EXPECT_EQ(zv::CLng(AddMinimalRow(conn, table, 1)), 1);
            EXPECT_EQ(zv::CLng(AddMinimalRow(conn, table, 2)), 2);
        });
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(key->name) +
                    QStringLiteral(" = ?"),
                conn, {Variant(1)});
        ASSERT_FALSE(rs.Eof());
        for (const schema::ColumnDef &c : schema::ColumnsOf(table)) {
            if (MustBeGiven(c) || c.rule == Rule::AutoNumber)
                continue;
            SCOPED_TRACE(c.name);
            const Variant v = rs.Value(QLatin1String(c.name));
            switch (c.rule) {
            case Rule::NeverNull:
                EXPECT_EQ(v.Type(), zv::VarType::Boolean);
                EXPECT_FALSE(v.AsBool());
                break;
            case Rule::NullDefault1: EXPECT_EQ(zv::CLng(v), 1); break;
            // Text and Memo columns land here as well: left out, they are Null, not an empty
            // string, though they would accept one.
            default: EXPECT_TRUE(v.IsNull()); break;
            }
        }
    }
}

TEST_F(CompletePortfolio, ARowWithoutARequiredColumnIsRefused)
{
    int checked = 0;
    for (const schema::ColumnDef &c : schema::Columns()) {
        if (!MustBeGiven(c))
            continue;
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        EXPECT_EQ(ErrorOf([&] { AddMinimalRow(conn, QLatin1String(c.table), 1, c.name); }), zv::db::err::RuleRefused);
        ++checked;
    }
    EXPECT_EQ(checked, 16);
    // The same row with every value is accepted.
    EXPECT_EQ(zv::CLng(AddMinimalRow(conn, QStringLiteral("tblSplit"), 1)), 1);
}

TEST_F(CompletePortfolio, TextTakesEmptyAndUpToItsSizeAndRefusesLonger)
{
    for (const QString &table : schema::TableNames()) {
        bool hasText = false;
        for (const schema::ColumnDef &c : schema::ColumnsOf(table))
            hasText |= c.kind == Kind::Text || c.kind == Kind::Memo;
        if (!hasText)
            continue;
        ASSERT_NO_THROW(AddMinimalRow(conn, table, 1));
        zv::db::Recordset rs;
        rs.Open(table, conn, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
        ASSERT_FALSE(rs.Eof());
        for (const schema::ColumnDef &c : schema::ColumnsOf(table)) {
            if (c.kind != Kind::Text && c.kind != Kind::Memo)
                continue;
            SCOPED_TRACE(std::string(c.table) + "." + c.name);
            const QString name = QLatin1String(c.name);
            const int fits = c.kind == Kind::Text ? c.size : 100000;
            rs.SetValue(name, Variant(""));
            ASSERT_NO_THROW(rs.Update());
            // The type is checked as well as the value, since empty text must not come back as
            // Null.
            EXPECT_EQ(rs.Value(name).Type(), zv::VarType::String);
            EXPECT_EQ(rs.Value(name).AsString(), QString());
            // The letter takes two bytes in UTF-8, so filling the column with it shows that the
            // size counts characters, not bytes: a column of size 50 must take 50 of them, which
            // are 100 bytes.
            rs.SetValue(name, Variant(QString(fits, u'é')));
            ASSERT_NO_THROW(rs.Update());
            EXPECT_EQ(rs.Value(name).AsString().size(), fits);
            if (c.kind == Kind::Text) {
                rs.SetValue(name, Variant(QString(fits + 1, u'x')));
                EXPECT_EQ(ErrorOf([&] { rs.Update(); }), zv::db::err::RuleRefused);
                // The same recordset goes on to the next column, so the refused value has to be
                // dropped; otherwise it would still be pending at the next Update.
                rs.CancelUpdate();
            }
        }
    }
}

TEST_F(CompletePortfolio, KeysRefuseDuplicatesAndTheBankTradeIndexOnlyNonNullDuplicates)
{
    zv::db::Connection &c = conn;
    c.Execute(QStringLiteral("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay) VALUES (?, ?)"),
              {Variant(8), Variant(20)});
    EXPECT_EQ(ErrorOf([&] {
                  c.Execute(QStringLiteral("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay) VALUES (?, ?)"),
                            {Variant(8), Variant(0)});
              }),
              zv::db::err::RuleRefused);
    EXPECT_EQ(ErrorOf([&] {
                  c.Execute(QStringLiteral("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay) VALUES (?, ?)"),
                            {Variant::Null(), Variant(0)});
              }),
              zv::db::err::RuleRefused);

    const QString bank = QStringLiteral("INSERT INTO tblBank (Trade_ID, GST_Payment) VALUES (?, ?)");
    const Variant gst(zv::Currency::FromScaled(0));
    c.Execute(bank, {Variant(5), gst});
    EXPECT_EQ(ErrorOf([&] { c.Execute(bank, {Variant(5), gst}); }), zv::db::err::RuleRefused);
    c.Execute(bank, {Variant::Null(), gst});
    c.Execute(bank, {Variant::Null(), gst});
    // The second row with Trade_ID 5 was refused and both Null rows were taken, so three remain:
    // one with 5 and two with Null.
    EXPECT_EQ(RowCount(conn, QStringLiteral("tblBank")), 3);
}

// Bad paths: one box without a title, no step, nothing made or changed in the folder.
TEST_F(NewPortfolio, RefusesAPathItCannotUseWithOneBoxAndLeavesTheFolderAlone)
{
    QFile existing(dir.file(QStringLiteral("Existing.zvd")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not to be touched");
    existing.close();
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    QFile::setPermissions(dir.file(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);

    struct Case {
        const char *what;
        QString path;
    };
    std::vector<Case> cases = {
        {"an existing file", dir.file(QStringLiteral("Existing.zvd"))},
        {"a missing folder", dir.file(QStringLiteral("missing/New.zvd"))},
        {"an empty path", QString()},
        {"a name the connection text cannot carry", dir.file(QStringLiteral("a;b.zvd"))},
    };
    if (geteuid() != 0) // root writes into any folder
        cases.push_back({"an unwritable folder", dir.file(QStringLiteral("locked/New.zvd"))});

    const QStringList before = Entries(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        ui.Reply(zv::ui::result::OK);
        const long result = CreateWith(c.path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        const zv::ui::Recorded box = ui.Last();
        EXPECT_NE(result, 0);
        EXPECT_TRUE(box.text.startsWith(QString::number(result) + QStringLiteral(" / "))) << box.text.toStdString();
        EXPECT_TRUE(box.caption.isEmpty());
        EXPECT_EQ(box.buttons, zv::ui::buttons::OK);
        EXPECT_EQ(box.icon, zv::ui::icon::None);
        EXPECT_EQ(Entries(dir.path()), before);
        // The list in before covers only the top level, so a file made inside the locked folder
        // would not show there.
        EXPECT_TRUE(Entries(dir.file(QStringLiteral("locked"))).isEmpty());
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not to be touched"));
}

// A step that fails shows its box and ends; the next steps still run, and the result is the first error.
TEST_F(NewPortfolio, AFailingStepKeepsWhatWasMadeBeforeIt)
{
    // spoil damages a fresh copy of the definitions; titles are the expected boxes in order;
    // tables and indexes are the numbers that must remain in the file.
    struct Case {
        const char *what;
        std::function<void(schema::Definitions &)> spoil;
        std::vector<QString> titles;
        size_t tables;
        size_t indexes;
    };
    // In the first case the fifth table fails, so four tables remain and CreateTables ends.
    // CreateIndexes still runs and adds 3 + 5 + 2 + 13 = 23 indexes for those four, then fails at
    // the missing table, which gives the second box. In the second case all 29 tables are made,
    // and the 39 indexes before the spoiled one stay.
    const std::vector<Case> cases = {
        {"the 5th table",
         [](schema::Definitions &d) {
             auto at = std::find_if(d.columns.begin(), d.columns.end(), [](const schema::ColumnDef &c) {
                 return QLatin1String(c.table) == "tblCapitalReturn";
             });
             d.columns.insert(at + 1, *at); // the same column twice
         },
         {QStringLiteral("Error In CreateTables"), QStringLiteral("Error In CreateIndexes")},
         4,
         3 + 5 + 2 + 13},
        {"the 40th index",
         [](schema::Definitions &d) { d.indexes[39].column = "NoSuchColumn"; },
         {QStringLiteral("Error In CreateIndexes")},
         29,
         39},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        for (size_t i = 0; i < c.titles.size(); ++i)
            ui.Reply(zv::ui::result::OK);
        // The file left by the case before has to go, as CreateMDB refuses a path that already
        // exists.
        QFile::remove(path);
        schema::Definitions defs = schema::Portfolio();
        c.spoil(defs);

        const long result = CreateWith(path, defs);
        EXPECT_EQ(Titles(), c.titles);
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_NE(result, 0);
        EXPECT_TRUE(ui.Messages().front().text.startsWith(QString::number(result) + QStringLiteral(" / ")));

        zv::db::Connection file; // the library keeps no connection: the file opens at once
        file.Open(path);
        const std::vector<zv::db::Table> tables = zv::db::Catalog(file).Tables();
        const std::vector<QString> names = schema::TableNames();
        ASSERT_EQ(tables.size(), c.tables);
        size_t indexes = 0;
        for (size_t t = 0; t < tables.size(); ++t) {
            // The tables that remain are the first ones in schema order, so names[t] pairs up with
            // them even when the list is cut short.
            EXPECT_EQ(tables[t].Name, names[t]);
            EXPECT_EQ(tables[t].Columns.size(), schema::ColumnsOf(names[t]).size());
            indexes += tables[t].Indexes.size();
        }
        EXPECT_EQ(indexes, c.indexes);
    }
}

TEST_F(NewPortfolio, IsCreatedByClassIdFromTheBuiltLibrary)
{
    zvtest::TempDir store;
    // Points the registry at a temporary folder, so that registering the library touches no real
    // settings; the last line of the test undoes it for the tests that follow.
    zv::reg::SetRoot(store.path());
    ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true));
    {
        // The class is reached by id and then by name; the file is made through the first object.
        // Both are released at the end of the block, before the file is opened.
        auto newDB = zv::com::CreateObject<_clsNewDB>(zv::com::CLSID_clsNewDB);
        ASSERT_TRUE(newDB);
        EXPECT_EQ(newDB->CreateMDB(path), 0);
        auto byName = zv::com::CreateObject<_clsNewDB>(QString::fromLatin1(zv::com::PROGID_clsNewDB));
        EXPECT_TRUE(byName);
    }
    EXPECT_TRUE(ui.Messages().empty());
    Open();
    EXPECT_EQ(catalog.Tables().size(), 29u);
    zv::reg::SetRoot(QString());
}

} // namespace
