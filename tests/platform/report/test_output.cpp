// Printing, exporting and viewing: PDF and printer pages, CSV and HTML read back, the dialogs of the
// seam, failed and cancelled exports, the viewer widget.
#include "PdfText.h"
#include "ReportTestSupport.h"

#include "report/Internal.h"
#include "report/ReportViewer.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace reporttest;
using zv::report::ExportFormat;
using zv::ui::Reply;
using zv::ui::TestBackend;

namespace {

const QString kSample =
    Rpt(QStringLiteral("report title=\"Trade summary\" paper=A4 margins=\"12 12 12 12\" size=9\n"
                       "formula name=Yourname\nformula name=decimals text=2\n"
                       "group column=Account\n"
                       "band reportheader height=16\n"
                       "text w=186 h=10 size=16 bold=1 align=center text=\"{title}\"\n"
                       "text y=10 w=186 h=6 align=center text=\"Prepared for {@Yourname}\"\n"
                       "band pageheader height=8\n"
                       "box w=186 h=7 fill=#dde6f0 width=0\n"
                       "text x=2 w=40 h=7 bold=1 text=Code\ntext x=60 w=40 h=7 bold=1 align=right text=Profit\n"
                       "line y=7 x2=186 y2=7 width=0.3\n"
                       "band groupheader group=1 height=7\nfield x=2 w=80 h=7 bold=1 value=group\n"
                       "band detail height=5\nfield x=2 w=50 h=5 value=Code caption=Code\n"
                       "field x=60 w=40 h=5 align=right value=Profit decimals=@decimals caption=Profit\n"
                       "band groupfooter group=1 height=7\nline x=60 x2=100 width=0.2\n"
                       "field x=60 w=40 h=7 align=right bold=1 value=sum(Profit) decimals=@decimals\n"
                       "band pagefooter height=6\ntext w=186 h=6 align=right size=8 text=\"Page {page} of {pages}\""));

RowTable SampleRows(int count = 6)
{
    RowTable t;
    t.AddColumn(QStringLiteral("Code"));
    t.AddColumn(QStringLiteral("Account"));
    t.AddColumn(QStringLiteral("Profit"));
    const char *codes[] = {"BHP", "CBA, Ltd", "Say \"hi\"", "NAB\nline", "<ANZ>&", "WES"};
    for (int i = 0; i < count; ++i)
        t.AddRow(
            {Variant(QString::fromUtf8(codes[i % 6])), Variant(i % 2 ? "Main" : "Super"), Variant(12.5 * (i - 2))});
    return t;
}

std::shared_ptr<Report> Sample(int rows = 6)
{
    auto r = Report::FromText(kSample, QStringLiteral("sample.rpt"));
    r->SetDataSource(SampleRows(rows));
    r->SetFormulaText(QStringLiteral("Yourname"), QStringLiteral("Ann \"A\" {x}"));
    return r;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int PdfPages(const QString &path)
{
    const QByteArray pdf = ReadAll(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << path.toStdString();
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// CSV fields of RFC 4180 text.
std::vector<QStringList> ParseCsv(const QString &text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell, cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << cell, cell.clear();
            rows.push_back(row), row.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

TEST_F(ReportTest, CsvHoldsTheDetailRowsAsPrinted)
{
    auto r = Sample();
    const QString path = dir.file(QStringLiteral("out.csv"));
    r->ExportTo(path, ExportFormat::Csv);
    const auto rows = ParseCsv(QString::fromUtf8(ReadAll(path)));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (QStringList{"Code", "Profit"}));
    // Grouped by account: Main (rows 1, 3, 5), then Super (0, 2, 4).
    EXPECT_EQ(rows[1], (QStringList{"CBA, Ltd", "-12.50"}));
    EXPECT_EQ(rows[2], (QStringList{"NAB\nline", "12.50"}));
    EXPECT_EQ(rows[3], (QStringList{"WES", "37.50"}));
    EXPECT_EQ(rows[4], (QStringList{"BHP", "-25.00"}));
    EXPECT_EQ(rows[5], (QStringList{"Say \"hi\"", "0.00"}));
    EXPECT_EQ(rows[6], (QStringList{"<ANZ>&", "25.00"}));
}

// A decimal-comma locale with the symbol after the figure, as a German user's.
zv::RegionalSettings Comma()
{
    zv::RegionalSettings rs;
    rs.currencySymbol = QStringLiteral("€");
    rs.negativeCurrency = QStringLiteral("-1.00 $");
    rs.grouping = QStringLiteral(".");
    rs.decimal = QStringLiteral(",");
    return rs;
}

// A report of totals alone, as the month summaries are: a line per month it prints and its total line, headed by
// the captions its fields carry, its figures in the file's form whatever the locale shows them in.
TEST_F(ReportTest, CsvOfAReportOfTotalsHoldsItsGroupAndTotalLines)
{
    const QString totals = Rpt(QStringLiteral(
        "group column=Sold by=month\n"
        "band pageheader height=8\ntext x=0.5 w=40 h=8 text=Month\ntext x=41 w=20 h=8 text=Lots\n"
        "text x=62 w=30 h=8 text=Net\n"
        "band groupfooter group=1 height=5\nfield x=0.5 w=40 h=5 value=group caption=Month\n"
        "field x=41 w=20 h=5 value=count() decimals=0 caption=Lots\n"
        "field x=62 w=30 h=5 value=sum(Profit) currency=2 caption=Net\n"
        "band reportfooter height=7\ntext x=0.5 w=40 h=7 bold=1 text=Total\n"
        "field x=41 w=20 h=7 value=count() decimals=0\nfield x=62 w=30 h=7 value=sum(Profit) currency=2\n"
        "band pagefooter height=6\ntext w=186 h=6 text=\"Page {page} of {pages}\""));
    const RowTable rows = Rows(QStringLiteral("Sold|Profit"), {{Date::FromYMD(2024, 1, 15), 1250.5},
                                                               {Date::FromYMD(2024, 1, 3), -20.0},
                                                               {Date::FromYMD(2024, 3, 31), -2500.0},
                                                               {Date::FromYMD(2024, 2, 29), Variant::Null()}});
    const struct {
        const char *what;
        zv::RegionalSettings regional;
        QString printedTotal;
    } locales[] = {
        {"the defaults", zv::RegionalSettings::Defaults(), QStringLiteral("-$1,269.50")},
        {"a decimal comma", Comma(), QStringLiteral("-1.269,50 €")},
    };
    for (const auto &l : locales) {
        SCOPED_TRACE(l.what);
        zv::RegionalSettings::SetCurrent(l.regional);
        auto r = Report::FromText(totals);
        r->SetDataSource(rows);
        // The print shows the locale's money: 1250.50 - 20 - 2500 = -1269.50.
        EXPECT_TRUE(AllTexts(*r).contains(l.printedTotal));
        const QString path = dir.file(QStringLiteral("totals.csv"));
        r->ExportTo(path, ExportFormat::Csv);
        const auto lines = ParseCsv(QString::fromUtf8(ReadAll(path)));
        // January: 1250.50 - 20 = 1230.50 over two lots; February's lot has no amount; March: -2500.
        EXPECT_EQ(lines, (std::vector<QStringList>{{"Month", "Lots", "Net"},
                                                   {"January 2024", "2", "1230.50"},
                                                   {"February 2024", "1", "0.00"},
                                                   {"March 2024", "1", "-2500.00"},
                                                   {"Total", "4", "-1269.50"}}));

        // With no rows it still prints, and writes, its total.
        r->SetDataSource(Rows(QStringLiteral("Sold|Profit"), {}));
        r->ExportTo(path, ExportFormat::Csv);
        EXPECT_EQ(ParseCsv(QString::fromUtf8(ReadAll(path))),
                  (std::vector<QStringList>{{"Month", "Lots", "Net"}, {"Total", "0", "0.00"}}));
    }
}

// A detail row's figures are written in the file's form under every locale, each as its field rounds it; dates,
// words and texts as printed. Which field is a figure follows its format, never its text.
TEST_F(ReportTest, CsvFiguresKeepThePointWhateverTheLocaleAndTextsStayAsPrinted)
{
    zv::RegionalSettings::SetCurrent(Comma());
    auto r = Report::FromText(Rpt(
        QStringLiteral("formula name=Note\n"
                       "band detail height=5\n"
                       "field x=0 w=15 h=5 value=Code caption=Code\n"
                       "field x=15 w=15 h=5 value=Sold picture=dd/MM/yyyy caption=Sold\n"
                       "field x=30 w=15 h=5 value=Qty format=\"#,##0\" caption=Qty\n"
                       "field x=45 w=15 h=5 value=Price decimals=4 caption=Price\n"
                       "field x=60 w=15 h=5 value=Net currency=2 caption=Net\n"
                       "field x=75 w=15 h=5 value=Rate caption=Rate\n"
                       "field x=90 w=15 h=5 value=Side format=\"\\\"Long\\\";\\\"Short\\\";\\\" \\\"\" caption=Side\n"
                       "field x=105 w=15 h=5 value=Done format=Yes/No caption=Done\n"
                       "field x=120 w=15 h=5 value=Ref caption=Ref\n"
                       "field x=135 w=15 h=5 value=@Note caption=Note\n"
                       "field x=150 w=15 h=5 value=\"=sum(Net) * 100 / sum(Qty)\" decimals=2 caption=Per100\n"
                       "field x=165 w=10 h=5 value=recordnumber caption=No")));
    r->SetFormulaText(QStringLiteral("Note"), QStringLiteral("1,5"));
    r->SetDataSource(Rows(QStringLiteral("Code|Sold|Qty|Price|Net|Rate|Side|Done|Ref"),
                          {{"BHP", Date::FromYMD(2024, 5, 2), 12000, 41.25, -1234.567, 8.5, 1, true, "1.234"},
                           {"CBA", Variant::Null(), 500, 0.00125, 0.0, 2, -1, false, "x"}}));
    // The print, for contrast: the locale's forms.
    EXPECT_EQ(r->DetailRows()[0], (QStringList{"BHP", "02/05/2024", "12.000", "41,2500", "-1.234,57 €", "8,5", "Long",
                                               "Yes", "1.234", "1,5", "-9,88", "1"}));
    const QString path = dir.file(QStringLiteral("rows.csv"));
    r->ExportTo(path, ExportFormat::Csv);
    const auto lines = ParseCsv(QString::fromUtf8(ReadAll(path)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (QStringList{"Code", "Sold", "Qty", "Price", "Net", "Rate", "Side", "Done", "Ref", "Note",
                                     "Per100", "No"}));
    // Per100 is taken over the row's summaries, the whole report here: (-1234.567 + 0) x 100 / 12500 = -9.88;
    // 0.00125 at four places is 0.0013, its half away from zero. The text "1.234" and the formula stay as given.
    EXPECT_EQ(lines[1], (QStringList{"BHP", "02/05/2024", "12000", "41.2500", "-1234.57", "8.5", "Long", "Yes", "1.234",
                                     "1,5", "-9.88", "1"}));
    EXPECT_EQ(lines[2],
              (QStringList{"CBA", "", "500", "0.0013", "0.00", "2", "Short", "No", "x", "1,5", "-9.88", "2"}));
}

TEST_F(ReportTest, HtmlHoldsEveryPageTextEscaped)
{
    auto r = Sample(40);
    const QString path = dir.file(QStringLiteral("out.html"));
    r->ExportTo(path, ExportFormat::Html);
    const QString html = QString::fromUtf8(ReadAll(path));
    EXPECT_FALSE(html.contains(QLatin1String("<ANZ>")));
    QStringList spans;
    const QRegularExpression span(QStringLiteral("<span>(.*?)</span>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = span.globalMatch(html); it.hasNext();)
        spans << QTextDocumentFragment::fromHtml(QStringLiteral("<pre>") + it.next().captured(1) +
                                                 QStringLiteral("</pre>"))
                     .toPlainText();
    QStringList expected = AllTexts(*r);
    expected.removeAll(QString());
    spans.removeAll(QString());
    EXPECT_EQ(spans, expected);
    EXPECT_TRUE(spans.contains(QStringLiteral("Prepared for Ann \"A\" {x}")));
    EXPECT_EQ(html.count(QLatin1String("class=\"page\"")), r->PageCount());
}

TEST_F(ReportTest, PdfHasOnePagePerLaidOutPage)
{
    auto r = Sample(200);
    ASSERT_GT(r->PageCount(), 2);
    const QString path = dir.file(QStringLiteral("out.pdf"));
    r->ExportTo(path, ExportFormat::Pdf);
    EXPECT_EQ(PdfPages(path), r->PageCount());
}

// A value too long for its field prints its start and an ellipsis inside the field, clear of the
// field beside it; one that fits, and a text of several lines, print as they are.
TEST_F(ReportTest, AValueTooLongForItsFieldIsShortenedNotDrawnOverItsNeighbour)
{
    auto r = Report::FromText(Rpt(QStringLiteral("report size=8 font=\"DejaVu Sans\"\n"
                                                 "band detail height=10\n"
                                                 "field x=0 w=14 h=5 value=Code\nfield x=15 w=60 h=5 value=Company\n"
                                                 "field x=80 w=20 h=10 value=Note")));
    r->SetDataSource(
        Rows(QStringLiteral("Code|Company|Note"), {{Variant("BHP"), Variant("BHP Group"), Variant("two\nlines")},
                                                   {Variant("BHPNEWCODE"), Variant("Broken Hill"), Variant("")}}));
    const zv::report::Page &page = r->Pages().front();
    ASSERT_EQ(page.texts.size(), 6u);
    EXPECT_EQ(page.texts[0].Shown(page.texts[0].rect.width()), "BHP");
    EXPECT_EQ(page.texts[2].Shown(page.texts[2].rect.width()), "two\nlines");
    const zv::report::PlacedText &code = page.texts[3];
    const QString shown = code.Shown(code.rect.width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("BHP")) && shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), 10);
    EXPECT_LE(code.Ink().right(), code.rect.right());

    const QString path = dir.file(QStringLiteral("cut.pdf"));
    r->ExportTo(path, ExportFormat::Pdf);
    const QList<zvtest::PdfPage> pdf = zvtest::PdfPages(path);
    ASSERT_EQ(pdf.size(), 1);
    const zvtest::PdfWord *cut = pdf[0].Find(shown);
    const zvtest::PdfWord *company = pdf[0].Find(QStringLiteral("Broken"));
    ASSERT_TRUE(cut && company);
    EXPECT_LT(cut->box.right(), company->box.left());
    EXPECT_FALSE(pdf[0].Find(QStringLiteral("BHPNEWCODE")));
}

// A figure is never cut: a total too long for its column steps its font down, and one still too
// long at seven tenths of the size widens its box to the left of its right edge.
TEST_F(ReportTest, AFigureTooLongForItsFieldPrintsWhole)
{
    auto r = Report::FromText(Rpt(QStringLiteral("report size=8 font=\"DejaVu Sans\" margins=\"12 12 12 12\"\n"
                                                 "band detail height=5\nfield x=0 w=60 h=5 value=Amount currency=2\n"
                                                 "band reportfooter height=12\n"
                                                 "text x=0 w=40 h=6 bold=1 text=\"Report total\"\n"
                                                 "field x=50 w=24 h=6 bold=1 align=right value=sum(Amount) currency=2\n"
                                                 "field x=90 y=6 w=12 h=6 align=right value=sum(Amount) currency=2")));
    // 404,000,000.00 + 95,641.27 = 404,095,641.27
    r->SetDataSource(Rows(QStringLiteral("Amount"), {{Variant(404000000.0)}, {Variant(95641.27)}}));
    const zv::report::Page &page = r->Pages().front();
    ASSERT_EQ(page.texts.size(), 5u);
    const QString whole = QStringLiteral("$404,095,641.27");
    struct Case {
        int text;
        double right; // the box's right edge stays where the column ends: 12 mm margin + x + w
        bool stepped, widened;
    };
    for (const Case c : {Case{3, 12 + 50 + 24, true, false}, Case{4, 12 + 90 + 12, true, true}}) {
        SCOPED_TRACE(c.text);
        const zv::report::PlacedText &t = page.texts[std::size_t(c.text)];
        EXPECT_EQ(t.text, whole);
        EXPECT_EQ(t.Shown(t.rect.width()), whole);
        EXPECT_DOUBLE_EQ(t.rect.right(), c.right);
        EXPECT_LE(t.Ink().width(), t.rect.width());
        EXPECT_EQ(t.size < 8, c.stepped);
        EXPECT_GE(t.size, 5.6); // 7 tenths of 8 points
        EXPECT_EQ(t.rect.width() > (c.widened ? 12 : 24), c.widened);
    }
    // The rows' figures fit their wide column at the report's size.
    EXPECT_EQ(page.texts[0].size, 8);

    const QString path = dir.file(QStringLiteral("whole.pdf"));
    r->ExportTo(path, ExportFormat::Pdf);
    const QList<zvtest::PdfPage> pdf = zvtest::PdfPages(path);
    ASSERT_EQ(pdf.size(), 1);
    int found = 0;
    for (const zvtest::PdfWord &w : pdf[0].words)
        found += w.text == whole;
    EXPECT_EQ(found, 2);
}

// A long report tells its progress as it goes and stops when asked, leaving no file behind: the
// export's file, the print's PDF, and a layout that is shown nowhere.
TEST_F(ReportTest, AReportStopsWhenItsProgressIsCancelledAndLeavesNoFile)
{
    auto r = Sample(600); // 600 rows of 5 mm and two accounts' totals: some 12 pages
    const int pages = r->PageCount();
    ASSERT_GT(pages, 3);
    struct Step {
        QString what;
        int done, total;
    };
    std::vector<Step> told;
    QString stopAt; // the step that is cancelled at its second call
    r->SetProgress([&](const QString &what, int done, int total) {
        told.push_back({what, done, total});
        return !(what == stopAt && done > 0);
    });

    stopAt = QStringLiteral("Writing the pages");
    struct Case {
        const char *file;
        ExportFormat format;
    };
    for (const Case c : {Case{"cut.pdf", ExportFormat::Pdf}, Case{"cut.html", ExportFormat::Html}}) {
        SCOPED_TRACE(c.file);
        told.clear();
        r->SetTitle(QStringLiteral("Trade summary")); // laid out again, with its progress
        EXPECT_EQ(ErrorOf([&] { r->ExportTo(dir.file(QLatin1String(c.file)), c.format); }), zv::report::err::Cancelled);
        EXPECT_FALSE(QFile::exists(dir.file(QLatin1String(c.file))));
        ASSERT_FALSE(told.empty());
        // 600 rows laid out twice (the page count, then the pages), then the pages written.
        EXPECT_EQ(told.front().what, QStringLiteral("Laying out the pages"));
        EXPECT_EQ(told.front().total, 1200);
        EXPECT_EQ(told.back().what, QStringLiteral("Writing the pages"));
        EXPECT_EQ(told.back().total, pages);
        EXPECT_EQ(told.back().done, 1);
    }
    // Once the last page is drawn the PDF is ended and sent to the disk, each told as the last page again: a
    // cancel there leaves no file either.
    for (const int at : {2, 3}) {
        SCOPED_TRACE(at);
        int lastPage = 0;
        r->SetProgress([&](const QString &what, int done, int total) {
            return !(what == QLatin1String("Writing the pages") && done == total - 1 && ++lastPage == at);
        });
        EXPECT_EQ(ErrorOf([&] { r->ExportTo(dir.file(QStringLiteral("ended.pdf")), ExportFormat::Pdf); }),
                  zv::report::err::Cancelled);
        EXPECT_EQ(lastPage, at);
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("ended.pdf"))));
    }
    r->SetProgress([&](const QString &what, int done, int total) {
        told.push_back({what, done, total});
        return !(what == stopAt && done > 0);
    });

    stopAt = QStringLiteral("Writing the rows");
    EXPECT_EQ(ErrorOf([&] { r->ExportTo(dir.file(QStringLiteral("cut.csv")), ExportFormat::Csv); }),
              zv::report::err::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("cut.csv"))));

    // Through the save dialog and the printer: false, nothing said and nothing written.
    TestBackend ui;
    stopAt = QStringLiteral("Writing the pages");
    ui.Push(Reply::File(dir.file(QStringLiteral("asked.pdf")), 1));
    EXPECT_FALSE(r->Export());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("asked.pdf"))));
    stopAt = QStringLiteral("Printing the pages");
    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    r->Printer().setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
    EXPECT_FALSE(r->PrintOut());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("printed.pdf"))));
    EXPECT_TRUE(ui.Messages().empty());

    stopAt = QStringLiteral("Laying out the pages");
    r->SetTitle(QStringLiteral("Trade summary"));
    EXPECT_FALSE(r->Prepare());
    // Not cancelled, each goes through to the end.
    stopAt.clear();
    EXPECT_TRUE(r->Prepare());
    r->ExportTo(dir.file(QStringLiteral("whole.pdf")), ExportFormat::Pdf);
    EXPECT_EQ(PdfPages(dir.file(QStringLiteral("whole.pdf"))), pages);
}

// Without a hook, a report that takes more than a moment shows its progress window, the program's
// events keep running, and the window's Cancel stops the export without a file.
TEST_F(ReportTest, ALongExportShowsItsProgressWindowWhoseCancelStopsIt)
{
    auto r = Sample(20000); // some 400 pages
    // Shown from the start, so the test does not hang on how fast the machine writes the pages.
    const qint64 quiet = zv::report::detail::Work::SetQuietMs(0);
    int ticks = 0; // while the progress window is up, cancelled at the third
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(w);
                progress && progress->objectName() == QLatin1String("dlgReportProgress") && progress->isVisible()) {
                EXPECT_EQ(progress->windowTitle(), QStringLiteral("Exporting \"Trade summary\""));
                if (++ticks == 3)
                    progress->cancel();
            }
    });
    timer.start();
    const QString file = dir.file(QStringLiteral("long.pdf"));
    EXPECT_EQ(ErrorOf([&] { r->ExportTo(file, ExportFormat::Pdf); }), zv::report::err::Cancelled);
    timer.stop();
    zv::report::detail::Work::SetQuietMs(quiet);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(QFile::exists(file));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("dlgReportProgress")); // gone with its export
}

// A print to a PDF file first removes the work files that prints (or copies) of programs no longer running
// left in its folder; its own work file is its owner's alone while it is written, and the new PDF gets the
// bits of any new file (0666 less the umask of 022: 0644). The folder is told begun and over, stopped or not.
TEST_F(ReportTest, APrintToAPdfFileClearsStaleWorkFilesAndKeepsItsOwnPrivate)
{
    auto r = Sample(600);
    const mode_t mask = ::umask(022);
    const QString folder = dir.path() + QLatin1Char('/');
    std::vector<std::pair<QString, bool>> told;
    zv::report::SetWorkFolderHook([&](const QString &f, bool begun) { told.emplace_back(f, begun); });
    const QString running = QStringLiteral(".other.pdf.%1.part").arg(::getppid());
    const struct {
        const char *name;
        bool cancel;
    } cases[] = {{"whole", false}, {"cancelled", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QFile::remove(dir.file(QStringLiteral("printed.pdf")));
        // 2,147,483,647 is beyond any process id the system gives.
        for (const QString &name :
             {QStringLiteral(".printed.pdf.2147483647.part"), QStringLiteral(".My Trades.zvd.2147483647.restore"),
              running, QStringLiteral("notes.part")}) {
            QFile f(dir.file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString own = dir.file(QStringLiteral(".printed.pdf.%1.part").arg(QCoreApplication::applicationPid()));
        std::optional<QFile::Permissions> ownMidway;
        QStringList midway;
        r->SetProgress([&](const QString &what, int done, int) {
            if (what != QStringLiteral("Printing the pages") || done != 2)
                return true;
            midway = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            if (QFileInfo::exists(own))
                ownMidway = QFile::permissions(own);
            return !c.cancel;
        });
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
        if (c.cancel)
            EXPECT_EQ(ErrorOf([&] { r->PrintTo(printer); }), zv::report::err::Cancelled);
        else
            r->PrintTo(printer);
        constexpr QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        ASSERT_TRUE(ownMidway.has_value());
        EXPECT_EQ(*ownMidway, kOwner);
        auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        EXPECT_EQ(midway, sorted({QFileInfo(own).fileName(), running, "notes.part"}));
        QStringList after{running, "notes.part"};
        if (!c.cancel) {
            after << "printed.pdf";
            EXPECT_EQ(QFile::permissions(dir.file(QStringLiteral("printed.pdf"))),
                      kOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), sorted(after));
        EXPECT_EQ(told, (std::vector<std::pair<QString, bool>>{{folder, true}, {folder, false}}));
    }
    zv::report::SetWorkFolderHook({});
    r->SetProgress({});
    ::umask(mask);
}

TEST_F(ReportTest, PrintsOnAPdfPrinterAndItsPageRange)
{
    auto r = Sample(200);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("all.pdf")));
    r->PrintTo(printer);
    EXPECT_EQ(PdfPages(dir.file(QStringLiteral("all.pdf"))), r->PageCount());

    QPrinter part(QPrinter::HighResolution);
    part.setOutputFormat(QPrinter::PdfFormat);
    part.setOutputFileName(dir.file(QStringLiteral("part.pdf")));
    part.setPrintRange(QPrinter::PageRange);
    part.setFromTo(2, 3);
    r->PrintTo(part);
    EXPECT_EQ(PdfPages(dir.file(QStringLiteral("part.pdf"))), 2);
}

// A PDF printed to a file is never half written under its name: while the pages are being printed the
// name still holds the earlier file, which a print stopped midway leaves as it was; a whole print
// takes the name, with the earlier file's permissions, and leaves nothing else in the folder.
TEST_F(ReportTest, APrintToAPdfFileReplacesTheEarlierFileOnlyWhenWhole)
{
    auto r = Sample(600);
    const int pages = r->PageCount();
    ASSERT_GT(pages, 3);
    const QString file = dir.file(QStringLiteral("printed.pdf"));
    const QByteArray earlier = "%PDF-1.4 an earlier print\n";
    struct Case {
        const char *name;
        bool cancel;
    };
    for (const Case c : {Case{"whole", false}, Case{"cancelled", true}}) {
        SCOPED_TRACE(c.name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QByteArray seenMidway;
        r->SetProgress([&](const QString &what, int done, int) {
            if (what != QStringLiteral("Printing the pages") || done != 2)
                return true;
            seenMidway = ReadAll(file);
            return !c.cancel;
        });
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (c.cancel)
            EXPECT_EQ(ErrorOf([&] { r->PrintTo(printer); }), zv::report::err::Cancelled);
        else
            r->PrintTo(printer);
        EXPECT_EQ(seenMidway, earlier);
        EXPECT_EQ(printer.outputFileName(), file);
        if (c.cancel)
            EXPECT_EQ(ReadAll(file), earlier);
        else
            EXPECT_EQ(PdfPages(file), pages);
        constexpr QFile::Permissions kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFile::permissions(file) & kModeBits, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("printed.pdf")});
    }
    r->SetProgress({});

    // A printer that cannot start writes nothing and keeps the file name it was given.
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    const QString missing = dir.file(QStringLiteral("no such folder/out.pdf"));
    nowhere.setOutputFileName(missing);
    EXPECT_EQ(ErrorOf([&] { r->PrintTo(nowhere); }), zv::report::err::PrintFailed);
    EXPECT_EQ(nowhere.outputFileName(), missing);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("printed.pdf")});
}

TEST_F(ReportTest, PrintOutAsksNothingAndPrintSetupStaysWithTheReport)
{
    TestBackend ui;
    auto r = Sample(200);
    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    r->Printer().setOutputFileName(dir.file(QStringLiteral("default.pdf")));
    const int portraitPages = r->PageCount();
    // Printed to a file, it asks nothing and tells where the file went.
    ui.Reply(zv::ui::result::OK);
    EXPECT_TRUE(r->PrintOut());
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Last().kind, zv::ui::RequestKind::Message);
    EXPECT_EQ(ui.Last().text, QStringLiteral("Saved to ") + QDir::toNativeSeparators(dir.file("default.pdf")));
    EXPECT_EQ(PdfPages(dir.file(QStringLiteral("default.pdf"))), portraitPages);

    ui.Push(Reply::Cancel());
    EXPECT_FALSE(r->PrinterSetup());
    EXPECT_EQ(r->PageSizeMm().toSize(), QSize(210, 297));

    zv::ui::PrinterSettings landscape;
    landscape.orientation = 1;
    ui.Push(Reply::Printer(landscape));
    EXPECT_TRUE(r->PrinterSetup());
    EXPECT_EQ(ui.Last().kind, zv::ui::RequestKind::PrintSetup);
    EXPECT_EQ(r->PageSizeMm().toSize(), QSize(297, 210));
    EXPECT_GT(r->PageCount(), portraitPages);
    r->Printer().setOutputFileName(dir.file(QStringLiteral("landscape.pdf")));
    ui.Reply(zv::ui::result::OK);
    EXPECT_TRUE(r->PrintOut());
    EXPECT_EQ(PdfPages(dir.file(QStringLiteral("landscape.pdf"))), r->PageCount());

    // With a prompt the print dialog comes first; cancelling it prints nothing.
    ui.Push(Reply::Cancel());
    r->Printer().setOutputFileName(dir.file(QStringLiteral("cancelled.pdf")));
    EXPECT_FALSE(r->PrintOut(true));
    EXPECT_EQ(ui.Last().kind, zv::ui::RequestKind::Print);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("cancelled.pdf"))));
}

TEST_F(ReportTest, NoPrinterIsAnErrorNotASuccess)
{
    if (!QPrinterInfo::defaultPrinterName().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    auto r = Sample();
    EXPECT_EQ(ErrorOf([&] { r->PrintOut(); }), zv::report::err::PrintFailed);
}

// A print that fails at its start leaves the report's printer as it was: the next print, here to a PDF
// through the print dialog as the viewer offers it, works.
TEST_F(ReportTest, AFailedPrintLeavesNothingBehind)
{
    TestBackend ui;
    auto r = Sample();
    r->Printer().setOutputFileName(dir.file(QStringLiteral("no such folder/first.pdf")));
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(ErrorOf([&] { r->PrintOut(); }), zv::report::err::PrintFailed) << attempt;
    zv::ui::PrinterSettings pdf;
    pdf.outputFile = dir.file(QStringLiteral("second.pdf"));
    ui.Push(Reply::Printer(pdf));
    ui.Reply(zv::ui::result::OK);
    EXPECT_TRUE(r->PrintOut(true));
    EXPECT_EQ(ui.Last().text, QStringLiteral("Saved to ") + QDir::toNativeSeparators(pdf.outputFile));
    EXPECT_EQ(PdfPages(pdf.outputFile), r->PageCount());
}

struct ExportChoice {
    int filterIndex;
    const char *typed;
    const char *written;
    const char *starts;
};

TEST_F(ReportTest, ExportDialogPicksFormatAndFile)
{
    const ExportChoice choices[] = {{1, "a", "a.pdf", "%PDF-"},
                                    {2, "b.csv", "b.csv", "Code,Profit"},
                                    {3, "c", "c.html", "<!DOCTYPE html>"},
                                    {2, "d.txt", "d.txt", "Code,Profit"}};
    for (const ExportChoice &c : choices) {
        TestBackend ui;
        auto r = Sample();
        ui.Push(Reply::File(dir.file(QLatin1String(c.typed)), c.filterIndex));
        EXPECT_TRUE(r->Export());
        EXPECT_EQ(ui.Last().kind, zv::ui::RequestKind::Save);
        EXPECT_TRUE(ui.Last().filter.contains(QLatin1String("*.pdf")) &&
                    ui.Last().filter.contains(QLatin1String("*.csv")) &&
                    ui.Last().filter.contains(QLatin1String("*.html")));
        EXPECT_TRUE(ReadAll(dir.file(QLatin1String(c.written))).startsWith(c.starts)) << c.written;
        EXPECT_TRUE(ui.Messages().empty());
    }
}

// The export dialog opens in the folder it is given and proposes the report's title as the file's name,
// made a name every system takes; the caller learns the file written.
TEST_F(ReportTest, ExportProposesTheTitleInTheFolderGiven)
{
    const struct {
        const char *title;
        const char *proposed;
    } cases[] = {
        {"Banking", "Banking"},
        {"Open Positions at 31/05/2024", "Open Positions at 31-05-2024"},
        {"Trading Expenses - Open & Closed Trades", "Trading Expenses - Open & Closed Trades"},
        {"a:b*c?d\"e<f>g|h\\i", "a-b-c-d-e-f-g-h-i"},
        {"two\nlines", "two-lines"},
        {" .Notes. ", "Notes"},
        {"", "Report"}, // a template of no file
        {" / ", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TestBackend ui;
        auto r = Sample();
        r->SetTitle(QString::fromUtf8(c.title));
        EXPECT_EQ(r->ExportName(), QString::fromUtf8(c.proposed));
        ui.Push(Reply::File(dir.file(QStringLiteral("out")), 1));
        QString written;
        EXPECT_TRUE(r->Export(nullptr, dir.path(), &written));
        EXPECT_EQ(ui.Last().initialDir, dir.path());
        EXPECT_EQ(ui.Last().fileName, QString::fromUtf8(c.proposed));
        EXPECT_EQ(written, dir.file(QStringLiteral("out.pdf")));
    }
    // Without a title, a template read from a file proposes that file's name.
    const QString file = dir.file(QStringLiteral("rptNotes.rpt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Rpt(QStringLiteral("band detail height=5")).toUtf8());
    }
    EXPECT_EQ(Report::Open(file)->ExportName(), "rptNotes");
}

TEST_F(ReportTest, CancelledExportWritesAndShowsNothing)
{
    TestBackend ui;
    auto r = Sample();
    ui.Push(Reply::Cancel());
    EXPECT_FALSE(r->Export());
    EXPECT_EQ(ui.Requests().size(), 1u);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ReportTest, FailedExportRaisesTheExportError)
{
    auto r = Sample();
    const QString missingFolder = dir.file(QStringLiteral("nowhere/out"));
    for (ExportFormat f : {ExportFormat::Pdf, ExportFormat::Csv, ExportFormat::Html}) {
        EXPECT_EQ(ErrorOf([&] { r->ExportTo(missingFolder, f); }), zv::report::err::ExportFailed);
        EXPECT_EQ(ErrorOf([&] { r->ExportTo(dir.path(), f); }), zv::report::err::ExportFailed);
    }
    EXPECT_EQ(zv::report::err::ExportFailed, -2147190908L);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    TestBackend ui;
    ui.Push(Reply::File(missingFolder + QStringLiteral(".csv"), 2));
    EXPECT_EQ(ErrorOf([&] { r->Export(); }), zv::report::err::ExportFailed);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(ReportTest, TheViewerShowsThePageWidthUntilAZoomIsChosen)
{
    auto r = Sample(120);
    zv::report::ReportViewer viewer;
    viewer.SetReportSource(r);
    auto *page = viewer.findChild<QWidget *>(QStringLiteral("pgView"));
    auto *scroll = viewer.findChild<QScrollArea *>(QStringLiteral("scrPages"));
    ASSERT_TRUE(page && scroll);
    struct Case {
        int width;
        bool fullSize;
    };
    for (const Case c : {Case{667, false}, Case{400, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.width);
        viewer.resize(c.width, 700);
        viewer.ViewReport();
        viewer.show();
        QCoreApplication::processEvents();
        EXPECT_LE(page->width(), scroll->viewport()->width());
        EXPECT_EQ(viewer.Zoom() == 100, c.fullSize) << viewer.Zoom();
        EXPECT_EQ(viewer.findChild<QComboBox *>(QStringLiteral("cmbZoom"))->currentText(),
                  QStringLiteral("%1%").arg(viewer.Zoom()));
    }
    viewer.SetZoom(150);
    viewer.resize(500, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.Zoom(), 150); // a chosen zoom stays
}

TEST_F(ReportTest, ViewerPagesZoomsAndDraws)
{
    auto r = Sample(120);
    zv::report::ReportViewer viewer;
    int shown = 0;
    QObject::connect(&viewer, &zv::report::ReportViewer::reportShown, [&] { ++shown; });
    viewer.resize(900, 1150);
    viewer.SetReportSource(r);
    viewer.ViewReport();
    viewer.SetZoom(100);
    EXPECT_EQ(shown, 1);
    const int count = r->PageCount();
    ASSERT_GT(count, 1);
    auto *label = viewer.findChild<QLabel *>(QStringLiteral("lblPage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of %1").arg(count));
    EXPECT_FALSE(viewer.findChild<QToolButton *>(QStringLiteral("cmdPreviousPage"))->isEnabled());
    viewer.findChild<QToolButton *>(QStringLiteral("cmdNextPage"))->click();
    EXPECT_EQ(viewer.CurrentPage(), 2);
    viewer.findChild<QToolButton *>(QStringLiteral("cmdLastPage"))->click();
    EXPECT_EQ(viewer.CurrentPage(), count);
    EXPECT_FALSE(viewer.findChild<QToolButton *>(QStringLiteral("cmdNextPage"))->isEnabled());
    viewer.ShowPage(count + 5);
    EXPECT_EQ(viewer.CurrentPage(), count);
    viewer.ShowFirstPage();

    auto *page = viewer.findChild<QWidget *>(QStringLiteral("pgView"));
    ASSERT_NE(page, nullptr);
    const QSize full = page->size();
    viewer.SetZoom(50);
    EXPECT_NEAR(page->width() - 24, (full.width() - 24) / 2, 1);
    EXPECT_EQ(viewer.findChild<QComboBox *>(QStringLiteral("cmbZoom"))->currentText(), QStringLiteral("50%"));
    viewer.SetZoom(1000);
    EXPECT_EQ(viewer.Zoom(), 400);
    viewer.SetZoom(100);

    const QImage image = viewer.grab().toImage();
    if (const char *out = std::getenv("ZV_REPORT_SAMPLE_PNG"))
        image.save(QString::fromLocal8Bit(out));
    const QImage paper = page->grab().toImage();
    int dark = 0;
    for (int y = 0; y < paper.height(); y += 2)
        for (int x = 0; x < paper.width(); x += 2)
            dark += qGray(paper.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200); // the texts and rules are drawn

    // A report replaced while on show: the viewer follows the new one.
    auto small = Sample(2);
    viewer.SetReportSource(small);
    viewer.ViewReport();
    EXPECT_EQ(viewer.PageCount(), 1);
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of 1"));
}

} // namespace
