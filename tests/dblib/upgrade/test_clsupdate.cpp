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
#include "upgrade/UpdateInterface.h"
#include "upgrade/clsUpdate.h"

#include "com/Com.h"
#include "db/Catalog.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "ui/TestBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <set>
#include <tuple>
#include <unistd.h>
#include <vector>

using testdb::Count;
using testdb::OpenPortfolio;
using testdb::Scalar;
using zv::Variant;

namespace {

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Stored(const QString &path)
{
    auto conn = OpenPortfolio(path);
    return zv::CStr(Scalar(*conn, "SELECT db_version FROM tblGlobal"));
}

// Column and index descriptions in the terms the comparison uses.
using ColumnKey = std::tuple<QString, QString, int, int, QString>; // table, name, kind, size, rule
using IndexKey = std::tuple<QString, QString, QString, bool, bool, int>; // table, name, column, primary, unique, nulls

QString RuleOf(const zv::db::Column &c)
{
    return QString("auto=%1 null=%2 empty=%3 default=%4")
        .arg(c.AutoIncrement)
        .arg(c.Nullable)
        .arg(c.AllowZeroLength)
        .arg(c.Default.IsEmpty() ? QString() : zv::CStr(c.Default));
}

struct Layout {
    std::set<ColumnKey> columns;
    std::set<IndexKey> indexes;
};

Layout LayoutOf(const QString &path)
{
    auto conn = OpenPortfolio(path);
    zv::db::Catalog catalog(*conn);
    Layout out;
    for (const zv::db::Table &t : catalog.Tables()) {
        const QString table = t.Name.toLower();
        for (const zv::db::Column &c : t.Columns)
            out.columns.insert({table, c.Name, int(c.ColumnKind()), c.DefinedSize, RuleOf(c)});
        for (const zv::db::Index &i : t.Indexes)
            out.indexes.insert({table, i.Name, i.Columns.empty() ? QString() : i.Columns[0].Name, i.PrimaryKey,
                                i.Unique, int(i.Nulls)});
    }
    return out;
}

// Reference rows by natural key: "<table>|<key>" -> the row's other values as text.
QString NaturalKeyOf(const refdata::TableRows &t)
{
    if (t.table == "tblExchanges")
        return "Exchange_ID";
    if (t.table == "tblReports")
        return "Key";
    return t.columns.front();
}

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
                values << (v.IsNull() ? QString("Null") : zv::CStr(v));
            }
            const QString id = t.table + "|" + zv::CStr(rs.Value(key));
            EXPECT_EQ(out.count(id), 0u) << "second row " << id.toStdString();
            out[id] = values;
        }
    }
    return out;
}

// The keys whose rows differ or are missing on either side, with both rows.
QStringList Differences(const std::map<QString, QStringList> &a, const std::map<QString, QStringList> &b)
{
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

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::reg::SetRoot(store.path());
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true));
        folder = dir.path() + "/My Portfolio/";
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        EXPECT_EQ(ui.Pending(), 0);
        zv::reg::SetRoot(QString());
    }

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
        std::int16_t v = static_cast<std::int16_t>(version);
        update->UpdateDB(v, path);
    }

    // The program's opening: the next chain from the stored version, again while a call moves it on.
    void OpenAsProgram(QString &path)
    {
        int version = Stored(path).toInt();
        while (version < refdata::CurrentVersion) {
            UpdateDB(version + 1, path);
            const int reached = Stored(path).toInt();
            if (reached == version)
                return;
            version = reached;
        }
    }

    QStringList Copies() const { return QDir(folder).entryList({"*.zvb"}, QDir::Files); }

    QStringList MessageTexts() const
    {
        QStringList out;
        for (const zv::ui::Recorded &m : ui.Messages())
            out << m.text;
        return out;
    }

    zvtest::TempDir dir;
    zvtest::TempDir store;
    QString folder;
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
    expected.columns.erase({"tbllog", "Type", int(zv::db::Kind::Long), 0, "auto=0 null=1 empty=0 default="});
    if (version < 44) { // step 44 ran
        ASSERT_EQ(expected.columns.erase(
                      {"tblpic", "Picname", int(zv::db::Kind::Text), 60, "auto=0 null=1 empty=1 default="}),
                  1u);
        expected.columns.insert({"tblpic", "Picname", int(zv::db::Kind::Text), 60, "auto=0 null=1 empty=0 default="});
    }
    EXPECT_EQ(upgraded.columns, expected.columns);
    EXPECT_EQ(upgraded.indexes, expected.indexes);

    auto expectedRows = ReferenceRows(fresh);
    if (version < refdata::Step41ReportId) { // step 41 ran
        auto conn = OpenPortfolio(path);
        const QString key41 = zv::CStr(Scalar(*conn, "SELECT Key FROM tblReports WHERE Report_ID = 41"));
        ASSERT_FALSE(key41.isEmpty());
        expectedRows["tblReports|" + key41][10] = "False"; // HasInstrument
    }
    const auto upgradedRows = ReferenceRows(path);
    EXPECT_EQ(Differences(upgradedRows, expectedRows), QStringList());
}

class FromVersion : public Upgrade, public ::testing::WithParamInterface<int> {};

// Every older version ends as a new file, except where an upgraded file differs from a new one.
TEST_P(FromVersion, EndsAsANewFile)
{
    QString path = Make(GetParam());
    const QString fresh = folder + "New.zvd";
    refdata::MakeDefaultPortfolio(fresh);

    OpenAsProgram(path);
    EXPECT_EQ(path, folder + "Trades.zvd");
    EXPECT_EQ(Stored(path), "45");
    EXPECT_TRUE(ui.Messages().empty()) << MessageTexts().join("\n").toStdString();
    EXPECT_TRUE(Copies().empty());

    ExpectAsNewFile(path, fresh, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Versions37To44, FromVersion, ::testing::Range(37, 45));

class FromOlderVersion : public FromVersion {};

// Below 37 the chain ends in the restructuring, which keeps the older file and says so once it is done.
TEST_P(FromOlderVersion, EndsAsANewFileWithTheOlderFileKept)
{
    QString path = Make(GetParam());
    const QByteArray before = Bytes(path);
    const QString fresh = folder + "New.zvd";
    refdata::MakeDefaultPortfolio(fresh);

    ui.Reply(zv::ui::result::OK);
    OpenAsProgram(path);
    EXPECT_EQ(path, folder + "Trades.zvd");
    EXPECT_EQ(Stored(path), "45");
    const QString copy = QString("Trades.v%1.zvb").arg(GetParam());
    EXPECT_EQ(Copies(), QStringList{copy});
    EXPECT_EQ(Bytes(folder + copy), before);
    ASSERT_EQ(ui.Messages().size(), 1u) << MessageTexts().join("\n").toStdString();
    const zv::ui::Recorded &m = ui.Messages().front();
    EXPECT_EQ(m.caption, "Portfolio Update");
    EXPECT_EQ(m.buttons, zv::ui::buttons::OK);
    EXPECT_EQ(m.text, "Your Portfolio has been updated to version 4.1.\r\nA copy of the portfolio as it was before "
                      "the upgrade is kept at " +
                          folder + copy + ".");
    EXPECT_FALSE(QFile::exists(folder + "Compact.zvd"));

    ExpectAsNewFile(path, fresh, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Versions27To36, FromOlderVersion, ::testing::Range(27, 37));

TEST_F(Upgrade, StampDutyOutBecomesDoubleKeepingItsValues)
{
    QString path = Make(43);
    {
        auto conn = OpenPortfolio(path);
        conn->Execute("INSERT INTO tblBuy (StampDutyOut) VALUES (?)", {Variant(12)});
        conn->Execute("INSERT INTO tblBuy (StampDutyOut) VALUES (?)", {Variant::Null()});
    }
    UpdateDB(44, path);
    EXPECT_EQ(Stored(path), "45");
    auto conn = OpenPortfolio(path);
    zv::db::Recordset rs;
    rs.Open("SELECT StampDutyOut FROM tblBuy ORDER BY Buy_ID", *conn, {});
    EXPECT_EQ(rs.Fields("StampDutyOut").FieldKind(), zv::db::Kind::Double);
    EXPECT_EQ(rs.Value("StampDutyOut"), Variant(12.0));
    rs.MoveNext();
    EXPECT_TRUE(rs.Value("StampDutyOut").IsNull());
    EXPECT_EQ(Scalar(*conn, "SELECT Multipler FROM tblInstruments WHERE Instrument_ID = 5"), Variant(true));
}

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
        zv::db::Catalog(*conn).DeleteTable("tblSector");
    }
    ui.Reply(zv::ui::result::OK);
    UpdateDB(38, path);
    ASSERT_EQ(ui.Messages().size(), 1u);
    const zv::ui::Recorded &m = ui.Messages().front();
    EXPECT_TRUE(m.text.endsWith(" Update 40")) << m.text.toStdString();
    EXPECT_EQ(m.buttons, zv::ui::buttons::OK);
    EXPECT_EQ(m.icon, zv::ui::icon::None);
    EXPECT_EQ(Stored(path), "39");
    for (int id = 52; id <= 57; ++id)
        EXPECT_EQ(CountOf(path, "tblExchanges", QString("Exchange_ID = %1").arg(id)), 1) << id;
    EXPECT_EQ(CountOf(path, "tblExchanges", "Exchange_ID = 58"), 0);
    EXPECT_TRUE(Copies().empty());

    {
        auto conn = OpenPortfolio(path);
        zv::db::Catalog catalog(*conn);
        catalog.AppendTable(schema::MakeTable("tblSector"));
        for (const schema::IndexDef &i : schema::IndexesOf("tblSector"))
            catalog.AppendIndex("tblSector", schema::MakeIndex(i));
    }
    OpenAsProgram(path);
    EXPECT_EQ(Stored(path), "45");
    for (int id = 52; id <= 58; ++id)
        EXPECT_EQ(CountOf(path, "tblExchanges", QString("Exchange_ID = %1").arg(id)), 1) << id;
    EXPECT_EQ(CountOf(path, "tblSector", "Sector = 'Indices'"), 1);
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
    EXPECT_NE(zvtest::ErrorOf([&] { UpdateDB(44, path); }), 0);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Stored(path), "43");
    auto conn = OpenPortfolio(path);
    const zv::db::Table buy = zv::db::Catalog(*conn).GetTable("tblBuy");
    EXPECT_EQ(buy.FindColumn("StampDutyOut")->ColumnKind(), zv::db::Kind::Long);
    EXPECT_EQ(zv::db::Catalog(*conn).GetTable("tblPic").FindColumn("Picname"), nullptr);
}

// Rows a step adds are looked up first, so an earlier partial run leaves no second copy.
TEST_F(Upgrade, RowsAlreadyThereAreRewrittenNotRepeated)
{
    QString path = Make(37);
    {
        auto conn = OpenPortfolio(path);
        conn->Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeCountry, ExchangeName, ExchangeDelay) "
                      "VALUES (54, 'old', 'old', 1)");
        conn->Execute("INSERT INTO tblReports (ShowName, Key) VALUES ('old', '27')");
    }
    OpenAsProgram(path);
    EXPECT_EQ(Stored(path), "45");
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
        OpenPortfolio(path)->Execute("DELETE FROM tblGlobal");
        UpdateDB(42, path);
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_EQ(CountOf(path, "tblGlobal", QString()), 0);
        EXPECT_EQ(CountOf(path, "tblReports", "Key = '27'"), 1);
    }
    {
        QString path = Make(41, "NoColumn");
        {
            auto conn = OpenPortfolio(path);
            zv::db::Catalog(*conn).DeleteColumn("tblGlobal", "db_version");
        }
        ui.Reply(zv::ui::result::OK);
        UpdateDB(42, path);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_TRUE(ui.Messages().front().text.endsWith(" Update Version"));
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
    const Case cases[] = {{"26", 26, 0}, {"46", 46, 0}, {"27", 27, 3251}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = good;
        EXPECT_EQ(zvtest::ErrorOf([&] { UpdateDB(c.version, path); }), c.error);
        EXPECT_EQ(path, good);
        EXPECT_EQ(Bytes(good), before);
        EXPECT_TRUE(Copies().empty());
    }

    const QString text = folder + "Notes.zvd";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a portfolio\n");
    }
    const QString locked = folder + "ReadOnly.zvd";
    ASSERT_TRUE(QFile::copy(good, locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    struct File {
        QString path;
        long error;
    };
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
        auto holder = OpenPortfolio(good);
        holder->BeginTrans();
        QString path = good;
        EXPECT_NE(zvtest::ErrorOf([&] { UpdateDB(42, path); }), 0);
        holder->RollbackTrans();
        EXPECT_EQ(Bytes(good), was);
        EXPECT_EQ(Stored(good), "41");
        EXPECT_TRUE(Copies().empty());
    }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Upgrade, ChainEnds)
{
    const std::pair<int, int> ends[] = {{26, 0},  {27, 37}, {36, 37}, {37, 37}, {38, 42}, {41, 42},
                                        {42, 42}, {43, 43}, {44, 45}, {45, 45}, {46, 0}};
    for (const auto &[first, last] : ends)
        EXPECT_EQ(clsUpdate::ChainEnd(first), last) << first;
}

// The copy kept before a chain that drops older data: the file byte for byte, never over another copy.
TEST_F(Upgrade, KeepCopy)
{
    const QString path = Make(41);
    const QString first = clsUpdate::KeepCopy(path, 36);
    EXPECT_EQ(first, folder + "Trades.v36.zvb");
    EXPECT_EQ(Bytes(first), Bytes(path));
    EXPECT_EQ(clsUpdate::KeepCopy(path, 36), folder + "Trades.v36 (2).zvb");

    // No copy of a file that cannot be read: 75, and nothing is left behind.
    EXPECT_EQ(zvtest::ErrorOf([&] { clsUpdate::KeepCopy(folder + "Gone.zvd", 26); }), zv::db::err::FileAccess);
    EXPECT_EQ(Copies(), QStringList({"Trades.v36 (2).zvb", "Trades.v36.zvb"}));
}

} // namespace
