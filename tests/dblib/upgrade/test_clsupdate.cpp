// The upgrade engine through the built library: older portfolio files made by the version builder are
// opened the way the program opens them and must end as a new file is, apart from the differences
// listed once below.
#include "DbHelpers.h"
#include "ErrorOf.h"
#include "PortfolioVersions.h"
#include "QStringPrinter.h"
#include "TempDir.h"

#include "refdata/DefaultData.h"
#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"
#include "upgrade/CheckInterface.h"
#include "upgrade/LibFunctions.h"
#include "upgrade/UpdateInterface.h"
#include "upgrade/clsReg.h"
#include "upgrade/clsUpdate.h"

#include "com/Com.h"
#include "db/Bytes.h"
#include "db/Catalog.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "ui/Paths.h"
#include "ui/TestBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using testdb::Count;
using testdb::OpenPortfolio;
using testdb::Scalar;
using zv::Variant;

namespace {

// A file that cannot be opened reads as no bytes, the same as an empty file. Tests that must tell
// the two apart also ask QFile::exists.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Stored(const QString &path)
{
    // The connection lasts for this call alone, so the stamp is read afresh from the file and
    // nothing stays open when the next upgrade call starts.
    auto conn = OpenPortfolio(path);
    return zv::CStr(Scalar(*conn, "SELECT db_version FROM tblGlobal"));
}

// Column and index descriptions in the terms the comparison uses.
using ColumnKey = std::tuple<QString, QString, int, int, QString>; // table, name, kind, size, rule
using IndexKey = std::tuple<QString, QString, QString, bool, bool, int>; // table, name, column, primary, unique, nulls

// Folds the flags and the default into one string, so two columns compare in one step and a
// mismatch prints readably. A required amount with a default of 0 reads "auto=0 null=0 empty=0
// default=0"; without a default nothing follows the last equals sign.
QString RuleOf(const zv::db::Column &c)
{
    return QString("auto=%1 null=%2 empty=%3 default=%4")
        .arg(c.AutoIncrement)
        .arg(c.Nullable)
        .arg(c.AllowZeroLength)
        .arg(c.Default.IsEmpty() ? QString() : zv::CStr(c.Default));
}

// Sets drop the order in which the catalogue lists things, so two files compare equal when they
// hold the same descriptions.
struct Layout {
    std::set<ColumnKey> columns;
    std::set<IndexKey> indexes;
};

// Table names are lowered here, while column and index names keep their case. Keys written by
// hand, as in ExpectAsNewFile, must follow that: "tbllog" but "Type".
Layout LayoutOf(const QString &path)
{
    auto conn = OpenPortfolio(path);
    zv::db::Catalog catalog(*conn);
    Layout out;
    for (const zv::db::Table &t : catalog.Tables()) {
        const QString table = t.Name.toLower();
        for (const zv::db::Column &c : t.Columns)
            out.columns.insert({table, c.Name, int(c.ColumnKind()), c.DefinedSize, RuleOf(c)});
        // An index is described by its first column; the empty check keeps an index without
        // columns from being read past its end.
        for (const zv::db::Index &i : t.Indexes)
            out.indexes.insert({table, i.Name, i.Columns.empty() ? QString() : i.Columns[0].Name, i.PrimaryKey,
                                i.Unique, int(i.Nulls)});
    }
    return out;
}

// Reference rows by natural key: "<table>|<key>" -> the row's other values as text.
QString NaturalKeyOf(const refdata::TableRows &t)
{
    // Two tables name their key column outright; the others are keyed by the first column of their
    // reference data.
    if (t.table == "tblExchanges")
        return "Exchange_ID";
    if (t.table == "tblReports")
        return "Key";
    return t.columns.front();
}

// Walks the tables and columns that refdata lists, so rows in other tables and columns outside the
// lists play no part in the comparison.
std::map<QString, QStringList> ReferenceRows(const QString &path)
{
    auto conn = OpenPortfolio(path);
    std::map<QString, QStringList> out;
    for (const refdata::TableRows &t : refdata::CurrentTables()) {
        zv::db::Recordset rs;
        rs.Open("SELECT * FROM " + t.table, *conn, {});
        const QString key = NaturalKeyOf(t);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList values;
            for (const QString &c : t.columns) {
                const Variant v = rs.Value(c);
                // Null becomes the word "Null", which keeps it apart from an empty text in the
                // joined output.
                values << (v.IsNull() ? QString("Null") : zv::CStr(v));
            }
            const QString id = t.table + "|" + zv::CStr(rs.Value(key));
            // The assignment below would overwrite an earlier row of the same key without a trace,
            // so a repeated key is reported first.
            EXPECT_EQ(out.count(id), 0u) << "second row " << id.toStdString();
            out[id] = values;
        }
    }
    return out;
}

// The keys whose rows differ or are missing on either side, with both rows.
QStringList Differences(const std::map<QString, QStringList> &a, const std::map<QString, QStringList> &b)
{
    // The labels expect the upgraded file as `a` and the new file as `b`. Keys in both with equal
    // values add nothing, so an empty list means the two agree.
    QStringList out;
    for (const auto &[key, values] : a) {
        const auto it = b.find(key);
        if (it == b.end())
            out << key + " only upgraded: " + values.join(",");
        else if (it->second != values)
            out << key + ": " + values.join(",") + " / " + it->second.join(",");
    }
    for (const auto &[key, values] : b)
        if (!a.count(key))
            out << key + " only new: " + values.join(",");
    return out;
}

// Base of the tests that run the upgrade. It gives them a portfolio folder, a settings store of
// their own and a recorder for message boxes. A test makes a file with Make, queues the answers it
// expects to need with ui.Reply, and then calls UpdateDB for one chain or OpenAsProgram for the
// whole way.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings root goes to a temporary folder before anything else runs, so the registry
        // calls of the test work there and not on the user's settings.
        zv::reg::SetRoot(store.path());
        // UpdateDB and the file check create their objects by class id from this library, so
        // without the registration there is nothing to test and the set-up stops.
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true));
        // The folder name holds a space, so the paths in these tests cover that case too, and the
        // closing slash lets file names be appended directly.
        folder = dir.path() + "/My Portfolio/";
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // A reply that was queued and not used is still pending here. The check therefore proves
        // that the message a test prepared for really came.
        EXPECT_EQ(ui.Pending(), 0);
        zv::reg::SetRoot(QString());
    }

    // Tests that make more than one file in this folder pass a name of their own, or the second
    // would land on the path of the first.
    QString Make(int version, const QString &name = "Trades")
    {
        const QString path = folder + name + ".zvd";
        zvtest::MakePortfolioOfVersion(path, version);
        return path;
    }

    // One call of the upgrade object, created by class id for the call and released after it.
    void UpdateDB(int version, QString &path)
    {
        auto update = zv::com::CreateObject<_clsUpdate>(zv::com::CLSID_clsUpdate);
        // The interface takes a 16-bit version; the numbers used here, 26 to 48, fit with room to
        // spare.
        std::int16_t v = static_cast<std::int16_t>(version);
        // The path goes in as the caller's own variable because step 27 can move the file, and the
        // caller must then go on with the new place.
        update->UpdateDB(v, path);
    }

    // The program's opening: the next chain from the stored version, again while a call moves it on.
    void OpenAsProgram(QString &path)
    {
        // Each call starts one step above the stored version and runs to the end of that chain. A
        // file at 37 goes to 42 with UpdateDB(38), to 43 with UpdateDB(43) and to 47 with
        // UpdateDB(44).
        int version = Stored(path).toInt();
        while (version < refdata::CurrentVersion) {
            UpdateDB(version + 1, path);
            // A stamp that has not moved means the chain failed at its first step. Stopping here
            // keeps the loop from calling the same failing step for ever.
            const int reached = Stored(path).toInt();
            if (reached == version)
                return;
            version = reached;
        }
    }

    // Looks in `folder` alone and not below it. The names come back sorted, which the tests that
    // expect two copies rely on.
    QStringList Copies() const { return QDir(folder).entryList({"*.zvb"}, QDir::Files); }

    // Joined into the failure output, so an unexpected message box shows its text and not just a
    // wrong count.
    QStringList MessageTexts() const
    {
        QStringList out;
        for (const zv::ui::Recorded &m : ui.Messages())
            out << m.text;
        return out;
    }

    zvtest::TempDir dir;
    // Kept apart from `dir`, so settings files do not turn up among the portfolio files that tests
    // list and compare.
    zvtest::TempDir store;
    QString folder;
    // Takes the place of the real message boxes: it records what would be shown and answers from
    // the replies queued beforehand.
    zv::ui::TestBackend ui;
};

// An upgraded file from `version` holds what a new file holds, except where an upgraded file differs.
void ExpectAsNewFile(const QString &path, const QString &fresh, int version)
{
    // The differences of an upgraded file: step 37 drops tblLog.Type and rewrites the report catalogue
    // from a higher AutoNumber, so step 41, when it runs, finds a row 41; step 44, when it runs, appends
    // Picname as fixed text without the empty-text rule. Column order is not compared (tblCodes keeps
    // its older order).
    Layout expected = LayoutOf(fresh);
    Layout upgraded = LayoutOf(path);
    // This exemption stands outside the version tests below, so it applies to every starting
    // version.
    expected.columns.erase({"tbllog", "Type", int(zv::db::Kind::Long), 0, "auto=0 null=1 empty=0 default="});
    if (version < 44) { // step 44 ran
        // The count of 1 proves that the exempted description still exists in a new file. If the
        // schema changes, the outdated exemption fails here and does not pass unnoticed.
        ASSERT_EQ(expected.columns.erase(
                      {"tblpic", "Picname", int(zv::db::Kind::Text), 60, "auto=0 null=1 empty=1 default="}),
                  1u);
        // The replacement differs from the erased key in one flag, empty=1 to empty=0; kind and
        // size must still match.
        expected.columns.insert({"tblpic", "Picname", int(zv::db::Kind::Text), 60, "auto=0 null=1 empty=0 default="});
    }
    if (version < 27) { // step 27 ran: its text columns take Null but not the empty text
        const std::tuple<const char *, const char *, zv::db::Kind, int> texts[] = {
            {"tblglobal", "ClearingHouseName", zv::db::Kind::Text, 255},
            {"tblglobal", "CurrencyFormat", zv::db::Kind::Text, 255},
            {"tblglobal", "DateFormat", zv::db::Kind::Text, 255},
            {"tblglobal", "TaxName", zv::db::Kind::Text, 255},
            {"tblnotes", "EMA_Val_1", zv::db::Kind::Text, 255},
            {"tblnotes", "EMA_Val_2", zv::db::Kind::Text, 255},
            {"tblnotes", "EMA_Val_3", zv::db::Kind::Text, 255},
            {"tblnotes", "EMA_Val_4", zv::db::Kind::Text, 255},
            {"tblwrite", "Strategy_notes", zv::db::Kind::Memo, 0},
        };
        // Each column is swapped for its stricter twin: the key with empty=1 comes out and the
        // same key with empty=0 goes in. A Memo has no defined size, hence the 0 in its entry.
        for (const auto &[table, column, kind, size] : texts) {
            EXPECT_EQ(expected.columns.erase({table, column, int(kind), size, "auto=0 null=1 empty=1 default="}), 1u)
                << column;
            expected.columns.insert({table, column, int(kind), size, "auto=0 null=1 empty=0 default="});
        }
        // Added to a table with rows, the required amount starts at 0.
        ASSERT_EQ(expected.columns.erase(
                      {"tblbank", "GST_Payment", int(zv::db::Kind::Currency), 0, "auto=0 null=0 empty=0 default="}),
                  1u);
        expected.columns.insert(
            {"tblbank", "GST_Payment", int(zv::db::Kind::Currency), 0, "auto=0 null=0 empty=0 default=0"});
    }
    // Whole sets are compared, so an extra column or index in the upgraded file fails just as a
    // missing one does.
    EXPECT_EQ(upgraded.columns, expected.columns);
    EXPECT_EQ(upgraded.indexes, expected.indexes);
    // A backup of it is restorable: the file check finds nothing the program would not write.
    EXPECT_EQ(zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB)->PortfolioFault(path), QString());

    auto expectedRows = ReferenceRows(fresh);
    if (version < refdata::Step41ReportId) { // step 41 ran
        auto conn = OpenPortfolio(path);
        // ReferenceRows files reports under Key, so the row that holds Report_ID 41 must first be
        // turned into its Key.
        const QString key41 = zv::CStr(Scalar(*conn, "SELECT Key FROM tblReports WHERE Report_ID = 41"));
        // Without a key the lookup below would add an empty row to the map and then read position
        // 10 of an empty list.
        ASSERT_FALSE(key41.isEmpty());
        // The position counts from 0 in the column order of the reference data; a column added
        // before it there moves the place to change.
        expectedRows["tblReports|" + key41][10] = "False"; // HasInstrument
    }
    const auto upgradedRows = ReferenceRows(path);
    EXPECT_EQ(Differences(upgradedRows, expectedRows), QStringList());
}

// Adds the starting version as the test parameter to the helpers of Upgrade.
class FromVersion : public Upgrade, public ::testing::WithParamInterface<int> {};

// Every older version ends as a new file, except where an upgraded file differs from a new one.
TEST_P(FromVersion, EndsAsANewFile)
{
    QString path = Make(GetParam());
    // The file to compare with lies in the same folder. It ends in .zvd, so it does not count
    // among the copies checked below.
    const QString fresh = folder + "New.zvd";
    refdata::MakeDefaultPortfolio(fresh);

    OpenAsProgram(path);
    // A file that starts at 37 or later does not pass step 27, so it must end at the path it began
    // with.
    EXPECT_EQ(path, folder + "Trades.zvd");
    EXPECT_EQ(Stored(path), "47");
    // No reply is queued in this test, because the chains above 37 have nothing to say when they
    // succeed.
    EXPECT_TRUE(ui.Messages().empty()) << MessageTexts().join("\n").toStdString();
    EXPECT_TRUE(Copies().empty());

    ExpectAsNewFile(path, fresh, GetParam());
}

// Range leaves out its upper end, so this runs 37 to 46; 47 is the current version and has no step
// left.
INSTANTIATE_TEST_SUITE_P(Versions37To46, FromVersion, ::testing::Range(37, 47));

// A class of its own, because a parameterised suite runs its bodies for the versions it is
// instantiated with. These need another range and other expectations about copies and messages.
class FromOlderVersion : public FromVersion {};

// Below 37 the chain ends in the restructuring, which keeps the older file and says so once it is done.
TEST_P(FromOlderVersion, EndsAsANewFileWithTheOlderFileKept)
{
    QString path = Make(GetParam());
    // Read before the upgrade starts, since the kept copy must equal the file as it was and not a
    // half-upgraded state.
    const QByteArray before = Bytes(path);
    const QString fresh = folder + "New.zvd";
    refdata::MakeDefaultPortfolio(fresh);

    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    EXPECT_EQ(path, folder + "Trades.zvd");
    EXPECT_EQ(Stored(path), "47");
    // The name carries the version the file had on opening: a version-30 file leaves
    // Trades.v30.zvb.
    const QString copy = QString("Trades.v%1.zvb").arg(GetParam());
    EXPECT_EQ(Copies(), QStringList{copy});
    EXPECT_EQ(Bytes(folder + copy), before);
    // The later chains up to 47 run within the same opening, and the first chain's message must
    // remain the single one.
    ASSERT_EQ(ui.Messages().size(), 1u) << MessageTexts().join("\n").toStdString();
    const zv::ui::Recorded &m = ui.Messages().front();
    EXPECT_EQ(m.caption, "Portfolio Update");
    EXPECT_EQ(m.buttons, zv::ui::buttons::OK);
    EXPECT_EQ(m.text, "Your Portfolio has been updated to version 4.1.\r\nA copy of the portfolio as it was before "
                      "the upgrade is kept at " +
                          folder + copy + ".");
    // The folder must not keep a file of this name once the upgrade has ended.
    EXPECT_FALSE(QFile::exists(folder + "Compact.zvd"));

    ExpectAsNewFile(path, fresh, GetParam());
}

// Runs 27 to 36. Version 26 has its own tests under Step27, because its file also changes its
// place.
INSTANTIATE_TEST_SUITE_P(Versions27To36, FromOlderVersion, ::testing::Range(27, 37));

TEST_F(Upgrade, StampDutyOutBecomesDoubleKeepingItsValues)
{
    QString path = Make(43);
    {
        auto conn = OpenPortfolio(path);
        // The value goes in as a whole number and must come back as 12.0. The second row carries
        // Null, which must not turn into 0.
        conn->Execute("INSERT INTO tblBuy (StampDutyOut) VALUES (?)", {Variant(12)});
        conn->Execute("INSERT INTO tblBuy (StampDutyOut) VALUES (?)", {Variant::Null()});
    }
    // The chain from 44 ends at 47, so the column is read after the later steps have run as well.
    UpdateDB(44, path);
    EXPECT_EQ(Stored(path), "47");
    auto conn = OpenPortfolio(path);
    zv::db::Recordset rs;
    rs.Open("SELECT StampDutyOut FROM tblBuy ORDER BY Buy_ID", *conn, {});
    EXPECT_EQ(rs.Fields("StampDutyOut").FieldKind(), zv::db::Kind::Double);
    EXPECT_EQ(rs.Value("StampDutyOut"), Variant(12.0));
    rs.MoveNext();
    EXPECT_TRUE(rs.Value("StampDutyOut").IsNull());
    // Step 44 works on tblInstruments too; the test of its failure relies on that by taking the
    // table away.
    EXPECT_EQ(Scalar(*conn, "SELECT Multipler FROM tblInstruments WHERE Instrument_ID = 5"), Variant(true));
}

// The rate, the company tax rate and the units of a dividend become Doubles with every value kept: a
// version-45 file's dividend of 5,000 shares at 0.0753 with a company rate of 28 reads back so, a Null
// stays Null, the indexes stay and the key numbers on past the highest it ever gave.
TEST_F(Upgrade, DividendFiguresBecomeDoublesKeepingTheirValues)
{
    QString path = Make(45);
    QStringList indexesBefore;
    {
        auto conn = OpenPortfolio(path);
        // The names are kept in catalogue order, so the comparison after the upgrade also notices
        // a changed order.
        for (const zv::db::Index &i : zv::db::Catalog(*conn).GetTable("tblDividend").Indexes)
            indexesBefore << i.Name;
        // These values fit the older column types exactly: four decimals for the Currency rate and
        // whole numbers for the other two. Any difference afterwards comes from the step.
        conn->Execute("INSERT INTO tblDividend (Distribution_Rate, Company_Percent, No_Shares_Owned) VALUES (?, ?, ?)",
                      {Variant(0.0753), Variant(28), Variant(5000)});
        conn->Execute("INSERT INTO tblDividend (Distribution_Rate) VALUES (?)", {Variant::Null()});
        // This row takes number 3 and is deleted at once, so the highest number given is 3 while
        // the highest present is 2. A rebuilt table that counted from its rows would hand out 3
        // again.
        conn->Execute("INSERT INTO tblDividend (Distribution_Rate) VALUES (?)", {Variant(1.0)});
        conn->Execute("DELETE FROM tblDividend WHERE Dividend_ID = 3");
    }
    UpdateDB(46, path);
    EXPECT_TRUE(ui.Messages().empty()) << MessageTexts().join("\n").toStdString();
    EXPECT_EQ(Stored(path), "47");
    EXPECT_EQ(zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB)->PortfolioFault(path), QString());
    auto conn = OpenPortfolio(path);
    const zv::db::Table dividend = zv::db::Catalog(*conn).GetTable("tblDividend");
    QStringList indexesAfter;
    for (const zv::db::Index &i : dividend.Indexes)
        indexesAfter << i.Name;
    EXPECT_EQ(indexesAfter, indexesBefore);
    EXPECT_TRUE(dividend.FindColumn("Dividend_ID")->AutoIncrement);
    zv::db::Recordset rs;
    rs.Open("SELECT Distribution_Rate, Company_Percent, No_Shares_Owned FROM tblDividend ORDER BY Dividend_ID", *conn,
            {});
    // The recordset stands on the first row here, the one with all three figures; the row with the
    // Null rate comes after MoveNext.
    for (const char *column : {"Distribution_Rate", "Company_Percent", "No_Shares_Owned"})
        EXPECT_EQ(rs.Fields(column).FieldKind(), zv::db::Kind::Double) << column;
    EXPECT_EQ(rs.Value("Distribution_Rate"), Variant(0.0753));
    EXPECT_EQ(rs.Value("Company_Percent"), Variant(28.0));
    EXPECT_EQ(rs.Value("No_Shares_Owned"), Variant(5000.0));
    rs.MoveNext();
    EXPECT_TRUE(rs.Value("Distribution_Rate").IsNull());
    rs.Close();
    // The columns now keep what the older ones could not.
    conn->Execute("INSERT INTO tblDividend (Distribution_Rate, Company_Percent, No_Shares_Owned) VALUES (?, ?, ?)",
                  {Variant(0.075321), Variant(27.5), Variant(35.125)});
    // The rows left from before are 1 and 2, so the new one is the single row above 2. The lookups
    // by Dividend_ID = 4 then prove that number 3 was not given a second time.
    EXPECT_EQ(Count(*conn, "tblDividend", "Dividend_ID > 2"), 1);
    EXPECT_EQ(Scalar(*conn, "SELECT Distribution_Rate FROM tblDividend WHERE Dividend_ID = 4"), Variant(0.075321));
    EXPECT_EQ(Scalar(*conn, "SELECT Company_Percent FROM tblDividend WHERE Dividend_ID = 4"), Variant(27.5));
    EXPECT_EQ(Scalar(*conn, "SELECT No_Shares_Owned FROM tblDividend WHERE Dividend_ID = 4"), Variant(35.125));
}

// A failure part way through the step leaves every column as it was and the file at 45.
TEST_F(Upgrade, AFailedDividendStepLeavesTheFileAt45)
{
    QString path = Make(45);
    {
        auto conn = OpenPortfolio(path);
        conn->Execute("INSERT INTO tblDividend (Distribution_Rate) VALUES (?)", {Variant(0.0753)});
        // The last of the three columns is gone: the first two are retyped before the step fails.
        zv::db::Catalog(*conn).DeleteColumn("tblDividend", "No_Shares_Owned");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(46, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message closes with the number of the step that failed, here 46.
    EXPECT_TRUE(ui.Messages().front().text.endsWith(" Update 46")) << MessageTexts().join("\n").toStdString();
    EXPECT_EQ(Stored(path), "45");
    auto conn = OpenPortfolio(path);
    const zv::db::Table dividend = zv::db::Catalog(*conn).GetTable("tblDividend");
    // Two columns had already been retyped when the third was found missing. Their older kinds
    // show that the rollback covers changes to the table's layout and not just rows and the stamp.
    EXPECT_EQ(dividend.FindColumn("Distribution_Rate")->ColumnKind(), zv::db::Kind::Currency);
    EXPECT_EQ(dividend.FindColumn("Company_Percent")->ColumnKind(), zv::db::Kind::Long);
    // The value is back as a Currency, so it is compared with a Currency and not with a Double.
    EXPECT_EQ(Scalar(*conn, "SELECT Distribution_Rate FROM tblDividend"), Variant(zv::Currency::FromDouble(0.0753)));
}

// The open lots are read through an index of their own, so reading them no longer reads every closed lot
// too: a version-46 file has none and the step makes it; an index of that name the file has already stays.
TEST_F(Upgrade, OpenLotsGetAnIndexOfTheirOwn)
{
    for (const bool already : {false, true}) {
        SCOPED_TRACE(already ? "an index there already" : "no index");
        // Both passes use the same folder, so the second file needs another name.
        QString path = Make(46, already ? "Indexed" : "Trades");
        {
            auto conn = OpenPortfolio(path);
            zv::db::Catalog catalog(*conn);
            // Confirms the starting point: if the builder's version-46 file had the index, the
            // first pass would prove nothing about the step.
            ASSERT_EQ(catalog.GetTable("tblBuy").FindIndex("TradeOpen"), nullptr);
            if (already)
                catalog.AppendIndex("tblBuy", zv::db::Index("TradeOpen", "TradeOpen"));
            conn->Execute("INSERT INTO tblBuy (TradeOpen) VALUES (?)", {Variant(true)});
            conn->Execute("INSERT INTO tblBuy (TradeOpen) VALUES (?)", {Variant(false)});
        }
        UpdateDB(47, path);
        EXPECT_TRUE(ui.Messages().empty()) << MessageTexts().join("\n").toStdString();
        EXPECT_EQ(Stored(path), "47");
        EXPECT_EQ(zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB)->PortfolioFault(path), QString());
        auto conn = OpenPortfolio(path);
        const zv::db::Table buy = zv::db::Catalog(*conn).GetTable("tblBuy");
        // The table stays in a variable because the pointer that FindIndex returns is read over
        // the next lines.
        const zv::db::Index *index = buy.FindIndex("TradeOpen");
        ASSERT_NE(index, nullptr);
        // Fatal, because Columns[0] is read next.
        ASSERT_EQ(index->Columns.size(), 1u);
        EXPECT_EQ(index->Columns[0].Name, "TradeOpen");
        EXPECT_FALSE(index->Unique);
        // Counted without regard to case, so a second index under a differently cased name would
        // also be noticed.
        EXPECT_EQ(
            std::count_if(buy.Indexes.begin(), buy.Indexes.end(),
                          [](const zv::db::Index &i) { return i.Name.compare("TradeOpen", Qt::CaseInsensitive) == 0; }),
            1);
        // One lot went in open and one closed, so a search by the indexed column must find exactly
        // one.
        EXPECT_EQ(Count(*conn, "tblBuy", "TradeOpen = True"), 1);
    }
}

// A column of the file's own whose name holds a placeholder ("x%1") is copied under its name when step 46
// rebuilds the table, with its rule (at most 10 characters) and its value.
TEST_F(Upgrade, AColumnNamedWithAPlaceholderIsRebuiltUnderItsName)
{
    QString path = Make(45);
    {
        auto conn = OpenPortfolio(path);
        // "%1" is what QString::arg replaces. A statement built by one arg call after another
        // would put the next value into the column's own name, and this column brings that out.
        zv::db::Column own("x%1", zv::db::adVarWChar, 10);
        own.Nullable = true;
        zv::db::Catalog(*conn).AppendColumn("tblDividend", own);
        // The brackets quote the name, which the SQL could not take as a plain identifier because
        // of the percent sign.
        conn->Execute("INSERT INTO tblDividend (Distribution_Rate, [x%1]) VALUES (?, ?)",
                      {Variant(0.0753), Variant("kept")});
    }
    UpdateDB(46, path);
    EXPECT_TRUE(ui.Messages().empty()) << MessageTexts().join("\n").toStdString();
    EXPECT_EQ(Stored(path), "47");
    auto conn = OpenPortfolio(path);
    const zv::db::Table dividend = zv::db::Catalog(*conn).GetTable("tblDividend");
    ASSERT_NE(dividend.FindColumn("x%1"), nullptr);
    EXPECT_EQ(dividend.FindColumn("x%1")->DefinedSize, 10);
    EXPECT_EQ(dividend.FindColumn("Distribution_Rate")->ColumnKind(), zv::db::Kind::Double);
    EXPECT_EQ(Scalar(*conn, "SELECT [x%1] FROM tblDividend"), Variant("kept"));
    EXPECT_EQ(Scalar(*conn, "SELECT Distribution_Rate FROM tblDividend"), Variant(0.0753));
    // "eleven char" is 11 characters, one over the limit. The error shows that the rebuilt column
    // kept its length rule as well as its size figure.
    EXPECT_THROW(conn->Execute("UPDATE tblDividend SET [x%1] = ?", {Variant("eleven char")}), zv::Error);
}

// Opens and releases a connection for each count, so a test can check between two upgrade calls
// without holding the file open.
int CountOf(const QString &path, const QString &table, const QString &where)
{
    auto conn = OpenPortfolio(path);
    return Count(*conn, table, where);
}

// A failing step is rolled back to the previous step's stamp; the next opening resumes there.
TEST_F(Upgrade, FailedStepIsRolledBackAndResumed)
{
    QString path = Make(37);
    {
        auto conn = OpenPortfolio(path);
        // Step 40 writes to tblSector, so with the table gone steps 38 and 39 succeed and step 40
        // fails.
        zv::db::Catalog(*conn).DeleteTable("tblSector");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(38, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    const zv::ui::Recorded &m = ui.Messages().front();
    EXPECT_TRUE(m.text.endsWith(" Update 40")) << m.text.toStdString();
    EXPECT_EQ(m.buttons, zv::ui::buttons::OK);
    EXPECT_EQ(m.icon, zv::ui::icon::None);
    // Steps 38 and 39 keep their work: exchanges 52 to 57 are there. Exchange 58 belongs to the
    // failed step and is gone with it.
    EXPECT_EQ(Stored(path), "39");
    for (int id = 52; id <= 57; ++id)
        EXPECT_EQ(CountOf(path, "tblExchanges", QString("Exchange_ID = %1").arg(id)), 1) << id;
    EXPECT_EQ(CountOf(path, "tblExchanges", "Exchange_ID = 58"), 0);
    EXPECT_TRUE(Copies().empty());

    {
        auto conn = OpenPortfolio(path);
        zv::db::Catalog catalog(*conn);
        // The table is put back from the schema together with its indexes, so that the resumed
        // upgrade finds what step 40 needs.
        catalog.AppendTable(schema::MakeTable("tblSector"));
        for (const schema::IndexDef &i : schema::IndexesOf("tblSector"))
            catalog.AppendIndex("tblSector", schema::MakeIndex(i));
    }
    // The stored 39 makes this opening start at step 40, so the earlier steps do not run a second
    // time.
    OpenAsProgram(path);
    EXPECT_EQ(Stored(path), "47");
    // A count of exactly 1 catches both a row that step 40 did not add and one that the resumed
    // run added twice.
    for (int id = 52; id <= 58; ++id)
        EXPECT_EQ(CountOf(path, "tblExchanges", QString("Exchange_ID = %1").arg(id)), 1) << id;
    EXPECT_EQ(CountOf(path, "tblSector", "Sector = 'Indices'"), 1);
    // Still the message of the first failure; the second opening added none.
    EXPECT_EQ(ui.Messages().size(), 1u);
}

// Step 44 has no handler: its failure leaves UpdateDB with nothing of the step kept.
TEST_F(Upgrade, FailureInStep44RaisesWithTheFileAt43)
{
    QString path = Make(43);
    {
        auto conn = OpenPortfolio(path);
        zv::db::Catalog(*conn).DeleteTable("tblInstruments");
    }
    // No reply is queued here. The error must come out of the call itself and no message box may
    // appear.
    EXPECT_NE(zvtest::ErrorOf([&] { UpdateDB(44, path); }), 0);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Stored(path), "43");
    auto conn = OpenPortfolio(path);
    const zv::db::Table buy = zv::db::Catalog(*conn).GetTable("tblBuy");
    // The older kind of StampDutyOut and the missing Picname show that the layout changes of the
    // step are undone along with its rows.
    EXPECT_EQ(buy.FindColumn("StampDutyOut")->ColumnKind(), zv::db::Kind::Long);
    EXPECT_EQ(zv::db::Catalog(*conn).GetTable("tblPic").FindColumn("Picname"), nullptr);
}

// Rows a step adds are looked up first, so an earlier partial run leaves no second copy.
TEST_F(Upgrade, RowsAlreadyThereAreRewrittenNotRepeated)
{
    QString path = Make(37);
    {
        auto conn = OpenPortfolio(path);
        // Exchange 54 and report 27 stand in for rows that an interrupted run left behind, with
        // values that differ from the final ones, so rewriting can be told from skipping.
        conn->Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeCountry, ExchangeName, ExchangeDelay) "
                      "VALUES (54, 'old', 'old', 1)");
        conn->Execute("INSERT INTO tblReports (ShowName, Key) VALUES ('old', '27')");
    }
    OpenAsProgram(path);
    EXPECT_EQ(Stored(path), "47");
    EXPECT_TRUE(ui.Messages().empty());
    auto conn = OpenPortfolio(path);
    EXPECT_EQ(Count(*conn, "tblExchanges", "Exchange_ID = 54"), 1);
    EXPECT_EQ(Scalar(*conn, "SELECT ExchangeName FROM tblExchanges WHERE Exchange_ID = 54"),
              Variant("Commodities -  NYM"));
    EXPECT_EQ(Count(*conn, "tblReports", "Key = '27'"), 1);
    EXPECT_EQ(Scalar(*conn, "SELECT ShowName FROM tblReports WHERE Key = '28'"), Variant("Profit && Loss by Strategy"));
    EXPECT_EQ(Count(*conn, "tblSector", "Sector = 'Indices'"), 1);
}

// The stamp: an empty settings table is left so without a message; a stamp that fails rolls its step back.
TEST_F(Upgrade, VersionStamp)
{
    {
        QString path = Make(41, "Empty");
        // The connection is a temporary that is released at the end of this statement, before the
        // upgrade opens the file.
        OpenPortfolio(path)->Execute("DELETE FROM tblGlobal");
        UpdateDB(42, path);
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_EQ(CountOf(path, "tblGlobal", QString()), 0);
        // With no settings row there is nothing to stamp, yet the rows of step 42 are kept.
        EXPECT_EQ(CountOf(path, "tblReports", "Key = '27'"), 1);
    }
    {
        QString path = Make(41, "NoColumn");
        {
            auto conn = OpenPortfolio(path);
            // Without the column the stamp itself must fail. The version cannot be read back
            // afterwards, so the report row of step 42 serves as the evidence.
            zv::db::Catalog(*conn).DeleteColumn("tblGlobal", "db_version");
        }
        ui.Reply(zv::ui::result::OK);
        UpdateDB(42, path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_TRUE(ui.Messages().front().text.endsWith(" Update Version"));
        // The step had done its work before the stamp failed; the missing row shows that both are
        // undone together.
        EXPECT_EQ(CountOf(path, "tblReports", "Key = '27'"), 0);
    }
}

// Nothing runs and nothing is written for versions outside the table, for versions whose steps this
// release lacks, or for a file the connection cannot open.
TEST_F(Upgrade, BadInputTouchesNothing)
{
    const QString good = Make(41);
    const QByteArray before = Bytes(good);
    struct Case {
        const char *name;
        int version;
        long error;
    };
    // 26 lies just below the first step and 48 just above the last. An error of 0 means the call
    // returns without raising anything.
    const Case cases[] = {{"26", 26, 0}, {"48", 48, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = good;
        EXPECT_EQ(zvtest::ErrorOf([&] { UpdateDB(c.version, path); }), c.error);
        EXPECT_EQ(path, good);
        EXPECT_EQ(Bytes(good), before);
        EXPECT_TRUE(Copies().empty());
    }

    // Has the right ending but no database inside, so the name alone must not get a file accepted.
    const QString text = folder + "Notes.zvd";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a portfolio\n");
    }
    const QString locked = folder + "ReadOnly.zvd";
    ASSERT_TRUE(QFile::copy(good, locked));
    // The owner may read but not write, so the file can be opened and yet not upgraded.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    struct File {
        QString path;
        long error;
    };
    // Each file has its own error number: a missing path, a file that is no database and, unless
    // the test runs as the superuser, one that cannot be written.
    std::vector<File> files = {{folder + "Missing.zvd", zv::db::err::PathNotFound}, {text, zv::db::err::Unspecified}};
    // The superuser writes a read-only file all the same.
    if (geteuid() != 0)
        files.push_back({locked, zv::db::err::FileAccess});
    for (const auto &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        const QByteArray was = Bytes(f.path);
        QString path = f.path;
        EXPECT_EQ(zvtest::ErrorOf([&] { UpdateDB(42, path); }), f.error);
        EXPECT_EQ(Bytes(f.path), was);
        EXPECT_TRUE(Copies().empty());
    }

    // A file another connection holds in a transaction: the upgrade writes nothing and says so.
    {
        const QByteArray was = Bytes(good);
        // This connection stays open with its transaction while the upgrade tries the same file.
        // It must roll back before the bytes and the stamp are read again.
        auto holder = OpenPortfolio(good);
        holder->BeginTrans();
        QString path = good;
        EXPECT_NE(zvtest::ErrorOf([&] { UpdateDB(42, path); }), 0);
        holder->RollbackTrans();
        EXPECT_EQ(Bytes(good), was);
        EXPECT_EQ(Stored(good), "41");
        EXPECT_TRUE(Copies().empty());
    }
    // In all the cases above the failure goes to the caller as an error or to nobody, not to a
    // message box.
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Upgrade, ChainEnds)
{
    // Each pair is the first step asked for and the last step of its chain; 0 means there is no
    // such step. There are four chains, 27 to 37, 38 to 42, 43 alone and 44 to 47, and one may be
    // entered at any step, as 36 still ends at 37.
    const std::pair<int, int> ends[] = {{26, 0},  {27, 37}, {36, 37}, {37, 37}, {38, 42}, {41, 42}, {42, 42},
                                        {43, 43}, {44, 47}, {45, 47}, {46, 47}, {47, 47}, {48, 0}};
    for (const auto &[first, last] : ends)
        EXPECT_EQ(clsUpdate::ChainEnd(first), last) << first;
}

// The copy kept before a chain that drops older data: the file byte for byte, never over another copy.
TEST_F(Upgrade, KeepCopy)
{
    const QString path = Make(41);
    // The version argument goes into the name alone: this file is at 41, yet the copy is called
    // v36.
    const QString first = clsUpdate::KeepCopy(path, 36);
    EXPECT_EQ(first, folder + "Trades.v36.zvb");
    EXPECT_EQ(Bytes(first), Bytes(path));
    // The same bytes again (an upgrade that failed and is tried at the next opening): the copy kept stands.
    EXPECT_EQ(clsUpdate::KeepCopy(path, 36), first);
    // One changed field makes the bytes differ from the copy already kept, so the next copy needs
    // a free name and gets " (2)".
    OpenPortfolio(path)->Execute("UPDATE tblGlobal SET Yourname = 'Changed'");
    EXPECT_EQ(clsUpdate::KeepCopy(path, 36), folder + "Trades.v36 (2).zvb");
    EXPECT_EQ(Bytes(folder + "Trades.v36 (2).zvb"), Bytes(path));

    // No copy of a file that cannot be read: 75, and nothing is left behind.
    EXPECT_EQ(zvtest::ErrorOf([&] { clsUpdate::KeepCopy(folder + "Gone.zvd", 26); }), zv::db::err::FileAccess);
    // The numbered copy comes first in the sorted list because a space sorts before a full stop.
    EXPECT_EQ(Copies(), QStringList({"Trades.v36 (2).zvb", "Trades.v36.zvb"}));
}

// ---- steps 28 to 37 ------------------------------------------------------------------------------

Variant Money(double v)
{
    // Builds amounts as Currency, which keeps four decimals, enough to tell a tax of 0.905 from
    // 0.91.
    return Variant(zv::Currency::FromDouble(v));
}

// The tax held in fees is worked out only where a trade has none; the opening side rounds the tax,
// the closing side the net amount, halves to even.
TEST_F(Upgrade, Step35WorksOutTheTaxHeldInFees)
{
    const Variant null = Variant::Null();
    struct Case {
        const char *name;
        Variant rate; // Empty: the trade has no broker
        Variant gst, ochIn, brokerageIn;
        // A closing tax of Null is worked out whether or not the trade is open. A closing tax of 0
        // is worked out only once the trade is closed: "taxes kept" is open and stays at 0,
        // "closed at 0" becomes 2.72.
        Variant gstOut, open, ochOut, brokerageOut;
        // A rate of -100 makes the divisor 1 + rate / 100 zero, so both taxes stay Null, as they
        // do for a trade without a broker. A broker whose rate is Null gives 0 instead.
        Variant expectedGst, expectedGstOut;
    };
    // The fee includes the tax. At 10 percent 10.005 holds 10.005 / 11 = 0.9095, so the opening
    // side gives 0.91. The closing side rounds the net amount, 10.005 / 1.1 = 9.0955 to 9.10, and
    // takes 10.005 - 9.10 = 0.905. For 29.95 both ways agree: 2.7227 rounds to 2.72, and 29.95 -
    // 27.23 is 2.72 too. A Null fee counts as nothing.
    const Case cases[] = {
        {"rate 10, 29.95", Variant(10.0), null, Money(0), Money(29.95), null, Variant(true), Money(0), Money(29.95),
         Money(2.72), Money(2.72)},
        {"rate 10, 10.005", Variant(10.0), Money(0), Money(10.005), null, null, Variant(false), Money(10.005), null,
         Money(0.91), Money(0.905)},
        {"no rate", null, null, Money(0), Money(29.95), null, Variant(false), Money(0), Money(29.95), Money(0),
         Money(0)},
        {"taxes kept", Variant(10.0), Money(5), Money(29.95), null, Money(0), Variant(true), Money(29.95), null,
         Money(5), Money(0)},
        {"closed at 0", Variant(10.0), null, null, null, Money(0), Variant(false), Money(0), Money(29.95), Money(0),
         Money(2.72)},
        {"rate -100", Variant(-100.0), null, Money(0), Money(29.95), null, Variant(false), Money(0), Money(29.95), null,
         null},
        {"no broker", Variant(), null, Money(0), Money(29.95), null, Variant(false), Money(0), Money(29.95), null,
         null},
    };
    QString path = Make(34);
    {
        auto conn = OpenPortfolio(path);
        for (const Case &c : cases) {
            Variant broker = null;
            // Empty and Null mean different things here: Empty leaves the trade without a broker,
            // while Null makes a broker that has no rate.
            if (!c.rate.IsEmpty()) {
                conn->Execute("INSERT INTO tblBroker (CompanyName, Taxrate) VALUES (?, ?)", {Variant(c.name), c.rate});
                broker = Scalar(*conn, "SELECT Broker_ID FROM tblBroker WHERE CompanyName = ?", {Variant(c.name)});
            }
            // OptionCode carries the case's name, by which the checks below find the row again.
            conn->Execute(
                "INSERT INTO tblBuy (OptionCode, Broker_ID, GST, OCHFees, BrokerageIn, GST_Out, [Open], "
                "OCH_Out, BrokerageOut) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {Variant(c.name), broker, c.gst, c.ochIn, c.brokerageIn, c.gstOut, c.open, c.ochOut, c.brokerageOut});
        }
    }
    ui.Reply(zv::ui::result::OK);
    // The chain runs on to 37, which is why one message must be answered and the stamp below is 37
    // and not 35.
    UpdateDB(35, path);
    EXPECT_EQ(Stored(path), "37");
    auto conn = OpenPortfolio(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scalar(*conn, "SELECT GST FROM tblBuy WHERE OptionCode = ?", {Variant(c.name)}), c.expectedGst);
        EXPECT_EQ(Scalar(*conn, "SELECT GST_Out FROM tblBuy WHERE OptionCode = ?", {Variant(c.name)}),
                  c.expectedGstOut);
    }
}

// What step 37 carries over from the older tables, and what it sets on every row.
TEST_F(Upgrade, Step37CarriesTheOlderRowsOver)
{
    QString path = Make(36);
    {
        auto conn = OpenPortfolio(path);
        // The prefix decides the exchange: "1", "0" and Null become 8, "3" becomes 1 and "2" ends
        // as Null. The last code has 12 characters and is cut to 10.
        const std::pair<const char *, Variant> codes[] = {{"ONE", Variant("1")},  {"THREE", Variant("3")},
                                                          {"ZERO", Variant("0")}, {"NONE", Variant::Null()},
                                                          {"TWO", Variant("2")},  {"ABCDEFGHIJKL", Variant("1")}};
        for (const auto &[code, prefix] : codes)
            conn->Execute("INSERT INTO tblCodes (Code, exchange_prefix, Sector_ID) VALUES (?, ?, 4)",
                          {Variant(code), prefix});
        // Trash turns into its opposite: a broker marked True must come out with Active false.
        conn->Execute("INSERT INTO tblBroker (CompanyName, Trash) VALUES ('gone', True)");
        conn->Execute("INSERT INTO tblBroker (CompanyName, Trash) VALUES ('kept', False)");
        // The account numbers 5, 3 and 2 in these rows differ from 1 on purpose, so that the move
        // of every row to account 1 can be seen.
        conn->Execute("INSERT INTO tblBuy (OptionCode, Account_ID, Type, [Open]) VALUES ('T', 5, 7, True)");
        conn->Execute("INSERT INTO tblLog (Description, Account_ID, Type) VALUES ('typed', 3, 4)");
        conn->Execute("INSERT INTO tblLog (Description, Account_ID) VALUES ('untyped', 3)");
        conn->Execute("INSERT INTO tblBank (Trans_ID, Account_ID, Dividend, GST_Payment) VALUES ('B', 2, 1, 0)");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(37, path);
    EXPECT_EQ(Stored(path), "37");
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message names the code before and after shortening, so the user can find it again.
    EXPECT_TRUE(ui.Messages().front().text.contains("shortened: ABCDEFGHIJKL to ABCDEFGHIJ."))
        << ui.Messages().front().text.toStdString();

    auto conn = OpenPortfolio(path);
    const std::pair<const char *, Variant> exchanges[] = {{"ONE", Variant(8)},      {"THREE", Variant(1)},
                                                          {"ZERO", Variant(8)},     {"NONE", Variant(8)},
                                                          {"TWO", Variant::Null()}, {"ABCDEFGHIJ", Variant(8)}};
    for (const auto &[code, exchange] : exchanges) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Scalar(*conn, "SELECT exchange_ID FROM tblCodes WHERE Code = ?", {Variant(code)}), exchange);
    }
    // The codes went in with Sector_ID 4; no row may still carry it afterwards.
    EXPECT_EQ(Count(*conn, "tblCodes", "Sector_ID <> 0 OR Active <> False"), 0);
    EXPECT_EQ(Scalar(*conn, "SELECT Active FROM tblBroker WHERE CompanyName = 'gone'"), Variant(false));
    EXPECT_EQ(Scalar(*conn, "SELECT Active FROM tblBroker WHERE CompanyName = 'kept'"), Variant(true));
    // Type 7 comes back as Instrument_ID and Open as TradeOpen, while account, finance and system
    // are set to 1.
    EXPECT_EQ(Count(*conn, "tblBuy",
                    "Account_ID = 1 AND Finance_ID = 1 AND System_ID = 1 AND Instrument_ID = 7 AND "
                    "TradeOpen = True"),
              1);
    EXPECT_EQ(Scalar(*conn, "SELECT Transaction_Type_ID FROM tblLog WHERE Description = 'typed'"), Variant(4));
    // A ledger row without a type must stay Null and not receive a default.
    EXPECT_TRUE(Scalar(*conn, "SELECT Transaction_Type_ID FROM tblLog WHERE Description = 'untyped'").IsNull());
    EXPECT_EQ(Count(*conn, "tblLog", "Account_ID <> 1"), 0);
    EXPECT_EQ(Scalar(*conn, "SELECT Account_ID FROM tblBank WHERE Trans_ID = 'B'"), Variant(1));
    // The rows now point to account 1, so that account has to exist.
    EXPECT_EQ(Scalar(*conn, "SELECT Accountname FROM tblAccount WHERE Account_ID = 1"), Variant("Default Account"));

    zv::db::Catalog catalog(*conn);
    EXPECT_EQ(catalog.GetTable("tblType_Dividend_Status").Indexes.size(), 1u);
    EXPECT_EQ(catalog.GetTable("tblCodes").Columns.back().Name, "Code");
    // The index "Split_ID" of the ledger is over Code_Split_ID.
    conn->Execute("INSERT INTO tblLog (Description, Code_Split_ID) VALUES ('split', 7)");
    zv::db::Recordset rs;
    // Seek works on the named index of a table opened directly, so the index is set before Open
    // and adCmdTableDirect is passed. If Split_ID lay over another column, the search for 7 would
    // end at Eof.
    rs.SetIndex("Split_ID");
    rs.Open("tblLog", *conn, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    rs.Seek(Variant(7));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Value("Description"), Variant("split"));
}

// A failing step 37 is rolled back whole: the file keeps its older layout and version.
TEST_F(Upgrade, Step37FailureLeavesTheOlderLayout)
{
    struct Case {
        const char *name;
        // Changes the version-36 file so that step 37 cannot succeed.
        std::function<void(zv::db::Connection &)> plant;
        // A part of the message that must name the cause, the missing table or the two codes in
        // conflict.
        const char *said;
    };
    const Case cases[] = {
        {"NoExchange", [](zv::db::Connection &c) { zv::db::Catalog(c).DeleteTable("tblExchange"); }, "tblExchange"},
        {"SameCodes",
         [](zv::db::Connection &c) {
             // Cut to ten characters the first code is ABCDEFGHIJ, which equals the second when
             // case is ignored.
             c.Execute("INSERT INTO tblCodes (Code) VALUES ('ABCDEFGHIJKL')");
             c.Execute("INSERT INTO tblCodes (Code) VALUES ('abcdefghij')");
         },
         "The codes ABCDEFGHIJKL and abcdefghij would both become"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = Make(36, c.name);
        // The connection ends with this statement, so the planted change is in the file and
        // nothing holds it when the upgrade starts.
        c.plant(*OpenPortfolio(path));
        ui.Reply(zv::ui::result::OK);
        UpdateDB(37, path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        const QString text = ui.Messages().front().text;
        // The text is copied before the recorder is emptied; without clearing, the second pass
        // would count two messages.
        ui.Clear();
        EXPECT_TRUE(text.contains(" Update 37")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
        EXPECT_EQ(Stored(path), "36");
        auto conn = OpenPortfolio(path);
        zv::db::Catalog catalog(*conn);
        EXPECT_TRUE(catalog.HasTable("tblCategory"));
        // tblExchange and tblExchanges are two tables: the first belongs to the older layout, the
        // second is made by step 37 and must be gone again.
        EXPECT_FALSE(catalog.HasTable("tblExchanges"));
        EXPECT_TRUE(catalog.GetTable("tblCodes").FindColumn("exchange_prefix"));
    }
}

// A failing step stops the chain with its number; the steps before it keep their stamps, and rows a
// step adds are rewritten when they are there already.
TEST_F(Upgrade, FailureInTheOlderChainStopsAtItsStep)
{
    QString path = Make(30);
    {
        auto conn = OpenPortfolio(path);
        // Step 31 writes report rows with this column, so its loss stops the chain at the very
        // first step.
        zv::db::Catalog(*conn).DeleteColumn("tblReports", "HasDiary_ID");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(31, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // More text follows the step number here, unlike the messages of the later chains, which end
    // with it.
    EXPECT_TRUE(ui.Messages().front().text.contains(" Update 31\r\n")) << ui.Messages().front().text.toStdString();
    EXPECT_EQ(Stored(path), "30");
    EXPECT_EQ(CountOf(path, "tblReports", "Key = '20' OR Key = '21'"), 0);
    ui.Clear();

    {
        auto conn = OpenPortfolio(path);
        // The missing column is given back, and a row with key 20 is put in the way of step 31 to
        // see whether it is rewritten or doubled.
        zv::db::Catalog(*conn).AppendColumn("tblReports", zv::db::Column("HasDiary_ID", zv::db::adBoolean));
        conn->Execute("INSERT INTO tblReports (ShowName, Key) VALUES ('old', '20')");
        // Step 37 is stopped so that the catalogue of steps 31 to 36 stays to be read.
        zv::db::Catalog(*conn).DeleteTable("tblExchange");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(31, path);
    // The chain gets through step 36 and stops at the missing tblExchange, so the file keeps that
    // stamp.
    EXPECT_EQ(Stored(path), "36");
    auto conn = OpenPortfolio(path);
    // One row for each key: the planted '20' has not led to a second one.
    for (const char *key : {"17", "18", "19", "20", "21", "22", "23"})
        EXPECT_EQ(Count(*conn, "tblReports", QString("Key = '%1'").arg(key)), 1) << key;
    EXPECT_EQ(Scalar(*conn, "SELECT ShowName FROM tblReports WHERE Key = '20'"), Variant("Watch List"));
    EXPECT_EQ(Scalar(*conn, "SELECT ShowName FROM tblReports WHERE Key = '19'"), Variant("Trade planner"));
    EXPECT_EQ(Scalar(*conn, "SELECT level FROM tblReports WHERE Key = '4'"), Variant(3));
    EXPECT_EQ(Scalar(*conn, "SELECT ShowName FROM tblReports WHERE Key = '14'"), Variant("Trading overview"));
}

// Step 28 re-cases the captions; an empty or Null caption is left as it is.
TEST_F(Upgrade, Step28RecasesCaptions)
{
    QString path = Make(27);
    {
        auto conn = OpenPortfolio(path);
        conn->Execute("INSERT INTO tblReports (ShowName, Key) VALUES ('x', '90')");
        conn->Execute("INSERT INTO tblReports (ShowName, Key) VALUES ('', '91')");
        conn->Execute("INSERT INTO tblReports (Key) VALUES ('92')");
        // Makes step 37 fail. It would rewrite the report catalogue, and the captions set by step
        // 28 could no longer be read.
        zv::db::Catalog(*conn).DeleteTable("tblExchange");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(28, path);
    EXPECT_EQ(Stored(path), "36");
    auto conn = OpenPortfolio(path);
    // The planted captions cover a single letter, the empty text and Null; key 1 is a caption that
    // the file brought with it.
    const std::pair<const char *, Variant> captions[] = {
        {"1", Variant("Ex-dividend dates")}, {"90", Variant("X")}, {"91", Variant("")}, {"92", Variant::Null()}};
    for (const auto &[key, caption] : captions)
        EXPECT_EQ(Scalar(*conn, "SELECT ShowName FROM tblReports WHERE Key = ?", {Variant(key)}), caption) << key;
}

// Old layout files go only from a folder that belongs to the portfolio; the saved window placements go,
// their key stays.
TEST_F(Upgrade, OlderLayoutsAndWindowPlacementsAreRemoved)
{
    // This folder bears the portfolio's own name, Trades/Trades.zvd, whereas the other file lies
    // in a folder with another name, whose layouts may belong to something else.
    const QString own = dir.path() + "/Trades/";
    QDir().mkpath(own + "Layouts/Kept");
    QDir().mkpath(folder + "Layouts");
    const QStringList ownFiles = {own + "Layouts/Banking.zsf", own + "Layouts/Trades.zsf",
                                  own + "Layouts/Kept/Grid.zsf"};
    const QStringList sharedFiles = {folder + "Layouts/Banking.zsf", folder + "Layouts/Trades.zsf"};
    for (const QString &f : ownFiles + sharedFiles) {
        QFile file(f);
        // Opening for writing creates the file; the test asks only whether it exists, so it stays
        // empty.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString placements = "Software\\Zorvane Software\\Zorvane\\Window Startup";
    for (const char *window : {"frmTrade", "frmCash"})
        ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::CurrentUser, placements + "\\" + window, "Top", "10"));

    // Named by hand, since Make can place a file in `folder` alone.
    QString inOwn = own + "Trades.zvd";
    zvtest::MakePortfolioOfVersion(inOwn, 29);
    QString shared = Make(29);
    for (QString *path : {&inOwn, &shared}) {
        ui.Reply(zv::ui::result::OK);
        UpdateDB(30, *path);
        EXPECT_EQ(Stored(*path), "37");
    }
    EXPECT_FALSE(QFile::exists(ownFiles[0]));
    EXPECT_FALSE(QFile::exists(ownFiles[1]));
    // The removal does not go into subfolders: the layout under Kept stays.
    EXPECT_TRUE(QFile::exists(ownFiles[2]));
    for (const QString &f : sharedFiles)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(zv::reg::KeyExists(zv::reg::Hive::CurrentUser, placements));
    // Both window keys are gone while their parent still exists, so the list of its subkeys is
    // empty.
    EXPECT_EQ(zv::reg::SubKeys(zv::reg::Hive::CurrentUser, placements), QStringList());
}

// The library's registry routines over the settings store.
TEST_F(Upgrade, RegistryRoutines)
{
    using zv::reg::Value;
    const QString key = "Software\\Test";
    // The binary value starts with a zero byte, so its length of 4 is given; taken as a C string
    // it would be empty.
    const std::pair<const char *, Value> values[] = {
        {"text", Value::String("abc")},
        {"empty", Value::Raw(zv::reg::Type::String, QByteArray())},
        {"binary", Value::Binary(QByteArray("\x00\x05\x0a\xff", 4))},
        {"number", Value::DWord(0xFFFFFFFEu)},
        {"list", Value::MultiString({"a", "b"})},
        {"expand", Value::ExpandString("%ZV_TEST_EXPAND%/x")},
        {"wide", Value::QWord(1)},
    };
    for (const auto &[name, value] : values)
        ASSERT_TRUE(zv::reg::SetValue(zv::reg::Hive::CurrentUser, key, name, value));
    ASSERT_TRUE(zv::reg::CreateKey(zv::reg::Hive::CurrentUser, key + "\\Sub"));
    // The value stored as %ZV_TEST_EXPAND%/x must come back as home/x, with the variable filled in
    // at reading time.
    qputenv("ZV_TEST_EXPAND", "home");

    upgrade::clsReg reg;
    // A DWord is read as signed, so 0xFFFFFFFE gives -2. A list is joined with commas, and the
    // QWord gives an Empty value while its name is still listed.
    const Variant expected[] = {Variant("abc"),    Variant(""), Variant("00 05 A FF"), Variant(-2), Variant("a,b"),
                                Variant("home/x"), Variant()};
    // The key is passed with a closing backslash here and without one in the calls below; both
    // forms must work.
    const auto listed = reg.EnumRegistryValues(upgrade::HKEY_CURRENT_USER, key + "\\");
    // Fatal, because the loop reads one listed entry for each value.
    ASSERT_EQ(listed.size(), qsizetype(std::size(values)));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].first);
        EXPECT_EQ(listed[i][0], Variant(values[i].first));
        EXPECT_EQ(listed[i][1], expected[i]);
    }
    EXPECT_EQ(reg.EnumRegistryKeys(upgrade::HKEY_CURRENT_USER, key), QStringList{"Sub"});
    EXPECT_TRUE(reg.EnumRegistryKeys(upgrade::HKEY_CURRENT_USER, key + "\\Missing").isEmpty());
    EXPECT_TRUE(reg.EnumRegistryValues(upgrade::HKEY_CURRENT_USER, key + "\\Sub").isEmpty());
    // An empty key name stands for the top of the hive.
    EXPECT_TRUE(reg.EnumRegistryKeys(upgrade::HKEY_CURRENT_USER, "").contains("Software"));

    // KeyExists takes no arguments and works from these three fields. KeyRoot ends in a backslash
    // because Subkey follows it directly.
    reg.hkey = upgrade::HKEY_CURRENT_USER;
    reg.KeyRoot = key + "\\";
    reg.Subkey = "Sub";
    EXPECT_TRUE(reg.KeyExists());
    EXPECT_EQ(reg.DeleteKey("Sub"), 0);
    EXPECT_FALSE(reg.KeyExists());
    // Deleting a key that is already gone also returns 0, so callers need not ask first.
    EXPECT_EQ(reg.DeleteKey("Sub"), 0);

    // TrimNull returns the part before the null character and also cuts the string it was given,
    // so both are checked. A text without a null comes back unchanged.
    QString text = QString("ab") + QChar(0) + "cd";
    EXPECT_EQ(upgrade::clsReg::TrimNull(text), "ab");
    EXPECT_EQ(text, "ab");
    QString plain = "plain";
    EXPECT_EQ(upgrade::clsReg::TrimNull(plain), "plain");
}

TEST_F(Upgrade, MyDocumentsPath)
{
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, dir.path());
    EXPECT_EQ(upgrade::GetMyDocumentsPath(), dir.path());
    // A folder that does not exist gives a fixed sentence in place of a path, so a caller has to
    // compare before using the result.
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, dir.path() + "/Missing");
    EXPECT_EQ(upgrade::GetMyDocumentsPath(), "Folder Does Not Exist");
    // The folder setting outlives this test, so it is put back; the checks above do not end the
    // test early and this line is reached.
    zv::ui::ResetFolderPaths();
}

// ---- step 27 -------------------------------------------------------------------------------------

class Step27 : public Upgrade {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it prepares the settings store and the library that
        // the rest of each test uses.
        Upgrade::SetUp();
        documents = dir.path() + "/Docs";
        QDir().mkpath(documents);
        zv::ui::SetFolderPath(zv::ui::Folder::Documents, documents);
        // The root is not created here. Step 27 has to make it, and one test puts a file in its
        // place to make that fail.
        root = documents + "/My Zorvane Portfolio/";
    }
    void TearDown() override
    {
        // The hook is static and would otherwise act in the next test as well. The base tear-down
        // runs last, after what this class added is undone.
        clsUpdate::AfterRelocationCopy = nullptr;
        zv::ui::ResetFolderPaths();
        Upgrade::TearDown();
    }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT in a helper ends the helper and marks the test as failed, but the test
        // body goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A screen-shot row; `inside` is stored in the row's own picture column.
    static void Picture(zv::db::Connection &c, int id, const QString &filePath, const QByteArray &inside = {})
    {
        // The id is given and not left to the table, so the checks can ask for a picture by a
        // known number.
        c.Execute("INSERT INTO tblPic (Pic_ID, FilePath) VALUES (?, ?)", {Variant(id), Variant(filePath)});
        if (!inside.isEmpty())
            zv::db::WriteBytes(c, "tblPic", "Pic", "Pic_ID", Variant(id), inside);
    }
    // A version-26 file names a screen shot in at most 100 characters, so a test whose full paths lie in a
    // deeper temporary folder cannot make its file and is skipped.
    static bool Storable(std::initializer_list<QString> paths)
    {
        return std::all_of(paths.begin(), paths.end(), [](const QString &p) { return p.size() <= 100; });
    }
    // Stops the chain after step 27: step 28 cannot find the catalogue.
    static void StopAt28(zv::db::Connection &c) { zv::db::Catalog(c).DeleteTable("tblReports"); }
    // The title appears twice, as the folder and as the file: "Trades" gives Trades/Trades.zvd
    // under the root.
    QString Moved(const QString &title = "Trades") const { return root + title + "/" + title + ".zvd"; }

    QString documents, root;
};

// A version-26 file ends as a new file does, in its own folder under the root with its screen shots.
TEST_F(Step27, Version26EndsAsANewFileInItsFolderUnderTheRoot)
{
    QString path = Make(26);
    // The portfolio's own, in its folder and its screen-shot folder: moved.
    const QString chart = folder + "chart1.jpg", wide = folder + "Screen Shots/wide.jpeg";
    // Asked before any file is written, so a skipped test leaves no work half done.
    if (!Storable({chart, folder + "notes.txt", dir.path() + "/Letters/letter.doc"}))
        GTEST_SKIP() << "the temporary folder is too deep for a version-26 file's paths";
    Write(chart, "first chart");
    // A second picture of the same name in another folder; both must end in one folder, so one of
    // them has to be renamed.
    Write(dir.path() + "/Other/chart1.jpg", "second chart");
    Write(wide, "wide");
    const QString letter = dir.path() + "/Letters/letter.doc";
    Write(letter, "a letter");
    Write(folder + "notes.txt", "notes");
    {
        auto conn = OpenPortfolio(path);
        Picture(*conn, 1, chart);
        Picture(*conn, 2, dir.path() + "/Other/chart1.jpg"); // the same name: numbered
        Picture(*conn, 3, "Screen Shots\\wide.jpeg");
        Picture(*conn, 4, "C:\\Shots\\kept.bmp", "picture kept in the row"); // its file is gone
        Picture(*conn, 5, "C:\\Shots\\lost.jpg"); // gone, and nothing kept
        Picture(*conn, 6, "noextension");
        Picture(*conn, 7, letter); // a user's document elsewhere: left, its row unchanged
        Picture(*conn, 8, folder + "notes.txt"); // not a picture even in the portfolio's folder
    }
    // Read after the rows are in and the connection is closed, since this is the state the kept
    // copy must match.
    const QByteArray before = Bytes(path);
    const QString fresh = folder + "New.zvd";
    refdata::MakeDefaultPortfolio(fresh);

    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    // The path variable itself must have been changed to the new place.
    EXPECT_EQ(path, Moved());
    EXPECT_EQ(Stored(path), "47");
    ASSERT_EQ(ui.Messages().size(), 1u) << MessageTexts().join("\n").toStdString();
    EXPECT_TRUE(ui.Messages().front().text.startsWith("Your Portfolio has been updated to version 4.1."));
    EXPECT_TRUE(ui.Messages().front().text.contains(
        "\r\nThese screen shots lie outside the portfolio's folder and its Screen Shots folder, and were copied, not "
        "moved: " +
        dir.path() +
        "/Other/chart1.jpg.\r\nThese files named as screen shots are not pictures and were left where they are: " +
        letter + ", " + folder + "notes.txt.\r\n"))
        << ui.Messages().front().text.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "Trades.zvd"));
    // The copy stays in the folder the portfolio came from, while the portfolio has left it.
    EXPECT_EQ(Copies(), QStringList{"Trades.v26.zvb"});
    EXPECT_EQ(Bytes(folder + "Trades.v26.zvb"), before);
    for (const char *layout : {"Banking.zsf", "Optionsgrid.zsf", "Reconcilegrid.zsf", "StrategyGrid.zsf"})
        EXPECT_FALSE(QFile::exists(folder + layout)) << layout;
    // Directly under the root there must be no portfolio or .bkp file; the portfolio belongs in
    // its own folder one level down.
    EXPECT_TRUE(QDir(root).entryList({"*.zvd", "*.bkp"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(root + "Trades/Compact.zvd"));

    const QString shots = root + "Trades/Screen Shots/";
    // Empty bytes mean that no file is expected. Rows 5 and 6 had no picture to bring, yet their
    // path is still cut down to the bare name.
    const std::tuple<int, const char *, QByteArray> expected[] = {
        {1, "chart1.jpg", "first chart"},
        {2, "chart1 (2).jpg", "second chart"},
        {3, "wide.jpeg", "wide"},
        {4, "kept.bmp", "picture kept in the row"},
        {5, "lost.jpg", {}},
        {6, "noextension", {}},
    };
    auto conn = OpenPortfolio(path);
    for (const auto &[id, name, bytes] : expected) {
        EXPECT_EQ(Scalar(*conn, "SELECT FilePath FROM tblPic WHERE Pic_ID = ?", {Variant(id)}), Variant(name)) << id;
        // Compares existence with whether bytes are expected, so a stray empty file for rows 5 and
        // 6 would fail.
        EXPECT_EQ(QFile::exists(shots + name), !bytes.isEmpty()) << name;
        EXPECT_EQ(Bytes(shots + name), bytes) << name;
    }
    EXPECT_EQ(Scalar(*conn, "SELECT FilePath FROM tblPic WHERE Pic_ID = 7"), Variant(letter));
    EXPECT_EQ(Scalar(*conn, "SELECT FilePath FROM tblPic WHERE Pic_ID = 8"), Variant(folder + "notes.txt"));
    // Pictures from the portfolio's own folders have been moved, so the originals are gone; the
    // one under Other was copied and must still be whole.
    for (const QString &old : {chart, wide})
        EXPECT_FALSE(QFile::exists(old)) << old.toStdString();
    EXPECT_EQ(Bytes(dir.path() + "/Other/chart1.jpg"), "second chart");
    EXPECT_EQ(Bytes(letter), "a letter");
    EXPECT_EQ(Bytes(folder + "notes.txt"), "notes");
    // Lets go of the file before ExpectAsNewFile opens it several times more.
    conn.reset();

    ExpectAsNewFile(path, fresh, 26);
}

// Bank lines, ledger lines, brokers and codes as the older columns say.
TEST_F(Step27, DataMovesIntoTheNewColumns)
{
    QString path = Make(26);
    const Variant null = Variant::Null();
    // Old bank amounts with the Trans_Type expected from them.
    struct Bank {
        Variant interest, fees, credit, debit;
        int type; // 0: left Null
    };
    // Interest comes first and gives 3 even with fees beside it; fees alone give 4. Otherwise a
    // credit gives 1 and a debit 2, also a negative one beside a credit of 0. A line with no
    // amounts, or with both credit and debit, stays Null.
    const Bank bank[] = {
        {Money(5), Money(2), null, null, 3},   {null, Money(2), null, null, 4},       {null, null, Money(100), null, 1},
        {null, null, null, Money(40), 2},      {null, null, Money(0), Money(-40), 2}, {null, null, null, null, 0},
        {null, null, Money(100), Money(5), 0},
    };
    struct Ledger {
        Variant interest, fees, credit, debit, bankId, open, close;
        int type; // 0: none
    };
    // Interest gives 3 and fees 4. Other lines need a link: with a bank id a credit gives 1 and a
    // debit 2, and with the id of an opening or closing trade the type is 8. The last line has an
    // amount but no link and gets no type.
    const Ledger ledger[] = {
        {Money(1), null, null, null, null, null, null, 3},
        {null, Money(1), null, null, null, null, null, 4},
        {null, null, Money(100), Money(0), Variant(3), null, null, 1},
        {null, null, Money(0), Money(50), Variant(3), null, null, 2},
        {null, null, Money(100), Money(0), null, Variant(7), null, 8},
        {null, null, Money(100), Money(0), null, null, Variant(9), 8},
        {null, null, Money(100), Money(0), null, null, null, 0},
    };
    {
        auto conn = OpenPortfolio(path);
        // Ids run from 1 while the array runs from 0, so line i is found again under i + 1.
        for (size_t i = 0; i < std::size(bank); ++i)
            conn->Execute("INSERT INTO tblBank (Bank_ID, Interest, Fees, Credit, Debit) VALUES (?, ?, ?, ?, ?)",
                          {Variant(int(i + 1)), bank[i].interest, bank[i].fees, bank[i].credit, bank[i].debit});
        for (size_t i = 0; i < std::size(ledger); ++i) {
            const Ledger &l = ledger[i];
            conn->Execute("INSERT INTO tblLog (log_ID, Interest, Fees, Credit, Debit, Bank_ID, Trade_IDOpen, "
                          "Trade_IDCLose) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                          {Variant(int(i + 1)), l.interest, l.fees, l.credit, l.debit, l.bankId, l.open, l.close});
        }
        // The global rate has to arrive as the Taxrate of the broker inserted next.
        conn->Execute("UPDATE tblGlobal SET GSTRate = 12.5");
        conn->Execute("INSERT INTO tblBroker (Broker_ID, CompanyName, [%Fee], OCH_Stock) VALUES (1, 'b', 0.1, 0.25)");
        // Two codes that differ in case alone. The checks expect style 1 for the first and 0 for
        // the second, so the step must compare with case.
        conn->Execute("INSERT INTO tblCodes (Code_ID, Code) VALUES (1, 'XJO')");
        conn->Execute("INSERT INTO tblCodes (Code_ID, Code) VALUES (2, 'xjo')");
        conn->Execute("INSERT INTO tblBuy (Buy_ID, OptionPrice, soldoptionPrice, NumberOfContracts, "
                      "NumerOfContractSold, SharesinOption) VALUES (1, 0.5, 0.75, 10, 4, 1000)");
        StopAt28(*conn);
    }
    ui.Reply(zv::ui::result::OK);
    // Step 28 then fails, as StopAt28 arranged, which leaves the columns of step 27 as that step
    // made them.
    UpdateDB(27, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The failure of step 28 is said, not passed over.
    EXPECT_TRUE(ui.Messages().front().text.contains(" Update 27")) << MessageTexts().join("\n").toStdString();
    // Fatal, because everything below opens the file at its new place.
    ASSERT_EQ(path, Moved());
    EXPECT_EQ(Stored(path), "27");

    auto conn = OpenPortfolio(path);
    for (size_t i = 0; i < std::size(bank); ++i) {
        const Variant t = Scalar(*conn, "SELECT Trans_Type FROM tblBank WHERE Bank_ID = ?", {Variant(int(i + 1))});
        // Null is read as 0, which the table uses for a line that gets no type.
        EXPECT_EQ(t.IsNull() ? 0 : zv::CLng(t), bank[i].type) << "bank line " << i + 1;
        EXPECT_EQ(Scalar(*conn, "SELECT GST_Payment FROM tblBank WHERE Bank_ID = ?", {Variant(int(i + 1))}), Money(0));
    }
    for (size_t i = 0; i < std::size(ledger); ++i) {
        const Variant t = Scalar(*conn, "SELECT Type FROM tblLog WHERE log_ID = ?", {Variant(int(i + 1))});
        EXPECT_EQ(t.IsNull() ? 0 : zv::CLng(t), ledger[i].type) << "ledger line " << i + 1;
    }
    EXPECT_EQ(Scalar(*conn, "SELECT Taxrate FROM tblBroker"), Variant(12.5));
    EXPECT_EQ(Scalar(*conn, "SELECT Percent_Fee FROM tblBroker"), Variant(0.1));
    EXPECT_EQ(Scalar(*conn, "SELECT Clearing_House_Fees FROM tblBroker"), Variant(0.25));
    EXPECT_EQ(zv::CLng(Scalar(*conn, "SELECT Brokerage_System FROM tblBroker")), 0);
    for (const auto &[id, style] : {std::pair{1, 1}, {2, 0}}) {
        EXPECT_EQ(zv::CLng(Scalar(*conn, "SELECT Underlying FROM tblCodes WHERE Code_ID = ?", {Variant(id)})), style);
        EXPECT_EQ(zv::CLng(Scalar(*conn, "SELECT contract_type FROM tblCodes WHERE Code_ID = ?", {Variant(id)})),
                  style);
        // Both codes get the same prefix, whatever their case.
        EXPECT_EQ(Scalar(*conn, "SELECT exchange_prefix FROM tblCodes WHERE Code_ID = ?", {Variant(id)}),
                  Variant(".ASX"));
    }
    zv::db::Recordset rs;
    rs.Open("SELECT * FROM tblBuy", *conn, {});
    EXPECT_EQ(rs.Value("Opening_Price"), Variant(0.5));
    EXPECT_EQ(rs.Value("Closing_Price"), Variant(0.75));
    EXPECT_EQ(rs.Value("Opening_Qty"), Variant(10.0));
    EXPECT_EQ(rs.Value("Closing_Qty"), Variant(4.0));
    // The column keeps its name and its value of 1000 but is now a Double.
    EXPECT_EQ(rs.Fields("SharesinOption").FieldKind(), zv::db::Kind::Double);
    EXPECT_EQ(rs.Value("SharesinOption"), Variant(1000.0));
    EXPECT_EQ(zv::CLng(rs.Value("Type")), 1);
    rs.Close();
    const zv::db::Catalog catalog(*conn);
    // Older columns whose values have moved must be gone, and tmpSharesInOption must not be left
    // in the table either.
    for (const auto &[table, column] : {std::pair{"tblBuy", "NumberOfContracts"},
                                        {"tblLog", "Interest"},
                                        {"tblGlobal", "GSTRate"},
                                        {"tblPic", "Pic"},
                                        {"tblBuy", "tmpSharesInOption"}})
        EXPECT_FALSE(catalog.GetTable(table).FindColumn(column)) << table << "." << column;
    // The index over the dropped column has to go with it.
    EXPECT_FALSE(catalog.GetTable("tblBuy").FindIndex("NumberOfContracts"));
    EXPECT_TRUE(catalog.HasTable("tblMultipleEntry"));
    EXPECT_EQ(catalog.GetTable("tblAccount").Columns.size(), 13u);
    // One new amount is required and the other may be Null, so the rule is checked for each.
    EXPECT_FALSE(catalog.GetTable("tblBank").FindColumn("GST_Payment")->Nullable);
    EXPECT_TRUE(catalog.GetTable("tblBank").FindColumn("InterestOut")->Nullable);
}

// Failures before the commit roll the step back: the old file and its pictures stay, the copy is kept,
// and a failure at every opening keeps that one copy.
TEST_F(Step27, AFolderThatCannotBeMadeTouchesNothing)
{
    QString path = Make(26);
    const QString picture = dir.path() + "/Data/Pics/chart1.jpg";
    Write(picture, "chart");
    {
        auto conn = OpenPortfolio(path);
        Picture(*conn, 1, picture);
    }
    // cleanPath takes off the closing slash, so a plain file gets the very name the root folder
    // needs and the folder cannot be made.
    Write(QDir::cleanPath(root), "a file where the portfolio root goes");
    // Three openings in a row all fail the same way. KeepCopy reuses a copy with equal bytes, so a
    // single copy also shows that each rollback left the file byte for byte as it was.
    for (int opening = 0; opening < 3; ++opening) {
        ui.Clear();
        ui.Reply(zv::ui::result::OK);
        OpenAsProgram(path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_TRUE(ui.Messages().front().text.contains(" Update 27")) << MessageTexts().join("\n").toStdString();
        EXPECT_TRUE(ui.Messages().front().text.contains("Trades.v26.zvb"));
        EXPECT_EQ(Copies(), QStringList{"Trades.v26.zvb"}) << opening;
    }
    EXPECT_EQ(path, folder + "Trades.zvd");
    EXPECT_EQ(Stored(path), "26");
    EXPECT_EQ(Bytes(picture), "chart");
    EXPECT_EQ(zv::CStr(Scalar(*OpenPortfolio(path), "SELECT FilePath FROM tblPic")), picture);
    // A table made earlier in the step must be gone again.
    EXPECT_FALSE(zv::db::Catalog(*OpenPortfolio(path)).HasTable("tblMultipleEntry"));
    EXPECT_EQ(Copies(), QStringList{"Trades.v26.zvb"});
    // This layout file lies beside a version-26 portfolio and is removed when the step succeeds;
    // after a failure it has to be there still.
    EXPECT_TRUE(QFile::exists(folder + "Banking.zsf"));
}

// A fault after the commit's copy of the file: the old file stays where it was, openable at 27.
TEST_F(Step27, AFaultAfterTheCopyLeavesTheOldFileAt27)
{
    QString path = Make(26);
    const QString picture = dir.path() + "/Data/Pics/chart1.jpg";
    Write(picture, "chart");
    {
        auto conn = OpenPortfolio(path);
        Picture(*conn, 1, picture);
    }
    // The hook runs once the file has been copied to its new place and raises an error there,
    // which imitates a disk that fills up at that moment.
    clsUpdate::AfterRelocationCopy = [](const QString &) { zv::Raise(61, "Disk full"); };
    ui.Reply(zv::ui::result::OK);
    UpdateDB(27, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message gives the description, the error number and the step, in that order.
    EXPECT_TRUE(ui.Messages().front().text.startsWith("Disk full 61 Update 27"))
        << MessageTexts().join("\n").toStdString();
    EXPECT_EQ(path, folder + "Trades.zvd");
    // The data changes were committed before the fault, so the stamp is 27 although the file has
    // not moved. The copy at the new place is gone again.
    EXPECT_EQ(Stored(path), "27");
    EXPECT_FALSE(QFile::exists(Moved()));
    EXPECT_EQ(Bytes(picture), "chart");
    // The picture had already been copied and stays in the new folder, with its original still in
    // place.
    EXPECT_EQ(Bytes(root + "Trades/Screen Shots/chart1.jpg"), "chart");
}

// Where the file lies: under the root it stays; elsewhere, even in a folder named like the root, it moves.
TEST_F(Step27, OnlyAFileOutsideTheRootMoves)
{
    // The third folder begins with the same letters as the root but is another folder, so
    // comparing the start of the path is not enough. The last differs from the root in case alone
    // and counts as the root.
    const struct {
        const char *name;
        QString folder;
        bool moves;
    } cases[] = {
        {"own folder", root + "Trades/", false},
        {"other folder under the root", root + "Old/", false},
        {"named like the root", dir.path() + "/My Zorvane Portfolio Backup/", true},
        {"other letter case", documents + "/MY ZORVANE PORTFOLIO/Trades/", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.folder);
        QString path = c.folder + "Trades.zvd";
        zvtest::MakePortfolioOfVersion(path, 26);
        // Stopping after step 27 keeps each pass short and leaves the stamp at 27.
        StopAt28(*OpenPortfolio(path));
        const QString was = path;
        ui.Reply(zv::ui::result::OK);
        UpdateDB(27, path);
        ui.Clear();
        EXPECT_EQ(path, c.moves ? Moved() : was);
        EXPECT_EQ(QFile::exists(was), !c.moves);
        EXPECT_EQ(Stored(path), "27");
        // The screen-shot folder is named after the title and made under the root, even when the
        // portfolio stays in another folder.
        EXPECT_TRUE(QDir(root + "Trades/Screen Shots").exists());
        // Frees the place for the next pass: with Trades.zvd left under the root, the case that
        // moves would have to take another title.
        QFile::remove(path);
    }
}

// Every file below `folder` and its bytes.
std::map<QString, QByteArray> FilesBelow(const QString &folder)
{
    // Hidden files are included, so a leftover under a dotted name would show; folders without
    // files do not appear.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files[file] = Bytes(file);
    }
    return files;
}

// Returns the permission bits, or -1 when the path cannot be read, so a missing file cannot pass
// for one with the right mode.
int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What stands at the place a portfolio moves into is another's: it stays, and the portfolio or its
// picture takes a free name that its row and the closing message follow.
TEST_F(Step27, AnotherPortfolioInThePlaceIsNeverReplaced)
{
    const struct {
        const char *name;
        QString folder; // where the version-26 file lies
        QString path; // where it is opened afterwards
        QString shots; // the folder its screen shot goes into
        QString picture; // the screen shot's row afterwards
        bool says; // the message tells where it now lives
    } cases[] = {
        {"outside the root", folder, root + "Trades (2)/Trades (2).zvd", root + "Trades (2)/Screen Shots/",
         "chart1.jpg", true},
        {"under the root in another folder", root + "Old/", root + "Old/Trades.zvd", root + "Trades/Screen Shots/",
         "chart1 (2).jpg", false},
    };
    // All the cases are asked before the first one runs, so the test is skipped as a whole and not
    // half way through.
    for (const auto &c : cases) {
        if (!Storable({c.folder + "chart1.jpg"}))
            GTEST_SKIP() << "the temporary folder is too deep for a version-26 file's paths";
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from empty folders, or the titles taken in the first would change the
        // names in the second.
        QDir(root).removeRecursively();
        QDir(folder).removeRecursively();
        // Another portfolio of the same title, with a screen shot of the same name.
        const QString theirs = Moved();
        QDir().mkpath(root + "Trades");
        zvtest::MakePortfolioOfVersion(theirs, 45);
        Write(root + "Trades/Screen Shots/chart1.jpg", "their chart");
        // Every file of the other portfolio with its bytes, taken before the upgrade gets a chance
        // to touch them.
        const auto before = FilesBelow(root + "Trades");

        QString path = c.folder + "Trades.zvd";
        QDir().mkpath(c.folder);
        zvtest::MakePortfolioOfVersion(path, 26);
        Write(c.folder + "chart1.jpg", "our chart");
        Picture(*OpenPortfolio(path), 1, c.folder + "chart1.jpg");
        ui.Reply(zv::ui::result::OK);
        OpenAsProgram(path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        const QString message = ui.Messages().front().text;
        ui.Clear();

        EXPECT_EQ(path, c.path);
        EXPECT_EQ(Stored(path), "47");
        const auto after = FilesBelow(root + "Trades");
        // Checks the files that were there before; new ones are allowed, because the second case
        // adds its picture to this folder.
        for (const auto &[file, bytes] : before)
            EXPECT_EQ(after.count(file) ? after.at(file) : QByteArray("(gone)"), bytes) << file.toStdString();
        EXPECT_EQ(Stored(theirs), "45");
        EXPECT_EQ(Scalar(*OpenPortfolio(path), "SELECT FilePath FROM tblPic"), Variant(c.picture));
        EXPECT_EQ(Bytes(c.shots + c.picture), "our chart");
        // The picture lay in the portfolio's own folder, so it was moved even though it had to
        // take another name.
        EXPECT_FALSE(QFile::exists(c.folder + "chart1.jpg"));
        // The line about the new place must be there for the portfolio that moved and absent for
        // the one that stayed.
        EXPECT_EQ(message.contains("\r\nThe portfolio now lives at " + c.path + ".\r\n"), c.says)
            << message.toStdString();
    }
}

// A title whose folder or screen-shot folder is taken by a file is not free: the portfolio moves to the
// next title whose places are folders or nothing, and nothing that stands there changes.
TEST_F(Step27, AFileWhereATitlesFolderGoesIsPassedOver)
{
    // In the first case Trades belongs to another portfolio and Trades (2) is a plain file, so the
    // search goes on to Trades (3). In the last, Trades is a folder but its Screen Shots is a
    // file, which rules the title out as well.
    const struct {
        const char *name;
        QStringList files; // plain files under the root
        bool theirs; // another portfolio lies in root/Trades
        const char *title; // the title the portfolio moves to
    } cases[] = {
        {"a plain file Trades (2) after a taken Trades", {"Trades (2)"}, true, "Trades (3)"},
        {"a plain file Trades", {"Trades"}, false, "Trades (2)"},
        {"a plain file where Trades' Screen Shots go", {"Trades/Screen Shots"}, false, "Trades (2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The root's name may have been used for other things in the pass before, so the whole
        // tree is removed and made anew.
        QDir(QDir::cleanPath(root)).removeRecursively();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QDir().mkpath(root);
        if (c.theirs) {
            QDir().mkpath(root + "Trades");
            zvtest::MakePortfolioOfVersion(Moved(), 45);
        }
        for (const QString &file : c.files)
            Write(root + file, "not a folder");
        const auto before = FilesBelow(QDir::cleanPath(root));
        QString path = Make(26);
        ui.Clear();
        ui.Reply(zv::ui::result::OK);
        OpenAsProgram(path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        // A taken title is not a failure of step 27, so the message must not name that step.
        EXPECT_FALSE(ui.Messages().front().text.contains(" Update 27")) << MessageTexts().join("\n").toStdString();
        EXPECT_EQ(path, Moved(c.title));
        EXPECT_EQ(Stored(path), "47");
        const auto after = FilesBelow(QDir::cleanPath(root));
        for (const auto &[file, bytes] : before)
            EXPECT_EQ(after.count(file) ? after.at(file) : QByteArray("(gone)"), bytes) << file.toStdString();
        EXPECT_EQ(Copies(), QStringList{"Trades.v26.zvb"});
    }
}

// A row naming the picture already in its place leaves it there, whatever way the row names it.
TEST_F(Step27, APictureAlreadyInPlaceStays)
{
    const QString own = root + "Trades/";
    if (!Storable({own + "Screen Shots/full.jpg", own + "Screen Shots/link.jpg"}))
        GTEST_SKIP() << "the temporary folder is too deep for a version-26 file's paths";
    QDir().mkpath(own);
    QString path = own + "Trades.zvd";
    zvtest::MakePortfolioOfVersion(path, 26);
    Write(own + "Screen Shots/pic.jpg", "in place");
    Write(own + "Screen Shots/full.jpg", "named in full");
    // The link gives the same picture a second name, so two rows lead to one file by different
    // paths.
    ASSERT_TRUE(QFile::link(own + "Screen Shots/full.jpg", own + "Screen Shots/link.jpg"));
    {
        auto conn = OpenPortfolio(path);
        // Three ways to name a picture in place: relative with a backslash, in full, and through a
        // link.
        Picture(*conn, 1, "Screen Shots\\pic.jpg");
        Picture(*conn, 2, own + "Screen Shots/full.jpg");
        Picture(*conn, 3, own + "Screen Shots/link.jpg");
    }
    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(ui.Messages().front().text.startsWith("Your Portfolio has been updated"))
        << MessageTexts().join("\n").toStdString();
    EXPECT_EQ(Stored(path), "47");
    auto conn = OpenPortfolio(path);
    for (const auto &[id, name, bytes] :
         {std::tuple{1, "pic.jpg", "in place"}, {2, "full.jpg", "named in full"}, {3, "link.jpg", "named in full"}}) {
        EXPECT_EQ(Scalar(*conn, "SELECT FilePath FROM tblPic WHERE Pic_ID = ?", {Variant(id)}), Variant(name));
        EXPECT_EQ(Bytes(own + "Screen Shots/" + name), bytes) << name;
    }
    // The link must still be a link and not have been replaced by a copy of what it points to.
    EXPECT_TRUE(QFileInfo(own + "Screen Shots/link.jpg").isSymLink());
    // Three entries went in, so a numbered duplicate or a hidden leftover would raise the count.
    EXPECT_EQ(QDir(own + "Screen Shots").entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Only the portfolio's own folder and its screen-shot folder give up their pictures; one below is copied.
TEST_F(Step27, APictureDeeperDownIsCopiedNotMoved)
{
    const QString home = dir.path() + "/home/";
    if (!Storable({home + "Pictures/family/holiday.jpg"}))
        GTEST_SKIP() << "the temporary folder is too deep for a version-26 file's paths";
    QString path = home + "Trades.zvd";
    QDir().mkpath(home);
    zvtest::MakePortfolioOfVersion(path, 26);
    Write(home + "Pictures/family/holiday.jpg", "holiday");
    Write(home + "chart.jpg", "chart");
    {
        auto conn = OpenPortfolio(path);
        // This picture lies two folders below the portfolio, the next one right beside it; both
        // get into the new folder, but only the second leaves its old place.
        Picture(*conn, 1, home + "Pictures/family/holiday.jpg");
        Picture(*conn, 2, home + "chart.jpg");
    }
    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    ui.Clear();
    EXPECT_EQ(path, Moved());
    EXPECT_EQ(Bytes(home + "Pictures/family/holiday.jpg"), "holiday");
    EXPECT_FALSE(QFile::exists(home + "chart.jpg"));
    EXPECT_EQ(Bytes(root + "Trades/Screen Shots/holiday.jpg"), "holiday");
    EXPECT_EQ(Bytes(root + "Trades/Screen Shots/chart.jpg"), "chart");
}

// A second picture of a name holding a placeholder is numbered after that name, not into it.
TEST_F(Step27, ASecondPictureOfANameWithAPlaceholderIsNumberedAfterIt)
{
    const QString home = dir.path() + "/home/";
    if (!Storable({home + "Other/chart%1.jpg"}))
        GTEST_SKIP() << "the temporary folder is too deep for a version-26 file's paths";
    QString path = home + "Trades.zvd";
    QDir().mkpath(home);
    zvtest::MakePortfolioOfVersion(path, 26);
    // The name holds "%1", which QString::arg would replace. Filling name and number into a
    // pattern one after the other could put the 2 inside the name, where "chart%1 (2).jpg" is
    // right.
    Write(home + "chart%1.jpg", "first");
    Write(home + "Other/chart%1.jpg", "second");
    {
        auto conn = OpenPortfolio(path);
        Picture(*conn, 1, home + "chart%1.jpg");
        Picture(*conn, 2, home + "Other/chart%1.jpg");
    }
    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    ui.Clear();
    EXPECT_EQ(path, Moved());
    auto conn = OpenPortfolio(path);
    EXPECT_EQ(Scalar(*conn, "SELECT FilePath FROM tblPic WHERE Pic_ID = 2"), Variant("chart%1 (2).jpg"));
    EXPECT_EQ(Bytes(root + "Trades/Screen Shots/chart%1.jpg"), "first");
    EXPECT_EQ(Bytes(root + "Trades/Screen Shots/chart%1 (2).jpg"), "second");
}

// A private portfolio stays private in everything the upgrade writes from it, whatever the umask says.
TEST_F(Step27, WhatTheUpgradeWritesKeepsThePortfoliosMode)
{
    // With this umask new files would normally come out as 0644 and new folders as 0755, so 0600
    // and 0700 below can only come from the portfolio's own mode.
    const mode_t was = ::umask(022);
    QString inPlace = Make(29, "Later");
    ASSERT_EQ(::chmod(QFile::encodeName(inPlace).constData(), 0600), 0);
    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(inPlace);
    ui.Clear();
    EXPECT_EQ(Stored(inPlace), "47");
    EXPECT_EQ(Mode(inPlace), 0600);
    EXPECT_EQ(Mode(folder + "Later.v29.zvb"), 0600);

    // The first file was upgraded in place; this one moves, so its folders, its moved picture and
    // the picture written out of a row are checked too.
    QString path = Make(26);
    Write(folder + "chart.jpg", "chart");
    {
        auto conn = OpenPortfolio(path);
        Picture(*conn, 1, folder + "chart.jpg");
        Picture(*conn, 2, "C:\\Shots\\kept.bmp", "picture kept in the row");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    ui.Clear();
    ::umask(was);
    // The modes below are read at the new place, so the test stops if the file did not get there.
    ASSERT_EQ(path, Moved());
    for (const QString &file : {path, root + "Trades/Screen Shots/chart.jpg", root + "Trades/Screen Shots/kept.bmp",
                                folder + "Trades.v26.zvb"})
        EXPECT_EQ(Mode(file), 0600) << file.toStdString();
    // Folders need the execute bit to be entered, so a portfolio at 0600 corresponds to folders at
    // 0700.
    for (const QString &made : {root, root + "Trades", root + "Trades/Screen Shots"})
        EXPECT_EQ(Mode(made), 0700) << made.toStdString();
}

// A v26 copy an earlier run left half upgraded: what is there is passed over, guarded rows keep their values.
TEST_F(Step27, ASecondRunSkipsWhatIsThere)
{
    QString path = Make(26);
    {
        auto conn = OpenPortfolio(path);
        zv::db::Catalog catalog(*conn);
        zv::db::Column rate("Taxrate", zv::db::adDouble);
        rate.Nullable = true;
        catalog.AppendColumn("tblBroker", rate);
        zv::db::Column type("Type", zv::db::adInteger);
        type.Nullable = true;
        catalog.AppendColumn("tblLog", type);
        // With Interest, Fees and GSTRate gone, the step cannot read the older values and has to
        // manage without them.
        for (const char *column : {"Interest", "Fees"})
            catalog.DeleteColumn("tblLog", column);
        catalog.DeleteColumn("tblGlobal", "GSTRate");
        catalog.DeleteTable("tblCategory"); // a file without it: no message of its own
        conn->Execute("INSERT INTO tblBroker (Broker_ID, CompanyName, Taxrate) VALUES (1, 'b', 7.5)");
        // An opening trade id would give type 8, as in DataMovesIntoTheNewColumns. The 5 that is
        // already there shows whether the step overwrites it.
        conn->Execute("INSERT INTO tblLog (log_ID, Credit, Debit, Trade_IDOpen, Type) VALUES (1, 100, 0, 7, 5)");
        StopAt28(*conn);
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(27, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(Stored(path), "27");
    auto conn = OpenPortfolio(path);
    EXPECT_EQ(Scalar(*conn, "SELECT Taxrate FROM tblBroker"), Variant(7.5));
    EXPECT_EQ(zv::CLng(Scalar(*conn, "SELECT Type FROM tblLog")), 5);
    // What the half-finished run had not yet added is still added: skipping a column that exists
    // must not end the step.
    EXPECT_TRUE(zv::db::Catalog(*conn).GetTable("tblBroker").FindColumn("Percent_Fee"));
}

} // namespace
