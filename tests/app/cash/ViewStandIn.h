#pragma once
// The trade view as the cash windows reach it: by name, with a tab strip on one tab, each tab click recorded
// with "kept" when the caller asked the view to keep its month.
#include "common/modForms.h"
#include "controls/tabstrip/TabStrip.h"

#include <QStringList>
#include <QWidget>

namespace zvtest {

class ViewStandIn : public QWidget {
    Q_OBJECT
public:
    explicit ViewStandIn(const QString &key = QStringLiteral("7I"), const QString &caption = QStringLiteral("Income"))
    {
        auto *strip = new zv::controls::TabStrip(this);
        strip->setObjectName(QStringLiteral("tabStrip"));
        strip->Add(key, caption);
        strip->SetSelected(key);
        Forms::Enter(this, QStringLiteral("frmViewTrade"));
    }
    Q_INVOKABLE void tabStrip_TabClick(const zv::controls::TabStrip::Tab &theTab, int iButton, int, double, double)
    {
        calls << theTab.key + QString::number(iButton) + (property("blnClick").toBool() ? "kept" : "");
    }
    static inline QStringList calls;
};

} // namespace zvtest
