#include "common/faces/frmViewTradeFace.h"

#include "controls/tabstrip/TabStrip.h"

#include <QVariant>

void RefreshTradeView(QWidget *view, bool keepMonth)
{
    if (!view)
        return;
    using namespace frmViewTradeFace::names;
    if (keepMonth)
        view->setProperty(blnClick, true);
    // The handler takes the tab strip's selected tab; a handler declared on the tab's index is served too.
    const QObject *strip = view->findChild<QObject *>(QStringLiteral("tabStrip"));
    if (const auto *tabs = qobject_cast<const zv::controls::TabStrip *>(strip)) {
        const zv::controls::TabStrip::Tab tab = tabs->SelectedTab();
        if (!Forms::CallByName(view, tabStrip_TabClick, {QVariant::fromValue(tab), 1, 0, 0, 0}))
            Forms::CallByName(view, tabStrip_TabClick, {tab.index, 1, 0, 0, 0});
        return;
    }
    QVariant tab = strip ? strip->property("currentIndex") : QVariant();
    Forms::CallByName(view, tabStrip_TabClick, {tab.isValid() ? tab : QVariant(0), 1, 0, 0, 0});
}
