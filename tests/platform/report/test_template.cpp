// Reading templates: what is refused and why, formula fields and the title.
#include "ReportTestSupport.h"

#include "runtime/Error.h"

#include <QFile>

using namespace reporttest;

namespace {

struct Refusal {
    // The instantiation's last argument makes this the suffix of the test name, so it must differ
    // from row to row and keep to letters, digits and underscores, as gtest requires.
    const char *name;
    QString text;
    const char *why; // part of the description
};

class TemplateRefused : public ReportTest, public ::testing::WithParamInterface<Refusal> {};

// The text goes through a real file rather than FromText, since the description must name the file
// as well as the reason. All refusals share one error number, so a fragment of the description
// tells them apart.
TEST_P(TemplateRefused, WithNumberAndReason)
{
    const Refusal &c = GetParam();
    const QString path = dir.file(QStringLiteral("bad.rpt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.text.toUtf8());
    // Until the file is closed the bytes may still sit in QFile's buffer, and Open would read an
    // empty or partial template.
    f.close();
    try {
        Report::Open(path);
        FAIL() << "accepted";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::report::err::BadTemplate);
        EXPECT_TRUE(e.Description().contains(QLatin1String(c.why))) << e.Description().toStdString();
        EXPECT_TRUE(e.Description().contains(QLatin1String("bad.rpt"))) << e.Description().toStdString();
    }
}

// The closing line break lets an element line be appended directly, and kBand + kBand gives two
// whole bands for the duplicate case.
const QString kBand = QStringLiteral("band detail height=5\n");

// Rows about the first line or a missing end spell out the full text. The others hand Rpt a body
// and get back a template that already has its end line, which is why a band appended to
// Rpt(kBand) comes after the end. The Binary row states its length, 14, because the text holds a
// zero character: 11 characters up to the line break and 3 control characters. Without the length
// the string would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateRefused,
    ::testing::Values(
        Refusal{"Empty", QString(), "not a report template"},
        Refusal{"Foreign", QStringLiteral("ZSF 1\ngrid 1 1 0 0\nend\n"), "not a report template"},
        Refusal{"Binary", QString::fromLatin1("zvreport 1\n\0\x01\x02", 14), "not a text file"},
        Refusal{"Newer", QStringLiteral("zvreport 2\nreport title=x\nend\n"), "newer version"},
        Refusal{"NoVersion", QStringLiteral("zvreport x\nend\n"), "not a version number"},
        Refusal{"Truncated", QStringLiteral("zvreport 1\nband detail height=5\nfield x=0 w=10 h=5 value=A\n"),
                "incomplete"},
        Refusal{"AfterEnd", Rpt(kBand) + QStringLiteral("band pageheader height=3\n"), "after the end"},
        Refusal{"UnknownKeyword", Rpt(QStringLiteral("chart x=1")), "unknown keyword \"chart\""},
        Refusal{"UnknownAttribute", Rpt(kBand + QStringLiteral("text x=0 w=5 h=5 colour=red")),
                "no attribute \"colour\""},
        Refusal{"OpenQuote", Rpt(kBand + QStringLiteral("text x=0 text=\"abc")), "not closed"},
        Refusal{"BadNumber", Rpt(QStringLiteral("band detail height=tall")), "not a number"},
        Refusal{"ElementFirst", Rpt(QStringLiteral("text x=0 text=a")), "before any band"},
        Refusal{"UnknownFormulaInText", Rpt(kBand + QStringLiteral("text text=\"{@Nobody}\"")), "no formula is named"},
        Refusal{"UnknownPlaceholder", Rpt(kBand + QStringLiteral("text text=\"{when}\"")), "{when}"},
        Refusal{"LoneBrace", Rpt(kBand + QStringLiteral("text text=\"a}b\"")), "lone"},
        Refusal{"GroupBandWithoutGroup", Rpt(QStringLiteral("band groupheader group=1 height=5")), "group"},
        Refusal{"BandTwice", Rpt(kBand + kBand), "given twice"},
        Refusal{"BadDatePart", Rpt(QStringLiteral("group column=D by=fortnight")), "fortnight"},
        Refusal{"BadSummary", Rpt(kBand + QStringLiteral("field value=median(A)")), "median"},
        Refusal{"BadExpression", Rpt(QStringLiteral("computed name=P expr=\"(A+B\"")), "not closed"}),
    [](const auto &info) { return std::string(info.param.name); });

// An absent file has a number of its own, so a caller can tell it from one that was read and
// refused.
TEST_F(ReportTest, MissingTemplateIsFileNotFound)
{
    EXPECT_EQ(ErrorOf([&] { Report::Open(dir.file(QStringLiteral("none.rpt"))); }), zv::report::err::TemplateMissing);
}

// Three formulas, of which decimals alone has a stored text, printed inside a text, as a whole
// field and after doubled braces. The tests below rely on this order, for formula positions and
// for the texts AllTexts returns.
const QString kFormulas =
    Rpt(QStringLiteral("report title=\"Stored title\"\n"
                       "formula name=DateFormat\nformula name=decimals text=4\nformula name=Yourname\n"
                       "band reportheader height=10\n"
                       "text x=0 y=0 w=100 h=5 text=\"{title} for {@Yourname}\"\n"
                       "field x=0 y=5 w=100 h=5 value=@DateFormat\n"
                       "text x=100 y=0 w=50 h=5 text=\"{{literal}} {@decimals}\""));

TEST_F(ReportTest, FormulasByPositionAndNameAndTheTitle)
{
    auto r = Report::FromText(kFormulas);
    ASSERT_EQ(r->FormulaCount(), 3);
    // Positions count from 1, so 2 is decimals. The next line finds the same formula by name in
    // capitals, as names ignore case.
    EXPECT_EQ(r->FormulaName(2), QStringLiteral("decimals"));
    EXPECT_EQ(r->FormulaText(QStringLiteral("DECIMALS")), QStringLiteral("4"));
    r->SetFormulaText(1, QStringLiteral("dd/MM/yyyy"));
    r->SetFormulaText(QStringLiteral("yourname"), QStringLiteral("Ann"));
    EXPECT_EQ(r->FormulaText(QStringLiteral("DateFormat")), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(AllTexts(*r), (QStringList{QStringLiteral("Stored title for Ann"), QStringLiteral("dd/MM/yyyy"),
                                         QStringLiteral("{literal} 4")}));
    r->SetTitle(QStringLiteral("New title"));
    EXPECT_EQ(r->Title(), QStringLiteral("New title"));
    EXPECT_EQ(AllTexts(*r).first(), QStringLiteral("New title for Ann"));
}

TEST_F(ReportTest, UnknownFormulaRaisesAndChangesNothing)
{
    auto r = Report::FromText(kFormulas);
    const auto unknown = zv::report::err::UnknownFormula;
    // 0 and 4 lie just outside the valid positions 1 to 3.
    EXPECT_EQ(ErrorOf([&] { r->SetFormulaText(0, QStringLiteral("x")); }), unknown);
    EXPECT_EQ(ErrorOf([&] { r->SetFormulaText(4, QStringLiteral("x")); }), unknown);
    EXPECT_EQ(ErrorOf([&] { r->SetFormulaText(QStringLiteral("Companyname"), QStringLiteral("x")); }), unknown);
    EXPECT_EQ(ErrorOf([&] { r->FormulaText(QStringLiteral("")); }), unknown);
    EXPECT_EQ(ErrorOf([&] { r->FormulaName(-1); }), unknown);
    EXPECT_EQ(r->FormulaText(2), QStringLiteral("4"));
}

// Formula values are data: whatever they hold prints as typed and is never read as template text.
TEST_F(ReportTest, FormulaValuesPrintAsTyped)
{
    auto r = Report::FromText(kFormulas);
    // Each value holds something with a meaning of its own in template or markup text: quotes,
    // placeholders, doubled braces, a line break, tags. The lone closing brace would even be
    // refused in a template, as the LoneBrace row shows.
    const QStringList values = {QStringLiteral("\"dd/MM/yyyy\""), QStringLiteral("{title} {@decimals} {{x}} }"),
                                QStringLiteral("line one\nline two"), QStringLiteral("<b>&amp;</b>, \"q\"")};
    for (const QString &v : values) {
        // Yourname prints inside a longer text and DateFormat as a whole field, so both ways of
        // putting a value in are covered.
        r->SetFormulaText(QStringLiteral("Yourname"), v);
        r->SetFormulaText(QStringLiteral("DateFormat"), v);
        const QStringList texts = AllTexts(*r);
        EXPECT_EQ(texts[0], QStringLiteral("Stored title for ") + v);
        EXPECT_EQ(texts[1], v);
    }
}

TEST_F(ReportTest, TemplateMayKeepItsOwnRows)
{
    auto r = Report::FromText(
        Rpt(QStringLiteral("data columns=\"Code|Plan\"\nrow values=\"BHP|Buy below 40\"\n"
                           "row values=\"CBA|Hold\"\n"
                           "band detail height=5\nfield w=20 h=5 value=Code\nfield x=20 w=50 h=5 value=Plan")));
    EXPECT_EQ(AllTexts(*r), (QStringList{"BHP", "Buy below 40", "CBA", "Hold"}));
    // Rows of the caller's replace them.
    r->SetDataSource(Rows(QStringLiteral("Code|Plan"), {{"WES", "Sell"}}));
    EXPECT_EQ(AllTexts(*r), (QStringList{"WES", "Sell"}));
    // Its own rows must carry the columns it prints.
    EXPECT_EQ(ErrorOf([] {
                  // Refused while being read, before anything is printed: the field wants Plan,
                  // but the rows carry the Code column alone.
                  Report::FromText(Rpt(QStringLiteral("data columns=Code\nrow values=BHP\n"
                                                      "band detail height=5\nfield w=20 h=5 value=Plan")));
              }),
              zv::report::err::BadTemplate);
}

} // namespace
