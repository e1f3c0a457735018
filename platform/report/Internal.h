#pragma once
// Shared by the engine's sources only.
#include "report/Report.h"
#include "report/Template.h"

class QPainter;

namespace zv::report::detail {

// Orders values as the report sorts them: Null first, then numbers, dates, texts (without regard to case).
int Compare(const Variant &a, const Variant &b);
// The value a row is grouped on: the first day of its day, week (from Sunday), month, quarter or year.
Variant GroupKey(const Variant &value, DatePart by);
// Draws a page with its top-left corner at the painter's origin.
void DrawPage(QPainter &painter, const Page &page, double pxPerMm);

} // namespace zv::report::detail
