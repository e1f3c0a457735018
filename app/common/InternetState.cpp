#include "common/InternetState.h"

#include <QNetworkInformation>

namespace {

std::optional<bool> &Forced()
{
    static std::optional<bool> forced;
    return forced;
}

} // namespace

bool GetInternetConnectedState()
{
    if (Forced())
        return *Forced();
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    const auto reach = info->reachability();
    return reach != QNetworkInformation::Reachability::Disconnected;
}

namespace InternetState {

void SetForTest(std::optional<bool> online)
{
    Forced() = online;
}

} // namespace InternetState
