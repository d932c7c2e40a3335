// Type rules: classes, operator result types, default type descriptions and
// the typing and description of expression trees.
//
// promote_operation_type looks at the class of the right operand first and
// applies that class's rules in order; the first rule that applies decides.
// The same walk, with the rule that decided, drives promote_operation's
// precision and scale.
#include "sql/types.h"

#include <cstdio>
#include <cstring>

#include "sql/functions.h"

namespace {

// Works out what type an operator yields from the codes of its two operands, and builds
// descriptions of types. promote sends a pair to one of the promote_ functions, and each answers
// with a Result that pairs the type code with the Rule behind it. promote_operation_type keeps the
// code and drops the rule. promote_operation first loads the default record of the resulting type
// through get_extended_type_info and then lets the rule decide which sizes to overwrite from the
// operands. No state is kept between calls; the table of defaults is constant.
bool is_arith(int op) {
    return op == OPERATOR_PLUS || op == OPERATOR_MINUS || op == OPERATOR_MULT || op == OPERATOR_DIV;
}
// Anything outside the range from OPERATOR_PLUS to OPERATOR_UMINUS counts as a comparison, so the
// test rests on the numeric order of the operator codes. Where a new operator is placed in that
// order decides how the promote_ functions treat it.
bool is_comparison(int op) {
    return op < OPERATOR_PLUS || op > OPERATOR_UMINUS;
}
bool is_datetime(int t) {
    return t == 9 || t == 10 || t == 11 || t == 91 || t == 92 || t == 93;
}
// Tells 91 to 93 from the older codes 9 to 11. A timestamp result stays in the same family as its
// operand, and interval arithmetic accepts a datetime on its left only from this family.
bool is_odbc3_datetime(int t) {
    return t == 91 || t == 92 || t == 93;
}
// SQL_LONGVARCHAR is in the string class of type_base but is left out here, so rules that ask
// is_char do not apply to it.
bool is_char(int t) {
    return t == SQL_CHAR || t == SQL_VARCHAR;
}
// SQL_BIT is a number to type_base but not an integer here, so arithmetic between a bit and an
// interval ends in a conflict.
bool is_int_type(int t) {
    return t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT || t == SQL_BIGINT;
}

// Which rule produced a result, for the description of the result.
enum class Rule { None, Exact, DatetimeExact, YearMonth, DayTime, Other };

// type may also hold TYPE_CONFLICT or TYPE_CONDITION; both come with Rule::None, and no
// description is built for them.
struct Result {
    int type;
    Rule rule;
};

Result conflict() {
    return {TYPE_CONFLICT, Rule::None};
}
Result cond() {
    return {TYPE_CONDITION, Rule::None};
}
// Rule::Other means that the default description of the type stands unchanged.
Result other(int t) {
    return {t, Rule::Other};
}

// The right operand is a string. The datetime test has to come before the general comparison test,
// and both before the test on a string at the left, because the first return wins.
Result promote_string(int L, int R, int op) {
    if (op == OPERATOR_UMINUS) return conflict();
    if (is_datetime(L)) return is_comparison(op) ? cond() : conflict();
    if (is_char(R) && is_comparison(op)) return cond();
    if (type_base(L) == TYPE_CLASS_STRING) {
        if (op == OPERATOR_PLUS || op == OPERATOR_CONCAT) {
            // Long strings cannot be joined. For the rest VARCHAR wins over CHAR: CHAR + CHAR
            // gives CHAR, CHAR + VARCHAR gives VARCHAR.
            if (L == SQL_LONGVARCHAR || R == SQL_LONGVARCHAR) return conflict();
            return other(L == SQL_VARCHAR || R == SQL_VARCHAR ? SQL_VARCHAR : SQL_CHAR);
        }
        if (is_arith(op)) return conflict();
        return cond();
    }
    // The left operand is not a string here. INTEGER + CHAR is taken as joining text and gives
    // VARCHAR, while INTEGER * CHAR falls through to the conflict.
    if (op == OPERATOR_PLUS || op == OPERATOR_CONCAT) return other(SQL_VARCHAR);
    return conflict();
}

// Two operands of the same binary type yield that type for each operator that passes the first
// test, comparisons included, so a caller does not see TYPE_CONDITION from here. Two different
// binary types conflict.
Result promote_binary(int L, int R, int op) {
    if (op == OPERATOR_CONCAT || op == OPERATOR_UMINUS) return conflict();
    return L == R ? other(L) : conflict();
}

// At least one operand is NUMERIC or DECIMAL, and E is the one that prevails. The result is E
// itself, so DECIMAL + INTEGER gives DECIMAL and DECIMAL + DOUBLE gives DECIMAL too.
Result promote_exact(int L, int R, int op, int E) {
    // Must come first: with no left operand L is TYPE_CONFLICT, and unary minus would otherwise
    // run down to the last line and be reported as a condition.
    if (op == OPERATOR_UMINUS) return {R, Rule::Exact};
    if (is_char(L)) {
        if (op == OPERATOR_PLUS || op == OPERATOR_CONCAT) return other(SQL_VARCHAR);
        if (is_arith(op)) return conflict();
        return cond();
    }
    if (op == OPERATOR_CONCAT) return conflict();
    if (is_datetime(L)) {
        if (op == OPERATOR_PLUS || op == OPERATOR_MINUS)
            return {is_odbc3_datetime(L) ? SQL_TYPE_TIMESTAMP : SQL_TIMESTAMP, Rule::DatetimeExact};
        return conflict();
    }
    if (is_arith(op)) {
        if (L != R) {
            // One operand is already known to be E, so just the other one needs checking. When
            // both are equal there is nothing to check; an interval or binary value beside a
            // DECIMAL is turned down here.
            int not_e = L == E ? R : L;
            if (type_base(not_e) != TYPE_CLASS_NUMBER) return conflict();
        }
        return {E, Rule::Exact};
    }
    return cond();
}

// Unary minus has no branch of its own. L is then TYPE_CONFLICT, which matches none of the tests
// on the left operand, so the switch hands back R: minus REAL is REAL.
Result promote_float(int L, int R, int op) {
    if (is_comparison(op)) return cond();
    if (is_char(L))
        return op == OPERATOR_PLUS || op == OPERATOR_CONCAT ? other(SQL_VARCHAR) : conflict();
    if (op == OPERATOR_CONCAT) return conflict();
    if (is_datetime(L) && op != OPERATOR_PLUS && op != OPERATOR_MINUS) return conflict();
    // BIGINT and DOUBLE on the left outrank FLOAT and REAL on the right. With DOUBLE on the right
    // BIGINT still prevails, so BIGINT + DOUBLE gives BIGINT.
    bool wide = L == SQL_BIGINT || L == SQL_DOUBLE;
    switch (R) {
        case SQL_FLOAT:
            return other(wide ? L : SQL_FLOAT);
        case SQL_REAL:
            return other(wide || L == SQL_FLOAT ? L : SQL_REAL);
        default:
            return other(L == SQL_BIGINT ? SQL_BIGINT : SQL_DOUBLE);
    }
}

Result promote_int(int L, int R, int op) {
    // Has to precede the switch, which would otherwise return L, that is TYPE_CONFLICT, for most
    // right operands of a unary minus.
    if (op == OPERATOR_UMINUS) return other(R);
    if (is_char(L)) {
        if (op == OPERATOR_PLUS || op == OPERATOR_CONCAT) return other(SQL_VARCHAR);
        if (is_arith(op)) return conflict();
        return cond();
    }
    if (op == OPERATOR_CONCAT) return conflict();
    // This stands before the comparison test, so comparing a datetime with an integer is a
    // conflict and not a condition.
    if (is_datetime(L) && op != OPERATOR_PLUS && op != OPERATOR_MINUS) return conflict();
    if (is_comparison(op)) return cond();
    switch (R) {
        case SQL_INTEGER:
            // Smaller integers on the left widen to R, and whatever else is there stays as it is:
            // SMALLINT + INTEGER gives INTEGER, DOUBLE + INTEGER gives DOUBLE, and a date plus an
            // integer keeps the type of the date.
            return other(L == SQL_BIT || L == SQL_TINYINT || L == SQL_SMALLINT ? SQL_INTEGER : L);
        case SQL_SMALLINT:
            return other(L == SQL_BIT || L == SQL_TINYINT ? SQL_SMALLINT : L);
        case SQL_BIGINT:
            return other(SQL_BIGINT);
        case SQL_BIT:
            return other(L);
        default:  // TINYINT
            return other(L == SQL_BIT ? SQL_TINYINT : L);
    }
}

// Dates, times and timestamps on the right.
Result promote_datetime(int L, int R, int op, int rclass) {
    if (op == OPERATOR_UMINUS || op == OPERATOR_CONCAT) return conflict();
    int lclass = type_base(L);
    bool comparable;
    // A date does not compare with a time, but both compare with timestamps and strings, and a
    // timestamp compares with all of these.
    switch (rclass) {
        case TYPE_CLASS_DATE:
            comparable = lclass == TYPE_CLASS_STRING || lclass == TYPE_CLASS_DATE ||
                         lclass == TYPE_CLASS_TIMESTAMP;
            break;
        case TYPE_CLASS_TIME:
            comparable = lclass == TYPE_CLASS_STRING || lclass == TYPE_CLASS_TIME ||
                         lclass == TYPE_CLASS_TIMESTAMP;
            break;
        default:
            comparable = lclass == TYPE_CLASS_STRING || lclass == TYPE_CLASS_DATE ||
                         lclass == TYPE_CLASS_TIME || lclass == TYPE_CLASS_TIMESTAMP;
            break;
    }
    // Pairs that can be compared cannot be used in arithmetic, so DATE - DATE is a conflict.
    if (comparable) return is_arith(op) ? conflict() : cond();
    // A number or an interval before a datetime may be added or subtracted. A timestamp keeps its
    // type and a date or time becomes a timestamp of its own family: INTEGER + 91 gives 93,
    // INTEGER + 9 gives 11.
    if (lclass == TYPE_CLASS_NUMBER || lclass == TYPE_CLASS_YEAR_MONTH ||
        lclass == TYPE_CLASS_DAY_TIME) {
        if (op != OPERATOR_PLUS && op != OPERATOR_MINUS) return conflict();
        if (rclass == TYPE_CLASS_TIMESTAMP) return other(R);
        return other(is_odbc3_datetime(R) ? SQL_TYPE_TIMESTAMP : SQL_TIMESTAMP);
    }
    return conflict();
}

// Two equal single-field intervals keep their type, and mixed ones widen: YEAR + YEAR gives YEAR,
// YEAR + MONTH gives YEAR TO MONTH. Comparisons are accepted before the left operand is looked at.
Result promote_intyear(int L, int R, int op) {
    if (op == OPERATOR_CONCAT) return conflict();
    if (op == OPERATOR_UMINUS) return {R, Rule::YearMonth};
    if (is_comparison(op)) return cond();
    switch (L) {
        case SQL_INTERVAL_YEAR:
            return {R == SQL_INTERVAL_YEAR ? SQL_INTERVAL_YEAR : SQL_INTERVAL_YEAR_TO_MONTH,
                    Rule::YearMonth};
        case SQL_INTERVAL_MONTH:
            return {R == SQL_INTERVAL_MONTH ? SQL_INTERVAL_MONTH : SQL_INTERVAL_YEAR_TO_MONTH,
                    Rule::YearMonth};
        case SQL_INTERVAL_YEAR_TO_MONTH:
            return {SQL_INTERVAL_YEAR_TO_MONTH, Rule::YearMonth};
        default:
            break;
    }
    // An integer takes on the type of the interval beside it. A datetime from 91 to 93 keeps its
    // own type under plus and minus.
    if (is_int_type(L)) return {R, Rule::YearMonth};
    if (is_odbc3_datetime(L))
        return op == OPERATOR_PLUS || op == OPERATOR_MINUS ? other(L) : conflict();
    return conflict();
}

Result promote_intday(int L, int R, int op) {
    if (op == OPERATOR_CONCAT) return conflict();
    if (op == OPERATOR_UMINUS) return {R, Rule::DayTime};
    if (is_comparison(op)) return cond();
    if (is_int_type(L)) return {R, Rule::DayTime};
    if (is_odbc3_datetime(L))
        return op == OPERATOR_PLUS || op == OPERATOR_MINUS ? other(L) : conflict();
    // For two intervals the left operand alone picks the result. DAY + DAY gives DAY TO SECOND,
    // and a left operand that already ends in seconds, other than SECOND itself, keeps its type.
    switch (L) {
        case SQL_INTERVAL_DAY:
        case SQL_INTERVAL_HOUR:
        case SQL_INTERVAL_DAY_TO_HOUR:
        case SQL_INTERVAL_DAY_TO_MINUTE:
        case SQL_INTERVAL_HOUR_TO_MINUTE:
            return {SQL_INTERVAL_DAY_TO_SECOND, Rule::DayTime};
        case SQL_INTERVAL_MINUTE:
        case SQL_INTERVAL_SECOND:
            return {SQL_INTERVAL_MINUTE_TO_SECOND, Rule::DayTime};
        case SQL_INTERVAL_DAY_TO_SECOND:
        case SQL_INTERVAL_HOUR_TO_SECOND:
        case SQL_INTERVAL_MINUTE_TO_SECOND:
            return {L, Rule::DayTime};
        default:
            return conflict();
    }
}

Result promote(int L, int R, int op) {
    switch (type_base(R)) {
        case TYPE_CLASS_STRING:
            return promote_string(L, R, op);
        case TYPE_CLASS_BINARY:
            return promote_binary(L, R, op);
        case TYPE_CLASS_NUMBER: {
            // Zero means that no exact type takes part. NUMERIC is looked for on both sides before
            // DECIMAL, so it wins whichever side it is on, and exact types are settled before
            // floating ones.
            int E = 0;
            if (L == SQL_NUMERIC || R == SQL_NUMERIC)
                E = SQL_NUMERIC;
            else if (L == SQL_DECIMAL || R == SQL_DECIMAL)
                E = SQL_DECIMAL;
            if (E) return promote_exact(L, R, op, E);
            if (R == SQL_FLOAT || R == SQL_REAL || R == SQL_DOUBLE) return promote_float(L, R, op);
            return promote_int(L, R, op);
        }
        case TYPE_CLASS_DATE:
        case TYPE_CLASS_TIME:
        case TYPE_CLASS_TIMESTAMP:
            return promote_datetime(L, R, op, type_base(R));
        case TYPE_CLASS_YEAR_MONTH:
            return promote_intyear(L, R, op);
        case TYPE_CLASS_DAY_TIME:
            return promote_intday(L, R, op);
        default:
            return conflict();
    }
}

// The rows of the table are filled by position, so the order of the integers here must match the
// order of the numbers in each row.
struct DefaultType {
    int concise_type;
    const char* type_name;
    const char* local_type_name;
    const char* prefix;
    const char* suffix;
    const char* create_params;
    int type, interval_code, interval_leading_precision, display_size, octet_length, precision,
        scale, radix, column_size, gti_column_size, searchable, case_sensitive, unsig;
};

// The largest 32-bit signed integer, used as the size of the long types.
constexpr int MAXLEN = 2147483647;

// One default description per type code.
const DefaultType default_types[] = {
    {4, "INTEGER", "SQL_INTEGER", "", "", "", 4, 0, 0, 11, 4, 10, 0, 10, 10, 10, 3, 0, 0},
    {5, "SMALLINT", "SQL_SMALLINT", "", "", "", 5, 0, 0, 6, 2, 6, 0, 10, 5, 5, 3, 0, 0},
    {-6, "TINYINT", "SQL_TINYINT", "", "", "", -6, 0, 0, 4, 1, 4, 0, 10, 3, 3, 3, 0, 0},
    {-5, "BIGINT", "SQL_BIGINT", "", "", "", -5, 0, 0, 20, 20, 20, 0, 10, 19, 19, 3, 0, 0},
    {8, "DOUBLE PRECISION", "SQL_DOUBLE", "", "", "", 8, 0, 0, 22, 8, 15, 0, 2, 15, 53, 3, 0, 0},
    {6, "FLOAT", "SQL_FLOAT", "", "", "", 6, 0, 0, 22, 8, 15, 0, 2, 15, 53, 3, 0, 0},
    {7, "REAL", "SQL_REAL", "", "", "", 6, 0, 0, 13, 4, 7, 0, 2, 7, 24, 3, 0, 0},
    {1, "CHARACTER", "SQL_CHAR", "'", "'", "length", 1, 0, 0, 255, 255, 0, 0, 0, 255, 255, 3, 1,
     -1},
    {-8, "NATIONAL CHARACTER", "SQL_WCHAR", "'", "'", "length", -8, 0, 0, 255, 255, 0, 0, 0, 255,
     255, 3, 1, -1},
    {12, "CHARACTER VARYING", "SQL_VARCHAR", "'", "'", "length", 12, 0, 0, 255, 255, 0, 0, 0, 255,
     255, 3, 1, -1},
    {-9, "NATIONAL CHARACTER VARYING", "SQL_NVARCHAR", "'", "'", "length", -9, 0, 0, 255, 255, 0, 0,
     0, 255, 255, 3, 1, -1},
    {-1, "LONG VARCHAR", "SQL_LONGVARCHAR", "'", "'", "", -1, 0, 0, MAXLEN, MAXLEN, 0, 0, 0, MAXLEN,
     MAXLEN, 1, 1, -1},
    {-10, "LONG NVARCHAR", "SQL_WLONGVARCHAR", "'", "'", "", -10, 0, 0, MAXLEN, MAXLEN, 0, 0, 0,
     MAXLEN, MAXLEN, 1, 1, -1},
    {-4, "LONG VARBINARY", "SQL_LONGVARBINARY", "'", "'", "", -4, 0, 0, MAXLEN, MAXLEN, 0, 0, 0,
     MAXLEN, MAXLEN, 0, 0, -1},
    {2, "NUMERIC", "SQL_NUMERIC", "", "", "precision,scale", 2, 0, 0, 22, 19, 16, 0, 10, 22, 22, 3,
     0, 0},
    {3, "DECIMAL", "SQL_DECIMAL", "", "", "precision,scale", 3, 0, 0, 22, 8, 15, 0, 10, 22, 22, 3,
     0, 0},
    {-7, "BIT", "SQL_BIT", "B'", "'", "", -7, 0, 0, 1, 1, 1, 0, 10, 1, 1, 3, 0, 1},
    {-2, "BINARY", "SQL_BINARY", "0x", "", "length", -2, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0, 0,
     255},
    {-3, "VARBINARY", "SQL_VARBINARY", "0x", "", "length", -3, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0,
     0, -1},
    {91, "DATE", "SQL_DATE", "{d'", "'}", "", 9, 1, 0, 10, 6, 0, 0, 0, 10, 10, 3, 0, -1},
    {92, "TIME", "SQL_TIME", "{t'", "'}", "", 9, 2, 0, 8, 6, 0, 0, 0, 8, 8, 3, 0, -1},
    {93, "TIMESTAMP", "SQL_TIMESTAMP", "{ts'", "'}", "", 9, 3, 0, 19, 16, 0, 0, 0, 19, 19, 3, 0,
     -1},
    {9, "DATE", "SQL_DATE", "{d'", "'}", "", 9, 1, 0, 10, 6, 0, 0, 0, 10, 10, 3, 0, -1},
    {10, "TIME", "SQL_TIME", "{t'", "'}", "", 9, 2, 0, 8, 6, 0, 0, 0, 8, 8, 3, 0, -1},
    {11, "TIMESTAMP", "SQL_TIMESTAMP", "{ts'", "'}", "", 9, 3, 0, 19, 16, 0, 0, 0, 19, 19, 3, 0,
     -1},
    {101, "INTERVAL YEAR", "SQL_INTERVAL_YEAR", "{INTERVAL", "YEAR}", "precision", 10, 1, 2, 2, 28,
     0, 0, 0, 2, 2, 3, 0, 0},
    {102, "INTERVAL MONTH", "SQL_INTERVAL_MONTH", "{INTERVAL", "MONTH}", "precision", 10, 2, 2, 2,
     28, 0, 0, 0, 2, 2, 3, 0, 0},
    {103, "INTERVAL DAY", "SQL_INTERVAL_DAY", "{INTERVAL", "DAY}", "precision", 10, 3, 2, 2, 28, 0,
     0, 0, 2, 2, 3, 0, 0},
    {104, "INTERVAL HOUR", "SQL_INTERVAL_HOUR", "{INTERVAL", "HOUR}", "precision", 10, 4, 2, 2, 28,
     0, 0, 0, 2, 2, 3, 0, 0},
    {105, "INTERVAL MINUTE", "SQL_INTERVAL_MINUTE", "{INTERVAL", "MINUTE}", "precision", 10, 5, 2,
     2, 28, 0, 0, 0, 2, 2, 3, 0, 0},
    {106, "INTERVAL SECOND", "SQL_INTERVAL_SECOND", "{INTERVAL", "SECOND}", "precision,scale", 10,
     6, 2, 9, 28, 0, 6, 0, 9, 9, 3, 0, 0},
    {107, "INTERVAL YEAR TO MONTH", "SQL_INTERVAL_YEAR_TO_MONTH", "{INTERVAL", "YEAR TO MONTH}",
     "precision", 10, 7, 2, 5, 28, 0, 0, 0, 5, 5, 3, 0, 0},
    {108, "INTERVAL DAY TO HOUR", "SQL_INTERVAL_DAY_TO_HOUR", "{INTERVAL", "DAY TO HOUR}",
     "precision", 10, 8, 2, 5, 28, 0, 0, 0, 5, 5, 3, 0, 0},
    {109, "INTERVAL DAY TO MINUTE", "SQL_INTERVAL_DAY_TO_MINUTE", "{INTERVAL", "DAY TO MINUTE}",
     "precision", 10, 9, 2, 8, 28, 0, 0, 0, 8, 8, 3, 0, 0},
    {110, "INTERVAL DAY TO SECOND", "SQL_INTERVAL_DAY_TO_SECOND", "{INTERVAL", "DAY TO SECOND}",
     "precision,scale", 10, 10, 2, 18, 28, 0, 6, 0, 18, 18, 3, 0, 0},
    {111, "INTERVAL HOUR TO MINUTE", "SQL_INTERVAL_HOUR_TO_MINUTE", "{INTERVAL", "HOUR TO MINUTE}",
     "precision", 10, 11, 2, 5, 28, 0, 0, 0, 5, 5, 3, 0, 0},
    {112, "INTERVAL HOUR TO SECOND", "SQL_INTERVAL_HOUR_TO_SECOND", "{INTERVAL", "HOUR TO SECOND}",
     "precision,scale", 10, 12, 2, 16, 28, 0, 6, 0, 16, 16, 3, 0, 0},
    {113, "INTERVAL MINUTE TO SECOND", "SQL_INTERVAL_MINUTE_TO_SECOND", "{INTERVAL",
     "MINUTE TO SECOND}", "precision,scale", 10, 13, 2, 12, 28, 0, 6, 0, 12, 12, 3, 0, 0},
};
// Guards the number of rows, not their codes. A lookup takes the first row with a matching
// concise_type, so a second row with the same code would not be reached.
static_assert(sizeof default_types / sizeof default_types[0] == 38, "one record per type code");

// Takes the array by reference, so a field of another size does not compile. Text longer than 63
// characters is cut and still ends in a zero byte.
void copy_text(char (&dst)[64], const char* src) {
    snprintf(dst, sizeof dst, "%s", src);
}

}  // namespace

// Both families of datetime codes map to the same classes, 9 and 91 to dates for example. Codes
// without a case, such as -8 for SQL_WCHAR, TYPE_NONE and TYPE_NULL, fall into TYPE_CLASS_NONE,
// and promote then answers with a conflict when they stand on the right.
int type_base(int type) {
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
            return TYPE_CLASS_STRING;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return TYPE_CLASS_NUMBER;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return TYPE_CLASS_BINARY;
        case 9:
        case 91:
            return TYPE_CLASS_DATE;
        case 10:
        case 92:
            return TYPE_CLASS_TIME;
        case 11:
        case 93:
            return TYPE_CLASS_TIMESTAMP;
        case 101:
        case 102:
        case 107:
            return TYPE_CLASS_YEAR_MONTH;
        default:
            // 107 lies between the two ranges but is a year-month interval, which its case above
            // has already caught.
            if ((type >= 103 && type <= 106) || (type >= 108 && type <= 113))
                return TYPE_CLASS_DAY_TIME;
            return TYPE_CLASS_NONE;
    }
}

// Puts dates, times and timestamps into one class, so that callers comparing classes accept any
// mix of the three.
int type_base_viacast(int type) {
    int c = type_base(type);
    return c == TYPE_CLASS_DATE || c == TYPE_CLASS_TIME ? TYPE_CLASS_TIMESTAMP : c;
}

int promote_operation_type(int ltype, int rtype, int op) {
    return promote(ltype, rtype, op).type;
}

// Wipes dt before filling it, so fields that the table does not cover read as zero. nullable and
// updateable get the same value for each type. The type field can differ from the code asked for:
// 93 is described with type 9 and interval code 3.
int get_extended_type_info(ColumnDataType* dt, int type) {
    for (const DefaultType& d : default_types) {
        if (d.concise_type != type) continue;
        memset(dt, 0, sizeof *dt);
        dt->concise_type = d.concise_type;
        dt->interval_code = d.interval_code;
        dt->interval_leading_precision = d.interval_leading_precision;
        dt->display_size = d.display_size;
        copy_text(dt->literal_prefix, d.prefix);
        copy_text(dt->literal_suffix, d.suffix);
        copy_text(dt->local_type_name, d.local_type_name);
        copy_text(dt->type_name, d.type_name);
        dt->nullable = 1;
        dt->radix = d.radix;
        dt->octet_length = d.octet_length;
        dt->precision = d.precision;
        dt->scale = d.scale;
        dt->type = d.type;
        dt->searchable = d.searchable;
        dt->case_sensitive = d.case_sensitive;
        dt->unsig = d.unsig;
        dt->updateable = 2;
        dt->column_size = d.column_size;
        dt->gti_column_size = d.gti_column_size;
        copy_text(dt->create_params, d.create_params);
        return 0;
    }
    return -1;
}

// lcdt is null for unary minus; rcdt must be given. cdt must not be one of the operands, because
// it is overwritten with the defaults before their precision and scale are read. On a conflict, a
// condition or a type without a default record cdt is left untouched.
int promote_operation(const ColumnDataType* lcdt, const ColumnDataType* rcdt, int op,
                      ColumnDataType* cdt) {
    int L = lcdt ? lcdt->concise_type : TYPE_CONFLICT;
    int R = rcdt->concise_type;
    Result r = promote(L, R, op);
    if (r.type == TYPE_CONFLICT || r.type == TYPE_CONDITION) return r.type;
    if (get_extended_type_info(cdt, r.type) != 0) return r.type;
    auto max = [](int a, int b) { return a > b ? a : b; };
    int lp = lcdt ? lcdt->precision : 0, ls = lcdt ? lcdt->scale : 0;
    switch (r.rule) {
        case Rule::Exact:
        case Rule::DatetimeExact:
            // Multiplying (5,2) by (4,1) gives precision 5 + 4 = 9 and scale 2 + 1 = 3. Adding
            // them takes the larger of each, 5 and 2. Unary minus copies the operand.
            if (op == OPERATOR_MULT || op == OPERATOR_DIV) {
                cdt->precision = lp + rcdt->precision;
                cdt->scale = ls + rcdt->scale;
            } else if (op == OPERATOR_UMINUS) {
                cdt->precision = rcdt->precision;
                cdt->scale = rcdt->scale;
            } else {
                cdt->precision = max(lp, rcdt->precision);
                cdt->scale = max(ls, rcdt->scale);
            }
            break;
        case Rule::YearMonth:
            // Two year-month intervals with leading precisions 4 and 2 give 4. The default
            // description of an integer has 0 there, so beside one the interval keeps its own.
            cdt->interval_leading_precision = is_odbc3_datetime(L)
                                                  ? 0
                                                  : max(lcdt ? lcdt->interval_leading_precision : 0,
                                                        rcdt->interval_leading_precision);
            break;
        case Rule::DayTime:
            if (is_odbc3_datetime(L)) {
                cdt->interval_leading_precision = 0;
                cdt->scale = 0;
            } else {
                cdt->interval_leading_precision = max(lcdt ? lcdt->interval_leading_precision : 0,
                                                      rcdt->interval_leading_precision);
                // The scale of a day-time interval counts the digits of its fractional seconds,
                // and the finer operand decides.
                cdt->scale = max(ls, rcdt->scale);
            }
            break;
        default:
            break;
    }
    return r.type;
}
