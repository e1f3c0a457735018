/*
 * Runs the trade window's lookups without writing to the database. Single rows are sought through
 * a table's index; the rest come from parameterised SQL whose text is also left in the shared
 * SqlText. A missing row is an ordinary answer (false, nullopt, nullptr, an empty list or a
 * default multiplier), while a database error is not caught here and passes to the caller.
 */
#include "trade_entry/TradeQueries.h"

#include "common/Globals.h"
#include "common/modFunctions.h"
#include "trade_entry/OpenTrade.h"

namespace trade_entry {

bool ReadBrokerSchedule(zv::db::Connection &db, std::int32_t brokerId, BrokerSchedule &s)
{
    zv::db::Recordset rs;
    // The index is named before the table is opened directly, since Seek looks the key up in that
    // index.
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblBroker"), db, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    rs.Seek({zv::Variant(brokerId)});
    if (rs.Eof())
        return false;
    s.gstBrokerageRound = zv::CBool(FieldValue(rs.Value("GST_Brokerage_Round")));
    s.gstOCHRound = zv::CBool(FieldValue(rs.Value("GST_OCH_Round")));
    s.percentFeeIncGST = zv::CBool(FieldValue(rs.Value("percent_fee_inc_GST")));
    s.minFeeIncGST = zv::CBool(FieldValue(rs.Value("Min_fee_inc_GST")));
    s.roundOptionPrice = zv::CBool(FieldValue(rs.Value("Round_Option_Price")));
    s.ochGST = zv::CBool(FieldValue(rs.Value("OCH_GST")));
    s.percent = NullfieldText(rs.Value("Percent_Fee"));
    s.minBrokerage = NullfieldText(rs.Value("Fee"));
    s.clearingFees = NullfieldText(rs.Value("Clearing_House_Fees"));
    s.tax = NullfieldText(rs.Value("Taxrate"));
    s.brokerageSystem = zv::CInt(FieldValue(rs.Value("Brokerage_System")));
    s.contractFee = zv::CDbl(FieldValue(rs.Value("Contract_Fee")));
    return true;
}

std::optional<SecurityCode> FindSecurityCode(zv::db::Connection &db, const QString &code)
{
    zv::db::Recordset rs;
    rs.SetIndex(QStringLiteral("Code"));
    rs.Open(QStringLiteral("tblCodes"), db, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    // The code is sought as given, whereas OwnLotMultiplier upper-cases its own.
    rs.Seek({zv::Variant(code)});
    if (rs.Eof())
        return std::nullopt;
    return SecurityCode{NullfieldText(rs.Value("contract_size")), NullfieldText(rs.Value("Company"))};
}

QString OwnLotMultiplier(zv::db::Connection &db, const QString &code, std::int32_t instrumentId,
                         const QString &codeSize)
{
    // Lots come newest first, so the first one of the same instrument decides. For a CFD and a
    // code size of "100", an option lot of 100 followed by an older CFD lot of 10 gives "10", the
    // option lot alone gives "1", and no lots at all give "100".
    SqlText = QStringLiteral("SELECT tblBuy.Instrument_ID, tblInstruments.Instrument, tblBuy.SharesinOption FROM "
                             "(tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN "
                             "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID WHERE "
                             "tblCodes.Code = ? ORDER BY tblBuy.BuyDate DESC, tblBuy.Buy_ID DESC");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {zv::Variant(code.toUpper())});
    bool sizeIsOthers = false;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double size = zv::CDbl(FieldValue(rs.Value("SharesinOption")));
        // A stored size of 0 or less ends the search with "1"; older lots are not consulted.
        if (zv::CLng(FieldValue(rs.Value("Instrument_ID"))) == instrumentId)
            return size > 0 ? zv::CStr(zv::Variant(size)) : QStringLiteral("1");
        // This matters only once the loop has run out, when each lot of the code has been looked
        // at.
        sizeIsOthers = sizeIsOthers || (size > 0 && MultiplierIsTheCodes(zv::CStr(FieldValue(rs.Value("Instrument")))));
    }
    return !sizeIsOthers && zv::Val(codeSize) > 0 ? codeSize : QStringLiteral("1");
}

std::vector<FillText> StoredFills(zv::db::Connection &db, std::int32_t tradeId)
{
    // Kept for the error log, as every statement the program opens is.
    SqlText = QStringLiteral("SELECT Qty, TradePrice, Trade_IDOpen, Multiple_ID FROM tblMultipleEntry "
                             "WHERE Trade_IDOpen = ?");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(tradeId)});
    std::vector<FillText> fills;
    // Price goes first although the query selects Qty first: the columns are read by name.
    for (; !rs.Eof(); rs.MoveNext())
        fills.push_back({zv::CStr(FieldValue(rs.Value("TradePrice"))), zv::CStr(FieldValue(rs.Value("Qty")))});
    return fills;
}

std::unique_ptr<zv::db::Recordset> OpenStoredTrade(zv::db::Connection &db, std::int32_t buyId)
{
    // The inner join also drops a lot whose Code_ID has no row in tblCodes, which then counts as
    // not found.
    SqlText = QStringLiteral("SELECT tblBuy.*, tblCodes.Code FROM tblBuy INNER JOIN tblCodes "
                             "ON tblBuy.Code_ID = tblCodes.Code_ID WHERE tblBuy.Buy_ID = ?");
    auto rs = std::make_unique<zv::db::Recordset>();
    rs->Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (rs->Eof())
        return nullptr;
    // Handed over open on the lot's row, so the caller reads its fields without moving first.
    return rs;
}

} // namespace trade_entry
