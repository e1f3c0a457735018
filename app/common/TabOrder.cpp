#include "common/TabOrder.h"

#include <QWidget>

namespace TabOrder {

void After(QWidget *first, QWidget *second)
{
    QWidget::setTabOrder(first, second);
    if (first->nextInFocusChain() == second)
        return;
    // One stop inward first: then the move is one the toolkit makes.
    QWidget *inward = second->nextInFocusChain();
    while (inward != second && (inward == first || !(inward->focusPolicy() & Qt::TabFocus)))
        inward = inward->nextInFocusChain();
    if (inward == second)
        return;
    QWidget::setTabOrder(inward, second);
    QWidget::setTabOrder(first, second);
}

} // namespace TabOrder
