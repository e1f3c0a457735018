#include "upgrade/clsUpdate.h"
#include "upgrade/Layouts.h"

#include "upgrade/LibFunctions.h"
#include "upgrade/StepTools.h"

#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"

#include "com/ClassIds.h"
#include "db/Catalog.h"
#include "db/Files.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

ZV_COM_CLASS(clsUpdate, zv::com::CLSID_clsUpdate, zv::com::PROGID_clsUpdate)

using namespace zv::db;
using upgrade::FileExists;
using upgrade::GetFileTitle;
using upgrade::GetFolderOfPath;
using namespace upgrade;

namespace {

constexpr int kFirstUpgradable = 27;
constexpr long kNotSupported = 3251;

refdata::TableRows OneReport(const refdata::ReportRow &row)
{
    return refdata::ReportTable(std::span<const refdata::ReportRow>(&row, 1));
}

} // namespace

clsUpdate::clsUpdate() = default;

clsUpdate::~clsUpdate() = default;

const clsUpdate::Step *clsUpdate::FindStep(int number)
{
    static const Step steps[] = {
        {27, &clsUpdate::Update27, true, &clsUpdate::Finish27},
        {28, &clsUpdate::Update28, false, nullptr},
        {29, &clsUpdate::Update29, true, nullptr},
        {30, &clsUpdate::Update30, true, &clsUpdate::RemoveBankingLayout},
        {31, &clsUpdate::Update31, true, nullptr},
        {32, &clsUpdate::Update32, true, nullptr},
        {33, &clsUpdate::Update33, true, nullptr},
        {34, &clsUpdate::Update34, true, nullptr},
        {35, &clsUpdate::Update35, true, nullptr},
        {36, &clsUpdate::Update36, true, nullptr},
        {37, &clsUpdate::Update37, true, &clsUpdate::Finish37},
        {38, &clsUpdate::Update38, true, nullptr},
        {39, &clsUpdate::Update39, true, nullptr},
        {40, &clsUpdate::Update40, true, nullptr},
        {41, &clsUpdate::Update41, true, nullptr},
        {42, &clsUpdate::Update42, true, nullptr},
        {43, &clsUpdate::Update43, true, nullptr},
        {44, &clsUpdate::Update44, false, nullptr},
        {45, &clsUpdate::Update45, true, nullptr},
        {46, &clsUpdate::Update46, true, nullptr},
        {47, &clsUpdate::Update47, true, nullptr},
    };
    for (const Step &s : steps)
        if (s.number == number)
            return &s;
    return nullptr;
}

int clsUpdate::ChainEnd(int first)
{
    return first < kFirstUpgradable ? 0 : upgrade::ChainEnd(first, refdata::CurrentVersion);
}

namespace {

// A regular file (not a link) of the same length and bytes.
bool IsCopyOf(const QString &copy, const QString &path)
{
    const QFileInfo c(copy), p(path);
    if (c.isSymLink() || !c.isFile() || c.size() != p.size())
        return false;
    try {
        return zv::db::FileDigest(copy) == zv::db::FileDigest(path);
    } catch (const zv::Error &) {
        return false;
    }
}

} // namespace

QString clsUpdate::KeepCopy(const QString &path, int storedVersion)
{
    const QString folder = GetFolderOfPath(path);
    const QString title = GetFileTitle(path);
    const QString stem = folder + title + QStringLiteral(".v") + QString::number(storedVersion);
    QString copy = stem + QStringLiteral(".zvb");
    // A copy of these very bytes, kept by an earlier opening whose upgrade failed, stands for this one:
    // an upgrade failing at every opening keeps one copy, not one more each time.
    for (int n = 2; FileExists(copy) || QFileInfo(copy).isSymLink(); ++n) {
        if (IsCopyOf(copy, path))
            return copy;
        copy = stem + QStringLiteral(" (%1).zvb").arg(n);
    }
    bool copied = false;
    if (folder != QLatin1String("-1") && title != QLatin1String("-1")) {
        try {
            zv::db::SafeCopy(path, copy);
            copied = true;
        } catch (const zv::Error &) {
        }
    }
    if (!copied) {
        zv::Raise(err::FileAccess, QStringLiteral("Path/File access error: the portfolio could not be copied to ") +
                                       copy + QStringLiteral(" before the upgrade."));
    }
    return copy;
}

void clsUpdate::UpdateDB(std::int16_t &iVersion, QString &strDBPath)
{
    DbPath = strDBPath;
    copyPath_.clear();
    cutCodes_.clear();
    copiedOnly_.clear();
    movedTo_.clear();
    notMoved_.clear();
    const int first = iVersion;
    first_ = first;
    const int last = ChainEnd(first);
    if (last == 0)
        return;
    for (int n = first; n <= last; ++n)
        if (!FindStep(n))
            zv::Raise(kNotSupported, QStringLiteral("This release cannot upgrade a portfolio of version %1: its "
                                                    "upgrade step %2 is not available.")
                                         .arg(first - 1)
                                         .arg(n));

    // Steps 27 and 37 drop tables and columns of the older layout: the file as it was is kept aside.
    if (first <= 37)
        copyPath_ = KeepCopy(DbPath, first - 1);

    UpdateConnection = std::make_unique<Connection>();
    UpdateConnection->SetProvider(
        QStringLiteral("Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=") +
        zv::reg::ConfigString(QStringLiteral("DatabasePassword"), QStringLiteral("kelptowerquailz")));
    UpdateConnection->SetConnectionString(DbPath);
    UpdateConnection->SetCursorLocation(3);
    UpdateConnection->SetMode(3);
    try {
        UpdateConnection->Open();
    } catch (const zv::Error &) {
        UpdateConnection.reset();
        if (!copyPath_.isEmpty())
            QFile::remove(copyPath_);
        throw;
    }

    try {
        for (int n = first; n <= last && RunStep(*FindStep(n)); ++n) {
        }
    } catch (...) {
        UpdateConnection.reset();
        throw;
    }
    UpdateConnection->Close();
    UpdateConnection.reset();
    strDBPath = DbPath;
}

bool clsUpdate::RunStep(const Step &step)
{
    QString failure;
    {
        Transaction transaction(*UpdateConnection);
        // Step 28 called from step 27 reports through step 27, never silently.
        const bool viaStep27 = step.number == 28 && first_ == 27;
        try {
            (this->*step.work)();
        } catch (const zv::Error &e) {
            if (viaStep27)
                failure =
                    e.Description() + QLatin1Char(' ') + QString::number(e.Number()) + QStringLiteral(" Update 27");
            else if (!step.handled)
                throw; // the transaction rolls back on the way out
            else
                failure = e.Description() + QLatin1Char(' ') + QString::number(e.Number()) +
                          QStringLiteral(" Update ") + QString::number(step.number);
        }
        if (failure.isEmpty()) {
            try {
                UpdateVersion(static_cast<std::int16_t>(step.number));
            } catch (const zv::Error &e) {
                failure = e.Description() + QLatin1Char(' ') + QString::number(e.Number()) +
                          QStringLiteral(" Update Version");
            }
        }
        if (failure.isEmpty()) {
            try {
                transaction.Commit();
            } catch (const zv::Error &e) {
                failure = e.Description() + QLatin1Char(' ') + QString::number(e.Number()) +
                          QStringLiteral(" Update ") + QString::number(step.number);
            }
        } else {
            transaction.Rollback();
        }
    }
    // The box waits for the user: never while the file is held in a transaction.
    if (!failure.isEmpty()) {
        Report(failure);
        return false;
    }
    if (step.after) {
        try {
            (this->*step.after)();
        } catch (const zv::Error &e) {
            // The step is kept; the chain stops before working on a file left where it was.
            Report(e.Description() + QLatin1Char(' ') + QString::number(e.Number()) + QStringLiteral(" Update ") +
                   QString::number(step.number));
            return false;
        }
    }
    Yield();
    return true;
}

void clsUpdate::Report(const QString &text) const
{
    zv::ui::Show(text + Afterword(), zv::ui::buttons::OK, zv::ui::icon::None, QString(), zv::ui::BoxStyle::System);
}

QString clsUpdate::Afterword() const
{
    QString text;
    if (!movedTo_.isEmpty())
        text += QStringLiteral("\r\nThe portfolio now lives at ") + movedTo_ + QLatin1Char('.');
    if (!copyPath_.isEmpty())
        text += QStringLiteral("\r\nA copy of the portfolio as it was before the upgrade is kept at ") + copyPath_ +
                QLatin1Char('.');
    return text;
}

// Step 38 has no work of its own; its stamp marks the chain as entered.
void clsUpdate::Update38() {}

void clsUpdate::Update39()
{
    EditOrAdd(*UpdateConnection, refdata::ExchangeTable(refdata::Step39EditedExchanges()), QStringLiteral("PrimaryKey"),
              QStringLiteral("Exchange_ID"));
    EditOrAdd(*UpdateConnection, refdata::ExchangeTable(refdata::Step39AddedExchanges()), QStringLiteral("PrimaryKey"),
              QStringLiteral("Exchange_ID"));
}

void clsUpdate::Update40()
{
    EditOrAdd(*UpdateConnection, refdata::ExchangeTable(refdata::Step40Exchanges()), QStringLiteral("PrimaryKey"),
              QStringLiteral("Exchange_ID"));
    for (const char *sector : refdata::Step40Sectors()) {
        Recordset found;
        found.Open(QStringLiteral("SELECT Sector_ID FROM tblSector WHERE Sector = ?"), *UpdateConnection,
                   {zv::Variant(sector)});
        const bool present = !found.Eof();
        found.Close();
        if (present)
            continue;
        Recordset rs;
        rs.Open(QStringLiteral("tblSector"), *UpdateConnection, adOpenStatic, adLockOptimistic, adCmdTable);
        rs.AddNew();
        rs.SetValue("Sector", zv::Variant(sector));
        rs.Update();
        rs.Close();
    }
}

// The row is found by its AutoNumber, as the catalogue of an upgraded file numbers it.
void clsUpdate::Update41()
{
    SetWhenFound(*UpdateConnection, QStringLiteral("tblreports"), QStringLiteral("PrimaryKey"),
                 zv::Variant(refdata::Step41ReportId), {{"HasInstrument", false}});
}

void clsUpdate::Update42()
{
    EditOrAdd(*UpdateConnection, OneReport(refdata::Step42Report()), QStringLiteral("Key"), QStringLiteral("Key"));
}

void clsUpdate::Update43()
{
    EditOrAdd(*UpdateConnection, OneReport(refdata::Step43Report()), QStringLiteral("Key"), QStringLiteral("Key"));
}

namespace {
const struct {
    const char *table;
    const char *column;
    DataType type;
    int size;
} kAddedBy44[] = {{"tblPic", "Picname", adWChar, 60}, {"tblRule", "System_ID", adInteger, 0}};
} // namespace

void upgrade::UndoStep44(Layout &layout)
{
    for (const auto &c : kAddedBy44)
        layout.RemoveColumn(QLatin1String(c.table), QLatin1String(c.column));
    layout.ForgetKind(QStringLiteral("tblBuy"), QStringLiteral("StampDutyOut"));
}

void clsUpdate::Update44()
{
    Catalog catalog(*UpdateConnection);
    // Long integer to Double with every value kept, Null staying Null.
    catalog.RetypeColumn(QStringLiteral("tblBuy"), Appended("StampDutyOut", adDouble, 10));
    for (const auto &c : kAddedBy44)
        AppendWhenAbsent(catalog, c.table, Appended(c.column, c.type, c.size));
    SetWhenFound(*UpdateConnection, QStringLiteral("tblInstruments"), QStringLiteral("PrimaryKey"),
                 zv::Variant(refdata::Step44MultiplerInstrumentId), {{"Multipler", true}});
}

void clsUpdate::Update45()
{
    const refdata::TableRows rows = OneReport(refdata::Step45Report());
    Recordset rs;
    OpenForSeek(rs, QStringLiteral("tblReports"), QStringLiteral("Key"), *UpdateConnection);
    rs.Seek(zv::Variant(refdata::Step45Report().Key));
    if (!rs.Eof()) {
        SetFields(rs, rows, 0);
        rs.Update();
    }
    rs.Close();
}

namespace {
// A rate per share is paid to 6 places (a Currency column keeps 4), a company tax rate can be 27.5 % and a
// managed fund's units are fractions (a Long keeps neither).
const char *const kWidenedBy46[] = {"Distribution_Rate", "Company_Percent", "No_Shares_Owned"};
} // namespace

void upgrade::UndoStep46(Layout &layout)
{
    // A file that step 37 of this release made holds them as Doubles already.
    for (const char *column : kWidenedBy46)
        layout.ForgetKind(QStringLiteral("tblDividend"), QLatin1String(column));
}

// Every value kept, Null staying Null; the key numbers on from where it was and the indexes stay.
void clsUpdate::Update46()
{
    Catalog catalog(*UpdateConnection);
    for (const char *column : kWidenedBy46)
        catalog.RetypeColumn(QStringLiteral("tblDividend"), Appended(column, adDouble, 0));
}

// The price update and the current price read the open lots only: through an index they no longer read every
// closed lot of the portfolio too. A file that has the index already keeps it.
void clsUpdate::Update47()
{
    Catalog catalog(*UpdateConnection);
    if (catalog.GetTable(QStringLiteral("tblBuy")).FindIndex(QStringLiteral("TradeOpen")))
        return;
    for (const schema::IndexDef &def : schema::IndexesOf(QStringLiteral("tblBuy")))
        if (QLatin1String(def.name) == QLatin1String("TradeOpen"))
            catalog.AppendIndex(QStringLiteral("tblBuy"), schema::MakeIndex(def));
}

// The first row holds the version as its decimal digits; a table without rows is left as it is.
void clsUpdate::UpdateVersion(std::int16_t version)
{
    Recordset rs;
    rs.Open(QStringLiteral("tblGlobal"), *UpdateConnection, adOpenStatic, adLockOptimistic, adCmdTable);
    if (!rs.Eof()) {
        rs.SetValue("db_version", QString::number(version));
        rs.Update();
    }
    rs.Close();
}
