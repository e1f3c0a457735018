#pragma once
// The row calculator of the trade grid ("All", "Strategies", "Open Positions"): one lot of the tab's
// query gives the texts of the Trade layout's 42 keyed cells and the row's colours and pictures.
#include "results/ResultRecord.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <array>
#include <memory>

namespace results {

inline constexpr int kTradeKeys = 42;

// Colour numbers: red in the lowest byte, then green, then blue.
namespace colour {
inline constexpr long None = -1;
inline constexpr long Red = 255;
inline constexpr long Green = 65280;
inline constexpr long Blue = 0xFF0000;
inline constexpr long White = 0xFFFFFF;
inline constexpr long Yellow = 65535;
inline constexpr long Total = 14811132; // pale yellow of the total rows
inline constexpr long Strategy = 12640511; // light orange of a strategy's subtotal
inline constexpr long Group = 12632256; // light grey of a group row
} // namespace colour

// A whole number of AppRegistry's "Settings"; `fallback` when missing or not a number.
long WholeSetting(const QString &key, long fallback);

// What the build reads once: the view's "Settings" values, the portfolio's settings and today.
struct TradeSettings {
    bool stops = true; // "Stops"
    long stopColour = colour::Red; // "HighLightColour"
    bool targets = true; // "ProfitTargets"
    long targetColour = colour::Green; // "ProfitColour"
    bool includeFeesInPL = false; // targets and stops include fees
    bool includeFees = false; // profit or loss and the reference price include fees
    double targetProfit = 0;
    double shortTarget = 0;
    double maxLoss = 0;
    double trailingStop = 0;
    int decimals = 4;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QDate today;
    bool strategies = false; // the strategy view: legs of strategies, key 0 the strategy
    // The lots whose stop the last price update crossed (stop_alerts); none: no lot is marked.
    std::shared_ptr<const QSet<long>> stopAlerted;

    // The program's values: AppRegistry's "Settings" (a value that is not a number or flag takes its
    // default), the portfolio's copies in Globals.h, its lots the last update alerted and the clock's today.
    static TradeSettings FromProgram(bool strategies);
};

struct TradeRow {
    enum Highlight { NoHighlight, TargetHit, StopHit };

    std::array<QString, kTradeKeys> text; // by key; empty: the cell is left as it is
    RowFigures<kTradeKeys> value = NoFigures<kTradeKeys>(); // by key
    Highlight highlight = NoHighlight; // colours columns 1 on, bold
    long highlightColour = colour::None;
    bool trailing = false; // key 11 shows the trailing level: yellow
    long statusBack = colour::None; // key 24
    long statusFore = colour::None;
    bool openNote = false; // key 7 gets the note marker: opened at several prices
    bool closeNote = false; // key 19 likewise for the close
    bool stopAlerted = false; // an open lot the last price update alerted: key 1 gets the stop picture
    // Key 29 always gets the notes button.
};

// Fills `row` from the record. A division by a zero quantity or multiplier gives 0 for its figure.
// Raises the runtime's error for a value that cannot be read (text where a number belongs).
void CalculateTradeRow(const ResultRecord &rec, const TradeSettings &s, TradeRow &row);

} // namespace results
