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

namespace {

QString Fault(const QString &path)
{
    static const bool registered = zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
    EXPECT_TRUE(registered);
    return zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB)->PortfolioFault(path);
}

} // namespace

TEST(CheckDB, EveryVersionIsAPortfolioOfItsOwnLayout)
{
    zvtest::TempDir dir;
    // Each side of every step that changes the layout.
    for (int version : {26, 27, 28, 29, 36, 37, 43, 44, refdata::CurrentVersion}) {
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
            EXPECT_TRUE(Fault(path).startsWith("It lacks what a portfolio of version 45 holds: ")) << version;
        }
    }
}
