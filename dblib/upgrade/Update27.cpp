// The step from version 26: the version-4 tables, columns and indexes, the data moved into them, the
// old columns dropped, the screen shots and the file brought into the portfolio root.
#include "upgrade/Layouts.h"
#include "upgrade/LibFunctions.h"
#include "upgrade/StepTools.h"
#include "upgrade/clsUpdate.h"

#include "db/Bytes.h"
#include "db/Catalog.h"
#include "db/Files.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <filesystem>
#include <functional>
#include <system_error>

using namespace zv::db;
using namespace upgrade;

namespace {

constexpr long kPathNotFound = 76;
constexpr long kFileAccess = 75;

enum Flags : unsigned { N = 1, Z = 2, Auto = 4, Zero = 8 }; // nullable, "" accepted, AutoNumber, default 0

enum class Act { Column, Table, Index, Primary };
struct Action {
    Act act;
    const char *table;
    const char *name; // the column or index
    DataType type = adInteger;
    int size = 0;
    unsigned flags = 0;
    const char *column = nullptr; // an index's column; its name when null
};

// The schema additions in their order. A table marked by a Table row is new: its columns are gathered
// and the table made at that row.
const Action kSchema[] = {
    {Act::Column, "tblAccount", "Account_ID", adInteger, 0, Auto},
    {Act::Column, "tblAccount", "Accountname", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "Yourname", adVarWChar, 100, N | Z},
    {Act::Column, "tblAccount", "CompanyName", adVarWChar, 100, N | Z},
    {Act::Column, "tblAccount", "Address", adVarWChar, 100, N | Z},
    {Act::Column, "tblAccount", "Suburb", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "Postcode", adVarWChar, 6, N | Z},
    {Act::Column, "tblAccount", "ABN", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "ACN", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "Account_Number", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "Account_Type", adInteger, 0, N},
    {Act::Column, "tblAccount", "BSB", adVarWChar, 50, N | Z},
    {Act::Column, "tblAccount", "Currency", adInteger, 0, N},
    {Act::Table, "tblAccount", nullptr},
    {Act::Primary, "tblAccount", "PrimaryKey", adInteger, 0, 0, "Account_ID"},
    {Act::Index, "tblAccount", "Account_ID"},
    {Act::Index, "tblAccount", "Postcode"},
    {Act::Column, "tblBank", "Account_ID", adInteger, 0, N},
    {Act::Column, "tblBank", "Dividend", adCurrency, 0, Zero},
    {Act::Column, "tblBank", "GST_Payment", adCurrency, 0, Zero},
    {Act::Column, "tblBank", "InterestOut", adCurrency, 0, N},
    {Act::Column, "tblBank", "Trans_Type", adInteger, 0, N},
    {Act::Index, "tblBank", "Account_ID"},
    {Act::Column, "tblBroker", "Brokerage_System", adInteger, 0, N},
    {Act::Column, "tblBroker", "Clearing_House_Fees", adDouble, 0, N},
    {Act::Column, "tblBroker", "Contract_Fee", adCurrency, 0, N},
    {Act::Column, "tblBroker", "StockBrokerage", adCurrency, 0, N},
    {Act::Column, "tblBroker", "StockPercent", adDouble, 0, N},
    {Act::Column, "tblBroker", "Taxrate", adDouble, 0, N},
    {Act::Column, "tblBroker", "Percent_Fee", adDouble, 0, N},
    {Act::Column, "tblBroker", "Trash", adBoolean, 0, 0},
    {Act::Column, "tblBuy", "Account_ID", adInteger, 0, N},
    {Act::Column, "tblBuy", "Conv_Ratio", adDouble, 0, N},
    {Act::Column, "tblBuy", "Exercised", adBoolean, 0, 0},
    {Act::Column, "tblBuy", "MultiplePriceClose", adInteger, 0, N},
    {Act::Column, "tblBuy", "MultiplePriceOpen", adInteger, 0, N},
    {Act::Column, "tblBuy", "Type", adInteger, 0, N},
    {Act::Column, "tblBuy", "warrant_type", adInteger, 0, N},
    {Act::Index, "tblBuy", "Account_ID"},
    {Act::Column, "tblBuy", "Opening_Price", adDouble, 0, N},
    {Act::Column, "tblBuy", "Closing_Price", adDouble, 0, N},
    {Act::Column, "tblBuy", "Opening_Qty", adDouble, 0, N},
    {Act::Column, "tblBuy", "Closing_Qty", adDouble, 0, N},
    {Act::Column, "tblBuy", "tmpSharesInOption", adDouble, 0, N},
    {Act::Column, "tblCategory", "Trash", adBoolean, 0, 0},
    {Act::Column, "tblCodes", "contract_type", adInteger, 0, N},
    {Act::Column, "tblCodes", "Sector_ID", adInteger, 0, N},
    {Act::Column, "tblCodes", "Underlying", adInteger, 0, N},
    {Act::Column, "tblCodes", "Update_Via", adInteger, 0, N},
    {Act::Primary, "tblDividend", "PrimaryKey", adInteger, 0, 0, "Dividend_ID"},
    {Act::Index, "tblDividend", "Account_ID"},
    {Act::Index, "tblDividend", "Code_ID"},
    {Act::Index, "tblDividend", "Date_Paid"},
    {Act::Index, "tblDividend", "Dividend_ID"},
    {Act::Column, "tblGlobal", "ClearingHouseName", adVarWChar, 255, N},
    {Act::Column, "tblGlobal", "CurrencyFormat", adVarWChar, 255, N},
    {Act::Column, "tblGlobal", "DateFormat", adVarWChar, 255, N},
    {Act::Column, "tblGlobal", "IncludeOpenPositions", adBoolean, 0, 0},
    {Act::Column, "tblGlobal", "TaxName", adVarWChar, 255, N},
    {Act::Column, "tblLog", "Type", adInteger, 0, N},
    {Act::Column, "tblLog", "Account_ID", adInteger, 0, N},
    {Act::Column, "tblMultipleEntry", "Multiple_ID", adInteger, 0, Auto},
    {Act::Column, "tblMultipleEntry", "Trade_IDOpen", adInteger, 0, N},
    {Act::Column, "tblMultipleEntry", "Trade_IDClose", adInteger, 0, N},
    {Act::Column, "tblMultipleEntry", "TradePrice", adDouble, 0, N},
    {Act::Column, "tblMultipleEntry", "Qty", adInteger, 0, N},
    {Act::Table, "tblMultipleEntry", nullptr},
    {Act::Column, "tblNotes", "EMA_Val_1", adVarWChar, 255, N},
    {Act::Column, "tblNotes", "EMA_Val_2", adVarWChar, 255, N},
    {Act::Column, "tblNotes", "EMA_Val_3", adVarWChar, 255, N},
    {Act::Column, "tblNotes", "EMA_Val_4", adVarWChar, 255, N},
    {Act::Column, "tblNotes", "Write_ID", adInteger, 0, N},
    {Act::Column, "tblWrite", "Strategy_notes", adLongVarWChar, 0, N},
    {Act::Index, "tblLog", "Account_ID"},
    {Act::Primary, "tblMultipleEntry", "PrimaryKey", adInteger, 0, 0, "Multiple_ID"},
    {Act::Index, "tblMultipleEntry", "Multiple_ID"},
    {Act::Index, "tblMultipleEntry", "Trade_ID", adInteger, 0, 0, "Trade_IDOpen"},
    {Act::Index, "tblNotes", "Write_ID"},
};
static_assert(std::size(kSchema) == 78);

// The columns of the older layout, dropped once the data is moved.
struct OldColumn {
    const char *table;
    const char *column;
};
const OldColumn kDropped[] = {
    {"tblBank", "Total"},
    {"tblBuy", "BrokerName"},
    {"tblBuy", "BrokerName_sell"},
    {"tblBuy", "TimeOfTrade_sell"},
    {"tblBuy", "TimeOfTrade"},
    {"tblBuy", "Buy"},
    {"tblBuy", "buy_Back"},
    {"tblBuy", "Buy_Back_out"},
    {"tblBuy", "Cash_or_Shares"},
    {"tblBuy", "GP"},
    {"tblBuy", "Option"},
    {"tblBuy", "part_of_out"},
    {"tblBuy", "Sell"},
    {"tblBuy", "SharePrice_In"},
    {"tblBuy", "SharePrice_Out"},
    {"tblBuy", "optionprice"},
    {"tblBuy", "soldoptionprice"},
    {nullptr, "NumberOfContracts"}, // the index on tblBuy, before its column
    {"tblBuy", "NUmberOfContracts"},
    {"tblBuy", "NumerOfContractSold"},
    {"tblBroker", "%Fee"},
    {"tblBroker", "OCH_Stock"},
    {"tblBroker", "OCH_Index"},
    {"tblBroker", "IfOver"},
    {"tblBroker", "Margin"},
    {"tblBroker", "OCH_Margin"},
    {"tblCodes", "is_Index"},
    {"tblGlobal", "DataFees"},
    {"tblGlobal", "GSTRate"},
    {"tblGlobal", "OCH_Inc_GST"},
    {"tblGlobal", "OCHFee1"},
    {"tblGlobal", "OCHFee2"},
    {"tblLog", "Call"},
    {"tblLog", "Put"},
    {"tblLog", "Long"},
    {"tblLog", "Short"},
    {"tblLog", "Fees"},
    {"tblLog", "Interest"},
    {"tblLog", "Total"},
    {"tblLog", "Transaction_ID"},
    {"tblPic", "Pic"},
    {"tblWrite", "SandR"},
};

const char *const kOldLayouts[] = {"Banking.zsf", "Optionsgrid.zsf", "Reconcilegrid.zsf", "StrategyGrid.zsf"};

Column MakeColumn(const Action &a)
{
    Column c(QLatin1String(a.name), a.type, a.size);
    c.AutoIncrement = a.flags & Auto;
    c.Nullable = a.flags & N;
    c.AllowZeroLength = a.flags & Z;
    if (a.flags & Zero)
        c.Default = zv::Variant(0);
    return c;
}

Index MakeIndex(const Action &a)
{
    const bool primary = a.act == Act::Primary;
    Index i(QLatin1String(a.name), QLatin1String(a.column ? a.column : a.name), primary, primary);
    i.Nulls = primary ? adIndexNullsDisallow : adIndexNullsAllow;
    return i;
}

bool HasColumn(const Catalog &catalog, const char *table, const char *column)
{
    return catalog.HasTable(QLatin1String(table)) &&
           catalog.GetTable(QLatin1String(table)).FindColumn(QLatin1String(column));
}

bool HasColumns(const Catalog &catalog, const char *table, std::initializer_list<const char *> columns)
{
    for (const char *c : columns)
        if (!HasColumn(catalog, table, c))
            return false;
    return true;
}

bool IsNewTable(const QString &table)
{
    return table == QLatin1String("tblAccount") || table == QLatin1String("tblMultipleEntry");
}

// Each addition looks first: what is there already is passed over, the rest is still added.
void AddSchema(Catalog &catalog)
{
    Table pending;
    for (const Action &a : kSchema) {
        const QString table = QLatin1String(a.table);
        switch (a.act) {
        case Act::Column:
            if (IsNewTable(table)) {
                pending.Name = table;
                pending.Columns.push_back(MakeColumn(a));
            } else if (catalog.HasTable(table) && !catalog.GetTable(table).FindColumn(QLatin1String(a.name))) {
                catalog.AppendColumn(table, MakeColumn(a));
            }
            break;
        case Act::Table:
            // A table that is there already keeps its columns.
            if (!catalog.HasTable(table))
                catalog.AppendTable(pending);
            pending = Table();
            break;
        case Act::Index:
        case Act::Primary: {
            if (!catalog.HasTable(table))
                break;
            const Table t = catalog.GetTable(table);
            bool skip =
                t.FindIndex(QLatin1String(a.name)) || !t.FindColumn(QLatin1String(a.column ? a.column : a.name));
            if (a.act == Act::Primary)
                for (const Index &i : t.Indexes)
                    skip = skip || i.PrimaryKey;
            if (!skip)
                catalog.AppendIndex(table, MakeIndex(a));
            break;
        }
        }
    }
}

void Run(QString &stepSql, Connection &conn, const QString &sql, const std::vector<zv::Variant> &values = {})
{
    stepSql = sql;
    conn.Execute(stepSql, values);
}

double Number(const Recordset &rs, const char *column)
{
    return zv::CDbl(FieldValue(rs.Fields(column)));
}

bool RawAboveZero(const Recordset &rs, const char *column)
{
    const zv::Variant v = rs.Value(column);
    return !v.IsNull() && !v.IsEmpty() && zv::CDbl(v) > 0;
}

// Moves the trades' old price, quantity and contract columns into the new ones.
void MoveTrades(QString &stepSql, Connection &conn, Catalog &catalog)
{
    if (HasColumn(catalog, "tblBuy", "Type"))
        Run(stepSql, conn, QStringLiteral("UPDATE tblBuy SET tblBuy.Type = 1;"));
    const std::pair<const char *, const char *> moves[] = {{"Opening_Price", "OptionPrice"},
                                                           {"Closing_Price", "soldoptionPrice"},
                                                           {"Opening_Qty", "NumberOfContracts"},
                                                           {"Closing_Qty", "NumerOfContractSold"}};
    for (const auto &[to, from] : moves)
        if (HasColumns(catalog, "tblBuy", {to, from}))
            Run(stepSql, conn, QStringLiteral("UPDATE tblBuy SET %1 = %2").arg(QLatin1String(to), QLatin1String(from)));
    // The contract size becomes a Double, every value kept.
    if (const Table buy = catalog.GetTable(QStringLiteral("tblBuy"));
        const Column *shares = buy.FindColumn(QStringLiteral("SharesinOption"))) {
        if (shares->ColumnKind() != Kind::Double) {
            Column c(QStringLiteral("SharesinOption"), adDouble);
            c.Nullable = true;
            catalog.RetypeColumn(QStringLiteral("tblBuy"), c);
        }
    }
    if (HasColumn(catalog, "tblBuy", "tmpSharesInOption"))
        catalog.DeleteColumn(QStringLiteral("tblBuy"), QStringLiteral("tmpSharesInOption"));
}

// Bank lines get their kind. The debit rule: no credit and a debit of either sign.
void PassBank(Catalog &catalog, Connection &conn)
{
    const bool classify = HasColumns(catalog, "tblBank", {"Interest", "Fees", "Credit", "Debit", "Trans_Type"});
    const bool zeros = HasColumns(catalog, "tblBank", {"Dividend", "GST_Payment", "InterestOut"});
    Recordset rs;
    rs.Open(QStringLiteral("tblBank"), conn, adOpenStatic, adLockOptimistic, adCmdTable);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (zeros)
            for (const char *c : {"Dividend", "GST_Payment", "InterestOut"})
                rs.SetValue(c, zv::Variant(zv::Currency()));
        if (classify) {
            const double credit = Number(rs, "Credit"), debit = Number(rs, "Debit");
            int type = 0;
            if (Number(rs, "Interest") > 0)
                type = 3;
            else if (Number(rs, "Fees") > 0)
                type = 4;
            else if (credit > 0 && debit == 0)
                type = 1;
            else if (credit == 0 && debit != 0)
                type = 2;
            if (type)
                rs.SetValue("Trans_Type", zv::Variant(type));
        }
        if (zeros || classify)
            rs.Update();
    }
    rs.Close();
}

// Every broker takes the portfolio's one old tax rate; a rate that can no longer be read changes none.
void BrokerValues(QString &stepSql, Connection &conn, Catalog &catalog)
{
    if (HasColumn(catalog, "tblGlobal", "GSTRate") && HasColumn(catalog, "tblBroker", "Taxrate")) {
        double rate = 0;
        Recordset rs;
        rs.Open(QStringLiteral("tblGlobal"), conn, adOpenForwardOnly, adLockReadOnly, adCmdTable);
        if (!rs.Eof())
            rate = Number(rs, "GSTRate");
        rs.Close();
        Run(stepSql, conn, QStringLiteral("UPDATE tblBroker SET tblBroker.TaxRate = ?;"), {zv::Variant(rate)});
    }
    if (HasColumns(catalog, "tblBroker", {"Percent_Fee", "%Fee"}))
        Run(stepSql, conn, QStringLiteral("UPDATE tblBroker SET Percent_Fee = [%Fee]"));
    if (HasColumns(catalog, "tblBroker", {"Clearing_House_Fees", "OCH_Stock"}))
        Run(stepSql, conn, QStringLiteral("UPDATE tblBroker SET Clearing_House_Fees = OCH_Stock"));
    if (HasColumn(catalog, "tblBroker", "Brokerage_System"))
        Run(stepSql, conn, QStringLiteral("UPDATE tblBroker SET tblBroker.Brokerage_System = 0;"));
}

// Ledger lines get their kind; without the old Interest and Fees columns no line is touched.
void PassLedger(Catalog &catalog, Connection &conn)
{
    if (!HasColumns(catalog, "tblLog",
                    {"Interest", "Fees", "Credit", "Debit", "Bank_ID", "Trade_IDOpen", "Trade_IDClose", "Type"}))
        return;
    Recordset rs;
    rs.Open(QStringLiteral("tblLog"), conn, adOpenStatic, adLockOptimistic, adCmdTable);
    for (; !rs.Eof(); rs.MoveNext()) {
        const double credit = Number(rs, "Credit"), debit = Number(rs, "Debit");
        const bool bank = RawAboveZero(rs, "Bank_ID");
        int type = 0;
        if (Number(rs, "Interest") > 0)
            type = 3;
        else if (Number(rs, "Fees") > 0)
            type = 4;
        else if (credit > 0 && debit == 0 && bank)
            type = 1;
        else if (credit == 0 && debit > 0 && bank)
            type = 2;
        else if (RawAboveZero(rs, "Trade_IDOpen") || RawAboveZero(rs, "Trade_IDClose"))
            type = 8;
        if (type) {
            rs.SetValue("Type", zv::Variant(type));
            rs.Update();
        }
    }
    rs.Close();
}

void DropOldColumns(Catalog &catalog)
{
    for (const OldColumn &d : kDropped) {
        if (!d.table) {
            if (catalog.GetTable(QStringLiteral("tblBuy")).FindIndex(QLatin1String(d.column)))
                catalog.DeleteIndex(QStringLiteral("tblBuy"), QLatin1String(d.column));
        } else if (HasColumn(catalog, d.table, d.column)) {
            catalog.DeleteColumn(QLatin1String(d.table), QLatin1String(d.column));
        }
    }
}

// "XJO", compared with case, is the European index option; every code trades on ".ASX" here.
void PassCodes(Catalog &catalog, Connection &conn)
{
    const bool style = HasColumns(catalog, "tblCodes", {"Underlying", "contract_type"});
    const bool prefix = HasColumn(catalog, "tblCodes", "exchange_prefix");
    if (!style && !prefix)
        return;
    Recordset rs;
    rs.Open(QStringLiteral("tblCodes"), conn, adOpenStatic, adLockOptimistic, adCmdTable);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (style) {
            const zv::Variant code = rs.Value("Code");
            const int european = code.Type() == zv::VarType::String && code.AsString() == QLatin1String("XJO") ? 1 : 0;
            rs.SetValue("Underlying", zv::Variant(european));
            rs.SetValue("contract_type", zv::Variant(european));
        }
        if (prefix)
            rs.SetValue("exchange_prefix", zv::Variant(QStringLiteral(".ASX")));
        rs.Update();
    }
    rs.Close();
}

// The last part of a stored path, Windows or not.
QString NameOf(const QString &path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1).trimmed();
}

// `title` + `extension`, or "<title> (n)<extension>" with the first n from 2 that `usable` accepts.
QString FreeName(const QString &title, const QString &extension, const std::function<bool(const QString &)> &usable)
{
    QString candidate = title + extension;
    for (int n = 2; !usable(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(title, QString::number(n), extension);
    return candidate;
}

// A picture's name split before its extension, so a second one of that name becomes "name (2).jpg".
QString FreePictureName(const QString &name, const std::function<bool(const QString &)> &usable)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? FreeName(name.left(dot), name.mid(dot), usable) : FreeName(name, QString(), usable);
}

bool Occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Whole and byte for byte the same: what may stand for the other, so the other may go.
bool SameContent(const QString &a, const QString &b)
{
    try {
        return QFileInfo(a).isFile() && QFileInfo(b).isFile() && QFileInfo(a).size() == QFileInfo(b).size() &&
               zv::db::FileDigest(a) == zv::db::FileDigest(b);
    } catch (const zv::Error &) {
        return false;
    }
}

QByteArray ContentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool UnderFolder(const QString &path, const QString &folder)
{
    const QString p = QDir::cleanPath(path), f = QDir::cleanPath(folder) + QLatin1Char('/');
    return p.startsWith(f, Qt::CaseInsensitive);
}

// Directly in one of the folders, links followed: a link there pointing elsewhere is elsewhere.
bool DirectlyIn(const QString &file, std::initializer_list<QString> folders)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QString parent = QFileInfo(canonical).absolutePath();
    for (const QString &folder : folders)
        if (const QString d = QFileInfo(folder).canonicalFilePath(); !d.isEmpty() && parent == d)
            return true;
    return false;
}

// What the program saves and shows as a screen shot, by the name's ending.
bool IsPictureName(const QString &path)
{
    static const QStringList endings = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                        QStringLiteral("png"), QStringLiteral("gif"),  QStringLiteral("tif"),
                                        QStringLiteral("tiff")};
    return endings.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

} // namespace

void upgrade::UndoStep27(Layout &layout)
{
    for (const Action &a : kSchema) {
        if (a.act == Act::Table)
            layout.RemoveTable(QLatin1String(a.table));
        else if (a.act == Act::Column)
            layout.RemoveColumn(QLatin1String(a.table), QLatin1String(a.name));
    }
    layout.ForgetKind(QStringLiteral("tblBuy"), QStringLiteral("SharesinOption"));
}

void (*clsUpdate::AfterRelocationCopy)(const QString &copy) = nullptr;

void clsUpdate::Update27()
{
    Connection &conn = *UpdateConnection;
    Catalog catalog(conn);
    oldPictures_.clear();
    AddSchema(catalog);
    Yield();
    MoveTrades(StepSql, conn, catalog);
    PassBank(catalog, conn);
    BrokerValues(StepSql, conn, catalog);
    PassLedger(catalog, conn);
    // Before the drops: the pictures a row keeps inside the table are still there to be written out.
    MoveScreenShots(catalog);
    DropOldColumns(catalog);
    PassCodes(catalog, conn);
}

// The root, the portfolio's folder and its screen-shot folder; each picture copied there under its
// file name (never moved: the old file goes only once the upgrade is kept) and its row renamed. What
// stands there already is never replaced: a portfolio moving in takes a free title, a picture a free
// name, unless it is that very picture.
void clsUpdate::MoveScreenShots(Catalog &catalog)
{
    const QString documents = GetMyDocumentsPath();
    if (!QDir::isAbsolutePath(documents))
        zv::Raise(kPathNotFound, QStringLiteral("Path not found: ") + documents);
    strDBRoot = documents + (documents.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                QStringLiteral("My Zorvane Portfolio/");
    strDBTitle = GetFileTitle(DbPath);
    if (strDBTitle == QLatin1String("-1") || strDBTitle.isEmpty())
        zv::Raise(kPathNotFound, QStringLiteral("Path not found: the portfolio %1 has no file name.").arg(DbPath));
    // A title is free where its folder and screen-shot folder are folders or nothing yet, and no other
    // portfolio of that name lies in it: a file at either would fail every opening's upgrade.
    if (!UnderFolder(DbPath, strDBRoot))
        strDBTitle = FreeName(strDBTitle, QString(), [this](const QString &title) {
            for (const QString &folder : {strDBRoot + title, strDBRoot + title + QStringLiteral("/Screen Shots")})
                if (Occupied(folder) && !QFileInfo(folder).isDir())
                    return false;
            const QString place = RelocatedPath(title);
            return !Occupied(place) || zv::db::SameFile(place, DbPath);
        });
    const QString shots = strDBRoot + strDBTitle + QStringLiteral("/Screen Shots/");
    const unsigned mode = zv::db::FileModeOf(DbPath);
    zv::db::MakeFolders(shots, mode);
    if (!catalog.HasTable(QStringLiteral("tblPic")))
        return;

    Connection &conn = *UpdateConnection;
    const QString ownFolder = GetFolderOfPath(DbPath);
    const bool inside = HasColumn(catalog, "tblPic", "Pic");
    struct Row {
        zv::Variant id;
        QString old;
    };
    std::vector<Row> rows;
    StepSql = QStringLiteral("SELECT tblPic.FilePath, tblPic.Pic_ID FROM tblPic;");
    {
        Recordset rs;
        rs.Open(StepSql, conn, adOpenStatic, adLockReadOnly, adCmdText);
        for (; !rs.Eof(); rs.MoveNext()) {
            const zv::Variant path = rs.Value("FilePath");
            // A row without a path names no file: it is left as it is.
            if (!path.IsNull() && !path.IsEmpty() && !zv::CStr(path).trimmed().isEmpty())
                rows.push_back({rs.Value("Pic_ID"), zv::CStr(path)});
        }
        rs.Close();
    }
    QSet<QString> taken;
    QHash<QString, QString> given; // the same old file keeps one name
    for (const Row &r : rows) {
        QString old = QString(r.old).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QDir::isRelativePath(old))
            old = QDir(ownFolder).filePath(old);
        // A row may name any file: only a picture in the portfolio's own folder or its screen-shot folder
        // is moved, a picture elsewhere is copied and stays, and anything else stays where it is with its
        // row unchanged.
        const bool isFile = QFileInfo(old).isFile();
        if (isFile && !IsPictureName(old)) {
            if (!notMoved_.contains(old))
                notMoved_ << old;
            continue;
        }
        const QString key = r.old.toLower();
        QString name = given.value(key);
        if (name.isEmpty()) {
            if (NameOf(r.old).isEmpty())
                continue;
            const QByteArray kept = !isFile && inside ? ReadBytes(conn, QStringLiteral("tblPic"), QStringLiteral("Pic"),
                                                                  QStringLiteral("Pic_ID"), r.id)
                                                      : QByteArray();
            // A name is free when no row has it and nothing stands there but this picture itself.
            name = FreePictureName(NameOf(r.old), [&](const QString &candidate) {
                if (taken.contains(candidate.toLower()))
                    return false;
                const QString target = shots + candidate;
                if (!Occupied(target))
                    return true;
                if (isFile)
                    return zv::db::SameFile(old, target) || SameContent(old, target);
                return !kept.isEmpty() && QFileInfo(target).isFile() && ContentOf(target) == kept;
            });
            taken.insert(name.toLower());
            given.insert(key, name);
            const QString target = shots + name;
            // A picture already in place is left there: nothing to copy, nothing to delete.
            if (isFile && !zv::db::SameFile(old, target)) {
                if (!Occupied(target))
                    zv::db::SafeCopy(old, target, {}, {}, mode);
                if (DirectlyIn(old, {ownFolder, ownFolder + QStringLiteral("Screen Shots")}))
                    oldPictures_.push_back({old, target});
                else
                    copiedOnly_ << old;
            } else if (!isFile && !kept.isEmpty() && !Occupied(target)) {
                zv::db::WriteNewFile(target, kept, mode);
            }
        }
        Run(StepSql, conn, QStringLiteral("UPDATE tblPic SET FilePath = ? WHERE Pic_ID = ?"),
            {zv::Variant(name), r.id});
    }
    Yield();
}

QString clsUpdate::RelocatedPath(const QString &title) const
{
    return strDBRoot + title + QLatin1Char('/') + title + QStringLiteral(".zvd");
}

// After the commit: the old layout files go, the file moves under the root (copied, checked, and only
// then the old one and the old pictures deleted), and one compaction.
void clsUpdate::Finish27()
{
    const QString folder = GetFolderOfPath(DbPath);
    for (const char *name : kOldLayouts)
        if (FileExists(folder + QLatin1String(name)))
            QFile::remove(folder + QLatin1String(name));

    Connection &conn = *UpdateConnection;
    conn.Close();
    Yield();
    if (!UnderFolder(DbPath, strDBRoot)) {
        const QString moved = RelocatedPath(strDBTitle);
        bool copied = false;
        try {
            zv::db::SafeCopy(DbPath, moved, {}, {}, zv::db::FileModeOf(DbPath));
            copied = true;
            if (AfterRelocationCopy)
                AfterRelocationCopy(moved);
            Connection check;
            check.Open(moved);
            Recordset rs;
            rs.Open(QStringLiteral("SELECT db_version FROM tblGlobal"), check, {});
            const bool kept = !rs.Eof() && zv::CStr(rs.Value("db_version")) == QLatin1String("27");
            rs.Close();
            check.Close();
            if (!kept)
                zv::Raise(kFileAccess, QStringLiteral("Path/File access error: the copy %1 of the portfolio does "
                                                      "not hold the upgrade.")
                                           .arg(moved));
        } catch (const zv::Error &) {
            if (copied)
                QFile::remove(moved);
            conn.Open();
            throw;
        }
        if (!QFile::remove(DbPath)) {
            QFile::remove(moved);
            conn.Open();
            zv::Raise(kFileAccess,
                      QStringLiteral("Path/File access error: the portfolio %1 could not be moved.").arg(DbPath));
        }
        movedTo_ = moved;
        DbPath = moved;
    }
    // An old picture goes only while its copy is whole at its new place.
    for (const auto &[old, copy] : oldPictures_)
        if (SameContent(old, copy))
            QFile::remove(old);
    oldPictures_.clear();
    CompactInPlace();
    conn.SetConnectionString(DbPath);
    conn.Open();
    Yield();
}

// Compacted beside the file and renamed over it, so the portfolio's path never lies empty; leftovers
// of an earlier run go first. A compaction that fails leaves the file as it was.
void clsUpdate::CompactInPlace()
{
    const QString folder = GetFolderOfPath(DbPath);
    const QString work = folder + QStringLiteral("Compact.zvd");
    const QString leftover = folder + GetFileTitle(DbPath) + QStringLiteral(".bkp");
    try {
        if (FileExists(work))
            QFile::remove(work);
        if (FileExists(leftover))
            QFile::remove(leftover);
        CompactDatabase(DbPath, work);
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(work).toStdString(), QFile::encodeName(DbPath).toStdString(), ec);
        if (ec)
            QFile::remove(work);
    } catch (const zv::Error &) {
        QFile::remove(work);
    }
}
