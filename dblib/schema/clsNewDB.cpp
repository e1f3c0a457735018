#include "schema/clsNewDB.h"

#include "com/ClassIds.h"
#include "ui/Ui.h"

#include <cstdint>

ZV_COM_CLASS(clsNewDB, zv::com::CLSID_clsNewDB, zv::com::PROGID_clsNewDB)

namespace {

// The connection text splits on ";" and trims its values, so such a path would name another file.
bool CarriedByConnectionText(const QString &path)
{
    return !path.contains(QLatin1Char(';')) && path.trimmed() == path;
}

} // namespace

clsNewDB::clsNewDB() : definitions_(schema::Portfolio()) {}

clsNewDB::clsNewDB(schema::Definitions definitions) : definitions_(std::move(definitions)) {}

clsNewDB::~clsNewDB() = default;

long clsNewDB::CreateMDB(const QString &strPath)
{
    firstError_ = 0;
    try {
        FileCatalog = std::make_unique<zv::db::Catalog>();
        if (!strPath.isEmpty() && !CarriedByConnectionText(strPath))
            zv::Raise(zv::err::FileAccess,
                      QStringLiteral("Path/File access error: a portfolio file name cannot contain \";\" "
                                     "or begin or end with a blank: %1")
                          .arg(strPath));
        FileCatalog->Create(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;") + QStringLiteral("Data Source=") +
                            strPath + QStringLiteral(";") + QStringLiteral("Jet OLEDB:Database Password=;") +
                            QStringLiteral("Jet OLEDB:Engine Type=5;"));
    } catch (const zv::Error &e) {
        Report(e, QString());
        return firstError_;
    }
    // One transaction for the whole schema: a commit per table and index would wait on the disk
    // hundreds of times.
    zv::db::Connection *file = FileCatalog->ActiveConnection();
    try {
        file->BeginTrans();
    } catch (const zv::Error &e) {
        Report(e, QString());
    }
    CreateTables();
    CreateIndexes();
    CreateKeys();
    try {
        if (file->TransactionLevel() > 0)
            file->CommitTrans();
    } catch (const zv::Error &e) {
        Report(e, QString());
    }
    FileCatalog.reset();
    return firstError_;
}

void clsNewDB::CreateTables()
{
    try {
        const std::span<const schema::ColumnDef> columns = definitions_.columns;
        for (const QString &name : schema::TableNames(columns))
            FileCatalog->AppendTable(schema::MakeTable(name, columns));
    } catch (const zv::Error &e) {
        Report(e, QStringLiteral("CreateTables"));
    }
}

// A portfolio file has no saved queries or stored procedures; CreateMDB does not run these.
void clsNewDB::CreateViews() {}

void clsNewDB::CreateProcedures() {}

void clsNewDB::CreateIndexes()
{
    try {
        for (const schema::IndexDef &def : definitions_.indexes)
            FileCatalog->AppendIndex(QLatin1String(def.table), schema::MakeIndex(def));
    } catch (const zv::Error &e) {
        Report(e, QStringLiteral("CreateIndexes"));
    }
}

// The file declares no keys or relations between tables: the writers keep references consistent.
void clsNewDB::CreateKeys() {}

void clsNewDB::Report(const zv::Error &error, const QString &routine)
{
    const auto number = static_cast<std::int32_t>(error.Number());
    if (firstError_ == 0)
        firstError_ = number;
    zv::ui::Show(QString::number(number) + QStringLiteral(" / ") + error.Description(), zv::ui::buttons::OK,
                 zv::ui::icon::None, routine.isEmpty() ? QString() : QStringLiteral("Error In ") + routine,
                 zv::ui::BoxStyle::System);
}
