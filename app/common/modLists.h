#pragma once
// The common routines that work on controls: drop-down lists filled from recordsets, program
// choices that raise the list's click, and the value of a control's text. They live with the windows.
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>

class QComboBox;
class QWidget;

// The value to store from a control's text (a line edit, a masked entry, anything with a "text"
// property), as NullIt of modFunctions.h reads a text.
zv::Variant NullIt(const QWidget *control, bool numeric);

// Adds one item per row: text from `textColumn` ("text   second" when `secondColumn` is given), item
// data from `idColumn`. Does not clear the list; leaves the recordset at its end.
void AddRSToCombo(QComboBox *list, const QString &idColumn, const QString &textColumn, zv::db::Recordset &rs,
                  const QString &secondColumn = QString());

// Program selections raise the list's `activated` signal, where windows connect their click handler,
// as a choice by the user does.
void SelectComboByData(std::int32_t id, QComboBox *list);
void SelectComboByText(const QString &text, QComboBox *list); // case counts
// Makes item `index` current and raises the list's click (`activated`).
void SetComboIndex(QComboBox *list, int index);

// Selects the first item whose text equals `text` without regard to case ("" takes the list's own
// text and hands it back in `text`), and raises the list's click.
void Findlistindex(QComboBox *list, QString &text);

// Fills `list` from the rows of `sql` (item data from `idColumn`) with nothing chosen afterwards: a combo box
// would otherwise choose its first item by itself.
void FillList(QComboBox *list, const QString &sql, const QString &idColumn, const QString &textColumn);
// A filter list: cleared, then `first` (the entry meaning no filter, with no data) and the rows of `sql`
// as AddRSToCombo adds them. Nothing is chosen. Rows that cannot be read raise 3704 naming `textColumn`.
void FillFilterList(QComboBox *list, const QString &first, const QString &sql, const QString &idColumn,
                    const QString &textColumn, const QString &secondColumn = QString());
// An editor saved rows of the reference table `table` ("tblBroker"): every open list that FillList or
// FillFilterList filled from a query reading it is filled again, keeping its chosen item (quietly, as the
// choice does not change; a chosen row no longer listed leaves nothing chosen).
void ReferenceSaved(const QString &table);
// A closed list with nothing chosen opens with nothing highlighted: Down then highlights its first entry,
// and Enter chooses the entry the highlight shows. (Its view would otherwise take the first entry as its
// current one unseen, and Down go on to the second.) Every window's lists get it when first shown.
void OpenWithNothingHighlighted(QComboBox *list);
// The item data of the chosen item; 0 when nothing is chosen.
std::int32_t ChosenId(const QComboBox *list);
