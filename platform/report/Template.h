#pragma once
// A report template as read from its ".rpt" text (the format is described in README.md). The
// reader refuses anything else with error 321 and a description that says why.
#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zv::report {

constexpr int kTemplateVersion = 1;

enum class BandKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };
enum class DatePart { None, Day, Week, IsoWeek, Month, Quarter, Year };
enum class SummaryKind { Count, Sum, Average, Minimum, Maximum };

// Arithmetic over a row's values: numbers, names, + - * /, parentheses and comparisons (1 when true,
// else 0).
struct Expr {
    enum class Op { Number, Ref, Add, Sub, Mul, Div, Neg, Lt, Le, Gt, Ge, Eq, Ne };
    Op op = Op::Number;
    double number = 0;
    QString ref; // Op::Ref: a column or an earlier computed field
    int slot = -1; // Op::Ref: the value's place in a bound row
    std::unique_ptr<Expr> a, b;
};

// A piece of a text element: literal text, or something filled in when the page is laid out.
struct Segment {
    enum class Kind { Literal, Formula, Title, Page, Pages, PrintDate };
    Kind kind = Kind::Literal;
    QString text; // Literal: the text; Formula: the formula's name
};

// How a field's value becomes text. A pattern or digits given as "@Name" take the formula's value.
struct FormatSpec {
    enum class Kind { Default, Format, Picture, Number, Currency, Percent };
    Kind kind = Kind::Default;
    QString pattern; // Format / Picture
    QString digits; // Number / Currency / Percent: a count, "@Name", or "" for the regional default
};

struct Element {
    enum class Kind { Text, Field, Line, Box };
    enum class Value { Column, Formula, Summary, Calc, Group, Title, Page, Pages, RecordNumber };
    Kind kind = Kind::Text;
    QRectF rect; // mm, relative to the band's top-left corner; Line: from topLeft to bottomRight
    // look
    QString font; // empty: the report's
    double size = 0; // points; 0: the report's
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    QColor fill; // Box: invalid for none
    double lineWidth = 0.25; // mm
    // Text
    std::vector<Segment> segments;
    // Field
    Value value = Value::Column;
    QString column; // Column, Summary (empty for a row count), Formula (its name)
    SummaryKind summary = SummaryKind::Count;
    bool reportScope = false;
    FormatSpec format;
    QString caption; // the element's column heading in CSV: given, else a field's value
    bool captioned = false; // the caption was given
    int slot = -1; // bound: the column's place in a row
    // Calc: arithmetic over summaries; its references "#n" stand for parts[n], each a summary.
    std::shared_ptr<Expr> calc;
    std::vector<Element> parts;
};

struct Band {
    BandKind kind = BandKind::Detail;
    int group = 0; // group headers and footers: 1 is the outermost group
    double height = 0; // mm
    bool newPageBefore = false;
    bool newPageAfter = false;
    std::vector<Element> elements;
};

struct GroupSpec {
    QString column;
    DatePart by = DatePart::None;
    bool descending = false;
    int slot = -1;
};

struct SortSpec {
    QString column;
    bool descending = false;
    int slot = -1;
};

struct Computed {
    QString name;
    std::unique_ptr<Expr> expr;
};

struct Formula {
    QString name;
    QString text;
};

struct Template {
    QString title;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    QString font = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    std::vector<Formula> formulas;
    std::vector<Computed> computed;
    std::vector<SortSpec> sorts;
    std::vector<GroupSpec> groups;
    std::vector<Band> bands;
    // Rows kept in the template itself, used until the caller gives rows of its own.
    bool hasData = false;
    QStringList dataColumns;
    std::vector<QStringList> dataRows;

    const Band *FindBand(BandKind kind, int group = 0) const;
    int FormulaIndex(const QString &name) const; // -1 when the template has none of that name
};

// Reads a template; `origin` names it in the refusal (a file name).
Template ParseTemplate(const QString &text, const QString &origin);

} // namespace zv::report
