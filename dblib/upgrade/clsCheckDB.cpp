#include "upgrade/clsCheckDB.h"

#include "refdata/RefData.h"
#include "upgrade/Layouts.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QFile>
#include <QRegularExpression>

ZV_COM_CLASS(clsCheckDB, zv::com::CLSID_clsCheckDB, zv::com::PROGID_clsCheckDB)

namespace {

constexpr int kOldestVersion = 26;

// Read from the header, before the database opens it: a write-ahead-log file would get work files
// beside it, and its last changes may lie in a log file that did not travel with it.
QString HeaderFault(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The file cannot be read.");
    const QByteArray header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("The file is not a portfolio.");
    if (header[18] != 1 || header[19] != 1)
        return QStringLiteral("The file is kept in the write-ahead-log mode, which a portfolio never uses.");
    return {};
}

QString LayoutFault(zv::db::Connection &c, int version)
{
    const zv::db::Catalog catalog(c);
    QStringList missing;
    const upgrade::Layout layout = upgrade::LayoutOf(version);
    for (const upgrade::Layout::Table &t : layout.Tables()) {
        if (!catalog.HasTable(t.name)) {
            missing << QStringLiteral("the table ") + t.name;
            continue;
        }
        const zv::db::Table table = catalog.GetTable(t.name);
        for (const QString &column : t.columns)
            if (!table.FindColumn(column))
                missing << QStringLiteral("the column ") + t.name + QLatin1Char('.') + column;
    }
    if (missing.isEmpty())
        return {};
    constexpr int kShown = 5;
    QString list = QStringList(missing.mid(0, kShown)).join(QStringLiteral(", "));
    if (missing.size() > kShown)
        list += QStringLiteral(" and %1 more").arg(missing.size() - kShown);
    return QStringLiteral("It lacks what a portfolio of version %1 holds: %2.").arg(version).arg(list);
}

} // namespace

QString clsCheckDB::PortfolioFault(const QString &strPath)
{
    try {
        if (QString fault = HeaderFault(strPath); !fault.isEmpty())
            return fault;
        if (const QString integrity = zv::db::CheckIntegrity(strPath); integrity != QStringLiteral("ok"))
            return QStringLiteral("The file fails the database's own check (%1).").arg(integrity.left(200));
        if (const QStringList code = zv::db::StoredTriggersAndViews(strPath); !code.isEmpty())
            return QStringLiteral("The file holds stored code that Zorvane never makes: %1.")
                .arg(code.mid(0, 5).join(QStringLiteral(", ")));

        zv::db::Connection c;
        c.SetMode(1);
        c.Open(strPath);
        if (!zv::db::Catalog(c).HasTable(QStringLiteral("tblGlobal")))
            return QStringLiteral("The file is not a portfolio: it has no table tblGlobal.");
        QString stored;
        bool found = false;
        {
            zv::db::Recordset rs;
            rs.Open(QStringLiteral("SELECT db_version FROM tblGlobal"), c, zv::db::adOpenForwardOnly,
                    zv::db::adLockReadOnly, zv::db::adCmdText);
            found = !rs.Eof();
            if (found)
                stored = rs.Fields(0).Value().AsString();
        }
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
        if (!found || !digits.match(stored).hasMatch())
            return QStringLiteral("The file holds no portfolio version Zorvane knows (\"%1\").").arg(stored.left(40));
        const int version = stored.toInt();
        if (version < kOldestVersion || version > refdata::CurrentVersion)
            return QStringLiteral("The file is a portfolio of version %1, which this release cannot open (it opens "
                                  "versions %2 to %3).")
                .arg(version)
                .arg(kOldestVersion)
                .arg(refdata::CurrentVersion);
        return LayoutFault(c, version);
    } catch (const zv::Error &e) {
        return QStringLiteral("The file cannot be read as a portfolio: %1").arg(e.Description());
    }
}
