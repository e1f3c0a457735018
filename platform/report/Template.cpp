// The template reader. A line is a keyword, optional bare words and name=value attributes; a value
// with blanks is written between double quotes, with \" \\ \n \t escapes inside.
#include "report/Template.h"

#include "report/Report.h"
#include "runtime/Error.h"

#include <QRegularExpression>

#include <map>
#include <set>

namespace zv::report {

namespace {

[[noreturn]] void Refuse(const QString &origin, int line, const QString &why)
{
    QString where = origin.isEmpty() ? QStringLiteral("The report template")
                                     : QStringLiteral("The report template \"%1\"").arg(origin);
    if (line > 0)
        where += QStringLiteral(" (line %1)").arg(line);
    zv::Raise(err::BadTemplate, where + QStringLiteral(" cannot be read: ") + why);
}

// One template line taken apart. The keyword and the bare words are in lower case as well, so they
// compare directly with the reader's own words; attribute values keep their case.
struct Line {
    int number = 0;
    QString keyword;
    QStringList words;
    std::map<QString, QString> attrs; // names in lower case
};

// Splits one line; false with `why` set when a quote is left open or an attribute is given twice.
bool SplitLine(const QString &text, Line &out, QString &why)
{
    QStringList tokens;
    // Runs parallel to tokens: true where the token held a quote, which the token's text no longer
    // shows.
    std::vector<bool> hasValue;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString token;
        bool quotedValue = false;
        // A token ends at a blank outside quotes. Quotes are dropped and their content joins the
        // token, so text="Total due" becomes the single token text=Total due.
        while (i < n && !text[i].isSpace()) {
            if (text[i] == QLatin1Char('"')) {
                quotedValue = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
                        closed = true;
                        break;
                    }
                    // A backslash as the very last character has nothing to escape; it is taken as
                    // itself, and the line is then refused because the quote is still open.
                    if (c == QLatin1Char('\\') && i < n) {
                        const QChar e = text[i++];
                        if (e == QLatin1Char('n'))
                            token += QLatin1Char('\n');
                        else if (e == QLatin1Char('t'))
                            token += QLatin1Char('\t');
                        else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                            token += e;
                        else {
                            why = QStringLiteral("unknown escape \\%1").arg(e);
                            return false;
                        }
                        continue;
                    }
                    token += c;
                }
                if (!closed) {
                    why = QStringLiteral("a quoted value is not closed");
                    return false;
                }
                // The token goes on after the closing quote until a blank comes.
                continue;
            }
            token += text[i++];
        }
        tokens << token;
        hasValue.push_back(quotedValue);
    }
    if (tokens.isEmpty())
        return true;
    out.keyword = tokens.first().toLower();
    for (qsizetype t = 1; t < tokens.size(); ++t) {
        // The first "=" divides name from value, so expr="a=b" gives the name expr and the value
        // a=b.
        const qsizetype eq = tokens[t].indexOf(QLatin1Char('='));
        if (eq <= 0) {
            // Bare words are lower-cased and matched as keywords, so quoted text without a name is
            // refused rather than altered and taken for one.
            if (hasValue[std::size_t(t)] && eq < 0) {
                why = QStringLiteral("a quoted word needs a name (name=\"...\")");
                return false;
            }
            out.words << tokens[t].toLower();
            continue;
        }
        const QString name = tokens[t].left(eq).toLower();
        if (out.attrs.count(name)) {
            why = QStringLiteral("\"%1\" is given twice").arg(name);
            return false;
        }
        out.attrs[name] = tokens[t].mid(eq + 1);
    }
    return true;
}

// Reads one template from top to bottom. Read puts each line into line_ and hands it to the reader
// of its kind; the helpers take their attributes from line_ and not from parameters, and Fail
// takes the line number from it. References are checked against what the Template holds so far, so
// the order of the lines matters: a formula stands before the fields and texts that use it, and a
// group before the bands.
class Reader {
public:
    Reader(const QString &origin) : origin_(origin) {}

    Template Read(const QString &text);

private:
    [[noreturn]] void Fail(const QString &why) const { Refuse(origin_, line_.number, why); }

    void Allow(std::initializer_list<const char *> names, int words = 0) const;
    QString Attr(const char *name, const QString &fallback = QString()) const;
    bool Has(const char *name) const { return line_.attrs.count(QString::fromLatin1(name)) > 0; }
    double Number(const char *name, double fallback, double low = 0, double high = 10000) const;
    bool Flag(const char *name) const;
    bool Descending() const;
    QString Name(const char *name) const;

    void ReadReport(Template &t);
    void ReadBand(Template &t);
    Element ReadElement(const Template &t);
    void ReadLook(Element &e) const;
    std::vector<Segment> ReadSegments(const QString &text, const Template &t) const;
    void ReadField(Element &e, const Template &t) const;
    FormatSpec ReadFormat(const Template &t) const;
    void CheckFormula(const QString &ref, const Template &t) const;
    std::unique_ptr<Expr> ReadExpr(const QString &text, const Template &t) const;
    void ReadSummary(Element &e, const QString &v) const;

    QString origin_;
    // Replaced for each line that is neither blank nor a comment.
    Line line_;
};

// Refuses what a line may not carry, so a misspelt attribute is reported and not silently ignored.
// `words` is how many bare words may follow the keyword; the message names the first one too many,
// for example "tall" in "band detail tall", where one word is allowed.
void Reader::Allow(std::initializer_list<const char *> names, int words) const
{
    if (line_.words.size() > words)
        Fail(QStringLiteral("unexpected word \"%1\" after \"%2\"").arg(line_.words.value(words), line_.keyword));
    for (const auto &[name, value] : line_.attrs) {
        bool known = false;
        for (const char *n : names)
            known = known || name == QLatin1String(n);
        if (!known)
            Fail(QStringLiteral("\"%1\" has no attribute \"%2\"").arg(line_.keyword, name));
    }
}

// The fallback stands in for a missing attribute only; one given as "" comes back empty.
QString Reader::Attr(const char *name, const QString &fallback) const
{
    const auto it = line_.attrs.find(QString::fromLatin1(name));
    return it == line_.attrs.end() ? fallback : it->second;
}

double Reader::Number(const char *name, double fallback, double low, double high) const
{
    if (!Has(name))
        return fallback;
    bool ok = false;
    const double v = Attr(name).toDouble(&ok);
    if (!ok || v < low || v > high)
        Fail(QStringLiteral("%1=%2 is not a number from %3 to %4")
                 .arg(QLatin1String(name), Attr(name))
                 .arg(low)
                 .arg(high));
    return v;
}

// A missing attribute counts as 0; yes and no are taken too, in either case of letters.
bool Reader::Flag(const char *name) const
{
    const QString v = Attr(name, QStringLiteral("0")).toLower();
    if (v == QLatin1String("1") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("no"))
        return false;
    Fail(QStringLiteral("%1=%2 is neither 1 nor 0").arg(QLatin1String(name), v));
}

// Sorts and groups share this; without order= they ascend.
bool Reader::Descending() const
{
    const QString v = Attr("order", QStringLiteral("asc")).toLower();
    if (v != QLatin1String("asc") && v != QLatin1String("desc"))
        Fail(QStringLiteral("order=%1 is neither asc nor desc").arg(v));
    return v == QLatin1String("desc");
}

// For attributes that must be there: a missing or blank value is refused, and blanks at the ends
// are cut.
QString Reader::Name(const char *name) const
{
    const QString v = Attr(name).trimmed();
    if (v.isEmpty())
        Fail(QStringLiteral("\"%1\" needs %2=").arg(line_.keyword, QLatin1String(name)));
    return v;
}

// Looks among the formulas read so far, so a formula line has to come before its first use.
void Reader::CheckFormula(const QString &ref, const Template &t) const
{
    if (t.FormulaIndex(ref) < 0)
        Fail(QStringLiteral("no formula is named \"%1\"").arg(ref));
}

// Attributes left out give an A4 page, upright, without a title, while margins, font and size keep
// what the Template already holds.
void Reader::ReadReport(Template &t)
{
    Allow({"title", "paper", "orientation", "margins", "font", "size"});
    t.title = Attr("title");
    const QString paper = Attr("paper", QStringLiteral("a4")).toLower();
    static const std::map<QString, QPageSize::PageSizeId> papers = {{QStringLiteral("a3"), QPageSize::A3},
                                                                    {QStringLiteral("a4"), QPageSize::A4},
                                                                    {QStringLiteral("a5"), QPageSize::A5},
                                                                    {QStringLiteral("letter"), QPageSize::Letter},
                                                                    {QStringLiteral("legal"), QPageSize::Legal}};
    const auto p = papers.find(paper);
    if (p == papers.end())
        Fail(QStringLiteral("paper=%1 is not A3, A4, A5, Letter or Legal").arg(paper));
    t.pageSize = QPageSize(p->second);
    const QString o = Attr("orientation", QStringLiteral("portrait")).toLower();
    if (o != QLatin1String("portrait") && o != QLatin1String("landscape"))
        Fail(QStringLiteral("orientation=%1 is neither portrait nor landscape").arg(o));
    t.orientation = o == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (Has("margins")) {
        const QStringList m = Attr("margins").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double v[4];
        // The count is tested before m[i] is touched, so a list with fewer or more than four sizes
        // fails in the first round. margins="10 15 10 20" means left 10, top 15, right 10, bottom
        // 20, the order QMarginsF takes.
        for (int i = 0; i < 4; ++i) {
            bool ok = m.size() == 4;
            v[i] = ok ? m[i].toDouble(&ok) : 0;
            if (!ok || v[i] < 0 || v[i] > 100)
                Fail(QStringLiteral("margins=\"%1\" is not four sizes in mm (left top right bottom)")
                         .arg(Attr("margins")));
        }
        t.margins = QMarginsF(v[0], v[1], v[2], v[3]);
    }
    t.font = Attr("font", t.font);
    t.fontSize = Number("size", t.fontSize, 1, 200);
}

// Turns expression text into a tree of Expr nodes and refuses text it cannot use up completely.
// Names become Ref nodes without a check that such a column exists. "2+3*4" gives Add(2, Mul(3,
// 4)), because sum asks product for each of its operands.
std::unique_ptr<Expr> Reader::ReadExpr(const QString &text, const Template &t) const
{
    // Recursive descent: compare := sum (('<'|'<='|'>'|'>='|'='|'<>') sum)?, sum := product (('+'|'-')
    // product)*, product := unary (('*'|'/') unary)*, unary := '-' unary | primary, primary := number |
    // name | [name] | '(' compare ')'.
    qsizetype pos = 0;
    // The functions below share pos: each one skips blanks before it looks at a character and
    // leaves pos just behind what it used.
    auto skip = [&] {
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
    };
    auto binary = [](Expr::Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    };
    // Declared together before any is defined, since primary calls compare for a parenthesis and
    // compare leads back down to primary. They capture by reference, so they work only while this
    // call runs.
    std::function<std::unique_ptr<Expr>()> compare, sum, product, unary, primary;
    primary = [&]() -> std::unique_ptr<Expr> {
        skip();
        if (pos >= text.size())
            Fail(QStringLiteral("the expression \"%1\" ends too early").arg(text));
        auto e = std::make_unique<Expr>();
        const QChar c = text[pos];
        if (c == QLatin1Char('(')) {
            ++pos;
            e = compare();
            skip();
            if (pos >= text.size() || text[pos] != QLatin1Char(')'))
                Fail(QStringLiteral("a parenthesis is not closed in \"%1\"").arg(text));
            ++pos;
            return e;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = pos;
            while (pos < text.size() && (text[pos].isDigit() || text[pos] == QLatin1Char('.')))
                ++pos;
            bool ok = false;
            e->number = text.mid(start, pos - start).toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("\"%1\" is not a number").arg(text.mid(start, pos - start)));
            return e;
        }
        e->op = Expr::Op::Ref;
        // Brackets allow blanks and signs in a name, as in [Unit Price]; ReadField also uses them
        // for its [#0] parts.
        if (c == QLatin1Char('[')) {
            const qsizetype close = text.indexOf(QLatin1Char(']'), pos);
            if (close < 0)
                Fail(QStringLiteral("a bracket is not closed in \"%1\"").arg(text));
            e->ref = text.mid(pos + 1, close - pos - 1).trimmed();
            pos = close + 1;
        } else {
            // The point belongs to a bare name, so tblBuy.Price is one reference.
            const qsizetype start = pos;
            while (pos < text.size() &&
                   (text[pos].isLetterOrNumber() || text[pos] == QLatin1Char('_') || text[pos] == QLatin1Char('.')))
                ++pos;
            e->ref = text.mid(start, pos - start);
        }
        // Reached with empty brackets or with a character that can start nothing, such as a second
        // "*".
        if (e->ref.isEmpty())
            Fail(QStringLiteral("unexpected \"%1\" in \"%2\"").arg(c).arg(text));
        (void)t;
        return e;
    };
    // Calls itself, so --a is accepted, and binds tighter than "*": -a*b is (-a)*b. As product
    // asks for unary on both sides, a*-b needs no parentheses.
    unary = [&]() -> std::unique_ptr<Expr> {
        skip();
        if (pos < text.size() && text[pos] == QLatin1Char('-')) {
            ++pos;
            auto e = std::make_unique<Expr>();
            e->op = Expr::Op::Neg;
            e->a = unary();
            return e;
        }
        return primary();
    };
    product = [&]() -> std::unique_ptr<Expr> {
        auto e = unary();
        // The tree built so far becomes the left operand of the next operator, so equal ranks
        // group from the left: 8/4/2 is (8/4)/2 = 1.
        for (;;) {
            skip();
            if (pos < text.size() && (text[pos] == QLatin1Char('*') || text[pos] == QLatin1Char('/'))) {
                const Expr::Op op = text[pos++] == QLatin1Char('*') ? Expr::Op::Mul : Expr::Op::Div;
                e = binary(op, std::move(e), unary());
            } else {
                return e;
            }
        }
    };
    sum = [&]() -> std::unique_ptr<Expr> {
        auto e = product();
        // Grouped from the left as in product: 10-4-3 is (10-4)-3 = 3.
        for (;;) {
            skip();
            if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
                const Expr::Op op = text[pos++] == QLatin1Char('+') ? Expr::Op::Add : Expr::Op::Sub;
                e = binary(op, std::move(e), product());
            } else {
                return e;
            }
        }
    };
    // Takes one comparison at most. In a<b<c the second "<" is left over and refused at the end;
    // (a<b)=c is accepted, as the parenthesis starts a compare of its own.
    compare = [&]() -> std::unique_ptr<Expr> {
        auto e = sum();
        skip();
        // The two-character operators come first; with "<" ahead of "<=", a<=b would stop at "<"
        // and then trip over the "=".
        static const std::pair<const char *, Expr::Op> ops[] = {{"<=", Expr::Op::Le}, {">=", Expr::Op::Ge},
                                                                {"<>", Expr::Op::Ne}, {"<", Expr::Op::Lt},
                                                                {">", Expr::Op::Gt},  {"=", Expr::Op::Eq}};
        for (const auto &[word, op] : ops) {
            if (QStringView(text).mid(pos).startsWith(QLatin1String(word))) {
                pos += qsizetype(qstrlen(word));
                return binary(op, std::move(e), sum());
            }
        }
        return e;
    };
    auto e = compare();
    skip();
    // The grammar stops at the first thing it cannot use, so leftover text means an error and not
    // a shorter expression.
    if (pos < text.size())
        Fail(QStringLiteral("unexpected \"%1\" in \"%2\"").arg(text.mid(pos), text));
    return e;
}

// Cuts a text into literal stretches and placeholders in their printed order: "Page {page} of
// {pages}" becomes the literal "Page ", Page, the literal " of " and Pages. Doubled braces stand
// for a single one, so "{{x}}" prints as {x}.
std::vector<Segment> Reader::ReadSegments(const QString &text, const Template &t) const
{
    std::vector<Segment> out;
    QString literal;
    // Empty stretches are left out, so two placeholders side by side have no empty literal between
    // them.
    auto flush = [&] {
        if (!literal.isEmpty())
            out.push_back({Segment::Kind::Literal, literal});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The brace that ends a placeholder never comes here, because the loop jumps past it; one
        // met here is half of "}}" or a mistake.
        if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                literal += c;
                ++i;
                continue;
            }
            Fail(QStringLiteral("a lone \"}\" in \"%1\" (write \"}}\")").arg(text));
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), i);
        if (close < 0)
            Fail(QStringLiteral("a \"{\" is not closed in \"%1\"").arg(text));
        const QString name = text.mid(i + 1, close - i - 1).trimmed();
        // The literal collected so far has to go out before the placeholder to keep the order.
        flush();
        if (name.startsWith(QLatin1Char('@'))) {
            CheckFormula(name.mid(1), t);
            out.push_back({Segment::Kind::Formula, name.mid(1)});
        } else if (name.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0) {
            out.push_back({Segment::Kind::Title, {}});
        } else if (name.compare(QLatin1String("page"), Qt::CaseInsensitive) == 0) {
            out.push_back({Segment::Kind::Page, {}});
        } else if (name.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0) {
            out.push_back({Segment::Kind::Pages, {}});
        } else if (name.compare(QLatin1String("printdate"), Qt::CaseInsensitive) == 0) {
            out.push_back({Segment::Kind::PrintDate, {}});
        } else {
            Fail(QStringLiteral("\"{%1}\" is not {title}, {page}, {pages}, {printdate} or {@formula}").arg(name));
        }
        // The loop's ++i then steps beyond the closing brace.
        i = close;
    }
    flush();
    return out;
}

// Reads the one format attribute a field may have; with none, the FormatSpec stays at its
// defaults. format and picture fill f.pattern, the other three f.digits, and f.kind tells which
// was given.
FormatSpec Reader::ReadFormat(const Template &t) const
{
    FormatSpec f;
    int given = 0;
    auto take = [&](const char *name, FormatSpec::Kind kind, bool digits) {
        if (!Has(name))
            return;
        ++given;
        f.kind = kind;
        QString v = Attr(name);
        // "@name" takes the setting from a formula. Its text can still be changed on the report,
        // so just the formula's existence is checked here, not whether its text makes sense as a
        // format.
        if (v.startsWith(QLatin1Char('@')))
            CheckFormula(v.mid(1), t);
        else if (digits && !v.isEmpty()) {
            // Written out, the number of decimals must be whole and from 0 to 15; an empty value
            // skips this check and is kept empty.
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 0 || n > 15)
                Fail(QStringLiteral("%1=%2 is not a number of decimals from 0 to 15").arg(QLatin1String(name), v));
        }
        (digits ? f.digits : f.pattern) = v;
    };
    take("format", FormatSpec::Kind::Format, false);
    take("picture", FormatSpec::Kind::Picture, false);
    take("decimals", FormatSpec::Kind::Number, true);
    take("currency", FormatSpec::Kind::Currency, true);
    take("percent", FormatSpec::Kind::Percent, true);
    // Later attributes overwrite f.kind above, which does no harm because two of them are refused
    // here.
    if (given > 1)
        Fail(QStringLiteral("a field takes one of format, picture, decimals, currency and percent"));
    return f;
}

// Fills `e` from text such as sum(Price). The callers make sure that v holds a "(" and ends in
// ")", which the index arithmetic below depends on.
void Reader::ReadSummary(Element &e, const QString &v) const
{
    static const std::map<QString, SummaryKind> summaries = {{QStringLiteral("count"), SummaryKind::Count},
                                                             {QStringLiteral("sum"), SummaryKind::Sum},
                                                             {QStringLiteral("avg"), SummaryKind::Average},
                                                             {QStringLiteral("min"), SummaryKind::Minimum},
                                                             {QStringLiteral("max"), SummaryKind::Maximum}};
    const qsizetype open = v.indexOf(QLatin1Char('('));
    const auto s = summaries.find(v.left(open).trimmed().toLower());
    if (s == summaries.end())
        Fail(QStringLiteral("\"%1\" is not count, sum, avg, min or max").arg(v.left(open)));
    e.kind = Element::Kind::Field;
    e.value = Element::Value::Summary;
    e.summary = s->second;
    // Takes what lies between the parentheses: sum(Price) has 10 characters with "(" at 3, so 10 -
    // 3 - 2 = 5 characters from position 4, "Price".
    e.column = v.mid(open + 1, v.size() - open - 2).trimmed();
    if (e.column.startsWith(QLatin1Char('[')) && e.column.endsWith(QLatin1Char(']')))
        e.column = e.column.mid(1, e.column.size() - 2).trimmed();
    // count() alone may go without a column.
    if (e.column.isEmpty() && e.summary != SummaryKind::Count)
        Fail(QStringLiteral("\"%1\" needs a column").arg(v));
}

// Decides what a field shows, trying the forms in a fixed order: @formula, a reserved word,
// =arithmetic, a summary call, and a column for what remains. The order gives reserved words
// precedence over columns: value=page is the page number, while value=[page] matches no reserved
// word and reads a column named page. Column names are not checked here, since the rows come
// later.
void Reader::ReadField(Element &e, const Template &t) const
{
    const QString v = Name("value");
    const QString lower = v.toLower();
    e.format = ReadFormat(t);
    // Without caption= the value's own text serves; captioned keeps the two cases apart.
    e.caption = Attr("caption", v);
    e.captioned = Has("caption");
    const QString scope = Attr("scope", QStringLiteral("band")).toLower();
    if (scope != QLatin1String("band") && scope != QLatin1String("report"))
        Fail(QStringLiteral("scope=%1 is neither band nor report").arg(scope));
    e.reportScope = scope == QLatin1String("report");
    if (v.startsWith(QLatin1Char('@'))) {
        CheckFormula(v.mid(1), t);
        e.value = Element::Value::Formula;
        e.column = v.mid(1);
        return;
    }
    static const std::map<QString, Element::Value> words = {
        {QStringLiteral("group"), Element::Value::Group},
        {QStringLiteral("title"), Element::Value::Title},
        {QStringLiteral("page"), Element::Value::Page},
        {QStringLiteral("pages"), Element::Value::Pages},
        {QStringLiteral("recordnumber"), Element::Value::RecordNumber}};
    const auto w = words.find(lower);
    if (w != words.end()) {
        e.value = w->second;
        return;
    }
    if (v.startsWith(QLatin1Char('='))) {
        // Arithmetic over summaries: each summary becomes a part, referred to as [#n].
        static const QRegularExpression call(QStringLiteral("\\b(count|sum|avg|min|max)\\s*\\(([^()]*)\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Each round replaces the leftmost call: =sum(Price)/count() becomes [#0]/count() and then
        // [#0]/[#1], with the two summaries in e.parts at 0 and 1. The replacement has no
        // parenthesis, so it is not matched again and the loop ends.
        QString expr = v.mid(1);
        for (;;) {
            const QRegularExpressionMatch m = call.match(expr);
            if (!m.hasMatch())
                break;
            Element part;
            ReadSummary(part, m.captured(0));
            expr.replace(m.capturedStart(0), m.capturedLength(0),
                         QStringLiteral("[#%1]").arg(qsizetype(e.parts.size())));
            e.parts.push_back(std::move(part));
        }
        e.value = Element::Value::Calc;
        // What is left is plain arithmetic, in which ReadExpr sees [#0] as a reference named "#0".
        e.calc = ReadExpr(expr, t);
        return;
    }
    // A value that begins with "(" is no call, so it is taken for a column name.
    const qsizetype open = v.indexOf(QLatin1Char('('));
    if (open > 0 && v.endsWith(QLatin1Char(')'))) {
        ReadSummary(e, v);
        return;
    }
    e.value = Element::Value::Column;
    e.column = v;
    if (e.column.startsWith(QLatin1Char('[')) && e.column.endsWith(QLatin1Char(']')))
        e.column = e.column.mid(1, e.column.size() - 2).trimmed();
}

// Reads the look that texts and fields share. A missing font stays empty and a missing size 0,
// which marks both as not given here.
void Reader::ReadLook(Element &e) const
{
    e.font = Attr("font");
    e.size = Number("size", 0, 0, 200);
    e.bold = Flag("bold");
    e.italic = Flag("italic");
    const QString a = Attr("align", QStringLiteral("left")).toLower();
    Qt::Alignment h;
    if (a == QLatin1String("left"))
        h = Qt::AlignLeft;
    else if (a == QLatin1String("center"))
        h = Qt::AlignHCenter;
    else if (a == QLatin1String("right"))
        h = Qt::AlignRight;
    else
        Fail(QStringLiteral("align=%1 is not left, center or right").arg(a));
    const QString va = Attr("valign", QStringLiteral("center")).toLower();
    Qt::Alignment v;
    if (va == QLatin1String("top"))
        v = Qt::AlignTop;
    else if (va == QLatin1String("center"))
        v = Qt::AlignVCenter;
    else if (va == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    else
        Fail(QStringLiteral("valign=%1 is not top, center or bottom").arg(va));
    // One flag from each direction, combined as Qt's drawing calls expect it; the defaults are
    // left and vertically centred.
    e.align = h | v;
}

// Builds one element from a text, field, line or box line. Each kind has its own Allow list, so an
// attribute that belongs to another kind, such as fill= on a line, is refused.
Element Reader::ReadElement(const Template &t)
{
    Element e;
    // A given colour must be one Qt knows. The fallback is passed on untested, which lets a box
    // hand in an invalid QColor.
    auto color = [&](const char *name, QColor fallback) {
        if (!Has(name))
            return fallback;
        const QColor c = QColor::fromString(Attr(name));
        if (!c.isValid())
            Fail(QStringLiteral("%1=%2 is not a colour (#rrggbb or a colour name)")
                     .arg(QLatin1String(name), Attr(name)));
        return c;
    };
    const double x = Number("x", 0, 0, 2000), y = Number("y", 0, 0, 2000);
    const QString &k = line_.keyword;
    if (k == QLatin1String("line")) {
        Allow({"x", "y", "x2", "y2", "width", "color"});
        e.kind = Element::Kind::Line;
        // The end point defaults to the start, so "line x=10 y=5 x2=100" is level. The two points
        // are kept as given: with x2 left of x the rectangle has a negative width.
        e.rect = QRectF(QPointF(x, y), QPointF(Number("x2", x, 0, 2000), Number("y2", y, 0, 2000)));
        e.lineWidth = Number("width", e.lineWidth, 0, 20);
        e.color = color("color", Qt::black);
        return e;
    }
    const double w = Number("w", 0, 0, 2000), h = Number("h", 0, 0, 2000);
    e.rect = QRectF(x, y, w, h);
    if (k == QLatin1String("box")) {
        Allow({"x", "y", "w", "h", "width", "color", "fill"});
        e.kind = Element::Kind::Box;
        e.lineWidth = Number("width", e.lineWidth, 0, 20);
        e.color = color("color", Qt::black);
        // The invalid colour stands for a box without fill=.
        e.fill = color("fill", QColor());
        return e;
    }
    if (k == QLatin1String("text")) {
        Allow({"x", "y", "w", "h", "font", "size", "bold", "italic", "align", "valign", "color", "text", "caption"});
        e.kind = Element::Kind::Text;
        ReadLook(e);
        e.color = color("color", Qt::black);
        e.segments = ReadSegments(Attr("text"), t);
        e.caption = Attr("caption");
        e.captioned = Has("caption");
        return e;
    }
    // Read calls this for four keywords, and three have returned by now, so this is a field.
    Allow({"x", "y", "w", "h", "font", "size", "bold", "italic", "align", "valign", "color", "value", "format",
           "picture", "decimals", "currency", "percent", "scope", "caption"});
    e.kind = Element::Kind::Field;
    ReadLook(e);
    e.color = color("color", Qt::black);
    ReadField(e, t);
    return e;
}

// Starts a new band at the end of t.bands; the elements on the following lines go into it until
// the next band line.
void Reader::ReadBand(Template &t)
{
    static const std::map<QString, BandKind> kinds = {
        {QStringLiteral("reportheader"), BandKind::ReportHeader}, {QStringLiteral("pageheader"), BandKind::PageHeader},
        {QStringLiteral("groupheader"), BandKind::GroupHeader},   {QStringLiteral("detail"), BandKind::Detail},
        {QStringLiteral("groupfooter"), BandKind::GroupFooter},   {QStringLiteral("pagefooter"), BandKind::PageFooter},
        {QStringLiteral("reportfooter"), BandKind::ReportFooter}};
    Allow({"group", "height", "newpage"}, 1);
    // A band line without a word gives an empty string here and is refused with the unknown ones.
    const auto k = kinds.find(line_.words.value(0));
    if (k == kinds.end())
        Fail(QStringLiteral("band \"%1\" is not reportheader, pageheader, groupheader, detail, groupfooter, "
                            "pagefooter or reportfooter")
                 .arg(line_.words.value(0)));
    Band b;
    b.kind = k->second;
    const bool grouped = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
    if (grouped) {
        // The fallback 0 lies below the range and shows that group= is missing. Groups count from
        // 1 in the order of their lines; with two of them, group=3 is refused inside Number, and
        // with none no number passes.
        b.group = int(Number("group", 0, 1, double(t.groups.size())));
        if (b.group < 1)
            Fail(QStringLiteral("a group band needs group= with one of the %1 groups").arg(t.groups.size()));
    } else if (Has("group")) {
        Fail(QStringLiteral("only group bands take group="));
    }
    b.height = Number("height", 0, 0, 1000);
    const QString np = Attr("newpage", QStringLiteral("none")).toLower();
    if (np != QLatin1String("none") && np != QLatin1String("before") && np != QLatin1String("after"))
        Fail(QStringLiteral("newpage=%1 is not none, before or after").arg(np));
    b.newPageBefore = np == QLatin1String("before");
    b.newPageAfter = np == QLatin1String("after");
    // Kind and group together identify a band, so each group may have a header and a footer of its
    // own, while a second detail band is refused.
    if (t.FindBand(b.kind, b.group))
        Fail(QStringLiteral("the band \"%1\" is given twice").arg(line_.words.value(0)));
    t.bands.push_back(std::move(b));
}

// Goes through the lines once. The first line that counts must be the "zvreport" header with its
// version, and the last the end line; between them each keyword adds to the Template. The first
// fault raises, so a caller gets a complete Template or none.
Template Reader::Read(const QString &text)
{
    // A zero character points to a binary file, so it is refused before any line is looked at.
    if (text.contains(QChar(0)))
        Refuse(origin_, 0, QStringLiteral("it is not a text file"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    Template t;
    bool header = false, ended = false, bandsStarted = false, inData = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        // Takes the rest of a Windows line end off, as the split was at "\n" alone.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // A byte order mark is not a blank, so trimmed() would keep it and the header keyword
        // would not match.
        if (i == 0 && raw.startsWith(QChar(0xFEFF)))
            raw.remove(0, 1);
        const QString trimmed = raw.trimmed();
        // Skipped before the state checks, so blank and comment lines may stand before the header,
        // among the data rows and after the end line.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        line_ = Line();
        // Counts skipped lines as well, so the number agrees with a text editor's.
        line_.number = int(i + 1);
        QString why;
        if (!SplitLine(trimmed, line_, why)) {
            // Until the header is found the file may be of quite another kind, and a complaint
            // about its quotes would mislead.
            if (!header)
                Refuse(origin_, 0, QStringLiteral("it is not a report template"));
            Fail(why);
        }
        if (!header) {
            if (line_.keyword != QLatin1String("zvreport") || line_.words.size() != 1 || !line_.attrs.empty())
                Refuse(origin_, 0, QStringLiteral("it is not a report template"));
            bool ok = false;
            const int version = line_.words[0].toInt(&ok);
            if (!ok || version < 1)
                Fail(QStringLiteral("\"%1\" is not a version number").arg(line_.words[0]));
            // Refused before the rest is read, because a newer format may hold lines this reader
            // would report as mistakes.
            if (version > kTemplateVersion)
                Refuse(origin_, 0,
                       QStringLiteral("it was written for a newer version of the format (%1; this program "
                                      "reads version %2)")
                           .arg(version)
                           .arg(kTemplateVersion));
            header = true;
            continue;
        }
        if (ended)
            Fail(QStringLiteral("text after the end line"));
        const QString &k = line_.keyword;
        if (k == QLatin1String("end")) {
            Allow({});
            ended = true;
            continue;
        }
        // "row" has a meaning just after a data line; elsewhere it falls through to the unknown
        // keywords.
        if (inData && k == QLatin1String("row")) {
            Allow({"values"});
            // Empty cells are kept: "a||b" is three cells, the middle one empty. Cells are not
            // trimmed, though column names are.
            QStringList cells = Attr("values").split(QLatin1Char('|'));
            if (cells.size() != t.dataColumns.size())
                Fail(QStringLiteral("a row has %1 values for %2 columns").arg(cells.size()).arg(t.dataColumns.size()));
            t.dataRows.push_back(cells);
            continue;
        }
        // Another keyword closes the data block, so later rows cannot be added to it.
        inData = false;
        if (k == QLatin1String("report")) {
            ReadReport(t);
        } else if (k == QLatin1String("formula")) {
            Allow({"name", "text"});
            const QString name = Name("name");
            if (t.FormulaIndex(name) >= 0)
                Fail(QStringLiteral("the formula \"%1\" is given twice").arg(name));
            t.formulas.push_back({name, Attr("text")});
        } else if (k == QLatin1String("computed")) {
            Allow({"name", "expr"});
            Computed c;
            c.name = Name("name");
            for (const Computed &o : t.computed)
                if (o.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    Fail(QStringLiteral("the computed field \"%1\" is given twice").arg(c.name));
            c.expr = ReadExpr(Name("expr"), t);
            t.computed.push_back(std::move(c));
        } else if (k == QLatin1String("sort")) {
            Allow({"column", "order"});
            t.sorts.push_back({Name("column"), Descending()});
        } else if (k == QLatin1String("group")) {
            Allow({"column", "by", "order"});
            // ReadBand checks group= against the number of groups known by then, so that number
            // must not change once a band has been read.
            if (bandsStarted)
                Fail(QStringLiteral("groups come before the bands"));
            GroupSpec g{Name("column"), DatePart::None, Descending()};
            static const std::map<QString, DatePart> parts = {
                {QStringLiteral("value"), DatePart::None},  {QStringLiteral("day"), DatePart::Day},
                {QStringLiteral("week"), DatePart::Week},   {QStringLiteral("isoweek"), DatePart::IsoWeek},
                {QStringLiteral("month"), DatePart::Month}, {QStringLiteral("quarter"), DatePart::Quarter},
                {QStringLiteral("year"), DatePart::Year}};
            const auto p = parts.find(Attr("by", QStringLiteral("value")).toLower());
            if (p == parts.end())
                Fail(QStringLiteral("by=%1 is not value, day, week, isoweek, month, quarter or year").arg(Attr("by")));
            g.by = p->second;
            t.groups.push_back(g);
        } else if (k == QLatin1String("data")) {
            Allow({"columns"});
            if (t.hasData)
                Fail(QStringLiteral("the data is given twice"));
            t.hasData = true;
            t.dataColumns = Name("columns").split(QLatin1Char('|'));
            for (QString &c : t.dataColumns)
                c = c.trimmed();
            inData = true;
        } else if (k == QLatin1String("band")) {
            bandsStarted = true;
            ReadBand(t);
        } else if (k == QLatin1String("text") || k == QLatin1String("field") || k == QLatin1String("line") ||
                   k == QLatin1String("box")) {
            // An element is stored in the last band, so there has to be one.
            if (t.bands.empty())
                Fail(QStringLiteral("\"%1\" comes before any band").arg(k));
            Element e = ReadElement(t);
            t.bands.back().elements.push_back(std::move(e));
        } else {
            Fail(QStringLiteral("unknown keyword \"%1\"").arg(k));
        }
    }
    // Reached without a header when the text is empty or holds nothing but blank and comment
    // lines.
    if (!header)
        Refuse(origin_, 0, QStringLiteral("it is not a report template"));
    // The end line proves that the file was not cut short, which a template without its last
    // elements would not show otherwise.
    if (!ended)
        Refuse(origin_, 0, QStringLiteral("it is incomplete (the end line is missing)"));
    return t;
}

} // namespace

// Both kind and group must match. The pointer leads into `bands`, so adding a band may invalidate
// it; null when there is none.
const Band *Template::FindBand(BandKind kind, int group) const
{
    for (const Band &b : bands)
        if (b.kind == kind && b.group == group)
            return &b;
    return nullptr;
}

// Gives the position from 0, without regard to case, or -1; the positions on Report count from 1.
int Template::FormulaIndex(const QString &name) const
{
    for (std::size_t i = 0; i < formulas.size(); ++i)
        if (formulas[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A new Reader for each text, so nothing carries over from one template to the next.
Template ParseTemplate(const QString &text, const QString &origin)
{
    return Reader(origin).Read(text);
}

} // namespace zv::report
