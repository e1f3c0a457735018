#pragma once
// A portfolio as a trader builds it over ten years: accounts, security codes, trade lots opened and
// many of them closed, and the cash ledger of all of it (each lot's opening line, the closing line of
// a closed lot, bank entries: mostly deposits and withdrawals, some interest, fees and tax) with exact
// running balances. Mostly entered in date order, some lines entered late. Each lot holds what entering it
// and closing it in the program writes: its account's broker (one an account, charging 0.1 % or 19.95 with
// 10 % tax in it), the default system and finance, the brokerage before and of tax, and a closed lot its
// gross result; the open lots of a code share one current price. Each bank line has the entry row the bank
// entry window saves with it. The same options always give the same file.
#include "runtime/Value.h"

#include <QString>
#include <vector>

namespace portfoliogen {

struct Options {
    int lots = 100000;
    int ledgerLines = 200000; // at least one per lot; closing lines and bank entries make up the rest
    int accounts = 5;
    int codes = 500;
    int closedPercent = 60; // the share of the lots that are closed
    unsigned seed = 20240101;
};

struct Summary {
    std::vector<std::int32_t> accounts; // the generated accounts' ids
    int lots = 0, ledgerLines = 0;
    zv::Date first, last; // the ledger's dates span these
};

// Makes the file at `path` (refused when one is there) from a new portfolio of the current version.
Summary Make(const QString &path, const Options &options = Options());

} // namespace portfoliogen
