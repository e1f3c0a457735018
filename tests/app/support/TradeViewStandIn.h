#pragma once
// The trade view as other windows reach it to refresh it: by name, with its tab strip, each tab click
// recorded as it came.
#include "controls/tabstrip/TabStrip.h"

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace zvtest {

class TradeViewStandIn : public QWidget {
    Q_OBJECT
public:
    struct Click {
        QString key;
        int button;
        int shift;
        double x;
        double y;
        bool kept; // "blnClick" set on the view: the user's own click, the month list kept
    };

    using Tabs = std::vector<std::pair<QString, QString>>; // by key and caption
    // The last tab's key is selected.
    explicit TradeViewStandIn(const Tabs &tabs = {{"3I", "Open Positions"}});
    Q_INVOKABLE void tabStrip_TabClick(const zv::controls::TabStrip::Tab &tab, int button, int shift, double x,
                                       double y);

    // Every stand-in's clicks, the tests' own to clear.
    static inline std::vector<Click> clicks;
};

} // namespace zvtest
