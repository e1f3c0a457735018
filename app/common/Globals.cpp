#include "common/Globals.h"

#include "runtime/Error.h"

QString SqlText;
std::int16_t Decimals = 4;
std::int32_t Default_Exchange = 0;
std::int16_t Default_update = 0;
QString DateFormat = QStringLiteral("dd/MM/yyyy");

namespace Globals {

zv::db::Connection &Portfolio()
{
    if (!PortfolioConnection)
        zv::Raise(zv::err::ObjectNotSet);
    return *PortfolioConnection;
}

bool InTransaction()
{
    return PortfolioConnection && PortfolioConnection->IsOpen() && PortfolioConnection->TransactionLevel() > 0;
}

} // namespace Globals
