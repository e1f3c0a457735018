/*
 * Turns a PDF into pages of words with their boxes by running pdftotext and parsing the XML it
 * prints, then judges those words against what a test expects. PdfPages does the reading, and
 * WordsNotPrintedAt searches its result through PdfPage::Find. A file that cannot be read gives no
 * pages, so each expected word is then reported missing.
 */
#include "PdfText.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace zvtest {

namespace {
// The fonts join letters such as "fi" into one sign, which the tool gives back as such.
QString Unjoined(QString word)
{
    // Going from the end keeps the indexes still to come valid, since one sign may grow into two
    // or three letters.
    for (qsizetype i = word.size() - 1; i >= 0; --i)
        if (word[i].unicode() >= 0xFB00 && word[i].unicode() <= 0xFB06)
            word.replace(i, 1, QString(word[i]).normalized(QString::NormalizationForm_KC));
    return word;
}
} // namespace

const PdfWord *PdfPage::Find(const QString &text) const
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

QList<PdfPage> PdfPages(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // One check covers a tool that is not installed, one that takes over a minute and one that
    // reports an error.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    QList<PdfPage> pages;
    QXmlStreamReader xml(tool.readAllStandardOutput());
    auto number = [&](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.push_back({QSizeF(number("width"), number("height")), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            // The attributes belong to the current start tag, so the box is read before
            // readElementText() moves the reader on.
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            pages.back().words.push_back({Unjoined(xml.readElementText()), box});
        }
    }
    return pages;
}

QStringList WordsNotPrintedAt(const QList<PdfPage> &pages, const QStringList &words, double letterPoints)
{
    QStringList wrong;
    for (const QString &word : words) {
        const PdfWord *found = nullptr;
        for (const PdfPage &page : pages)
            if ((found = page.Find(word)))
                break;
        // Only the first match in page order is judged. At 10 points, heights from 8 to 16 pass,
        // while 7.9 is listed as "word (7.9 points)".
        if (!found)
            wrong << word + QStringLiteral(" (missing)");
        else if (found->box.height() < 0.8 * letterPoints || found->box.height() > 1.6 * letterPoints)
            wrong << QStringLiteral("%1 (%2 points)").arg(word).arg(found->box.height(), 0, 'f', 1);
    }
    return wrong;
}

} // namespace zvtest
