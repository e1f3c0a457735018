#include "common/StopAlerts.h"

namespace stop_alerts {

namespace {

struct Marked {
    QString portfolio;
    std::shared_ptr<const QSet<long>> lots = std::make_shared<const QSet<long>>();
};

Marked &Store()
{
    static Marked m;
    return m;
}

} // namespace

void Set(const QString &portfolio, const std::vector<long> &lots)
{
    auto set = std::make_shared<QSet<long>>();
    for (const long id : lots)
        set->insert(id);
    // A list being built keeps the set it took; the next build takes this one.
    Store() = {portfolio, std::move(set)};
}

std::shared_ptr<const QSet<long>> Of(const QString &portfolio)
{
    const Marked &m = Store();
    if (m.portfolio == portfolio)
        return m.lots;
    static const auto none = std::make_shared<const QSet<long>>();
    return none;
}

} // namespace stop_alerts
