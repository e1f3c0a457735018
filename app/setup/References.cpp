/*
 * Moves accounts, brokers, finance entries and instruments between their tables and plain records
 * or list rows, over a connection the caller passes in. A Read function seeks one row by key and
 * turns most Nulls into plain values; the matching Save function writes the record back through
 * SaveSingleDefault, which takes the key and the default flag apart from the other columns. The
 * Rows functions build tab-joined lines for list grids, with the key first and an empty field
 * last. Nothing is kept between calls: only the constant table descriptions are shared.
 */
#include "setup/References.h"

#include "common/JoinedTransaction.h"
#include "common/SingleDefault.h"
#include "db/Recordset.h"

namespace setup {

namespace {

// The second entry is the index SeekRow seeks on, not a column. Here it happens to bear the key
// column's name; for tblFinance and tblInstruments it is called PrimaryKey.
const SingleDefaultTable kAccounts{QStringLiteral("tblAccount"), QStringLiteral("Account_ID"),
                                   QStringLiteral("Account_ID"), QStringLiteral("Default")};
const SingleDefaultTable kBrokers{QStringLiteral("tblBroker"), QStringLiteral("Broker_ID"), QStringLiteral("Broker_ID"),
                                  QStringLiteral("Default")};
// The default flag's column is Default_Finance here, not Default as in the other three tables;
// ReadFinance and FinanceRows read it by that name too.
const SingleDefaultTable kFinance{QStringLiteral("tblFinance"), QStringLiteral("PrimaryKey"),
                                  QStringLiteral("Finance_ID"), QStringLiteral("Default_Finance")};
const SingleDefaultTable kInstruments{QStringLiteral("tblInstruments"), QStringLiteral("PrimaryKey"),
                                      QStringLiteral("Instrument_ID"), QStringLiteral("Default")};

// Null and Empty are tested first and give an empty string, so only a real value reaches CStr.
// Numbers pass too: the Rows functions use it for keys and percentages.
QString Text(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

// Null or Empty counts as False.
bool Flag(const zv::Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && zv::CBool(v);
}

// Null or Empty counts as 0, so a record read and saved again stores 0 where the column held Null.
double Number(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? 0.0 : zv::CDbl(v);
}

// The way back from Text: an empty string is stored as Null, so a Null text column is still Null
// after a read and a save.
zv::Variant TextOrNull(const QString &text)
{
    return text.isEmpty() ? zv::Variant::Null() : zv::Variant(text);
}

// The row with that key on the table's key index; false (and the recordset closed) when none has it.
bool SeekRow(zv::db::Recordset &rs, zv::db::Connection &db, const SingleDefaultTable &table, std::int32_t id)
{
    // Seek works on an index of the table itself, hence the index name and the adCmdTableDirect
    // open instead of a query.
    rs.SetIndex(table.index);
    rs.Open(table.table, db, zv::db::adOpenKeyset, zv::db::adLockReadOnly, zv::db::adCmdTableDirect);
    rs.Seek({zv::Variant(id)});
    // A seek that finds no row leaves the recordset at Eof. On success it stays open on the found
    // row, and closing it falls to the caller.
    if (rs.Eof()) {
        rs.Close();
        return false;
    }
    return true;
}

const QChar kTab(QLatin1Char('\t'));

} // namespace

std::optional<AccountRecord> ReadAccount(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    if (!SeekRow(rs, db, kAccounts, id))
        return std::nullopt;
    AccountRecord a;
    a.id = zv::CLng(rs("Account_ID"));
    a.name = Text(rs("Accountname"));
    a.number = Text(rs("Account_Number"));
    // 0 stands for an account without a type; CLng is kept away from the Null.
    a.typeId = rs("Account_Type_ID").IsNull() ? 0 : zv::CLng(rs("Account_Type_ID"));
    a.active = Flag(rs("Active"));
    a.isDefault = Flag(rs("Default"));
    rs.Close();
    return a;
}

std::optional<BrokerRecord> ReadBroker(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    if (!SeekRow(rs, db, kBrokers, id))
        return std::nullopt;
    BrokerRecord b;
    b.id = zv::CLng(rs("Broker_ID"));
    // The system, the two fees and the tax rate stay Variants: a Null in them is neither turned
    // into 0 here nor by SaveBroker, unlike the clearing house and contract fees, which go through
    // Number.
    b.system = rs("Brokerage_System");
    b.name = Text(rs("CompanyName"));
    b.contact = Text(rs("Contact"));
    b.webAddress = Text(rs("WebAddress"));
    b.fee = rs("Fee");
    b.percentFee = rs("Percent_Fee");
    b.clearingHouseFees = Number(rs("Clearing_House_Fees"));
    b.taxRate = rs("Taxrate");
    b.contractFee = Number(rs("Contract_Fee"));
    b.isDefault = Flag(rs("Default"));
    b.roundBrokerageTax = Flag(rs("GST_Brokerage_Round"));
    b.roundClearingTax = Flag(rs("GST_OCH_Round"));
    b.percentIncTax = Flag(rs("percent_fee_inc_GST"));
    b.minIncTax = Flag(rs("Min_fee_inc_GST"));
    b.roundOptionPrice = Flag(rs("Round_Option_Price"));
    b.clearingIncTax = Flag(rs("OCH_GST"));
    b.active = Flag(rs("Active"));
    rs.Close();
    return b;
}

std::optional<FinanceRecord> ReadFinance(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    if (!SeekRow(rs, db, kFinance, id))
        return std::nullopt;
    FinanceRecord f;
    f.id = zv::CLng(rs("Finance_ID"));
    f.name = Text(rs("FinancerName"));
    f.longPercent = Number(rs("Long_percent"));
    f.shortPercent = Number(rs("Short_Percent"));
    f.daysInYear = Number(rs("DaysInYear"));
    f.longCredit = Flag(rs("Long_credit"));
    f.shortCredit = Flag(rs("Short_credit"));
    f.active = Flag(rs("Active"));
    f.isDefault = Flag(rs("Default_Finance"));
    rs.Close();
    return f;
}

bool AccountHasOpenTrades(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tblBuy.TradeOpen, tblBuy.Account_ID FROM tblBuy WHERE tblBuy.TradeOpen = True AND "
                           "tblBuy.Account_ID = ?"),
            db, {zv::Variant(id)});
    // One open lot is enough, so the rows are not counted.
    const bool open = !rs.Eof();
    rs.Close();
    return open;
}

std::int32_t SaveAccount(zv::db::Connection &db, const AccountRecord &account)
{
    // The callback sets only the plain columns; the key and the default flag travel as arguments.
    // A column added to the record needs a line both here and in ReadAccount. The name is written
    // as it stands, so an empty one is stored as empty text, whereas an empty number becomes Null.
    return SaveSingleDefault(db, kAccounts, account.id, account.isDefault, [&](zv::db::Recordset &rs) {
        rs.SetValue("Accountname", zv::Variant(account.name));
        rs.SetValue("Account_Number", TextOrNull(account.number));
        rs.SetValue("Account_Type_ID", zv::Variant(account.typeId));
        rs.SetValue("Active", zv::Variant(account.active));
    });
}

std::int32_t SaveBroker(zv::db::Connection &db, const BrokerRecord &broker)
{
    // As in SaveAccount, the default flag is left out of the callback. The Variant fields are
    // passed on unconverted.
    return SaveSingleDefault(db, kBrokers, broker.id, broker.isDefault, [&](zv::db::Recordset &rs) {
        rs.SetValue("CompanyName", TextOrNull(broker.name));
        rs.SetValue("Brokerage_System", broker.system);
        rs.SetValue("Contact", TextOrNull(broker.contact));
        rs.SetValue("Fee", broker.fee);
        rs.SetValue("Percent_Fee", broker.percentFee);
        rs.SetValue("GST_Brokerage_Round", zv::Variant(broker.roundBrokerageTax));
        rs.SetValue("GST_OCH_Round", zv::Variant(broker.roundClearingTax));
        rs.SetValue("percent_fee_inc_GST", zv::Variant(broker.percentIncTax));
        rs.SetValue("Min_fee_inc_GST", zv::Variant(broker.minIncTax));
        rs.SetValue("Round_Option_Price", zv::Variant(broker.roundOptionPrice));
        rs.SetValue("Clearing_House_Fees", zv::Variant(broker.clearingHouseFees));
        rs.SetValue("OCH_GST", zv::Variant(broker.clearingIncTax));
        rs.SetValue("Active", zv::Variant(broker.active));
        rs.SetValue("Taxrate", broker.taxRate);
        rs.SetValue("Contract_Fee", zv::Variant(broker.contractFee));
        rs.SetValue("WebAddress", TextOrNull(broker.webAddress));
    });
}

std::int32_t SaveFinance(zv::db::Connection &db, const FinanceRecord &finance)
{
    return SaveSingleDefault(db, kFinance, finance.id, finance.isDefault, [&](zv::db::Recordset &rs) {
        rs.SetValue("FinancerName", TextOrNull(finance.name));
        rs.SetValue("Long_percent", zv::Variant(finance.longPercent));
        rs.SetValue("Short_Percent", zv::Variant(finance.shortPercent));
        rs.SetValue("DaysInYear", zv::Variant(finance.daysInYear));
        rs.SetValue("Active", zv::Variant(finance.active));
        rs.SetValue("Long_credit", zv::Variant(finance.longCredit));
        rs.SetValue("Short_credit", zv::Variant(finance.shortCredit));
    });
}

QStringList AccountRows(zv::db::Connection &db)
{
    QStringList rows;
    zv::db::Recordset rs;
    // An account whose type row is missing is not listed.
    rs.Open(QStringLiteral("SELECT tblAccount.Account_ID, tblAccount.Accountname, tblAccount.Active, "
                           "tblAccount.[Default], tblType_Account.Account_Type FROM tblAccount INNER JOIN "
                           "tblType_Account ON tblAccount.Account_Type_ID = tblType_Account.Account_Type_ID "
                           "ORDER BY tblAccount.Accountname"),
            db);
    for (; !rs.Eof(); rs.MoveNext()) {
        QString name = Text(rs("Accountname"));
        if (Flag(rs("Default")))
            name += QStringLiteral(" (default)");
        // Five fields, in the order of the grid's columns: key 3, name "Main" as the default
        // account, type "Cash" and active gives "3", "Main (default)", "Cash", "Active" and an
        // empty field. The empty one keeps a place for the edit picture, which FillGrid puts in
        // the last column.
        rows << QStringList{Text(rs("Account_ID")), name, Text(rs("Account_Type")),
                            Flag(rs("Active")) ? QStringLiteral("Active") : QStringLiteral("Inactive"), QString()}
                    .join(kTab);
    }
    rs.Close();
    return rows;
}

QStringList BrokerRows(zv::db::Connection &db)
{
    QStringList rows;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tblBroker.Broker_ID, tblBroker.CompanyName, tblBroker.[Default], tblBroker.Contact "
                           "FROM tblBroker ORDER BY tblBroker.CompanyName"),
            db);
    for (; !rs.Eof(); rs.MoveNext()) {
        // The separator stays when the contact is Null: "North" with contact "Desk" reads "North
        // :  Desk", and without one "North  :  ".
        QString name = Text(rs("CompanyName")) + QStringLiteral("  :  ") + Text(rs("Contact"));
        if (Flag(rs("Default")))
            name += QStringLiteral(" (default) ");
        rows << QStringList{Text(rs("Broker_ID")), name, QString()}.join(kTab);
    }
    rs.Close();
    return rows;
}

QStringList FinanceRows(zv::db::Connection &db)
{
    QStringList rows;
    zv::db::Recordset rs;
    // The table's own order, not by name.
    rs.Open(QStringLiteral("SELECT * FROM tblFinance"), db);
    // A Null flag reads as "Debit", since Flag takes it for False.
    auto side = [](const zv::Variant &credit) {
        return Flag(credit) ? QStringLiteral("Credit") : QStringLiteral("Debit");
    };
    for (; !rs.Eof(); rs.MoveNext()) {
        QString name = Text(rs("FinancerName"));
        if (Flag(rs("Default_Finance")))
            name += QStringLiteral("  (default)");
        // Eight fields, the last again empty for the picture. The percentages go through Text, so
        // a Null shows as blank here, where ReadFinance gives 0.
        rows << QStringList{Text(rs("Finance_ID")),
                            name,
                            Text(rs("Long_percent")),
                            side(rs("Long_credit")),
                            Text(rs("Short_Percent")),
                            side(rs("Short_credit")),
                            Flag(rs("Active")) ? QStringLiteral("Active") : QStringLiteral("Inactive"),
                            QString()}
                    .join(kTab);
    }
    rs.Close();
    return rows;
}

std::vector<Instrument> Instruments(zv::db::Connection &db)
{
    std::vector<Instrument> out;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Instrument_ID, Instrument, [Default], Active FROM tblInstruments ORDER BY "
                           "Instrument"),
            db);
    // Inactive instruments are included with their flag. The braces fill Instrument by position,
    // so Active comes before Default although the query names them the other way round.
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back({zv::CLng(rs("Instrument_ID")), Text(rs("Instrument")), Flag(rs("Active")), Flag(rs("Default"))});
    rs.Close();
    return out;
}

void SetInstrumentActive(zv::db::Connection &db, std::int32_t id, bool active)
{
    // The parameters bind by position: the flag first, then the key. A key no row has changes
    // nothing.
    db.Execute(QStringLiteral("UPDATE tblInstruments SET Active = ? WHERE Instrument_ID = ?"),
               {zv::Variant(active), zv::Variant(id)});
}

void MakeDefaultInstrument(zv::db::Connection &db, std::int32_t id)
{
    // Begun before the seek, so that the test for the row and the change of default belong to one
    // transaction. The early return leaves it uncommitted, with nothing written.
    common::JoinedTransaction transaction(db);
    // Only a listed instrument: a key no row has must not add one.
    zv::db::Recordset rs;
    if (!SeekRow(rs, db, kInstruments, id))
        return;
    // SeekRow left the recordset open on the found row; it has served its purpose and is closed
    // before the same table is written.
    rs.Close();
    // No callback: only the default flag is to change, so the instrument's other columns are not
    // set.
    SaveSingleDefault(db, kInstruments, id, true, nullptr);
    // Reached only when the save has returned; an error raised in it skips the commit.
    transaction.Commit();
}

void SetEveryCodeExchange(zv::db::Connection &db, std::int32_t exchangeId)
{
    // There is no WHERE clause: the exchange of every row in tblCodes is overwritten, whatever it
    // held before.
    db.Execute(QStringLiteral("UPDATE tblCodes SET exchange_ID = ?"), {zv::Variant(exchangeId)});
}

void SetEveryCodeUpdateVia(zv::db::Connection &db, int updateVia)
{
    // Likewise for the whole table, without a condition.
    db.Execute(QStringLiteral("UPDATE tblCodes SET Update_Via = ?"),
               {zv::Variant(static_cast<std::int32_t>(updateVia))});
}

} // namespace setup
