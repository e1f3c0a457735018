// A component library that stands in for the database library's upgrade class in the shell's tests.
// It is registered under the upgrade class id in a test's own registry and acts from the environment:
//   ZVTEST_UPDATE_LOG   file that receives one line "<iVersion>|<path>" per call
//   ZVTEST_UPDATE_PLAN  "28=37,38=42": the db_version stored for a given iVersion (none: nothing stored)
//   ZVTEST_UPDATE_MOVE  a path the portfolio is moved to on the first call that finds the file elsewhere
#include "com/Server.h"
#include "db/Connection.h"
#include "dblib/upgrade/UpdateInterface.h"
#include "runtime/Error.h"

#include <QFile>
#include <QTextStream>

namespace {

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

class clsUpdate final : public zv::com::Object<clsUpdate, _clsUpdate> {
public:
    void UpdateDB(std::int16_t &iVersion, QString &strDBPath) override
    {
        QFile log(env("ZVTEST_UPDATE_LOG"));
        if (log.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&log) << iVersion << '|' << strDBPath << '\n';

        const QString move = env("ZVTEST_UPDATE_MOVE");
        if (!move.isEmpty() && strDBPath != move && QFile::exists(strDBPath)) {
            if (!QFile::rename(strDBPath, move))
                zv::Raise(75, QStringLiteral("cannot move"));
            strDBPath = move;
        }

        for (const QString &step : env("ZVTEST_UPDATE_PLAN").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = step.split(QLatin1Char('='));
            if (parts.size() == 2 && parts[0].toInt() == iVersion) {
                zv::db::Connection c;
                c.Open(strDBPath);
                c.Execute(QStringLiteral("UPDATE tblGlobal SET db_version = ?"), {zv::Variant(parts[1])});
                c.Close();
            }
        }
    }
};

ZV_COM_CLASS(clsUpdate, zv::com::CLSID_clsUpdate, zv::com::PROGID_clsUpdate)
ZV_COM_SERVER()
