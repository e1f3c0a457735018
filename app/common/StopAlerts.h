#pragma once
// The lots whose stop loss the last price update crossed. They stay marked in the trade lists until the
// next update of the same portfolio replaces them, so a trader who let the alerts go still finds them.
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace stop_alerts {

// How many lots an update alerts one by one; more than this and one alert tells how many and opens
// the list of them.
inline constexpr int kOneByOne = 3;

// Replaces the marked lots of the portfolio at `portfolio` (its file path).
void Set(const QString &portfolio, const std::vector<long> &lots);

// The marked lots of that portfolio; an empty set for another one or before its first update.
std::shared_ptr<const QSet<long>> Of(const QString &portfolio);

} // namespace stop_alerts
