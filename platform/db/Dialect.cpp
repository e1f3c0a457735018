// The portfolio's query dialect, translated once per statement text by a tokenizer into SQLite's.
// Only what the program's statements use is known; anything else is refused by name.
#include "db/Internal.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace zv::db {

// `what` is a noun phrase that completes the sentence, such as "a SELECT without FROM". The
// noreturn mark lets functions with a result, such as Close, RowidOf and Translate, end in a
// refusal without a return after it.
[[noreturn]] static void Refuse(const QString &what)
{
    RaiseDb(err::StatementRefused, QStringLiteral("The query dialect does not handle %1.").arg(what));
}

// ---- tokenizer ------------------------------------------------------------------------------

std::vector<Token> Tokenize(QStringView s, bool sqliteQuotes)
{
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    // Reads one delimited token from the opening mark at `i` and leaves `i` just past the closing
    // one. With `doubling` a doubled mark stands for one, so 'It''s' gives It's; brackets and #
    // marks have no such escape and end at the first closing mark. The text is kept without its
    // marks, so whoever writes it out must quote it again. The reported position counts from 1.
    auto quoted = [&](QChar close, Token::Type type, bool doubling) {
        Token t;
        t.type = type;
        t.pos = i;
        ++i;
        QString text;
        for (;;) {
            if (i >= n)
                RaiseDb(
                    err::StatementRefused,
                    QStringLiteral("Syntax error: unterminated %1 at position %2.").arg(QString(close)).arg(t.pos + 1));
            if (s[i] == close) {
                if (doubling && i + 1 < n && s[i + 1] == close) {
                    text += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            text += s[i++];
        }
        t.text = text;
        out.push_back(t);
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            quoted(QLatin1Char(']'), Token::Ident, false);
            continue;
        }
        if (c == QLatin1Char('`')) {
            quoted(QLatin1Char('`'), Token::Ident, true);
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The same mark means two things: a string in the portfolio's dialect, a name in
            // SQLite's. The caller's flag decides, and it also decides below whether # opens a
            // date.
            quoted(QLatin1Char('"'), sqliteQuotes ? Token::Ident : Token::String, true);
            continue;
        }
        if (c == QLatin1Char('\'')) {
            quoted(QLatin1Char('\''), Token::String, true);
            continue;
        }
        if (c == QLatin1Char('#') && !sqliteQuotes) {
            quoted(QLatin1Char('#'), Token::DateLit, false);
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('?')) {
            t.type = Token::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            t.type = Token::Number;
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            // The exponent is taken only when a digit follows it. 2e5 is one number, while 2em
            // gives the number 2 and the word em, because `j` stays before the e unless the digit
            // is found.
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            t.text = s.mid(i, j - i).toString();
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.type = Token::Word;
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.text = s.mid(i, j - i).toString();
            i = j;
        } else {
            t.type = Token::Op;
            // Pairs are tried before single characters, or <= would fall apart into < and =. The
            // pairs != and || are read here although Expr refuses them, so the refusal can name
            // the whole operator; a lone ! or | is refused below as a character.
            static const char *two[] = {"<=", ">=", "<>", "!=", "||"};
            bool done = false;
            for (const char *op : two) {
                if (i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                    t.text = QString::fromLatin1(op);
                    i += 2;
                    done = true;
                    break;
                }
            }
            if (!done) {
                if (!QStringLiteral("=<>+-*/&(),;.%").contains(c))
                    Refuse(QStringLiteral("the character '%1'").arg(c));
                t.text = QString(c);
                ++i;
            }
        }
        out.push_back(t);
    }
    // The closing End token lets the parsers look one token ahead without a bounds check. A look
    // two ahead is made after the token between was found to be something other than End.
    Token end;
    end.type = Token::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

// ---- #date# literals ------------------------------------------------------------------------

// Read as the original reads them: month first unless the year leads, the day first only where
// the month cannot be a month.
Date JetDate(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,4})[/\-.](\d{1,2})[/\-.](\d{1,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?$)"));
    const auto m = re.match(t);
    int y, mo, d;
    if (m.hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        // Three or four digits in front mean the year leads: 2024-1-5 is 5 January 2024. A
        // two-digit first number is taken as the month, even where a year was meant.
        if (m.captured(1).size() >= 3) {
            y = a;
            mo = b;
            d = c;
        } else {
            mo = a;
            d = b;
            y = c;
            // 2/3/2024 stays 3 February, while 13/2/2024 has no month 13 and becomes 13 February.
            // When both numbers are over 12 nothing is swapped and the date check below refuses
            // the text.
            if (mo > 12 && d <= 12)
                std::swap(mo, d);
            // Places a two-digit year in the hundred years that begin at the regional start year.
            // With a start of 1930, 30 gives 1930, and 29 gives 1929 first, which lies before the
            // start and so becomes 2029.
            if (m.captured(3).size() <= 2) {
                const int start = RegionalSettings::Current().twoDigitYearStart;
                y = (start / 100) * 100 + y;
                if (y < start)
                    y += 100;
            }
        }
        int h = 0, mi = 0, s = 0;
        if (!m.captured(4).isEmpty()) {
            h = m.captured(4).toInt();
            mi = m.captured(5).toInt();
            s = m.captured(6).toInt();
            const QString ap = m.captured(7).toLower();
            // 12 PM stays 12 and 12 AM becomes 0; other PM hours move up by 12, so 1 PM is 13.
            // Without an AM or PM mark the hour is taken on the 24-hour clock. Missing seconds
            // read as 0, since toInt gives 0 for an empty text.
            if (ap == QLatin1String("pm") && h < 12)
                h += 12;
            if (ap == QLatin1String("am") && h == 12)
                h = 0;
        }
        const QDate qd(y, mo, d);
        // A text of the right shape with an impossible value, such as 2/30/2024, is refused here.
        // It neither rolls over into March nor goes on to the general parser below, which sees
        // just the texts the pattern does not match.
        if (!qd.isValid() || h > 23 || mi > 59 || s > 59)
            Refuse(QStringLiteral("the date #%1#").arg(text));
        return Date::FromYMDHMS(y, mo, d, h, mi, s);
    }
    Date parsed;
    if (!TryParseDate(t, parsed))
        Refuse(QStringLiteral("the date #%1#").arg(text));
    return parsed;
}

static QString DateLiteral(const QString &text)
{
    return DateText(JetDate(text));
}

// ---- translation ----------------------------------------------------------------------------

namespace {

// One table of the FROM clause, in the order the statement names them. That order matters:
// KindOfColumn takes an unqualified column from the first table that has it, and Select adds the
// row ids in the same order.
struct TableRef {
    QString alias; // as the statement names it
    QString table; // as stored
    bool nested = false; // inside "JOIN (...)", where SQLite does not show its row id
};

// Refused by name where CheckWord meets them, so the message says which word is the trouble. In an
// expression the check covers bare words: a column called Top has to be written [Top]. Insert
// looks for its own INTO and VALUES before an expression is read, so their place in this list does
// not hinder it.
const char *const kRefused[] = {
    "LIKE",      "IN",    "HAVING", "UNION",  "DISTINCT", "DISTINCTROW", "TOP",  "EXISTS", "INTO",  "PIVOT",
    "TRANSFORM", "CASE",  "ALL",    "ANY",    "SOME",     "PARAMETERS",  "WITH", "OUTER",  "RIGHT", "FULL",
    "CROSS",     "LIMIT", "VALUES", "CREATE", "MOD",      "XOR",         "EQV",  "IMP",    "ESCAPE"};
// Words that may not serve as a bare name and that Expr passes on in upper case. True and False
// are missing on purpose of use: Expr turns them into -1 and 0 itself.
const char *const kKeywords[] = {"AND",    "OR",   "NOT",   "IS",    "NULL",   "BETWEEN", "AS",  "ON",
                                 "INNER",  "LEFT", "JOIN",  "ORDER", "BY",     "GROUP",   "ASC", "DESC",
                                 "SELECT", "FROM", "WHERE", "SET",   "UPDATE", "DELETE"};

// A bracketed or back-quoted name is an Ident token and so not a keyword, whatever its spelling.
bool IsKeyword(const Token &t)
{
    if (t.type != Token::Word)
        return false;
    for (const char *k : kKeywords)
        if (t.Is(k))
            return true;
    return false;
}

// [Order] is a name while Order is not. Refused words such as TOP still pass as names here, so a
// place that copies a bare word into the SQL calls CheckWord as well.
bool IsName(const Token &t)
{
    return (t.type == Token::Word && !IsKeyword(t)) || t.type == Token::Ident;
}

// A literal a Long column stores as it stands: a few plain digits, well inside 32 bits.
bool IsWholeLong(const Token &t)
{
    // Nine digits reach 999999999 at most, below the 32-bit limit of 2147483647, while ten could
    // pass it. 1.5 and 1e5 are numbers too but fail on the dot and the letter.
    return t.type == Token::Number && t.text.size() <= 9 &&
           std::all_of(t.text.begin(), t.text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Translates one statement and is then done with, since `refs`, `exprNo` and `aggregate` build up
// as it goes. Ranges are half-open token indexes [from, to). From has to run before Expr wherever
// columns matter: the kinds of columns and the row ids for First and Last are looked up in `refs`.
// It holds the token list by reference, so the list must outlive it.
struct Translator {
    const std::vector<Token> &toks;
    ConnectionImpl &conn;
    std::vector<TableRef> refs;
    // Number for the next select item that is an expression without an alias: Expr1000, then
    // Expr1001. Items with a name of their own do not use one up.
    int exprNo = 1000;
    // Set by Expr at an aggregate function and by Select at GROUP BY. A row of such a result
    // stands for several stored rows, so Select then leaves out the row ids.
    bool aggregate = false;

    Translator(const std::vector<Token> &t, ConnectionImpl &c) : toks(t), conn(c) {}

    // An unknown name ends in the missing-table error, so callers use the result without a check.
    const TableInfo &TableOf(const QString &name)
    {
        const TableInfo *t = conn.Table(name);
        if (!t)
            RaiseMissingTable(conn.db, name);
        return *t;
    }

    // Null when the statement has no such alias. The result points into `refs` and holds until the
    // next table is added, so it is kept only after From has finished; Update compares these
    // pointers to tell one table of the statement from another.
    const TableRef *Ref(const QString &alias) const
    {
        for (const TableRef &r : refs)
            if (r.alias.compare(alias, Qt::CaseInsensitive) == 0)
                return &r;
        return nullptr;
    }

    // Index of the first token at depth 0 in [from, to) that satisfies pred, or `to`.
    size_t FindTop(size_t from, size_t to, const std::function<bool(const Token &)> &pred) const
    {
        int depth = 0;
        for (size_t i = from; i < to; ++i) {
            const Token &t = toks[i];
            // The test comes before the depth changes, so a parenthesis at the top level can
            // itself be matched, while what it encloses is passed over. In "Sum(a, b), c" the
            // first comma found is the one after the closing parenthesis.
            if (depth == 0 && pred(t))
                return i;
            if (t.IsOp("("))
                ++depth;
            else if (t.IsOp(")"))
                --depth;
        }
        return to;
    }

    // `open` must be the index of a "(". The search runs to the end of the statement, not to the
    // end of the caller's range.
    size_t Close(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < toks.size(); ++i) {
            if (toks[i].IsOp("("))
                ++depth;
            else if (toks[i].IsOp(")") && --depth == 0)
                return i;
        }
        Refuse(QStringLiteral("an unbalanced parenthesis"));
    }

    // Gives at least one part, and empty parts are kept: an empty range yields one empty part, and
    // "a," yields a and an empty one. Callers have to check for them, as Select does.
    std::vector<std::pair<size_t, size_t>> SplitTop(size_t from, size_t to) const
    {
        std::vector<std::pair<size_t, size_t>> parts;
        size_t start = from;
        for (;;) {
            const size_t comma = FindTop(start, to, [](const Token &t) { return t.IsOp(","); });
            parts.emplace_back(start, comma);
            if (comma >= to)
                break;
            start = comma + 1;
        }
        return parts;
    }

    static void CheckWord(const Token &t)
    {
        for (const char *k : kRefused)
            if (t.Is(k))
                Refuse(QString::fromLatin1(k).toUpper());
    }

    // One operand or operator of an expression, already in SQLite's form. `operand` is false for
    // operators and keywords, which is how Expr tells where a joined or compared value may stand.
    struct Piece {
        QString text;
        bool operand;
        Kind kind = Kind::Other; // of a bare column reference
    };
    // Kind of the expression Expr finished last, when it came down to a single piece. It carries a
    // column's kind out through parentheses, so that in "(d) = ?" the parameter is still read as a
    // date. It must be read right after the inner Expr call, as the next call overwrites it.
    Kind lastGroupKind = Kind::Other;

    // The qualifier to take a row id from for First/Last.
    QString RowidOf(size_t from, size_t to)
    {
        // A qualified column names its own table: First(t.Price) takes the row id of t. Any other
        // argument is accepted only when the statement has a single table, where there is no doubt
        // whose row id is meant.
        if (to - from == 3 && IsName(toks[from]) && toks[from + 1].IsOp(".") && IsName(toks[from + 2]))
            return QuoteIdent(toks[from].text);
        if (refs.size() == 1)
            return QuoteIdent(refs[0].alias);
        Refuse(QStringLiteral("First or Last over an expression of several tables"));
    }

    // Works in passes: tokens become pieces, with parentheses and function arguments translated by
    // a nested call; then & pairs are folded into one piece; then bound values beside date or
    // Yes/No columns are wrapped; last, the pieces are joined with spaces. The order counts, since
    // the wrapping looks at direct neighbours and must see each & expression as one piece. Commas
    // pass through as text, so a whole ORDER BY list can be given at once.
    QString Expr(size_t from, size_t to)
    {
        std::vector<Piece> pieces;
        for (size_t i = from; i < to; ++i) {
            const Token &t = toks[i];
            switch (t.type) {
            case Token::Word: {
                CheckWord(t);
                if (IsKeyword(t) || t.Is("True") || t.Is("False")) {
                    if (t.Is("True"))
                        pieces.push_back({QStringLiteral("-1"), true});
                    else if (t.Is("False"))
                        pieces.push_back({QStringLiteral("0"), true});
                    else
                        pieces.push_back({t.text.toUpper(), t.Is("NULL")});
                    break;
                }
                // Keywords have been dealt with above, so "AND (" does not come here as a function
                // call. Sum, First and Last are the functions known; other names are refused,
                // Count among them. First and Last take the row id as a second argument, found
                // from the same token range as the argument.
                if (i + 1 < to && toks[i + 1].IsOp("(")) {
                    const size_t close = Close(i + 1);
                    const QString arg = Expr(i + 2, close);
                    QString fn;
                    if (t.Is("Sum"))
                        fn = QStringLiteral("SUM(%1)").arg(arg);
                    else if (t.Is("First"))
                        fn = QStringLiteral("zv_first(%1, %2.rowid)").arg(arg, RowidOf(i + 2, close));
                    else if (t.Is("Last"))
                        fn = QStringLiteral("zv_last(%1, %2.rowid)").arg(arg, RowidOf(i + 2, close));
                    else
                        Refuse(QStringLiteral("the function %1()").arg(t.text));
                    aggregate = true;
                    pieces.push_back({fn, true});
                    i = close;
                    break;
                }
                // A word that is neither keyword nor function is a column or table name and is
                // treated like a bracketed one.
                [[fallthrough]];
            }
            case Token::Ident: {
                const size_t first = i;
                QString name = QuoteIdent(t.text);
                // Takes in a dotted name as a whole: t.Price becomes two quoted names with a dot
                // between. `i` ends on the last token used, because the loop's own step moves past
                // it.
                while (i + 2 < to + 1 && i + 1 < to && toks[i + 1].IsOp(".") && i + 2 < to && IsName(toks[i + 2])) {
                    name += QLatin1Char('.') + QuoteIdent(toks[i + 2].text);
                    i += 2;
                }
                pieces.push_back({name, true, KindOfColumn(first, i + 1)});
                break;
            }
            // Double-quoted text is a string here but would be a name to SQLite, so strings are
            // written out again in SQLite's own quoting.
            case Token::String: pieces.push_back({QuoteText(t.text), true}); break;
            case Token::Number: pieces.push_back({t.text, true}); break;
            case Token::DateLit: pieces.push_back({QuoteText(DateLiteral(t.text)), true}); break;
            case Token::Param: pieces.push_back({QStringLiteral("?"), true}); break;
            case Token::Op: {
                if (t.IsOp("(")) {
                    const size_t close = Close(i);
                    const QString inner = Expr(i + 1, close);
                    pieces.push_back({QLatin1Char('(') + inner + QLatin1Char(')'), true, lastGroupKind});
                    i = close;
                    break;
                }
                // A semicolon is dropped when it is the last thing in the statement. Select cuts
                // its clauses before it, but Update and Delete hand their range on up to the End
                // token, so theirs arrives here.
                if (t.IsOp(";")) {
                    if (i + 1 < toks.size() && toks[i + 1].type != Token::End)
                        Refuse(QStringLiteral("more than one statement"));
                    break;
                }
                if (t.IsOp("||") || t.IsOp("%") || t.IsOp("!="))
                    Refuse(QStringLiteral("the operator %1").arg(t.text));
                // Division gives a fraction, as in the original; SQLite would divide whole numbers.
                pieces.push_back({t.IsOp("/") ? QStringLiteral("* 1.0 /") : t.text, false});
                break;
            }
            case Token::End: break;
            }
        }
        // `&` joins texts, Null taken as "".
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].text == QLatin1String("&") && !pieces[k].operand) {
                if (k == 0 || k + 1 >= pieces.size() || !pieces[k - 1].operand || !pieces[k + 1].operand)
                    Refuse(QStringLiteral("an incomplete & expression"));
                // Both texts go in through one arg call, which replaces the two markers together.
                // With two calls in a row, a literal such as '%2' inside the first text would be
                // taken for the marker of the second.
                Piece joined{
                    QStringLiteral("(COALESCE(%1,'') || COALESCE(%2,''))").arg(pieces[k - 1].text, pieces[k + 1].text),
                    true};
                pieces.erase(pieces.begin() + static_cast<long>(k) - 1, pieces.begin() + static_cast<long>(k) + 2);
                pieces.insert(pieces.begin() + static_cast<long>(k) - 1, joined);
                // Steps back so that a chain folds from the left. In a & b & c the first & is at
                // 1; the joined piece takes place 0, `k` drops to 0, and the loop's step brings it
                // to 1, where the second & now stands.
                --k;
            }
        }
        // A value compared with a date or Yes/No column is read as the column reads it, so a
        // bound "2024/1/5" or "True" compares as the date or flag it stands for.
        auto wrap = [&](size_t k, Kind kind) {
            if (pieces[k].text == QLatin1String("?") && (kind == Kind::Date || kind == Kind::YesNo))
                pieces[k].text = NormalisedSql(kind, pieces[k].text);
        };
        static const char *const comparisons[] = {"=", "<>", "<", ">", "<=", ">="};
        auto isComparison = [&](const Piece &p) {
            if (p.operand)
                return false;
            for (const char *c : comparisons)
                if (p.text == QLatin1String(c))
                    return true;
            return false;
        };
        // Written as k + 2 < size because the size is unsigned: size - 2 would wrap round for an
        // expression of one piece. A column may stand on either side, so "d >= ?" and "? <= d" are
        // both handled. A `?` already wrapped no longer equals "?" and is not wrapped twice.
        for (size_t k = 0; k + 2 < pieces.size(); ++k) {
            if (isComparison(pieces[k + 1])) {
                wrap(k + 2, pieces[k].kind);
                wrap(k, pieces[k + 2].kind);
            }
            // "d BETWEEN ? AND ?" makes five pieces, with the bounds at k + 2 and k + 4. Both take
            // the kind of the column at k.
            if (k + 4 < pieces.size() && pieces[k + 1].text == QLatin1String("BETWEEN") &&
                pieces[k + 3].text == QLatin1String("AND")) {
                wrap(k + 2, pieces[k].kind);
                wrap(k + 4, pieces[k].kind);
            }
        }
        lastGroupKind = pieces.size() == 1 ? pieces[0].kind : Kind::Other;
        QString out;
        for (const Piece &p : pieces) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += p.text;
        }
        return out;
    }

    // FROM clause: collects the tables and their aliases.
    QString From(size_t from, size_t to)
    {
        QString out;
        std::vector<bool> groups; // per open parenthesis: a group right of a JOIN
        for (size_t i = from; i < to; ++i) {
            const Token &t = toks[i];
            // In "a INNER JOIN (b INNER JOIN c ON ...) ON ..." b and c count as nested, as does
            // anything in parentheses deeper inside that group. In "(a INNER JOIN b ON ...) INNER
            // JOIN c ON ..." no table does, since that group stands left of the JOIN.
            if (t.IsOp("("))
                groups.push_back((i > from && toks[i - 1].Is("JOIN")) || (!groups.empty() && groups.back()));
            else if (t.IsOp(")") && !groups.empty())
                groups.pop_back();
            // A table name is expected at the start and after JOIN, an opening parenthesis or a
            // comma. A name elsewhere is refused further down.
            const bool refPos = i == from || toks[i - 1].Is("JOIN") || toks[i - 1].IsOp("(") || toks[i - 1].IsOp(",");
            if (refPos && IsName(t)) {
                CheckWord(t);
                if (toks[i + 1].IsOp("."))
                    Refuse(QStringLiteral("a table of another database in FROM"));
                const TableInfo &info = TableOf(t.text);
                TableRef r{t.text, info.name, !groups.empty() && groups.back()};
                out += QLatin1Char(' ') + QuoteIdent(info.name);
                // The alias may follow AS, or stand alone as a bracketed name or as a plain word.
                // Without this step "t x" would leave x to be refused as a stray word.
                if (i + 2 < to && toks[i + 1].Is("AS") && IsName(toks[i + 2])) {
                    r.alias = toks[i + 2].text;
                    out += QStringLiteral(" AS ") + QuoteIdent(r.alias);
                    i += 2;
                } else if (i + 1 < to && IsName(toks[i + 1]) && toks[i + 1].type == Token::Ident) {
                    r.alias = toks[i + 1].text;
                    out += QStringLiteral(" AS ") + QuoteIdent(r.alias);
                    i += 1;
                } else if (i + 1 < to && toks[i + 1].type == Token::Word && !IsKeyword(toks[i + 1])) {
                    CheckWord(toks[i + 1]);
                    r.alias = toks[i + 1].text;
                    out += QStringLiteral(" AS ") + QuoteIdent(r.alias);
                    i += 1;
                } else if (info.name != t.text) {
                    // The stored name goes into the SQL, and the statement's own spelling stays
                    // usable as the alias, the same spelling that `refs` keeps.
                    out += QStringLiteral(" AS ") + QuoteIdent(t.text);
                }
                refs.push_back(r);
                continue;
            }
            if (t.Is("ON")) {
                // The join condition runs to the next JOIN keyword, closing parenthesis or the end.
                size_t end = i + 1;
                int depth = 0;
                for (; end < to; ++end) {
                    if (toks[end].IsOp("("))
                        ++depth;
                    else if (toks[end].IsOp(")")) {
                        if (depth == 0)
                            break;
                        // A closing parenthesis at depth 0 belongs to the FROM clause around the
                        // condition, so it ends the condition; one that was opened inside only
                        // lowers the depth.
                        --depth;
                    } else if (depth == 0 && (toks[end].Is("INNER") || toks[end].Is("LEFT") || toks[end].Is("JOIN")))
                        break;
                }
                out += QStringLiteral(" ON ") + Expr(i + 1, end);
                // Leaves `i` one before the token that ended the condition, so the loop's step
                // lands on it. The condition's own parentheses are passed over this way and do not
                // reach `groups`.
                i = end - 1;
                continue;
            }
            if (t.type == Token::Word) {
                CheckWord(t);
                if (!IsKeyword(t))
                    Refuse(QStringLiteral("'%1' in FROM").arg(t.text));
                out += QLatin1Char(' ') + t.text.toUpper();
                continue;
            }
            if (t.IsOp("(") || t.IsOp(")") || t.IsOp(",")) {
                out += QLatin1Char(' ') + t.text;
                continue;
            }
            if (t.IsOp(";"))
                continue;
            Refuse(QStringLiteral("'%1' in FROM").arg(t.text));
        }
        return out;
    }

    // Writes * out column by column, each labelled with alias and column, as in t.Price. Two
    // joined tables with a column of the same name so give two different labels.
    void ExpandAll(const TableRef &r, QStringList &items)
    {
        const TableInfo &info = TableOf(r.table);
        for (const ColumnInfo &c : info.columns)
            items << QStringLiteral("%1.%2 AS %3")
                         .arg(QuoteIdent(r.alias), QuoteIdent(c.name), QuoteIdent(r.alias + QLatin1Char('.') + c.name));
    }

    // Other is the answer for anything that is not a plain or qualified column, and for a name no
    // table has. No error is raised here: the kind is used only to adapt values and results, so an
    // unknown column goes on into the SQL as it was written.
    Kind KindOfColumn(size_t from, size_t to)
    {
        if (to - from == 3 && IsName(toks[from]) && toks[from + 1].IsOp(".") && IsName(toks[from + 2])) {
            if (const TableRef *r = Ref(toks[from].text)) {
                const TableInfo &info = TableOf(r->table);
                const int c = info.Find(toks[from + 2].text);
                if (c >= 0)
                    return info.columns[c].kind;
            }
        } else if (to - from == 1 && IsName(toks[from])) {
            for (const TableRef &r : refs) {
                const TableInfo &info = TableOf(r.table);
                const int c = info.Find(toks[from].text);
                if (c >= 0)
                    return info.columns[c].kind;
            }
        }
        return Kind::Other;
    }

    // The FROM clause is translated before the select items, though it stands after them, because
    // * and the kinds of columns need the tables in `refs`. The SQL is put together in the
    // statement's order again at the end, which keeps each `?` in its place. `start` is the token
    // after SELECT.
    Plan Select(size_t start)
    {
        Plan plan;
        plan.type = Plan::Query;
        const size_t end = toks.size() - 1;
        const size_t fromAt = FindTop(start, end, [](const Token &t) { return t.Is("FROM"); });
        if (fromAt >= end)
            Refuse(QStringLiteral("a SELECT without FROM"));
        // HAVING and UNION end a clause here just so that the loop over the clauses meets them and
        // refuses them by name.
        auto clause = [&](size_t from) {
            return FindTop(from, end, [](const Token &t) {
                return t.Is("WHERE") || t.Is("GROUP") || t.Is("ORDER") || t.Is("HAVING") || t.Is("UNION") ||
                       t.IsOp(";");
            });
        };
        const size_t fromEnd = clause(fromAt + 1);
        const QString fromSql = From(fromAt + 1, fromEnd);

        QStringList items;
        for (auto [a, b] : SplitTop(start, fromAt)) {
            if (a >= b)
                Refuse(QStringLiteral("an empty select item"));
            if (b - a == 1 && toks[a].IsOp("*")) {
                for (const TableRef &r : refs)
                    ExpandAll(r, items);
                continue;
            }
            if (b - a == 3 && IsName(toks[a]) && toks[a + 1].IsOp(".") && toks[a + 2].IsOp("*")) {
                const TableRef *r = Ref(toks[a].text);
                if (!r)
                    RaiseDb(
                        err::UnknownParameter,
                        QStringLiteral("No value given for one or more required parameters: %1.*").arg(toks[a].text));
                ExpandAll(*r, items);
                continue;
            }
            // A qualified column keeps its qualifier in the label: t.Price comes back as t.Price,
            // while a plain Price comes back as Price through the general case below.
            if (b - a == 3 && IsName(toks[a]) && toks[a + 1].IsOp(".") && IsName(toks[a + 2])) {
                items << QStringLiteral("%1.%2 AS %3")
                             .arg(QuoteIdent(toks[a].text), QuoteIdent(toks[a + 2].text),
                                  QuoteIdent(toks[a].text + QLatin1Char('.') + toks[a + 2].text));
                continue;
            }
            // expression [AS alias]
            size_t exprEnd = b;
            QString alias;
            if (b - a >= 3 && toks[b - 2].Is("AS") && IsName(toks[b - 1])) {
                alias = toks[b - 1].text;
                exprEnd = b - 2;
            }
            // The flag is cleared for the length of one item to learn whether this very item holds
            // an aggregate, then joined with what the earlier items found. In "SELECT Sum(a), b"
            // the second item is no aggregate, but the statement still is.
            const bool wasAggregate = aggregate;
            aggregate = false;
            const QString sql = Expr(a, exprEnd);
            const bool isAggregate = aggregate;
            aggregate = aggregate || wasAggregate;
            if (alias.isEmpty())
                alias = exprEnd - a == 1 && IsName(toks[a]) ? toks[a].text : QStringLiteral("Expr%1").arg(exprNo++);
            // Holds when the whole item is one call: in "Sum(a) + 1" the parenthesis closes before
            // the end, so no kind is noted. SQLite declares no type for the result of an
            // expression, so the plan carries it, keyed by the lower-case alias. First and Last
            // hand back a value of the column itself and keep its kind; a Sum has one noted only
            // for currency and double columns.
            if (isAggregate && exprEnd - a >= 4 && toks[a].type == Token::Word && toks[a + 1].IsOp("(") &&
                Close(a + 1) == exprEnd - 1) {
                const Kind k = KindOfColumn(a + 2, exprEnd - 1);
                if (toks[a].Is("First") || toks[a].Is("Last") || k == Kind::Currency || k == Kind::Double)
                    plan.kinds.insert(alias.toLower(), k);
            }
            items << QStringLiteral("%1 AS %2").arg(sql, QuoteIdent(alias));
        }

        QString rest;
        size_t i = fromEnd;
        // Each turn handles one clause, from its keyword up to the next one at the top level, and
        // `next` becomes the start of the following turn.
        while (i < end) {
            const Token &t = toks[i];
            if (t.Is("HAVING") || t.Is("UNION"))
                Refuse(t.text.toUpper());
            const size_t next = FindTop(i + 1, end, [](const Token &x) {
                return x.Is("WHERE") || x.Is("GROUP") || x.Is("ORDER") || x.Is("HAVING") || x.Is("UNION") ||
                       x.IsOp(";");
            });
            if (t.Is("WHERE")) {
                rest += QStringLiteral(" WHERE ") + Expr(i + 1, next);
            } else if (t.Is("GROUP") || t.Is("ORDER")) {
                if (!toks[i + 1].Is("BY"))
                    Refuse(t.text.toUpper() + QStringLiteral(" without BY"));
                // Grouping alone is enough to lose the single stored row behind a result row, even
                // when no aggregate function is used.
                if (t.Is("GROUP"))
                    aggregate = true;
                rest += QLatin1Char(' ') + t.text.toUpper() + QStringLiteral(" BY ") + Expr(i + 2, next);
            } else if (t.IsOp(";")) {
                if (toks[i + 1].type != Token::End)
                    Refuse(QStringLiteral("more than one statement"));
                break;
            } else {
                Refuse(QStringLiteral("'%1' after FROM").arg(t.text));
            }
            i = next;
        }
        if (!aggregate) {
            // The row ids of every table, so that a field of a join can be changed in its own table.
            for (const TableRef &r : refs) {
                if (r.nested)
                    continue;
                items << QStringLiteral("%1.rowid AS \"__zv_rowid\"").arg(QuoteIdent(r.alias));
                // The two lists run in step with the row id columns, which follow the asked-for
                // items at the end of each row: the n-th entry tells which table the n-th row id
                // belongs to. Nested tables have neither column nor entry. An added select item
                // has to go in before this loop.
                plan.refAliases << r.alias;
                plan.refTables << r.table;
            }
            plan.rowid = true;
            // The table is named in the plan only when there is just one; for a join the lists
            // above have to be used.
            if (refs.size() == 1)
                plan.table = refs[0].table;
        }
        plan.sql =
            QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM") + fromSql + rest;
        return plan;
    }

    // A plain update is written out directly. One with a join is turned round: "UPDATE a INNER
    // JOIN b ON ... SET a.x = 1" becomes an update of a whose row ids are picked by a SELECT over
    // the join. Only one table can be changed by a statement.
    Plan Update(size_t start)
    {
        Plan plan;
        const size_t end = toks.size() - 1;
        const size_t setAt = FindTop(start, end, [](const Token &t) { return t.Is("SET"); });
        if (setAt >= end)
            Refuse(QStringLiteral("an UPDATE without SET"));
        const size_t whereAt = FindTop(setAt + 1, end, [](const Token &t) { return t.Is("WHERE"); });
        // A single token before SET is a lone table. "UPDATE t AS x SET" has three and so takes
        // the joined form too, where its one table is still found without a qualifier.
        const bool joined = setAt - start != 1;
        const QString fromSql = From(start, setAt);
        if (refs.empty())
            Refuse(QStringLiteral("an UPDATE without a table"));

        // Targets: all in one table of the statement.
        const TableRef *target = joined ? nullptr : &refs[0];
        QStringList sets;
        for (auto [a, b] : SplitTop(setAt + 1, whereAt)) {
            // The first = at the top level parts target from value; a later one belongs to the
            // value, as in "flag = (a = b)".
            const size_t eq = FindTop(a, b, [](const Token &t) { return t.IsOp("="); });
            if (eq >= b)
                Refuse(QStringLiteral("a SET item without ="));
            QString qualifier, column;
            if (eq - a == 1 && IsName(toks[a])) {
                column = toks[a].text;
            } else if (eq - a == 3 && IsName(toks[a]) && toks[a + 1].IsOp(".") && IsName(toks[a + 2])) {
                qualifier = toks[a].text;
                column = toks[a + 2].text;
            } else {
                Refuse(QStringLiteral("this SET target"));
            }
            const TableRef *r =
                qualifier.isEmpty() ? (target ? target : (refs.size() == 1 ? &refs[0] : nullptr)) : Ref(qualifier);
            if (!r)
                Refuse(QStringLiteral("a SET target without its table in a join"));
            // The first item settles the table in a join, and each later one must lead to the same
            // entry of `refs`.
            if (target && r != target)
                Refuse(QStringLiteral("an UPDATE of two tables"));
            target = r;
            const TableInfo &info = TableOf(r->table);
            const int c = info.Find(column);
            if (c < 0)
                RaiseDb(err::UnknownParameter,
                        QStringLiteral("No value given for one or more required parameters: %1").arg(column));
            // In the rewritten form the other tables are visible only inside the inner SELECT, not
            // to the SET list, so a value qualified with one of them has to be refused.
            if (joined) {
                for (size_t k = eq + 1; k + 1 < b; ++k)
                    if (IsName(toks[k]) && toks[k + 1].IsOp(".") && Ref(toks[k].text) != target)
                        Refuse(QStringLiteral("an UPDATE whose values come from another table of the join"));
            }
            // The value passes through the column's normalising form, so what is stored has the
            // shape the column's kind calls for, whether it was bound or written in the statement.
            sets << QStringLiteral("%1 = %2").arg(QuoteIdent(info.columns[c].name),
                                                  NormalisedSql(info.columns[c].kind, Expr(eq + 1, b)));
        }
        const QString where = whereAt < end ? Expr(whereAt + 1, end) : QString();
        QString head = QStringLiteral("UPDATE ") + QuoteIdent(target->table);
        if (target->alias.compare(target->table, Qt::CaseInsensitive) != 0)
            head += QStringLiteral(" AS ") + QuoteIdent(target->alias);
        plan.sql = head + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        // The condition goes inside the inner SELECT, because it may speak of any table of the
        // join.
        if (joined)
            plan.sql += QStringLiteral(" WHERE rowid IN (SELECT %1.rowid FROM%2%3)")
                            .arg(QuoteIdent(target->alias), fromSql,
                                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        else if (!where.isEmpty())
            plan.sql += QStringLiteral(" WHERE ") + where;
        return plan;
    }

    // Both "DELETE FROM t" and "DELETE t.* FROM t" are accepted. What stands before FROM is not
    // translated, only looked through for the qualifier of a table the statement does not have.
    Plan Delete(size_t start)
    {
        Plan plan;
        const size_t end = toks.size() - 1;
        const size_t fromAt = FindTop(start, end, [](const Token &t) { return t.Is("FROM"); });
        if (fromAt >= end)
            Refuse(QStringLiteral("a DELETE without FROM"));
        const size_t whereAt = FindTop(fromAt + 1, end, [](const Token &t) { return t.Is("WHERE"); });
        for (size_t i = fromAt + 1; i < whereAt; ++i)
            if (toks[i].Is("JOIN"))
                Refuse(QStringLiteral("a DELETE over a join"));
        // Called for its effect: it fills `refs` and refuses what it does not know. Its text is
        // dropped, since the statement for a single table is built afresh below.
        From(fromAt + 1, whereAt);
        if (refs.size() != 1)
            Refuse(QStringLiteral("a DELETE from several tables"));
        for (size_t i = start; i + 1 < fromAt; ++i)
            if (IsName(toks[i]) && toks[i + 1].IsOp(".") && !Ref(toks[i].text))
                Refuse(QStringLiteral("a DELETE of another table's rows"));
        plan.sql = QStringLiteral("DELETE FROM ") + QuoteIdent(refs[0].table);
        if (refs[0].alias != refs[0].table)
            plan.sql += QStringLiteral(" AS ") + QuoteIdent(refs[0].alias);
        if (whereAt < end)
            plan.sql += QStringLiteral(" WHERE ") + Expr(whereAt + 1, end);
        return plan;
    }

    // [path].table or table; returns the token index after it.
    size_t TableName(size_t i, QString &path, QString &table) const
    {
        // A path is recognised only in brackets or back quotes. Without one `path` is left as it
        // was, empty in a fresh plan, which CopyRows takes as the open file itself.
        if (toks[i].type == Token::Ident && toks[i + 1].IsOp(".") && IsName(toks[i + 2])) {
            path = toks[i].text;
            table = toks[i + 2].text;
            return i + 3;
        }
        if (!IsName(toks[i]))
            Refuse(QStringLiteral("'%1' where a table was expected").arg(toks[i].text));
        table = toks[i].text;
        return i + 1;
    }

    // Knows two forms: one row of VALUES with a column list, which becomes SQL here, and a copy of
    // all rows of a table, which becomes a CopyRows plan with no SQL, as its columns can be paired
    // only once both files are at hand.
    Plan Insert(size_t start)
    {
        Plan plan;
        if (!toks[start].Is("INTO"))
            Refuse(QStringLiteral("an INSERT without INTO"));
        size_t i = TableName(start + 1, plan.targetPath, plan.targetTable);
        if (toks[i].IsOp("(")) {
            // INSERT INTO t (cols) VALUES (...)
            const size_t close = Close(i);
            const TableInfo &info = TableOf(plan.targetTable);
            std::vector<int> cols;
            QStringList names;
            for (auto [a, b] : SplitTop(i + 1, close)) {
                if (b - a != 1 || !IsName(toks[a]))
                    Refuse(QStringLiteral("this INSERT column list"));
                const int c = info.Find(toks[a].text);
                if (c < 0)
                    RaiseDb(err::UnknownParameter,
                            QStringLiteral("No value given for one or more required parameters: %1").arg(toks[a].text));
                cols.push_back(c);
                names << QuoteIdent(info.columns[c].name);
            }
            if (!toks[close + 1].Is("VALUES") || !toks[close + 2].IsOp("("))
                Refuse(QStringLiteral("an INSERT with a column list and no VALUES"));
            const size_t vclose = Close(close + 2);
            // Anything after the one row, a second row of values above all, would otherwise be dropped unseen.
            if (toks[vclose + 1].type != Token::End)
                Refuse(QStringLiteral("more than one row of VALUES"));
            const auto values = SplitTop(close + 3, vclose);
            // Values and columns are paired by position from here on, so their counts have to
            // agree before the loop indexes one list by the other.
            if (values.size() != cols.size())
                RaiseDb(err::StatementRefused,
                        QStringLiteral("The number of values does not match the number of columns."));
            QStringList vals, bare;
            // Index that the next `?` will have among the bound values. It moves on after each
            // value by the number of parameters in it, so a value that holds several keeps the
            // later ones in step.
            int param = 0;
            for (size_t i = start; i < close + 3; ++i)
                param += toks[i].type == Token::Param;
            for (size_t k = 0; k < values.size(); ++k) {
                const auto [a, b] = values[k];
                const Kind kind = info.columns[cols[k]].kind;
                const QString expr = Expr(a, b);
                vals << NormalisedSql(kind, expr);
                // The form without the normalising call, for values bound already in the column's form.
                const bool one = b - a == 1;
                if (one && toks[a].type == Token::Param) {
                    // Growing the list fills the gaps with Other, which BareApplies passes over.
                    // In "VALUES (? & ?, ?)" the first value is not a lone parameter, so the list
                    // ends up as Other, Other and the kind of the second column.
                    plan.paramKinds.resize(param + 1, Kind::Other);
                    plan.paramKinds[param] = kind;
                    bare << expr;
                } else if (one && kind == Kind::Long && IsWholeLong(toks[a])) {
                    bare << expr;
                } else {
                    // Any other expression keeps its normalising call in both forms, as its result
                    // cannot be judged before it runs.
                    bare << vals.back();
                }
                for (size_t i = a; i < b; ++i)
                    param += toks[i].type == Token::Param;
            }
            if (!plan.targetPath.isEmpty())
                Refuse(QStringLiteral("VALUES into another database"));
            const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                     .arg(QuoteIdent(info.name), names.join(QStringLiteral(", ")));
            plan.sql = head + QLatin1Char('(') + vals.join(QStringLiteral(", ")) + QLatin1Char(')');
            // Left empty when it would be the same text, which BareApplies reads as there being no
            // shorter form.
            if (bare != vals)
                plan.bareSql = head + QLatin1Char('(') + bare.join(QStringLiteral(", ")) + QLatin1Char(')');
            return plan;
        }
        // INSERT INTO [path].t SELECT * FROM [path].t: every row, matched by column name.
        if (!toks[i].Is("SELECT") || !toks[i + 1].IsOp("*") || !toks[i + 2].Is("FROM"))
            Refuse(QStringLiteral("this form of INSERT"));
        i = TableName(i + 3, plan.sourcePath, plan.sourceTable);
        if (toks[i].IsOp(";"))
            ++i;
        if (toks[i].type != Token::End)
            Refuse(QStringLiteral("a condition on a copy of rows"));
        plan.type = Plan::CopyRows;
        return plan;
    }

    // Fills in a plan without SQL; Execute hands its table and column to AddColumnTo or
    // DropColumnFrom. The word COLUMN is optional, and nothing but a semicolon may follow.
    Plan Alter(size_t start)
    {
        Plan plan;
        if (!toks[start].Is("TABLE") || !IsName(toks[start + 1]))
            Refuse(QStringLiteral("this ALTER statement"));
        plan.table = toks[start + 1].text;
        size_t i = start + 2;
        const bool drop = toks[i].Is("DROP");
        if (!drop && !toks[i].Is("ADD"))
            Refuse(QStringLiteral("ALTER TABLE %1").arg(toks[i].text));
        ++i;
        if (toks[i].Is("COLUMN"))
            ++i;
        if (!IsName(toks[i]))
            Refuse(QStringLiteral("ALTER TABLE without a column name"));
        plan.name = toks[i].text;
        ++i;
        if (drop) {
            plan.type = Plan::DropColumn;
        } else {
            plan.type = Plan::AddColumn;
            // A new column allows Null and refuses empty text unless NOT NULL is given. The type
            // and size set here are placeholders that the type word below replaces.
            Column c(plan.name, adVarWChar, 255);
            c.Nullable = true;
            c.AllowZeroLength = false;
            const Token &type = toks[i];
            if (type.type != Token::Word)
                Refuse(QStringLiteral("ADD COLUMN without a type"));
            ++i;
            int size = 0;
            // A size in parentheses is read after any type but used for TEXT only: TEXT(50) holds
            // 50 characters, and TEXT or TEXT(0) holds 255.
            if (toks[i].IsOp("(") && toks[i + 1].type == Token::Number && toks[i + 2].IsOp(")")) {
                size = toks[i + 1].text.toInt();
                i += 3;
            }
            struct Name {
                const char *word;
                DataType type;
            };
            static const Name names[] = {{"DOUBLE", adDouble},   {"FLOAT", adDouble},      {"LONG", adInteger},
                                         {"INTEGER", adInteger}, {"CURRENCY", adCurrency}, {"DATETIME", adDate},
                                         {"TEXT", adVarWChar},   {"MEMO", adLongVarWChar}, {"YESNO", adBoolean},
                                         {"BIT", adBoolean}};
            bool found = false;
            for (const Name &n : names) {
                if (type.Is(n.word)) {
                    c.Type = n.type;
                    found = true;
                }
            }
            if (!found)
                Refuse(QStringLiteral("the column type %1").arg(type.text));
            if (c.Type == adVarWChar)
                c.DefinedSize = size > 0 ? size : 255;
            if (toks[i].Is("NOT") && toks[i + 1].Is("NULL")) {
                c.Nullable = false;
                i += 2;
            }
            plan.column = c;
        }
        if (toks[i].IsOp(";"))
            ++i;
        if (toks[i].type != Token::End)
            Refuse(QStringLiteral("'%1' in ALTER TABLE").arg(toks[i].text));
        return plan;
    }

    // DROP TABLE becomes SQL with the stored name, after TableOf has made sure the table exists.
    // DROP INDEX is left as a plan for Execute, which needs both the index and its table.
    Plan Drop(size_t start)
    {
        Plan plan;
        size_t i = start + 1;
        if (toks[start].Is("TABLE") && IsName(toks[i])) {
            const TableInfo &info = TableOf(toks[i].text);
            plan.sql = QStringLiteral("DROP TABLE ") + QuoteIdent(info.name);
            ++i;
        } else if (toks[start].Is("INDEX") && IsName(toks[i]) && toks[i + 1].Is("ON") && IsName(toks[i + 2])) {
            plan.type = Plan::DropIndex;
            plan.name = toks[i].text;
            plan.table = toks[i + 2].text;
            i += 3;
        } else {
            Refuse(QStringLiteral("this DROP statement"));
        }
        if (toks[i].IsOp(";"))
            ++i;
        if (toks[i].type != Token::End)
            Refuse(QStringLiteral("'%1' in DROP").arg(toks[i].text));
        return plan;
    }
};

} // namespace

// Each branch gets 1, the index of the token after the first word. Translation needs the open
// connection, because tables and columns are looked up in its schema, so a plan holds for that
// schema only.
Plan Translate(const QString &jet, ConnectionImpl &conn)
{
    const std::vector<Token> toks = Tokenize(jet, false);
    Translator tr(toks, conn);
    const Token &first = toks[0];
    if (first.Is("SELECT"))
        return tr.Select(1);
    if (first.Is("UPDATE"))
        return tr.Update(1);
    if (first.Is("DELETE"))
        return tr.Delete(1);
    if (first.Is("INSERT"))
        return tr.Insert(1);
    if (first.Is("ALTER"))
        return tr.Alter(1);
    if (first.Is("DROP"))
        return tr.Drop(1);
    if (first.type == Token::End)
        Refuse(QStringLiteral("an empty statement"));
    Refuse(QStringLiteral("statements beginning with '%1'").arg(first.text));
}

// ---- running statements -----------------------------------------------------------------------

static std::shared_ptr<Plan> PlanFor(ConnectionImpl &c, const QString &sql)
{
    // The schema check comes before either cache is asked, since a plan holds names and kinds
    // taken from the schema.
    c.CheckSchema();
    // Shortcut for a statement run many times in a row, such as the insert of a bulk write: a
    // comparison with the last text replaces the lookup in the table of plans.
    if (c.lastPlan && sql == c.lastPlanSql)
        return c.lastPlan;
    auto it = c.plans.find(sql);
    if (it == c.plans.end()) {
        auto plan = std::make_shared<Plan>(Translate(sql, c));
        // When the store has grown past 512 plans it is emptied as a whole, not one by one. This
        // comes after the translation and before the insert, so the new plan is the first one in
        // the emptied store.
        if (c.plans.size() > 512)
            c.ClearPlans();
        it = c.plans.insert(sql, plan);
    }
    c.lastPlanSql = sql;
    c.lastPlan = *it;
    return c.lastPlan;
}

std::shared_ptr<Plan> PlanOf(ConnectionImpl &c, const QString &sql)
{
    return PlanFor(c, sql);
}

// Returns the column names and puts the table's name, spelled as in the file, into `stored`. The
// caller must pass `stored` empty, because an empty text afterwards is the sign that the table was
// not found.
static QStringList ColumnsIn(ConnectionImpl &c, const QString &schema, const QString &table, QString &stored)
{
    QStringList cols;
    sqlite3_stmt *st = nullptr;
    const QByteArray q =
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE")
            .arg(schema)
            .toUtf8();
    sqlite3_prepare_v2(c.db, q.constData(), -1, &st, nullptr);
    // The table name is bound as a value here. The schema name cannot be bound and goes into the
    // text; it is either main or an alias made by CopyRows.
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        stored = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (stored.isEmpty())
        RaiseMissingTable(c.db, table);
    const QByteArray p = QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, QuoteIdent(stored)).toUtf8();
    sqlite3_prepare_v2(c.db, p.constData(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return cols;
}

// Attaches whichever of the two files is not the open one, pairs the columns by name, copies with
// a single INSERT ... SELECT and detaches again, also after an error.
static long CopyRows(ConnectionImpl &c, const Plan &plan)
{
    QStringList attached;
    // Gives the schema name under which SQL on this connection reaches `path`, attaching the file
    // when needed. An empty path or the connection's own file is main.
    auto schemaOf = [&](const QString &path) -> QString {
        if (path.isEmpty() || QFileInfo(path).absoluteFilePath() == c.path)
            return QStringLiteral("main");
        // SQLite does not detach a file in the middle of a transaction, so the copy is refused
        // before anything is attached.
        if (c.txLevel > 0)
            RaiseDb(err::Other, QStringLiteral("Rows cannot be copied from another file inside a transaction."));
        CheckPortfolioAccess(path, true);
        const QString alias = QStringLiteral("zvext%1").arg(attached.size() + 1);
        sqlite3_stmt *st = nullptr;
        const QByteArray q = QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias).toUtf8();
        sqlite3_prepare_v2(c.db, q.constData(), -1, &st, nullptr);
        const QByteArray p = QFile::encodeName(path);
        sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            RaiseSqlite(c.db, rc, Context::Query, path);
        // Noted before the checks that follow, so that if one of them throws, the handler below
        // still detaches the file.
        attached << alias;
        // Its first read recovers a crashed commit; only then are its header and size judged.
        const QByteArray read = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(alias).toUtf8();
        rc = sqlite3_exec(c.db, read.constData(), nullptr, nullptr, nullptr);
        CheckPortfolioContent(path);
        // The read's own result is looked at only after the content check, so a file that is not a
        // portfolio is reported as such and not by whatever SQLite made of it.
        if (rc != SQLITE_OK)
            RaiseSqlite(c.db, rc, Context::Query, path);
        return alias;
    };
    // Must run on every way out: aliases are numbered afresh at each call, so a file left attached
    // as zvext1 would stand in the way of the next copy. The results are ignored, as it also runs
    // while an earlier error is on its way to the caller.
    auto detach = [&]() {
        for (const QString &a : std::as_const(attached))
            sqlite3_exec(c.db, QStringLiteral("DETACH DATABASE %1").arg(a).toUtf8().constData(), nullptr, nullptr,
                         nullptr);
        attached.clear();
    };
    try {
        const QString src = schemaOf(plan.sourcePath);
        // When both sides name the same path the schema is shared, so one file is not attached
        // twice.
        const QString dst =
            plan.targetPath.compare(plan.sourcePath, Qt::CaseSensitive) == 0 ? src : schemaOf(plan.targetPath);
        QString srcTable, dstTable;
        const QStringList srcCols = ColumnsIn(c, src, plan.sourceTable, srcTable);
        const QStringList dstCols = ColumnsIn(c, dst, plan.targetTable, dstTable);
        QStringList names;
        // Each source column must exist in the target, or the copy is refused before a row is
        // written. The reverse is allowed: with source columns A, B and target columns B, A, C the
        // list is A, B on both sides, and C takes its default.
        for (const QString &col : srcCols) {
            bool found = false;
            for (const QString &d : dstCols)
                found = found || d.compare(col, Qt::CaseInsensitive) == 0;
            if (!found)
                RaiseDb(err::StatementRefused,
                        QStringLiteral("The INSERT INTO statement contains the following unknown field name: '%1'.")
                            .arg(col));
            names << QuoteIdent(col);
        }
        const QString list = names.join(QStringLiteral(", "));
        const QString sql = QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM %4.%5")
                                .arg(dst, QuoteIdent(dstTable), list, src, QuoteIdent(srcTable));
        char *errmsg = nullptr;
        const int rc = sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, &errmsg);
        sqlite3_free(errmsg);
        if (rc != SQLITE_OK)
            RaiseSqlite(c.db, rc, Context::Query);
        const long changed = sqlite3_changes(c.db);
        detach();
        return changed;
    } catch (...) {
        detach();
        throw;
    }
}

// Whether every value the statement normalises is bound already in its column's form: then the form
// without the normalising calls stores the same, each call's cost left out (a bulk write makes several a row).
static bool BareApplies(const Plan &plan, const std::vector<Variant> &params)
{
    // The size check also keeps the loop below inside `params` when too few values are bound; the
    // full statement is then run instead. Entries of kind Other belong to parameters that keep
    // their normalising call, so they need no test.
    if (plan.bareSql.isEmpty() || params.size() < plan.paramKinds.size())
        return false;
    for (size_t i = 0; i < plan.paramKinds.size(); ++i)
        if (plan.paramKinds[i] != Kind::Other && !InColumnsForm(plan.paramKinds[i], params[i]))
            return false;
    return true;
}

// Builds by hand the plan that an "INSERT INTO t SELECT * FROM [path].t" would give, so path and
// table name do not have to pass through the tokenizer. The target path stays empty, which means
// this connection's file.
long Connection::CopyRowsFrom(const QString &sourcePath, const QString &table)
{
    if (!impl_ || !impl_->db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    // An empty path has to be stopped here, because CopyRows would take it for the open file and
    // copy the table into itself.
    if (sourcePath.isEmpty())
        RaiseDb(zv::err::FileNotFound, QStringLiteral("No file to copy rows from."));
    Plan plan;
    plan.type = Plan::CopyRows;
    plan.sourcePath = sourcePath;
    plan.sourceTable = table;
    plan.targetTable = table;
    return CopyRows(*impl_, plan);
}

long Connection::Execute(const QString &sql, const std::vector<Variant> &params)
{
    if (!impl_ || !impl_->db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    ConnectionImpl &c = *impl_;
    // Holds a share of the plan for the whole call, so it stays alive even if the stored plans are
    // cleared while the statement runs.
    const std::shared_ptr<Plan> plan = PlanFor(c, sql);
    switch (plan->type) {
    // A SELECT is run as well, but no rows are handed back and the count is 0.
    case Plan::Query: c.Run(plan->sql, params, Context::Query); return 0;
    case Plan::Statement: {
        // DROP TABLE is the one definition statement that arrives here as SQL, so the first word
        // is enough to tell it. It runs in the definition context, reports 0 rows, and the schema
        // is marked as changed only after it has succeeded.
        const bool ddl = plan->sql.startsWith(QLatin1String("DROP"));
        const long n = c.Run(BareApplies(*plan, params) ? plan->bareSql : plan->sql, params,
                             ddl ? Context::Definition : Context::Query);
        if (ddl)
            c.SchemaChanged();
        return ddl ? 0 : n;
    }
    case Plan::DropIndex: DropIndexFrom(c, plan->table, plan->name, err::StatementRefused); return 0;
    case Plan::AddColumn: AddColumnTo(c, plan->table, plan->column, err::StatementRefused); return 0;
    case Plan::DropColumn: DropColumnFrom(c, plan->table, plan->name, err::StatementRefused); return 0;
    case Plan::CopyRows: return CopyRows(c, *plan);
    }
    return 0;
}

} // namespace zv::db
