#pragma once
// Where the folder's modal windows open: centred on the window they were opened from, else on the screen.
#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace cash {

inline void CentreOnOwner(QWidget *window)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    const QRect area = owner && owner != window ? owner->frameGeometry()
                       : window->screen()       ? window->screen()->availableGeometry()
                                                : QRect();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace cash
