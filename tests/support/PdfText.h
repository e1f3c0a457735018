#pragma once
// Reads back what a printout wrote to a PDF: each page's size and its words with where they stand,
// so tests can check that the text is there and of a readable size. It asks poppler's pdftotext.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zvtest {

struct PdfWord {
    QString text;
    QRectF box; // in points from the page's top left, the height of the line's letters
};

struct PdfPage {
    QSizeF size; // in points
    QList<PdfWord> words;
    const PdfWord *Find(const QString &text) const; // the first word that reads `text`, null when none
};

// Every page of the PDF at `path`; empty when it cannot be read.
QList<PdfPage> PdfPages(const QString &path);

// The screen's letters of `pixelSize` pixels as tall on paper, where a pixel is a 96th of an inch: in points.
inline double PaperPoints(double pixelSize)
{
    return pixelSize * 72.0 / 96.0;
}

// Which of `words` no page shows with letters about `letterPoints` tall (a line's height runs to
// some 1.2 times the letters' size): each missing one, or found at another size, with its height.
QStringList WordsNotPrintedAt(const QList<PdfPage> &pages, const QStringList &words, double letterPoints);

} // namespace zvtest
