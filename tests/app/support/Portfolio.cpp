/*
 * Gives each test a new database file behind the program's global connection, with the regional
 * settings, clock, message double and logger put in a known state before it opens. The query
 * helpers go through db(), so they need a SetUp that got as far as opening the connection.
 * TearDown starts with the connection and ends with the clock. The connection and the logger are
 * globals, so the code under test works on the same ones as the fixture.
 */
#include "Portfolio.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"
#include "schema/clsNewDB.h"

namespace zvtest {

QStringList LoggedErrors()
{
    return AppLog ? AppLog->HistoryLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts) : QStringList();
}

void PortfolioTest::SetUp()
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
    ui = std::make_unique<zv::ui::TestBackend>();
    env = std::make_unique<AppEnvironment>();
    AppLog = std::make_unique<capplog>();

    path = env->file(QStringLiteral("test.zvd"));
    auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
    ASSERT_EQ(newDB->CreateMDB(path), 0);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    SqlText.clear();
    Default_Exchange = 0;
    Default_update = 0;
}

void PortfolioTest::TearDown()
{
    // After a failed CreateMDB the test framework still runs TearDown, and there is no connection
    // then. Closing comes before env goes, because env supplied the file's path.
    if (PortfolioConnection && PortfolioConnection->IsOpen())
        PortfolioConnection->Close();
    PortfolioConnection.reset();
    AppLog.reset();
    env.reset();
    ui.reset();
    zv::Clock::UseSystem();
}

zv::db::Connection &PortfolioTest::db()
{
    return *PortfolioConnection;
}

void PortfolioTest::exec(const QString &sql, const std::vector<zv::Variant> &params)
{
    db().Execute(sql, params);
}

zv::Variant PortfolioTest::scalar(const QString &sql, const std::vector<zv::Variant> &params)
{
    zv::db::Recordset rs;
    rs.Open(sql, db(), zv::db::adOpenStatic, zv::db::adLockReadOnly, zv::db::adCmdText, params);
    // No row gives an empty Variant, not an error.
    return rs.Eof() ? zv::Variant() : rs.Fields(0).Value();
}

QString PortfolioTest::digest(const QStringList &tables)
{
    QString text;
    for (const QString &table : tables) {
        zv::db::Recordset rs;
        // A table name can't be a bound value, so it is joined into the statement.
        rs.Open(QStringLiteral("SELECT * FROM ") + table, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
                zv::db::adCmdText);
        text += table + QLatin1Char('\n');
        for (; !rs.Eof(); rs.MoveNext()) {
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const zv::Variant v = rs.Fields(i).Value();
                text += v.IsNull() ? QStringLiteral("Null") : zv::CStr(v);
                text += QLatin1Char('|');
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}

long PortfolioTest::count(const QString &table)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ") + table, db(), zv::db::adOpenStatic, zv::db::adLockReadOnly,
            zv::db::adCmdText);
    return rs.RecordCount();
}

} // namespace zvtest
