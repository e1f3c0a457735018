#pragma once
// The page model: what one printed page holds, in millimetres from the page's top-left corner.
// The viewer, printers and the PDF and HTML exports all draw from it.
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace zv::report {

struct PlacedText {
    QRectF rect;
    QString text; // may hold line breaks
    QString font;
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;

    // The font at the text's size in points of the page.
    QFont Font() const;
    // What a box of `widthMm` shows of a line that is too long for it: its start and an ellipsis.
    // Texts of several lines are left to the box.
    QString Shown(double widthMm) const;
    // Where the shown text's letters stand on the page, in mm: its box narrowed to their width.
    QRectF Ink() const;
};

struct PlacedLine {
    QLineF line;
    double width = 0.25; // mm
    QColor color = Qt::black;
};

struct PlacedBox {
    QRectF rect;
    double width = 0.25; // mm; 0 draws no border
    QColor color = Qt::black;
    QColor fill; // invalid: not filled
};

struct Page {
    int number = 1; // from 1
    QSizeF size; // mm
    std::vector<PlacedBox> boxes; // drawn first, then the lines, then the texts
    std::vector<PlacedLine> lines;
    std::vector<PlacedText> texts;

    // The texts in the order placed (top to bottom, each band's elements in template order).
    QStringList Texts() const;
};

} // namespace zv::report
