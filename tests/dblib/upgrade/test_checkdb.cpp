// The file check through the built library: every older portfolio the version builder makes is a
// portfolio of its version, and a file that lacks a table or column of its version's layout is not.
#include "PortfolioVersions.h"
#include "QStringPrinter.h"
#include "TempDir.h"

#include "refdata/RefData.h"
#include "upgrade/CheckInterface.h"
#include "upgrade/Layouts.h"

#include "com/Com.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

QString Fault(const QString &path)
{
    static const bool registered = zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
    EXPECT_TRUE(registered);
    return zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB)->PortfolioFault(path);
}

// Runs SQL on a file outside the database layer, as another program would, with the system's own Python.
void Sqlite(const QString &path, const QString &sql)
{
    const QString system = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    QProcess p;
    p.start(system.isEmpty() ? QStringLiteral("python3") : system,
            {"-c", "import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.close()", path,
             sql});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

// A constraint the program never declares refuses saves in a file of any version; an unknown plain
// column is foreign only to the current version, whose every column is known.
TEST(CheckDB, WhatTheProgramNeverDeclaresIsRefusedInEveryVersion)
{
    zvtest::TempDir dir;
    for (int version : {26, 37, refdata::CurrentVersion}) {
        SCOPED_TRACE(version);
        const QString foreign = QStringLiteral("It holds what no portfolio of version %1 holds").arg(version);
        const struct {
            const char *name, *sql;
            bool refusedInOlder;
        } cases[] = {
            {"check", "ALTER TABLE tblBank ADD COLUMN zz INTEGER CHECK (zz IS NOT NULL);", true},
            {"unique", "CREATE UNIQUE INDEX tblBank__Twice ON tblBank (Bank_ID);", true},
            {"expression", "CREATE INDEX odd ON tblBank (abs(Bank_ID));", true},
            {"plain", "ALTER TABLE tblBank ADD COLUMN note TEXT;", false},
        };
        for (const auto &c : cases) {
            const QString path = dir.file(QStringLiteral("v%1-%2.zvd").arg(version).arg(c.name));
            zvtest::MakePortfolioOfVersion(path, version);
            Sqlite(path, c.sql);
            const bool refused = version == refdata::CurrentVersion || c.refusedInOlder;
            const QString fault = Fault(path);
            EXPECT_EQ(fault.startsWith(foreign), refused) << c.name << ": " << fault.toStdString();
            if (!refused) {
                EXPECT_EQ(fault, QString()) << c.name;
            }
        }
    }
}

TEST(CheckDB, EveryVersionIsAPortfolioOfItsOwnLayout)
{
    zvtest::TempDir dir;
    // Each side of every step that changes the layout.
    for (int version : {26, 27, 28, 29, 36, 37, 43, 44, 45, 46, refdata::CurrentVersion}) {
        const QString path = dir.file(QStringLiteral("v%1.zvd").arg(version));
        zvtest::MakePortfolioOfVersion(path, version);
        EXPECT_EQ(Fault(path), QString()) << version;
        // A newer layout is not the older file's, and the other way round for the tables step 37 made.
        if (version < 37) {
            const upgrade::Layout current = upgrade::LayoutOf(refdata::CurrentVersion);
            zv::db::Connection c;
            c.Open(path);
            c.Execute(QStringLiteral("UPDATE tblGlobal SET db_version = ?"),
                      {zv::Variant(QString::number(refdata::CurrentVersion))});
            c.Close();
            EXPECT_TRUE(Fault(path).startsWith(
                QStringLiteral("It lacks what a portfolio of version %1 holds: ").arg(refdata::CurrentVersion)))
                << version;
        }
    }
}

// A file stamped with the current version whose dividend figures are still declared as before the
// version-46 step (a Currency rate, a whole-number company rate and unit count) would round what is saved.
TEST(CheckDB, DividendFiguresDeclaredAsBeforeStep46AreNotTheCurrentLayout)
{
    zvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("v45.zvd"));
    zvtest::MakePortfolioOfVersion(path, 45);
    Sqlite(path, QStringLiteral("UPDATE tblGlobal SET db_version = '%1';").arg(refdata::CurrentVersion));
    EXPECT_EQ(Fault(path), QStringLiteral("It is not declared as a portfolio of version %1 is: the type of "
                                          "tblDividend.Distribution_Rate, the type of tblDividend.No_Shares_Owned, the "
                                          "type of tblDividend.Company_Percent.")
                               .arg(refdata::CurrentVersion));
}
