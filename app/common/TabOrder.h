#pragma once
// Moves widgets in a window's Tab order.
class QWidget;

namespace TabOrder {

// Puts `second` right after `first` in the Tab order, also where the toolkit would take the move as done
// already: `first` the window's last stop and `second` its first, which Tab reaches from `first` round
// the ring although the window still opens on it.
void After(QWidget *first, QWidget *second);

} // namespace TabOrder
