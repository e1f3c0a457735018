// Security codes looked up or added on demand, and an open lot split on a partial close.
#include "common/Globals.h"
#include "common/JoinedTransaction.h"
#include "common/LoggerAndMessages.h"
#include "common/modFunctions.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

namespace {

const QString kModule = QStringLiteral("modFunctions");

double Number(const zv::Variant &value)
{
    return zv::CDbl(FieldValue(value));
}

bool Flag(const zv::Variant &value)
{
    return zv::CBool(FieldValue(value));
}

// TotalCost of a lot of `qty` units: price times quantity, times the contract size when there is one.
zv::Currency CostOf(double qty, double price, double sharesInOption)
{
    double cost = qty * price;
    if (sharesInOption > 0)
        cost *= sharesInOption;
    return zv::Currency::FromDouble(cost);
}

// A lot's opening ledger amount, as trade entry posts it: credit for an unleveraged short, else debit.
struct Posting {
    double credit = 0;
    double debit = 0;
};

Posting OpeningPosting(const zv::db::Recordset &lot)
{
    const zv::Currency total = zv::CCur(FieldValue(lot.Value("TotalCost")));
    const double lvg = Number(lot.Value("LVG"));
    const zv::Currency base = lvg > 0 ? total * (lvg / 100.0) : total;
    const zv::Currency fees = zv::CCur(FieldValue(lot.Value("BrokerageIn"))) +
                              zv::CCur(FieldValue(lot.Value("OCHFees"))) +
                              zv::Currency::FromDouble(Number(lot.Value("StampDutyIn")));
    Posting p;
    if (Flag(lot.Value("Short")) && !(lvg > 0))
        p.credit = (base - fees).ToDouble();
    else
        p.debit = (base + fees).ToDouble();
    return p;
}

QString SplitDescription(const zv::db::Recordset &lot, const QString &code)
{
    QString text = QStringLiteral("Split Trade: Opened ") + zv::CStr(zv::Variant(Number(lot.Value("Opening_Qty")))) +
                   QLatin1Char(' ') + code + QStringLiteral(" @ ") +
                   zv::Format(zv::Variant(Number(lot.Value("Opening_Price"))), QStringLiteral("Currency"));
    const double lvg = Number(lot.Value("LVG"));
    if (lvg > 0)
        text += QStringLiteral(" with ") + zv::CStr(zv::Variant(lvg)) + QStringLiteral("% leverage");
    return text;
}

} // namespace

std::int32_t AddCheckCode(const QString &Code, double ContractSize)
{
    if (Code.isEmpty())
        return 0;
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        const QString code = Code.toUpper();
        zv::db::Recordset codes;
        codes.SetIndex(QStringLiteral("Code"));
        codes.Open(QStringLiteral("tblCodes"), connection, zv::db::adOpenKeyset, zv::db::adLockOptimistic,
                   zv::db::adCmdTableDirect);
        codes.Seek(zv::Variant(code));
        if (codes.Eof()) {
            common::JoinedTransaction transaction(connection);
            codes.AddNew();
            codes.SetValue("Code", code);
            codes.SetValue("exchange_ID", Default_Exchange);
            codes.SetValue("Update_Via", Default_update);
            codes.SetValue("contract_size", ContractSize);
            codes.Update();
            const std::int32_t id = zv::CLng(codes.Value("Code_ID"));
            transaction.Commit();
            return id;
        }
        const std::int32_t id = zv::CLng(codes.Value("Code_ID"));
        const double stored = zv::CDbl(FieldValue(codes.Value("contract_size")));
        if (ContractSize > 0 && ContractSize != stored) {
            MessageText = QStringLiteral("The contract multiplier has changed for this security code.\r\n\r\n"
                                         "Do you wish to update the details on file for future trades?");
            if (common::Message(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Question) == zv::ui::result::Yes) {
                common::JoinedTransaction transaction(connection);
                codes.SetValue("contract_size", ContractSize);
                codes.Update();
                transaction.Commit();
            }
        }
        return id;
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("AddCheckCode"), e);
    }
    return 0;
}

bool SplitTrade(std::int32_t Buy_ID, double Qty, const QString &Code, bool ReSync)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        const bool joined = Globals::InTransaction();
        common::JoinedTransaction transaction(connection);

        zv::db::Recordset source;
        source.SetIndex(QStringLiteral("PrimaryKey"));
        source.Open(QStringLiteral("tblBuy"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                    zv::db::adCmdTableDirect);
        source.Seek(zv::Variant(Buy_ID));
        if (source.Eof())
            zv::Raise(zv::db::err::NoCurrentRow,
                      QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));

        const double whole = Number(source.Value("Opening_Qty"));
        if (!(Qty > 0) || !(Qty < whole)) {
            const QString text = QStringLiteral("The quantity to split off the trade must be more than 0 and less "
                                                "than the trade's quantity of ") +
                                 zv::CStr(zv::Variant(whole)) + QLatin1Char('.');
            if (joined)
                zv::Raise(zv::err::InvalidCall, text);
            source.Close();
            transaction.Commit(); // nothing was written
            common::Message(text, zv::ui::buttons::OK, zv::ui::icon::Warning);
            return false;
        }
        const double price = Number(source.Value("Opening_Price"));
        const double shares = Number(source.Value("SharesinOption"));
        const double rest = whole - Qty;

        source.SetValue("Opening_Qty", Qty);
        source.SetValue("TotalCost", CostOf(Qty, price, shares));
        source.Update();

        zv::db::Recordset remainder;
        remainder.Open(QStringLiteral("SELECT * FROM tblBuy WHERE Buy_ID = 0"), connection, zv::db::adOpenStatic,
                       zv::db::adLockOptimistic, zv::db::adCmdText);
        remainder.AddNew();
        static const char *const kCopied[] = {"Call",     "Put",     "Long",       "Short",         "Strike",
                                              "Code_ID",  "BuyDate", "ExpireDate", "Opening_Price", "SharesinOption",
                                              "Broker_ID"};
        for (const char *name : kCopied)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("OCHFees", zv::Currency());
        remainder.SetValue("Insurance", source.Value("Insurance"));
        remainder.SetValue("TradeOpen", true);
        remainder.SetValue("Margin", source.Value("Margin"));
        remainder.SetValue("reconciled", source.Value("reconciled"));
        remainder.SetValue("OptionCode", source.Value("OptionCode"));
        remainder.SetValue("tempPrice", source.Value("tempPrice"));
        remainder.SetValue("GST", zv::Currency());
        remainder.SetValue("Split_ID", Buy_ID);
        remainder.SetValue("BrokerageIn", zv::Currency());
        remainder.SetValue("Brokerage_Ex_In", zv::Currency());
        remainder.SetValue("Brokerage_GST_In", zv::Currency());
        static const char *const kCopiedToo[] = {"Instrument_ID", "Write_ID"};
        for (const char *name : kCopiedToo)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("Opening_Qty", rest);
        static const char *const kCopiedLast[] = {"System_ID", "Account_ID", "Finance_ID", "LVG"};
        for (const char *name : kCopiedLast)
            remainder.SetValue(name, source.Value(name));
        // The stop loss, target and stop update are price levels, as good for the units still open as
        // for the whole lot: without them the stop-loss alerts would stop watching the rest.
        static const char *const kProtection[] = {"intStopLoss", "Target", "StoplossUpdate"};
        for (const char *name : kProtection)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("TotalCost", CostOf(rest, price, shares));
        // The open remainder is valued like any open lot, at its price times its units.
        remainder.SetValue("tempValue", CostOf(rest, Number(source.Value("tempPrice")), shares));
        remainder.Update();
        const std::int32_t newId = zv::CLng(remainder.Value("Buy_ID"));

        const std::int32_t account = zv::CLng(FieldValue(source.Value("Account_ID")));
        const QString remainderDate = StorageDate(zv::CDate(remainder.Value("BuyDate")));
        const QString sourceDate = StorageDate(zv::CDate(source.Value("BuyDate")));

        const Posting rp = OpeningPosting(remainder);
        AddTransLog(rp.credit, rp.debit, SplitDescription(remainder, Code), 0, newId, true, remainderDate, 0, 8,
                    account, 0, 0, 0);
        const Posting sp = OpeningPosting(source);
        AddTransLog(sp.credit, sp.debit, SplitDescription(source, Code), 0, Buy_ID, true, sourceDate, 0, 8, account, 0,
                    0, 0);
        if (ReSync)
            ReSyncLog(account, QString());
        remainder.Close();
        source.Close();
        transaction.Commit();
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("SplitTrade"), e);
        return false;
    }
    return true;
}
