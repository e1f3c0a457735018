/*
 * Builds the number boxes, result figures and frame grids that give the calculators one look; the
 * object names are taken as Latin-1 text.
 */
#include "options/CalculatorWidgets.h"

#include "common/FigureLabels.h"
#include "common/Keybox.h"
#include "common/Look.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace options::widgets {

Keybox *Box(QWidget *parent, const char *name, int decimals, bool currency)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetDecimals(decimals);
    box->SetCurrencyLook(currency);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QLabel *Figure(QWidget *parent, const char *name, int minimumWidth, bool bold)
{
    auto *l = new FigureLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At 0 no minimum is set, and the label's own size hint decides.
    if (minimumWidth > 0)
        l->setMinimumWidth(minimumWidth);
    if (bold)
        l->setFont(Look::ProgramFont(9, true));
    return l;
}

QGridLayout *FrameGrid(QGroupBox *frame, int horizontalSpacing)
{
    // Constructing the grid on the frame installs it as the frame's layout, so the frame owns it;
    // callers must not delete it or give the frame a second one.
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(horizontalSpacing);
    grid->setVerticalSpacing(3);
    return grid;
}

} // namespace options::widgets
