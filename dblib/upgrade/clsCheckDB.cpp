#include "upgrade/clsCheckDB.h"

#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"
#include "upgrade/Layouts.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Files.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

ZV_COM_CLASS(clsCheckDB, zv::com::CLSID_clsCheckDB, zv::com::PROGID_clsCheckDB)

namespace {

constexpr int kOldestVersion = 26;

quint64 BigEndian(const QByteArray &bytes, int at, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

enum class Journal { None, Hot, NotAFile };

// A journal that a crashed change left beside the file: opening the file would roll it back in place.
// Looked at without following a link or waiting on a FIFO that may stand at its name.
Journal JournalBeside(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    struct stat st {};
    if (::lstat(QFile::encodeName(journal).constData(), &st) != 0)
        return errno == ENOENT ? Journal::None : Journal::NotAFile;
    if (!S_ISREG(st.st_mode))
        return Journal::NotAFile;
    const int fd = zv::db::OpenFileForReading(journal, false);
    if (fd < 0)
        return Journal::NotAFile;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Journal::NotAFile;
    }
    return f.read(8) == QByteArray::fromHex("d9d505f920a163d7") ? Journal::Hot : Journal::None;
}

// Read from the header, before the database opens it: a write-ahead-log file would get work files
// beside it, and its last changes may lie in a log file that did not travel with it.
QString HeaderFault(const QString &path)
{
    const int fd = zv::db::OpenFileForReading(path);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("The file cannot be read.");
    }
    const QByteArray header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("The file is not a portfolio.");
    if (header[18] != 1 || header[19] != 1)
        return QStringLiteral("The file is kept in the write-ahead-log mode, which a portfolio never uses.");
    // Before the length: a change cut off midway leaves a header and a length that need not agree.
    const QString journal = QFileInfo(path).fileName() + QStringLiteral("-journal");
    switch (JournalBeside(path)) {
    case Journal::None: break;
    case Journal::Hot:
        return QStringLiteral("Beside the file lies %1, the journal of a change to it that never finished: the file "
                              "may be half written.")
            .arg(journal);
    case Journal::NotAFile:
        return QStringLiteral("Beside the file lies %1, which is not a file as a journal is (a link, a folder or a "
                              "pipe): the database would take it for the file's journal. Restore from a folder "
                              "without it.")
            .arg(journal);
    }
    quint64 pageSize = BigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("The file is not a portfolio: its header is damaged.");
    // The page count is the header's own only when the write that set it also set its check field.
    const quint64 pages = BigEndian(header, 28, 4);
    const quint64 size = quint64(f.size());
    const bool counted = pages > 0 && BigEndian(header, 92, 4) == BigEndian(header, 24, 4);
    if (counted ? size != pages * pageSize : (size % pageSize != 0))
        return QStringLiteral("The file is %1 bytes long where its header gives %2 pages of %3 bytes: it has been "
                              "cut short or added to.")
            .arg(size)
            .arg(pages)
            .arg(pageSize);
    return {};
}

QString Listed(const QStringList &items)
{
    constexpr int kShown = 5;
    QString list = QStringList(items.mid(0, kShown)).join(QStringLiteral(", "));
    if (items.size() > kShown)
        list += QStringLiteral(" and %1 more").arg(items.size() - kShown);
    return list;
}

// Columns, constraints and unique indexes the program does not make for a portfolio of `version`. A file of
// the current version holds no column the schema lacks; an older file's layout names only the columns
// read from it, so there an unknown column is foreign only where a save that leaves it out is refused.
QStringList ForeignParts(zv::db::Connection &c, const zv::db::Catalog &catalog, const upgrade::Layout &layout,
                         int version)
{
    QStringList foreign = zv::db::ForeignDefinitions(c);
    for (const upgrade::Layout::Table &t : layout.Tables()) {
        if (!catalog.HasTable(t.name))
            continue;
        const std::vector<schema::ColumnDef> current = schema::ColumnsOf(t.name);
        const zv::db::Table table = catalog.GetTable(t.name);
        for (const zv::db::Column &column : table.Columns) {
            const bool known = t.columns.contains(column.Name, Qt::CaseInsensitive) ||
                               std::any_of(current.cbegin(), current.cend(), [&](const schema::ColumnDef &d) {
                                   return column.Name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0;
                               });
            // Yes/No columns are given False by the database when a save leaves them out.
            const bool blocks = !column.Nullable && column.Default.IsEmpty() && !column.AutoIncrement &&
                                column.ColumnKind() != zv::db::Kind::YesNo;
            if (!known && (version == refdata::CurrentVersion || (!t.columns.isEmpty() && blocks)))
                foreign << QStringLiteral("the column ") + t.name + QLatin1Char('.') + column.Name;
        }
        // A unique index refuses rows the program saves side by side; only its own are there.
        const std::vector<schema::IndexDef> indexes = schema::IndexesOf(t.name);
        for (const zv::db::Index &index : table.Indexes) {
            if (!index.Unique || index.PrimaryKey)
                continue;
            const bool own = std::any_of(indexes.cbegin(), indexes.cend(), [&](const schema::IndexDef &d) {
                return d.unique && index.Name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0 &&
                       index.Columns.size() == 1 &&
                       index.Columns[0].Name.compare(QLatin1String(d.column), Qt::CaseInsensitive) == 0;
            });
            if (!own)
                foreign << QStringLiteral("the unique index ") + t.name + QLatin1Char('.') + index.Name;
        }
    }
    return foreign;
}

QString LayoutFault(zv::db::Connection &c, int version)
{
    const zv::db::Catalog catalog(c);
    QStringList missing;
    QStringList unlike; // there, but not declared as the program declares it: its saves would fail
    const upgrade::Layout layout = upgrade::LayoutOf(version);
    for (const upgrade::Layout::Table &t : layout.Tables()) {
        if (!catalog.HasTable(t.name)) {
            missing << QStringLiteral("the table ") + t.name;
            continue;
        }
        const zv::db::Table table = catalog.GetTable(t.name);
        if (!t.key.isEmpty() && table.FindColumn(t.key)) {
            const zv::db::Index *primary = table.FindIndex(QStringLiteral("PrimaryKey"));
            const bool keyed = primary && primary->Columns.size() == 1 &&
                               primary->Columns[0].Name.compare(t.key, Qt::CaseInsensitive) == 0 &&
                               (!t.numbered || table.FindColumn(t.key)->AutoIncrement);
            if (!keyed)
                unlike << QStringLiteral("the key ") + t.name + QLatin1Char('.') + t.key;
        }
        for (const QString &column : t.columns) {
            const zv::db::Column *found = table.FindColumn(column);
            if (!found)
                missing << QStringLiteral("the column ") + t.name + QLatin1Char('.') + column;
            else if (const auto kind = t.kinds.constFind(column.toLower());
                     kind != t.kinds.cend() && found->ColumnKind() != *kind)
                unlike << QStringLiteral("the type of ") + t.name + QLatin1Char('.') + column;
        }
    }
    if (!missing.isEmpty())
        return QStringLiteral("It lacks what a portfolio of version %1 holds: %2.")
            .arg(QString::number(version), Listed(missing));
    if (const QStringList foreign = ForeignParts(c, catalog, layout, version); !foreign.isEmpty())
        return QStringLiteral("It holds what no portfolio of version %1 holds, which could refuse or change Zorvane's "
                              "own saves: %2.")
            .arg(QString::number(version), Listed(foreign));
    if (!unlike.isEmpty())
        return QStringLiteral("It is not declared as a portfolio of version %1 is: %2.")
            .arg(QString::number(version), Listed(unlike));
    return {};
}

} // namespace

QString clsCheckDB::FileFault(const QString &strPath)
{
    return HeaderFault(strPath);
}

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
        int rows = 0;
        {
            zv::db::Recordset rs;
            rs.Open(QStringLiteral("SELECT db_version FROM tblGlobal"), c, zv::db::adOpenForwardOnly,
                    zv::db::adLockReadOnly, zv::db::adCmdText);
            for (; !rs.Eof() && rows < 2; rs.MoveNext(), ++rows)
                stored = rs.Fields(0).Value().AsString();
        }
        if (rows > 1)
            return QStringLiteral("The file holds more than one settings row (tblGlobal) where a portfolio holds one.");
        // The program writes the version as plain digits, without a leading zero or anything around them.
        static const QRegularExpression digits(QStringLiteral("\\A[1-9][0-9]{0,3}\\z"));
        if (rows == 0 || !digits.match(stored).hasMatch())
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
