// Printing parse trees back to SQL text.
//
// The text goes piece by piece to the caller's output function; the printer
// keeps no text of its own. Every form printed is one the grammar accepts, so
// the text can be parsed again (view definitions, CHECK conditions, the
// optimiser's IN subqueries, SQLNativeSql).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "sql/functions.h"
#include "sql/parse_internal.h"
#include "sql/sql92.h"
#include "support/numeric.h"

namespace {

// Function names the grammar reads as functions although they are keywords.
bool keyword_function_name(const char* name) {
    // The comparison is exact and case-sensitive, so these entries must be spelled as
    // sql92_get_function_name returns them. A name listed here is printed by scalar_function as a
    // plain call such as LEFT( ... ). A keyword left out of the table is wrapped in an escape
    // instead.
    static const char* const names[] = {"CHAR",         "YEAR",
                                        "MONTH",        "HOUR",
                                        "MINUTE",       "SECOND",
                                        "INSERT",       "LEFT",
                                        "RIGHT",        "LOWER",
                                        "UPPER",        "BIT_LENGTH",
                                        "CHAR_LENGTH",  "CHARACTER_LENGTH",
                                        "OCTET_LENGTH", "POSITION",
                                        "SUBSTRING"};
    for (const char* n : names)
        if (strcmp(n, name) == 0) return true;
    // Falling through does not mean the name is free to use: the caller still asks sql92_keyword
    // whether the word is reserved before it settles on the plain form.
    return false;
}

// Recursive printer made afresh for one top-level call. node() looks at a node's tag and either
// prints it in place or hands it to a helper such as expression() or value(); the helpers call
// node() again for their children. The text therefore comes out in a single left-to-right walk,
// and nothing printed can be taken back. The fields are set by position where a Printer is built,
// so their order matters.
struct Printer {
    OPF opf;
    void* arg;
    // Mode for comparisons flagged its_conditional, fixed for the whole walk. With 0 they are
    // replaced by a true condition, with any other value they are printed in full, and with 2 the
    // flagged column names also get a marker. expression() and column_name() are the two readers.
    int conditional;

    // The pointer often refers to a local buffer or a temporary string, so the output function
    // must use or copy the text before it returns. It must also append, since one statement
    // arrives in many calls.
    void emit(const char* text) { opf(text, arg); }

    // Formats into a fixed buffer, and vsnprintf cuts anything beyond 1023 characters without
    // notice. Use it for short pieces such as numbers and type lengths; identifiers and string
    // literals of open length are built as std::string and go through emit(). The attribute counts
    // the hidden this pointer as argument 1, which is why the format is 2 and the first variable
    // argument is 3.
    void emitf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[1024];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        emit(buf);
    }

    // Prints the elements through node() with sep between neighbours, so three elements get two
    // separators and an empty or null list prints nothing. The separator does not depend on what
    // an element prints: a null element would still leave its separator behind.
    void list(const List* l, const char* sep) {
        if (!l) return;
        bool first = true;
        for (ListCell* c = ListFirst(l->list); c; c = ListNext(c)) {
            if (!first) emit(sep);
            first = false;
            node(ListData(c));
        }
    }

    // Prints a name so that it reads back as the same name. An unquoted one goes out as stored; a
    // quoted one gets its quotes back, with inner quotes doubled, so the value a"b becomes "a""b".
    // A null name prints nothing, which dotted() relies on for parts that are missing in the
    // middle.
    void ident(const Identifier* id) {
        if (!id) return;
        if (id->quoted) {
            std::string s = "\"";
            for (const char* p = id->value; *p; p++) {
                s += *p;
                if (*p == '"') s += '"';
            }
            s += '"';
            emit(s.c_str());
        } else {
            emit(id->value);
        }
    }

    // link "." [catalog] "." [schema] "." [table] "." name, leaving out the
    // leading parts that are absent.
    void dotted(const Identifier* link, const Identifier* catalog, const Identifier* schema,
                const Identifier* table, const Identifier* name, bool has_table_part) {
        // Once a link is present, the dots after it are written even when catalog or schema is
        // null, because a part is recognised by its position. A table T on link L with neither
        // prints as L...T, and its column C as L...T.C.
        if (link) {
            ident(link);
            emit(".");
            ident(catalog);
            emit(".");
            ident(schema);
            emit(".");
            if (has_table_part) {
                ident(table);
                emit(".");
            }
        } else if (catalog) {
            // The same rule starting one level lower: a catalog without a schema keeps the empty
            // place, giving CAT..T for a table. Dropping the second dot would turn the catalog
            // into a schema.
            ident(catalog);
            emit(".");
            ident(schema);
            emit(".");
            if (has_table_part) {
                ident(table);
                emit(".");
            }
        } else if (schema) {
            ident(schema);
            emit(".");
            if (has_table_part) {
                ident(table);
                emit(".");
            }
        } else if (has_table_part && table) {
            // With no leading qualifier the table part is optional, so a bare column prints as C
            // and a qualified one as T.C, with no stray dot in front.
            ident(table);
            emit(".");
        }
        ident(name);
    }

    // The table's own name goes in the last place of dotted(), and has_table_part is false so that
    // no extra dot is written for a table part. Index, view and procedure names are TableName
    // nodes as well and are printed through here. A null name prints nothing.
    void table_name(const TableName* t) {
        if (t) dotted(t->link, t->catalog, t->schema, nullptr, t->name, false);
    }

    void column_name(const ColumnName* c) {
        dotted(c->link, c->catalog, c->schema, c->table_name, c->column_name, true);
        // The marker follows the name and is meant for a reader of the text, not for the grammar:
        // "(A) " when the column's condition is active, "(*) " when it is not. Modes 0 and 1 leave
        // it out.
        if (conditional == 2 && c->its_conditional) emit(c->its_active ? "(A) " : "(*) ");
    }

    // Prints a literal in the notation of its type. data_type decides which member of the union x
    // holds the data, so a case must read the member that belongs to its type. Many forms end in a
    // blank so that a keyword printed next does not run into the literal.
    void value(const Value* v) {
        switch (v->data_type) {
            case VALUE_TYPE_INTEGER:
                emitf("%d ", v->x.ival);
                break;
            case VALUE_TYPE_DOUBLE: {
                char buf[400];
                // Magnitudes below 1e120 use the plain form with six decimals, which is then
                // shortened: 2.5 is formatted as 2.500000 and ends as 2.5.
                if (std::isfinite(v->x.dval) && std::fabs(v->x.dval) < 1e120) {
                    snprintf(buf, sizeof buf, "%f", v->x.dval);
                    // Zeros may be stripped only behind a decimal point. Without this test a text
                    // such as 100 would shrink to 1.
                    if (strchr(buf, '.')) {
                        size_t n = strlen(buf);
                        while (n > 0 && buf[n - 1] == '0') buf[--n] = 0;
                        // For a whole number the loop above stops at the point itself, so 3.000000
                        // has become "3." here and loses the point to give 3.
                        if (n > 0 && buf[n - 1] == '.') buf[--n] = 0;
                    }
                } else {
                    // Too long for the plain form: the exponent form parses too.
                    snprintf(buf, sizeof buf, "%.17e", v->x.dval);
                }
                emit(buf);
                break;
            }
            case VALUE_TYPE_STRING: {
                std::string s = "'";
                // Stops at the stored length or at the first zero byte, whichever comes first, so
                // the data need not be terminated within its length. A quote is doubled to keep it
                // inside the literal: it's becomes 'it''s'.
                for (int i = 0; i < v->length && v->x.sval[i]; i++) {
                    s += v->x.sval[i];
                    if (v->x.sval[i] == '\'') s += '\'';
                }
                s += "' ";
                emit(s.c_str());
                break;
            }
            // Any non-zero value prints as 1, so the literal holds a single valid binary digit
            // whatever integer is stored.
            case VALUE_TYPE_BIT:
                emitf("B'%d' ", v->x.ival ? 1 : 0);
                break;
            case VALUE_TYPE_BINARY: {
                std::string s = "X'";
                char hex[3];
                // Runs over the full length, because a zero byte is ordinary data here, unlike in
                // a string value. Two hex digits per byte keep the digit count even, so bytes 0
                // and 10 give X'000A'.
                for (int i = 0; i < v->length; i++) {
                    // The cast matters where char is signed. Byte 8A would otherwise widen to
                    // FFFFFF8A, and the three-character buffer would keep just the leading FF.
                    snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(v->x.sval[i]));
                    s += hex;
                }
                s += "'";
                emit(s.c_str());
                break;
            }
            // Dates, times and timestamps are printed as ODBC escapes with zero-padded fields, so
            // 7 March 2024 gives {d'2024-03-07'}.
            case VALUE_TYPE_DATE:
                emitf("{d'%04d-%02d-%02d'}", v->x.date.year, v->x.date.month, v->x.date.day);
                break;
            case VALUE_TYPE_TIME:
                emitf("{t'%02d:%02d:%02d'}", v->x.time.hour, v->x.time.minute, v->x.time.second);
                break;
            case VALUE_TYPE_TIMESTAMP:
                emitf("{ts'%04d-%02d-%02d %02d:%02d:%02d'}", v->x.timestamp.year,
                      v->x.timestamp.month, v->x.timestamp.day, v->x.timestamp.hour,
                      v->x.timestamp.minute, v->x.timestamp.second);
                break;
            case VALUE_TYPE_NUMERIC: {
                char buf[NUMERIC_TEXT_SIZE];
                // The buffer holds any numeric's text, so the result is always whole.
                (void)numeric_to_string(&v->x.numeric, buf, sizeof buf);
                emit(buf);
                break;
            }
            // The blanks on both sides keep the word apart from its neighbours, since the callers
            // do not all add their own.
            case VALUE_TYPE_NULL:
                emit(" NULL ");
                break;
            // Both value types share one printer, because the exact kind of interval is taken from
            // interval_type inside the structure and not from data_type.
            case VALUE_TYPE_INTERVAL_YEAR:
            case VALUE_TYPE_INTERVAL_DAY:
                interval(v);
                break;
            // This and the similar cases below print a keyword and read nothing from x. The text
            // thus keeps the reference to the current date, time or user instead of fixing one
            // particular value.
            case VALUE_TYPE_CURRENT_DATE:
                emit("CURRENT DATE ");
                break;
            case VALUE_TYPE_USER:
                emit("USER ");
                break;
            case VALUE_TYPE_CURRENT_TIME:
                emit("CURRENT TIME ");
                break;
            case VALUE_TYPE_CURRENT_TIMESTAMP:
                emit("CURRENT TIMESTAMP ");
                break;
            case VALUE_TYPE_IDENTITY:
                emit("@@IDENTITY ");
                break;
            default:
                emit("<unexpected value type>");
                break;
        }
    }

    // An interval value as an ODBC interval escape that parses back to it.
    void interval(const Value* v) {
        // ym and ds are two views of the same union, and interval_type tells which of them holds
        // the data. Reading the wrong one gives numbers that belong to other fields, so a case
        // below must use the view that matches its type.
        const SQL_INTERVAL_STRUCT& in = v->x.interval;
        const auto& ym = in.intval.year_month;
        const auto& ds = in.intval.day_second;
        // The two precisions have different limits. A leading precision of 0 counts as not given
        // and takes the default, whereas 0 is a real seconds precision, so only a negative one
        // falls back.
        int lp = v->interval_leading_precision > 0 ? v->interval_leading_precision
                                                   : DEFAULT_LEADING_PRECISION;
        int fp = v->interval_seconds_precision >= 0 ? v->interval_seconds_precision
                                                    : DEFAULT_SECONDS_PRECISION;
        char frac[16] = "";
        // The fraction is printed as billionths of a second. The nine padded digits keep the
        // leading zeros that carry the value: 5000000 becomes .005000000 and is then trimmed to
        // .005. A zero fraction leaves frac empty, so the seconds show no point. For year and
        // month intervals frac is filled from unrelated union bytes, but their cases never use it.
        if (ds.fraction) {
            snprintf(frac, sizeof frac, ".%09u", static_cast<unsigned>(ds.fraction));
            size_t n = strlen(frac);
            while (n > 1 && frac[n - 1] == '0') frac[--n] = 0;
        }
        char body[128];
        char qual[96];
        // A case fills two texts: body, the digits between the quotes, and qual, the qualifier
        // behind them. The leading field carries the leading precision, and types that end in
        // seconds add the seconds precision. Fields are not padded, as their separators already
        // divide them.
        switch (in.interval_type) {
            case SQL_IS_YEAR:
                snprintf(body, sizeof body, "%u", ym.year);
                snprintf(qual, sizeof qual, "YEAR(%d)", lp);
                break;
            case SQL_IS_MONTH:
                snprintf(body, sizeof body, "%u", ym.month);
                snprintf(qual, sizeof qual, "MONTH(%d)", lp);
                break;
            case SQL_IS_DAY:
                snprintf(body, sizeof body, "%u", ds.day);
                snprintf(qual, sizeof qual, "DAY(%d)", lp);
                break;
            case SQL_IS_HOUR:
                snprintf(body, sizeof body, "%u", ds.hour);
                snprintf(qual, sizeof qual, "HOUR(%d)", lp);
                break;
            case SQL_IS_MINUTE:
                snprintf(body, sizeof body, "%u", ds.minute);
                snprintf(qual, sizeof qual, "MINUTE(%d)", lp);
                break;
            // Seconds standing alone put both precisions in one pair of brackets. For 5.25 seconds
            // with precisions 2 and 6, body is 5.25 and qual is SECOND(2,6).
            case SQL_IS_SECOND:
                snprintf(body, sizeof body, "%u%s", ds.second, frac);
                snprintf(qual, sizeof qual, "SECOND(%d,%d)", lp, fp);
                break;
            // Years and months are joined by a hyphen: 2 years and 3 months with a leading
            // precision of 4 give '2-3' YEAR(4) TO MONTH.
            case SQL_IS_YEAR_TO_MONTH:
                snprintf(body, sizeof body, "%u-%u", ym.year, ym.month);
                snprintf(qual, sizeof qual, "YEAR(%d) TO MONTH", lp);
                break;
            case SQL_IS_DAY_TO_HOUR:
                snprintf(body, sizeof body, "%u %u", ds.day, ds.hour);
                snprintf(qual, sizeof qual, "DAY(%d) TO HOUR", lp);
                break;
            case SQL_IS_DAY_TO_MINUTE:
                snprintf(body, sizeof body, "%u %u:%u", ds.day, ds.hour, ds.minute);
                snprintf(qual, sizeof qual, "DAY(%d) TO MINUTE", lp);
                break;
            // The longest form: a blank after the days, then colons, then the fraction directly
            // behind the seconds. 3 days, 4 hours, 5 minutes and 6.5 seconds with precisions 2 and
            // 6 give '3 4:5:6.5' DAY(2) TO SECOND(6).
            case SQL_IS_DAY_TO_SECOND:
                snprintf(body, sizeof body, "%u %u:%u:%u%s", ds.day, ds.hour, ds.minute, ds.second,
                         frac);
                snprintf(qual, sizeof qual, "DAY(%d) TO SECOND(%d)", lp, fp);
                break;
            case SQL_IS_HOUR_TO_MINUTE:
                snprintf(body, sizeof body, "%u:%u", ds.hour, ds.minute);
                snprintf(qual, sizeof qual, "HOUR(%d) TO MINUTE", lp);
                break;
            case SQL_IS_HOUR_TO_SECOND:
                snprintf(body, sizeof body, "%u:%u:%u%s", ds.hour, ds.minute, ds.second, frac);
                snprintf(qual, sizeof qual, "HOUR(%d) TO SECOND(%d)", lp, fp);
                break;
            case SQL_IS_MINUTE_TO_SECOND:
                snprintf(body, sizeof body, "%u:%u%s", ds.minute, ds.second, frac);
                snprintf(qual, sizeof qual, "MINUTE(%d) TO SECOND(%d)", lp, fp);
                break;
            default:
                emit("<unexpected value type>");
                // Leaves the method instead of the switch, because body and qual are not set on
                // this path and the final emitf would read them.
                return;
        }
        // The structure keeps the sign apart from the unsigned fields, and the text does the same:
        // the minus stands in front of the quotes, as in {INTERVAL -'2-3' YEAR(4) TO MONTH}.
        emitf("{INTERVAL %s'%s' %s} ", in.interval_sign == SQL_TRUE ? "-" : "", body, qual);
    }

    // Prints the bracketed numbers after a type name. A scale of 0 is left out, so precision 10
    // with scale 0 gives ( 10 ) and with scale 2 gives ( 10, 2 ). A null pointer means none were
    // given, and the type name then stands alone.
    void precision_scale(const PrecisionScale* p) {
        if (!p) return;
        emitf(" ( %d", p->precision);
        if (p->scale)
            emitf(", %d ) ", p->scale);
        else
            emit(" ) ");
    }

    // Prints a column or cast type from its numeric base_type. What length means depends on the
    // type: a character or byte count for some, a precision for others, and the leading field's
    // precision for intervals. Where brackets are optional they appear only for a positive length.
    void data_type(const DataType* d) {
        int n = d->length;
        switch (d->base_type) {
            case 1:
                // A length that is not positive means none was given, and the bare type name is
                // printed. The conditional operator serves as a statement here; both calls return
                // void.
                n > 0 ? emitf(" CHARACTER( %d ) ", n) : emit(" CHARACTER ");
                break;
            case 12:
                emitf(" CHARACTER VARYING( %d ) ", n);
                break;
            case -1:
                emit(" LONG VARCHAR ");
                break;
            // Exact numerics take their numbers from precision_scale and ignore length, so a type
            // with a null precision_scale prints without brackets.
            case 2:
                emit(" NUMERIC ");
                precision_scale(d->precision_scale);
                break;
            case 3:
                emit(" DECIMAL ");
                precision_scale(d->precision_scale);
                break;
            case 4:
                emit(" INTEGER ");
                break;
            case 5:
                emit(" SMALLINT ");
                break;
            case -6:
                emit(" TINYINT ");
                break;
            case -5:
                emit(" BIGINT ");
                break;
            case 7:
                emit(" REAL ");
                break;
            case 8:
                emit(" DOUBLE PRECISION ");
                break;
            case 6:
                emit(" FLOAT ");
                if (n >= 1) emitf("( %d ) ", n);
                break;
            // Two codes lead to the same text here, as they do for TIME and TIMESTAMP below. The
            // printed name therefore does not tell which of the two codes the tree held.
            case 9:
            case 91:
                emit(" DATE ");
                break;
            case 10:
            case 92:
                emit(" TIME ");
                if (n >= 1) emitf("( %d ) ", n);
                break;
            case 11:
            case 93:
                emit(" TIMESTAMP ");
                if (n >= 1) emitf("( %d ) ", n);
                break;
            case -7:
                emit(" BIT ");
                break;
            case -2:
                emitf(" BINARY( %d ) ", n);
                break;
            case -3:
                emitf(" VARBINARY( %d ) ", n);
                break;
            case -4:
                emit(" LONG VARBINARY ");
                break;
            // For the single-field intervals 101 to 105, length is the precision of that field. A
            // code of 102 with length 3 prints INTERVAL MONTH( 3 ); without a length a blank is
            // written instead, to separate the word from what follows.
            case 101:
                emit(" INTERVAL YEAR ");
                n > 0 ? emitf("( %d ) ", n) : emit(" ");
                break;
            case 102:
                emit(" INTERVAL MONTH");
                n > 0 ? emitf("( %d ) ", n) : emit(" ");
                break;
            case 103:
                emit(" INTERVAL DAY");
                n > 0 ? emitf("( %d ) ", n) : emit(" ");
                break;
            case 104:
                emit(" INTERVAL HOUR");
                n > 0 ? emitf("( %d ) ", n) : emit(" ");
                break;
            case 105:
                emit(" INTERVAL MINUTE");
                n > 0 ? emitf("( %d ) ", n) : emit(" ");
                break;
            case 106:
                // Seconds can have two numbers, a leading precision and a fractional one, so they
                // come from precision_scale and not from length.
                emit(" INTERVAL SECOND");
                if (d->precision_scale)
                    precision_scale(d->precision_scale);
                else
                    emit(" ");
                break;
            // base_type is tested twice because the precision belongs to the leading field and
            // must be written before the TO part: code 107 with length 4 prints INTERVAL YEAR( 4 )
            // TO MONTH.
            case 107:
            case 108:
                emit(d->base_type == 107 ? " INTERVAL YEAR" : " INTERVAL DAY");
                if (n > 0) emitf("( %d )", n);
                emit(d->base_type == 107 ? " TO MONTH " : " TO HOUR ");
                break;
            case 109:
            case 111:
                emit(d->base_type == 109 ? " INTERVAL DAY" : " INTERVAL HOUR");
                if (n > 0) emitf("( %d )", n);
                emit(" TO MINUTE ");
                break;
            // Types ending in seconds have two separate numbers: length for the leading field and
            // fpart for the fraction. Code 110 with length 3 and fpart 6 prints INTERVAL DAY( 3 )
            // TO SECOND ( 6 ).
            case 110:
            case 112:
            case 113:
                emit(d->base_type == 110   ? " INTERVAL DAY"
                     : d->base_type == 112 ? " INTERVAL HOUR"
                                           : " INTERVAL MINUTE");
                if (n > 0) emitf("( %d )", n);
                emit(" TO SECOND ");
                if (d->fpart >= 1) emitf("( %d )", d->fpart);
                break;
            // A code without a case prints nothing at all, not even a marker, so a new data type
            // needs its own case above.
            default:
                break;
        }
    }

    // Maps an operator code to its symbol for expression() and for quantified comparisons. The
    // default covers both subtraction and the unary minus. It also catches any code not listed, so
    // a new operator must get a case here or it will print as a minus.
    static const char* op_text(int op) {
        switch (op) {
            case OPERATOR_PLUS:
                return "+";
            case OPERATOR_CONCAT:
                return "||";
            case OPERATOR_MULT:
                return "*";
            case OPERATOR_DIV:
                return "/";
            case OPERATOR_LT:
                return "<";
            case OPERATOR_GT:
                return ">";
            case OPERATOR_GTE:
                return ">=";
            case OPERATOR_LTE:
                return "<=";
            case OPERATOR_EQ:
                return "=";
            case OPERATOR_NE:
                return "<>";
            default:
                return "-";
        }
    }

    // Brackets are written around every AND, OR, NOT, comparison and arithmetic node. The text
    // thereby keeps the shape of the tree without the printer knowing any precedence: a product
    // whose left side is a sum prints as ( ( a + b ) * c ), apart from spacing.
    void expression(const Expression* e) {
        switch (e->oper) {
            case BOOL_AND:
            case BOOL_OR:
                emit("( ");
                node(e->lexpr);
                emit(e->oper == BOOL_AND ? " AND " : " OR ");
                node(e->rexpr);
                emit(")");
                break;
            // NOT has a single operand, held in rexpr; lexpr is not looked at.
            case BOOL_NOT:
                emit("( ");
                emit(" NOT ");
                node(e->rexpr);
                emit(")");
                break;
            default:
                // In mode 0 a flagged comparison gives way to a condition that is true for every
                // row. The surrounding AND or OR still has two operands, so the text stays well
                // formed. Neither side is walked, so nothing from the comparison appears.
                if (e->its_conditional && conditional == 0) {
                    emit(" (0=0) ");
                    break;
                }
                emit("( ");
                // A null left operand prints nothing, which is how the unary minus works without a
                // case of its own: with 5 on the right the result is a minus and the 5 inside the
                // brackets.
                node(e->lexpr);
                emitf(" %s ", op_text(e->oper_type));
                // A query specification writes no brackets of its own, so a sub-query on the right
                // side gets them here, inside those of the comparison.
                if (nodeTag(e->rexpr) == T_QuerySpecification) {
                    emit("( ");
                    node(e->rexpr);
                    emit(" )");
                } else {
                    node(e->rexpr);
                }
                emit(" )");
                break;
        }
    }

    // Arguments are stored in two ways. The SQL_SCALAR_ kinds hold them in expr1 to expr3, while
    // the SQL_FUNC_ kinds and the default branch use expr_list. A new case must read the place its
    // function type fills.
    void scalar_function(const ScalarFunction* f) {
        switch (f->function_type) {
            case SQL_SCALAR_BIT_LENGTH:
                emit(" BIT_LENGTH( ");
                node(f->expr1);
                emit(" ) ");
                break;
            // When the argument is a trim expression, its own case in node() prints just the
            // inside, such as BOTH 'x' FROM name. The function name and the brackets come from
            // here.
            case SQL_SCALAR_TRIM:
                emit(" TRIM( ");
                node(f->expr1);
                emit(" ) ");
                break;
            case SQL_SCALAR_SUBSTRING:
                emit(" SUBSTRING( ");
                node(f->expr1);
                emit(" FROM ");
                node(f->expr2);
                // The length is optional. Without it SUBSTRING ends after the FROM part and runs
                // to the end of the string.
                if (f->expr3) {
                    emit(" FOR ");
                    node(f->expr3);
                }
                emit(" ) ");
                break;
            case SQL_SCALAR_POSITION:
                emit(" POSITION( ");
                node(f->expr1);
                emit(" IN ");
                node(f->expr2);
                emit(" ) ");
                break;
            case SQL_SCALAR_OCTET_LENGTH:
                emit(" OCTET_LENGTH( ");
                node(f->expr1);
                emit(" ) ");
                break;
            case SQL_SCALAR_CHAR_LENGTH:
                emit(" CHARACTER_LENGTH( ");
                node(f->expr1);
                emit(" ) ");
                break;
            case SQL_SCALAR_UPPER:
                emit(" UPPER( ");
                node(f->expr1);
                emit(" ) ");
                break;
            case SQL_SCALAR_LOWER:
                emit(" LOWER( ");
                node(f->expr1);
                emit(" ) ");
                break;
            // EXTRACT keeps two list elements: the field at index 0 and the source at index 1. The
            // field may be stored as an integer, but the grammar wants a word between the bracket
            // and FROM.
            case SQL_FUNC_EXTRACT: {
                static const char* const fields[] = {" YEAR ", " MONTH ",  " DAY ",
                                                     " HOUR ", " MINUTE ", " SECOND "};
                emit(" EXTRACT( ");
                auto* first = static_cast<const Value*>(
                    f->expr_list ? ListEnumerate(f->expr_list->list, 0) : nullptr);
                // An integer from 0 to 5 is an index into fields, so 2 prints DAY. Anything else,
                // including an integer outside that range, is printed as an ordinary node.
                if (nodeTag(first) == T_Value && first->data_type == VALUE_TYPE_INTEGER &&
                    first->x.ival >= 0 && first->x.ival <= 5)
                    emit(fields[first->x.ival]);
                else
                    node(first);
                emit(" FROM ");
                node(f->expr_list ? ListEnumerate(f->expr_list->list, 1) : nullptr);
                emit(" )");
                break;
            }
            // Uses the list separator to build the special syntax: with two arguments a and b the
            // result is POSITION( a IN b ), with no code for the separate operands.
            case SQL_FUNC_POSITION:
                emit(" POSITION( ");
                list(f->expr_list, " IN ");
                emit(" )");
                break;
            default: {
                // The name may be null, and it is tested first below because both strcmp and
                // strlen need a real string. For a reserved name such as USER without arguments
                // the result is {fn USER( ) }, apart from spacing.
                const char* name = sql92_get_function_name(f->function_type);
                // A function named by a reserved word the grammar does not
                // take as a function name (USER, INT, CURRENT_TIME) is
                // printed as an escape, so that the text parses again.
                bool escape =
                    name && !keyword_function_name(name) && sql92_keyword(name, strlen(name)) != 0;
                if (escape) emit("{fn ");
                emit(name ? name : "");
                emit("( ");
                list(f->expr_list, ", ");
                emit(" ) ");
                if (escape) emit("} ");
                break;
            }
        }
    }

    // Prints an aggregate. The tables supply the name with its opening bracket and the shared last
    // line supplies the closing one, so the two must stay in step.
    void set_function(const SetFunction* f) {
        // COUNT(*) has no argument to print and is complete in itself, so it returns before the
        // closing bracket at the end would be added.
        if (f->function == SQL_SET_COUNT_ASTER) {
            emit(" COUNT(*) ");
            return;
        }
        // The argument's place depends on this flag: column_name for a DISTINCT aggregate, expr
        // for the others.
        if (f->distinct) {
            static const char* const names[] = {"",
                                                " COUNT( DISTINCT ",
                                                " MAX( DISTINCT ",
                                                " MIN( DISTINCT ",
                                                " SUM( DISTINCT ",
                                                " AVG( DISTINCT "};
            // The function code is the index into names, so the entries must stay in the order of
            // the codes. The range check keeps an unknown code from reading outside the array.
            emit(f->function >= 1 && f->function <= 5 ? names[f->function] : "");
            node(f->column_name);
        } else {
            // COUNT of an expression prints its argument too, so that the
            // text parses back to the same count.
            static const char* const names[] = {"",           " COUNT( ALL ", " MAX( ALL ",
                                                " MIN( ALL ", " SUM( ALL ",   " AVG( ALL ",
                                                "",           " FIRST( ",     " LAST( "};
            // This table is longer because FIRST and LAST exist without DISTINCT, and they take no
            // ALL either. The empty entry at index 6 keeps them at their codes 7 and 8.
            emit(f->function >= 1 && f->function <= 8 ? names[f->function] : "");
            node(f->expr);
        }
        emit(" ) ");
    }

    // Shared by the DROP statements, ALTER TABLE DROP and REVOKE. A value that is neither of the
    // two prints nothing, which leaves a statement written without the clause unchanged.
    void drop_behaviour(int b) {
        if (b == SQL_ACTION_CASCADE) emit(" CASCADE ");
        if (b == SQL_ACTION_RESTRICT) emit(" RESTRICT ");
    }

    // The centre of the printer: reads the tag, then casts to the matching structure. Nothing
    // checks the cast, so a tag must agree with the type named in its case. Null prints nothing,
    // and many cases lean on this to pass optional children without a test. A test is needed where
    // a keyword or bracket goes with the child.
    void node(const void* n) {
        if (!n) return;
        switch (nodeTag(n)) {
            // Lists inside a statement are separated by commas. Places that need another
            // separator, or none, walk the list themselves or call list() directly.
            case T_List:
                list(static_cast<const List*>(n), ", ");
                break;
            case T_Identifier:
                ident(static_cast<const Identifier*>(n));
                break;
            case T_TableName:
                table_name(static_cast<const TableName*>(n));
                break;
            case T_ColumnName:
                column_name(static_cast<const ColumnName*>(n));
                break;
            case T_SelectStmt: {
                auto* s = static_cast<const SelectStmt*>(n);
                node(s->query_expression);
                // The sort list belongs to the statement and not to a query specification, so it
                // is written after the whole query expression, behind the last member of a union.
                if (s->order_by_list) {
                    emit(" ORDER BY ");
                    node(s->order_by_list);
                }
                break;
            }
            case T_SelectForUpdate: {
                auto* s = static_cast<const SelectForUpdate*>(n);
                node(s->select_prolog);
                emit(" FOR UPDATE OF ");
                node(s->column_list);
                break;
            }
            case T_QueryEx: {
                auto* q = static_cast<const QueryEx*>(n);
                // A query expression is either a single specification or a union of two others.
                // qspec decides, and the union members are looked at only when it is null.
                if (q->qspec) {
                    node(q->qspec);
                } else {
                    node(q->left_union);
                    emit(" UNION ");
                    if (q->union_all) emit("ALL ");
                    node(q->right_union);
                }
                break;
            }
            case T_QuerySpecification: {
                auto* q = static_cast<const QuerySpecification*>(n);
                // The prolog covers everything from SELECT to WHERE. GROUP BY and HAVING are kept
                // in this node, which gives the clauses the order the grammar demands.
                node(q->prolog);
                if (q->group) {
                    emit(" GROUP BY ");
                    node(q->group);
                }
                if (q->having) {
                    emit(" HAVING ");
                    node(q->having);
                }
                break;
            }
            case T_SelectProlog: {
                auto* p = static_cast<const SelectProlog*>(n);
                emit(" SELECT ");
                if (p->all_distinct == SQL_ALL) emit("ALL ");
                if (p->all_distinct == SQL_DISTINCT) emit("DISTINCT ");
                // A null select list stands for the star. The same star qualified by a table is a
                // T_SelectSublist with a wildcard instead.
                if (p->select_list)
                    node(p->select_list);
                else
                    emit("* ");
                if (p->table_list) {
                    emit(" FROM ");
                    node(p->table_list);
                }
                if (p->where) {
                    emit(" WHERE ");
                    node(p->where);
                }
                break;
            }
            case T_SelectSublist: {
                auto* s = static_cast<const SelectSublist*>(n);
                // wildcard holds the table in front of the star, so it excludes an expression and
                // a column alias: table T prints as T.*.
                if (s->wildcard) {
                    table_name(s->wildcard);
                    emit(".*");
                } else {
                    node(s->expr);
                    if (s->correlation) {
                        emit(" AS ");
                        ident(s->correlation);
                    }
                }
                break;
            }
            case T_TableReference: {
                auto* t = static_cast<const TableReference*>(n);
                // The three sources are tried in this order, and the plain table name is the last
                // resort. A sub-query gets its brackets here, and the correlation name may follow
                // any of the three.
                if (t->joined_table) {
                    node(t->joined_table);
                } else if (t->sub_query) {
                    emit("( ");
                    node(t->sub_query);
                    emit(" )");
                } else {
                    table_name(t->name);
                }
                if (t->correlation_name) {
                    emit(" ");
                    ident(t->correlation_name);
                }
                break;
            }
            case T_QualifiedJoin: {
                auto* j = static_cast<const QualifiedJoin*>(n);
                emit(" ");
                node(j->table_reference);
                if (j->natural) emit(" NATURAL");
                // The join kind is always written out, INNER as well as OUTER, so the text does
                // not depend on the grammar's default. A left join prints as a LEFT OUTER JOIN b.
                if (j->inner == SQL_JOIN_INNER) {
                    emit(" INNER");
                } else {
                    if (j->join_type == SQL_JOIN_LEFT) emit(" LEFT");
                    if (j->join_type == SQL_JOIN_RIGHT) emit(" RIGHT");
                    if (j->join_type == SQL_JOIN_FULL) emit(" FULL");
                    emit(" OUTER");
                }
                emit(" JOIN ");
                node(j->joined_table_reference);
                // USING and ON exclude each other, and a natural join takes neither because its
                // columns are implied. The search condition is therefore printed only when both
                // others are absent.
                if (j->column_list) {
                    emit(" USING ( ");
                    node(j->column_list);
                    emit(" )");
                } else if (!j->natural) {
                    emit(" ON ");
                    node(j->search_condition);
                }
                emit(" ");
                break;
            }
            case T_SortSpecification: {
                auto* s = static_cast<const SortSpecification*>(n);
                node(s->expr);
                // The direction is spelled out even when the statement had none: whatever is not
                // descending prints as ASC.
                emit(s->direction == SQL_DESCENDING ? " DESC " : " ASC ");
                break;
            }
            case T_Expression:
                expression(static_cast<const Expression*>(n));
                break;
            // A parameter has no name or number in the text; its place among the question marks
            // identifies it. Markers inside a comparison that mode 0 replaces are not printed, so
            // the count can then be lower than in the tree.
            case T_Parameter:
                emit(" ? ");
                break;
            case T_Value:
                value(static_cast<const Value*>(n));
                break;
            case T_CastExpression: {
                auto* c = static_cast<const CastExpression*>(n);
                emit(" CAST ( ");
                // A cast without an expression stands for a cast of NULL, and the word is written
                // here because node() would leave the place empty.
                if (c->expr)
                    node(c->expr);
                else
                    emit("NULL");
                emit(" AS ");
                data_type(c->data_type);
                emit(") ");
                break;
            }
            case T_DataType:
                data_type(static_cast<const DataType*>(n));
                break;
            case T_ScalarFunction:
                scalar_function(static_cast<const ScalarFunction*>(n));
                break;
            case T_TrimExpression: {
                auto* t = static_cast<const TrimExpression*>(n);
                // An absent trim type prints no keyword, and a null trim_char prints nothing, so
                // only FROM and the source remain in the shortest form.
                if (t->trim_type == SQL_TRIM_TYPE_LEADING) emit("LEADING ");
                if (t->trim_type == SQL_TRIM_TYPE_TRAILING) emit("TRAILING ");
                if (t->trim_type == SQL_TRIM_TYPE_BOTH) emit("BOTH ");
                node(t->trim_char);
                emit(" FROM ");
                node(t->expression);
                break;
            }
            case T_SetFunction:
                set_function(static_cast<const SetFunction*>(n));
                break;
            case T_ExistsPredicate: {
                auto* e = static_cast<const ExistsPredicate*>(n);
                emit(e->isnot ? " NOT EXISTS ( " : " EXISTS ( ");
                node(e->sub_query);
                emit(" ) ");
                break;
            }
            case T_LikePredicate: {
                auto* l = static_cast<const LikePredicate*>(n);
                node(l->expr);
                // NOT goes between the operand and LIKE, as in name NOT LIKE 'a%', so it cannot be
                // written before the operand is out.
                if (l->isnot) emit(" NOT ");
                emit(" LIKE ");
                node(l->pattern_value);
                if (l->escape_char) {
                    emit(" ESCAPE ");
                    node(l->escape_char);
                }
                break;
            }
            case T_NullPredicate: {
                auto* p = static_cast<const NullPredicate*>(n);
                node(p->expr);
                emit(p->isnot ? " IS NOT NULL" : " IS NULL");
                break;
            }
            case T_InPredicate: {
                auto* p = static_cast<const InPredicate*>(n);
                // SQL has no empty IN list, so a predicate with neither a sub-query nor values is
                // printed as its constant result. Nothing is contained in an empty set: IN becomes
                // 1 = 0 and NOT IN becomes 1 = 1. The tested expression is left out altogether.
                if (!p->sub_query && !p->in_list) {
                    emit(p->notin ? " 1 = 1 " : " 1 = 0 ");
                    break;
                }
                node(p->expr);
                if (p->notin) emit(" NOT ");
                emit(" IN ");
                emit(" ( ");
                if (p->sub_query)
                    node(p->sub_query);
                else
                    node(p->in_list);
                emit(")");
                break;
            }
            case T_QuantifiedPredicate: {
                // A negated comparison is printed with NOT in front, the
                // form the grammar reads back.
                auto* q = static_cast<const QuantifiedPredicate*>(n);
                if (q->isnot) emit(" NOT ");
                node(q->expr);
                emitf(" %s ", op_text(q->oper));
                // ANY and SOME mean the same in SQL, yet the text keeps the word the tree holds;
                // SOME is also what any other value prints.
                emit(q->all_any_some == SQL_QUANTIFIED_ALL   ? " ALL "
                     : q->all_any_some == SQL_QUANTIFIED_ANY ? " ANY "
                                                             : " SOME ");
                emit(" ( ");
                node(q->sub_query);
                emit(" ) ");
                break;
            }
            case T_CaseExpression: {
                auto* c = static_cast<const CaseExpression*>(n);
                emit(" CASE ");
                // With an operand this is the simple CASE, which compares it with each WHEN value.
                // Without one the WHEN parts hold conditions. The same clauses are printed for
                // both.
                if (c->operand) {
                    node(c->operand);
                    emit(" ");
                }
                // Walked by hand because passing the list to node() would put commas between the
                // WHEN clauses. The blank that starts each clause is enough to separate them.
                if (c->when_list)
                    for (ListCell* w = ListFirst(c->when_list->list); w; w = ListNext(w))
                        node(ListData(w));
                if (c->else_clause) {
                    emit(" ELSE ");
                    node(c->else_clause);
                }
                emit("END");
                break;
            }
            case T_WhenClause: {
                auto* w = static_cast<const WhenClause*>(n);
                emit(" WHEN ");
                node(w->operand);
                emit(" THEN ");
                node(w->result);
                break;
            }
            case T_NullIfExpression: {
                auto* e = static_cast<const NullIfExpression*>(n);
                emit("NULLIF( ");
                node(e->v1);
                emit(", ");
                node(e->v2);
                emit(")");
                break;
            }
            case T_CoalesceExpression:
                emit("COALESCE( ");
                // The arguments form one list node, so the commas come from the T_List case.
                node(static_cast<const CoalesceExpression*>(n)->expression_list);
                emit(")");
                break;
            case T_Insert: {
                auto* i = static_cast<const Insert*>(n);
                emit("INSERT INTO ");
                table_name(i->table_name);
                // The target is printed here; the column list and the rows come from the
                // T_InsertSource node.
                node(i->insert_source);
                break;
            }
            case T_InsertSource: {
                auto* s = static_cast<const InsertSource*>(n);
                if (s->column_list) {
                    emit(" ( ");
                    node(s->column_list);
                    emit(" ) ");
                }
                // The sources are tested in order of priority: default values, then a query, then
                // a row of values. The column list above is independent of them and is omitted
                // when null, which in SQL addresses all columns.
                if (s->default_values) {
                    emit(" DEFAULT VALUES ");
                } else if (s->qspec) {
                    node(s->qspec);
                } else {
                    emit(" VALUES ( ");
                    node(s->row_list);
                    emit(" ) ");
                }
                break;
            }
            case T_ColumnSpec:
                emit(static_cast<const ColumnSpec*>(n)->spec_type == SQL_CS_NULL ? " NULL "
                                                                                 : " DEFAULT ");
                break;
            case T_UpdateSearched: {
                auto* u = static_cast<const UpdateSearched*>(n);
                emit("UPDATE ");
                table_name(u->table_name);
                emit(" SET ");
                node(u->set_column_list);
                // Without a condition the WHERE keyword is left out too, and the statement
                // addresses every row of the table.
                if (u->where) {
                    emit(" WHERE ");
                    node(u->where);
                }
                break;
            }
            case T_UpdatePositioned: {
                auto* u = static_cast<const UpdatePositioned*>(n);
                emit("UPDATE ");
                table_name(u->table_name);
                emit(" SET ");
                node(u->set_column_list);
                // A positioned update names a cursor instead of a condition, so this clause is not
                // optional as in the searched form.
                emit(" WHERE CURRENT OF ");
                ident(u->cursor_name);
                break;
            }
            case T_SetColumnIdentifier: {
                auto* s = static_cast<const SetColumnIdentifier*>(n);
                ident(s->name);
                emit(" = ");
                // The flags come before the pointers: setnull and setdefault win over a stored
                // sub-query or expression. The sub-query needs brackets to stand as a single
                // value.
                if (s->setnull) {
                    emit("NULL ");
                } else if (s->setdefault) {
                    emit("DEFAULT VALUE ");
                } else if (s->sub_query) {
                    emit("( ");
                    node(s->sub_query);
                    emit(" )");
                } else {
                    node(s->expression);
                }
                break;
            }
            case T_DeleteSearched: {
                auto* d = static_cast<const DeleteSearched*>(n);
                emit("DELETE FROM ");
                table_name(d->table_name);
                if (d->where) {
                    emit(" WHERE ");
                    node(d->where);
                }
                break;
            }
            case T_DeletePositioned: {
                auto* d = static_cast<const DeletePositioned*>(n);
                emit("DELETE FROM ");
                table_name(d->table_name);
                emit(" WHERE CURRENT OF ");
                ident(d->cursor_name);
                break;
            }
            case T_CreateTable: {
                auto* c = static_cast<const CreateTable*>(n);
                emit("CREATE TABLE ");
                table_name(c->table_name);
                // At most one of these three clauses is printed, the first that is set. The file
                // name is a Value and goes out as a literal, while the other two are identifiers.
                if (c->on) {
                    emit(" ON ");
                    ident(c->on);
                } else if (c->file_name) {
                    emit(" ON ");
                    value(c->file_name);
                } else if (c->as) {
                    emit(" AS ");
                    ident(c->as);
                }
                emit(" ( ");
                node(c->column_list);
                emit(" ) ");
                break;
            }
            case T_ColumnElement: {
                auto* e = static_cast<const ColumnElement*>(n);
                // An element of the table definition is a column or a constraint. Both are passed
                // on without a test, since the one that is null prints nothing.
                node(e->column_definition);
                node(e->table_constraint);
                break;
            }
            case T_ColumnDefinition: {
                auto* d = static_cast<const ColumnDefinition*>(n);
                ident(d->column_name);
                data_type(d->data_type);
                // Constraints of one column follow each other without commas, as in NOT NULL
                // UNIQUE, so the list is not handed to node(). A comma here would end the column
                // definition.
                if (d->column_constraint_list)
                    for (ListCell* c = ListFirst(d->column_constraint_list->list); c;
                         c = ListNext(c))
                        node(ListData(c));
                break;
            }
            case T_ColConstDef: {
                auto* c = static_cast<const ColConstDef*>(n);
                switch (c->constraint_type) {
                    case SQL_CONSTRAINT_UNIQUE:
                        emit("UNIQUE ");
                        break;
                    case SQL_CONSTRAINT_PRIMARY:
                        emit("PRIMARY KEY ");
                        break;
                    case SQL_CONSTRAINT_CHECK:
                        emit("CHECK ( ");
                        node(c->search_condition);
                        emit(" ) ");
                        break;
                    case SQL_CONSTRAINT_NOT_NULL:
                        emit("NOT NULL ");
                        break;
                    case SQL_CONSTRAINT_REFERENCES:
                        emit("REFERENCES ");
                        table_name(c->table_name);
                        // The referenced column is optional; without it just the table is named.
                        if (c->column_name) {
                            emit(" ( ");
                            ident(c->column_name);
                            emit(" ) ");
                        }
                        break;
                    case SQL_CONSTRAINT_DEFAULT: {
                        emit("DEFAULT ");
                        // A negative default is kept as a sign and a literal,
                        // the form the grammar takes here.
                        auto* e = reinterpret_cast<const Expression*>(c->default_value);
                        // The tag is checked first, because oper_type exists only in an Expression
                        // and the default may be any other node. Going through expression() would
                        // wrap the value in brackets; for minus 5 this branch writes -5 instead.
                        if (nodeTag(e) == T_Expression && e->oper_type == OPERATOR_UMINUS) {
                            emit("-");
                            node(e->rexpr);
                        } else {
                            node(c->default_value);
                        }
                        break;
                    }
                    default:
                        break;
                }
                break;
            }
            // The table-level forms differ from the column-level ones in that they name their
            // columns in a list, since they are not attached to a single column.
            case T_TableConstraint: {
                auto* c = static_cast<const TableConstraint*>(n);
                switch (c->constraint_type) {
                    case SQL_CONSTRAINT_UNIQUE:
                        emit(" UNIQUE ( ");
                        node(c->column_list);
                        emit(" ) ");
                        break;
                    case SQL_CONSTRAINT_PRIMARY:
                        emit(" PRIMARY KEY ( ");
                        node(c->column_list);
                        emit(" ) ");
                        break;
                    case SQL_CONSTRAINT_CHECK:
                        emit(" CHECK ( ");
                        node(c->search_condition);
                        emit(" ) ");
                        break;
                    case SQL_CONSTRAINT_FOREIGN: {
                        static const char* const actions[] = {
                            "ON DELETE NO ACTION ", "ON DELETE CASCADE ", "ON DELETE SET NULL ",
                            "ON DELETE SET DEFAULT "};
                        emit(" FOREIGN KEY ( ");
                        node(c->column_list);
                        emit(" ) REFERENCES ");
                        table_name(c->table_name);
                        if (c->refered_column_list) {
                            emit(" ( ");
                            node(c->refered_column_list);
                            emit(" ) ");
                        }
                        emit(" ");
                        // on_delete is the index into actions, so the order of the table must
                        // follow the codes: 2 prints ON DELETE SET NULL. Code 0 is written out as
                        // NO ACTION, and a value outside 0 to 3 prints no clause.
                        if (c->on_delete >= 0 && c->on_delete <= 3) emit(actions[c->on_delete]);
                        break;
                    }
                    default:
                        break;
                }
                break;
            }
            case T_CreateIndex: {
                auto* c = static_cast<const CreateIndex*>(n);
                emit("CREATE ");
                if (c->unique) emit("UNIQUE ");
                emit("INDEX ");
                table_name(c->index_name);
                emit(" ON ");
                table_name(c->table_name);
                emit(" ( ");
                node(c->column_list);
                emit(" ) ");
                break;
            }
            case T_IndexColDef: {
                auto* c = static_cast<const IndexColDef*>(n);
                ident(c->column_name);
                // As in ORDER BY, a column that is not descending gets an explicit ASC.
                emit(c->direction == SQL_DESCENDING ? " DESC" : " ASC ");
                break;
            }
            case T_CreateView: {
                auto* v = static_cast<const CreateView*>(n);
                emit("CREATE VIEW ");
                table_name(v->table_name);
                // The column list is optional; without it the view takes its column names from the
                // query.
                if (v->column_list) {
                    emit(" ( ");
                    node(v->column_list);
                    emit(" ) ");
                }
                emit(" AS ");
                node(v->query);
                if (v->check_option) emit(" WITH CHECK OPTION ");
                break;
            }
            case T_AlterTableAdd: {
                auto* a = static_cast<const AlterTableAdd*>(n);
                emit("ALTER TABLE ");
                table_name(a->table_name);
                emit(" ADD COLUMN ");
                // Brackets are used only around two or more columns; a single one follows ADD
                // COLUMN directly. The pointer is tested before the count is taken, and a null
                // list then falls to node(), which prints nothing.
                if (a->column_definition && ListCount(a->column_definition->list) > 1) {
                    emit(" ( ");
                    node(a->column_definition);
                    emit(" ) ");
                } else {
                    node(a->column_definition);
                }
                break;
            }
            case T_AlterTableDrop: {
                auto* a = static_cast<const AlterTableDrop*>(n);
                emit("ALTER TABLE ");
                table_name(a->table_name);
                emit(" DROP COLUMN ");
                ident(a->column_name);
                // The clause follows the column name here, whereas in the DROP statements below it
                // follows the table or view.
                drop_behaviour(a->cascade_or_restrict);
                break;
            }
            case T_DropTable: {
                auto* d = static_cast<const DropTable*>(n);
                emit("DROP TABLE ");
                table_name(d->table_name);
                drop_behaviour(d->cascade_or_restrict);
                break;
            }
            case T_DropView: {
                auto* d = static_cast<const DropView*>(n);
                emit("DROP VIEW ");
                table_name(d->view_name);
                drop_behaviour(d->cascade_or_restrict);
                break;
            }
            case T_DropIndex: {
                auto* d = static_cast<const DropIndex*>(n);
                emit("DROP INDEX ");
                table_name(d->index_name);
                // An index is dropped together with the name of its table, so both names have to
                // be present in the tree.
                emit(" ON ");
                table_name(d->table_name);
                break;
            }
            case T_Grant: {
                auto* g = static_cast<const Grant*>(n);
                emit("GRANT ");
                // A null privilege list stands for all of them, and a null user list below stands
                // for PUBLIC. REVOKE uses the same two conventions.
                if (g->privileges)
                    node(g->privileges);
                else
                    emit("ALL PRIVILEGES");
                emit(" ON TABLE ");
                table_name(g->table_name);
                emit(" TO ");
                if (g->user_list)
                    node(g->user_list);
                else
                    emit("PUBLIC ");
                if (g->grant_option) emit(" WITH GRANT OPTION");
                break;
            }
            case T_Revoke: {
                auto* r = static_cast<const Revoke*>(n);
                emit("REVOKE ");
                if (r->privileges)
                    node(r->privileges);
                else
                    emit("ALL PRIVILEGES ");
                emit(" ON ");
                table_name(r->table_name);
                emit(" FROM ");
                if (r->user_list)
                    node(r->user_list);
                else
                    emit(" PUBLIC ");
                drop_behaviour(r->cascade_or_restrict);
                break;
            }
            case T_Privilege: {
                auto* p = static_cast<const Privilege*>(n);
                static const char* const names[] = {"",       "DELETE", "INSERT",
                                                    "SELECT", "UPDATE", "REFERENCES"};
                // The privilege code is the index into names, so the table must keep the order of
                // the codes. An unknown code prints neither a name nor a column list.
                if (p->priv >= 1 && p->priv <= 5) {
                    emit(names[p->priv]);
                    // Only UPDATE and REFERENCES are printed with columns, for example UPDATE ( a,
                    // b ). A list attached to another privilege is ignored.
                    if (p->column_name_list &&
                        (p->priv == SQL_PRIVILEGE_UPDATE || p->priv == SQL_PRIVILEGE_REFERENCES)) {
                        emit(" ( ");
                        node(p->column_name_list);
                        emit(" ) ");
                    }
                }
                break;
            }
            case T_Procedure: {
                auto* p = static_cast<const Procedure*>(n);
                emit("{ ");
                // A call that returns a value starts with its own parameter marker, giving { ?=
                // call p(1 , 2 )}. That marker comes before those in the argument list, so it is
                // the first parameter of the statement.
                if (!p->isvoid) emit("?= ");
                emit("call ");
                table_name(p->name);
                // Without arguments the brackets are left out as well, and the call ends after the
                // procedure name.
                if (p->param) {
                    emit("(");
                    node(p->param);
                    emit(")");
                }
                emit("}");
                break;
            }
            case T_IntervalQualifier: {
                auto* q = static_cast<const IntervalQualifier*>(n);
                // A qualifier is either one field or a range. single_field decides, and the two
                // ends are read only when it is null.
                if (q->single_field) {
                    node(q->single_field);
                } else {
                    node(q->start_field);
                    emit(" TO ");
                    node(q->end_field);
                }
                break;
            }
            case T_IntervalField: {
                auto* f = static_cast<const IntervalField*>(n);
                static const char* const names[] = {"",     "YEAR",   "MONTH", "DAY",
                                                    "HOUR", "MINUTE", "SECOND"};
                // Types 1 to 6 index names and may have one precision: type 3 with precision 2
                // prints DAY( 2 ). A precision of 0 counts as not given.
                if (f->duration_type >= 1 && f->duration_type <= 6) {
                    if (f->precision)
                        emitf(" %s( %d ) ", names[f->duration_type], f->precision);
                    else
                        emitf(" %s ", names[f->duration_type]);
                } else if (f->duration_type == SQL_DURATION_SECOND_PS) {
                    emit(" SECOND ");
                    precision_scale(f->precision_scale);
                }
                break;
            }
            case T_CreateUser: {
                auto* u = static_cast<const CreateUser*>(n);
                emit("CREATE USER ");
                ident(u->user_name);
                // The password and the link are identifiers, so ident() restores their quotes
                // where they had any. Each keyword is printed only together with its value.
                if (u->password) {
                    emit(" AUTHORIZATION ");
                    ident(u->password);
                }
                if (u->link) {
                    emit(" IN ");
                    ident(u->link);
                }
                break;
            }
            case T_DropUser: {
                auto* u = static_cast<const DropUser*>(n);
                emit("DROP USER ");
                ident(u->user_name);
                if (u->link) {
                    emit(" IN ");
                    ident(u->link);
                }
                break;
            }
            case T_Commit:
                emit("COMMIT WORK ");
                break;
            case T_Rollback:
                emit("ROLLBACK WORK ");
                break;
            // A tag without a case leaves a marker with the address and the tag number in the
            // text, and the walk goes on. The marker is no SQL, so a new node type that is to be
            // printed needs its own case.
            default:
                emitf("<unexpected node type %p->%d>", n, nodeTag(n));
                break;
        }
    }
};

}  // namespace

// Prints one tree in the given conditional mode. A null tree or output function makes this a
// silent no-op, so the output function is never called and the caller sees empty text. The Printer
// lives on the stack, and no state passes from one call to the next.
void sql92_print_expression_ex(const void* root, OPF opf, void* arg, int conditional) {
    if (!root || !opf) return;
    Printer p{opf, arg, conditional};
    p.node(root);
}

// The plain form uses mode 0, so comparisons flagged as conditional appear as (0=0). Callers that
// need them in full must use the _ex function with another mode.
void sql92_print_expression(const void* root, OPF opf, void* arg) {
    sql92_print_expression_ex(root, opf, arg, 0);
}

// Prints a list of statements, also in mode 0. It calls list() directly because node() would join
// them with commas. The semicolon stands between statements and not after the last, so a single
// statement prints without one.
void sql92_print_parse_tree(List* root, OPF opf, void* arg) {
    if (!root || !opf) return;
    Printer p{opf, arg, 0};
    p.list(root, "; ");
}

// Prints the tree held by a parse handle. A null handle is caught here, and a handle without a
// tree or a null output function is caught by the function it calls.
void sql92_dump(PARSEHANDLE p, OPF output_func, void* arg) {
    if (p) sql92_print_parse_tree(p->sql_tree, output_func, arg);
}
