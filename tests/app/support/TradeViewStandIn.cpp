/*
 * Stands in Forms under the trade view's name with a tab strip built from key and caption pairs,
 * and appends each tab click it receives to one list shared by its instances.
 */
#include "TradeViewStandIn.h"

#include "common/modForms.h"

namespace zvtest {

TradeViewStandIn::TradeViewStandIn(const Tabs &tabs)
{
    auto *strip = new zv::controls::TabStrip(this);
    strip->setObjectName(QStringLiteral("tabStrip"));
    for (const auto &[key, caption] : tabs)
        strip->Add(key, caption);
    if (!tabs.empty())
        strip->SetSelected(tabs.back().first);
    Forms::Enter(this, QStringLiteral("frmViewTrade"));
}

void TradeViewStandIn::tabStrip_TabClick(const zv::controls::TabStrip::Tab &tab, int button, int shift, double x,
                                         double y)
{
    // A view on which blnClick was never set records false.
    clicks.push_back({tab.key, button, shift, x, y, property("blnClick").toBool()});
}

} // namespace zvtest
