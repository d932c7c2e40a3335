// Scalar function table. The main table is sorted by name for the binary
// search; several names share a number, and the first entry in table order
// with a number is the one its number stands for (its printed name).
#include "sql/functions.h"

#include <cctype>
#include <cstring>

#include "sql/parsenodes.h"

namespace {

// The letters are bit flags that the rows combine with |. D | TS in an argument slot names a date
// or a time stamp, and I | OPT names an integer that the caller may leave out.
constexpr int S = SQL_FUNC_ARG_STRING;
constexpr int I = SQL_FUNC_ARG_INTEGER;
constexpr int C = SQL_FUNC_ARG_CHARACTER;
constexpr int NU = SQL_FUNC_ARG_NUMERIC;
constexpr int D = SQL_FUNC_ARG_DATE;
constexpr int T = SQL_FUNC_ARG_TIME;
constexpr int TS = SQL_FUNC_ARG_TIMESTAMP;
constexpr int IV = SQL_FUNC_ARG_INTERVAL;
constexpr int TX = SQL_FUNC_ARG_TEXT;
constexpr int VA = SQL_FUNC_ARG_VALUE;
constexpr int MF = SQL_FUNC_ARG_MATCHFIRST;
constexpr int OPT = SQL_FUNC_ARG_OPTIONAL;

// argcount is the largest number of arguments and includes the optional ones, so LOCATE has 3
// although its last slot carries OPT. A new row must go at its place in upper-case order, where
// '_' sorts after the letters: CHARACTER_LENGTH stands before CHAR_LENGTH. Where rows share a
// number, their order also decides what a look-up by number returns: 30 gives LCASE, not LOWER.
const FUNCTION functions[] = {
    {"ABS", 0, 1, nullptr, NU | MF, {NU}, 0},
    {"ACOS", 1, 1, nullptr, NU, {NU}, 0},
    {"ASCII", 2, 1, nullptr, I, {S}, 0},
    {"ASIN", 3, 1, nullptr, NU, {NU}, 0},
    {"ATAN", 4, 1, nullptr, NU, {NU}, 0},
    {"ATAN2", 5, 2, nullptr, NU, {NU, NU}, 0},
    {"BIT_LENGTH", 6, 1, nullptr, I, {S}, 0},
    {"CCUR", 69, 1, nullptr, NU | MF, {NU}, 0},
    {"CDATE", 72, 1, nullptr, TS, {VA}, 0},
    {"CEILING", 7, 1, nullptr, I, {NU}, 0},
    {"CHAR", 8, 1, nullptr, C, {I}, 0},
    {"CHARACTER_LENGTH", 9, 1, nullptr, I, {S}, 0},
    {"CHAR_LENGTH", 9, 1, nullptr, I, {S}, 0},
    {"CONCAT", 10, 2, nullptr, S, {S, S}, 0},
    {"CONVERT", 11, 2, nullptr, VA, {VA, VA}, 0},
    {"COS", 12, 1, nullptr, NU, {NU}, 0},
    {"COT", 13, 1, nullptr, NU, {NU}, 0},
    {"CURDATE", 14, 0, nullptr, D, {}, 0},
    {"CURRENT_DATE", 14, 0, nullptr, D, {}, 0},
    {"CURRENT_TIME", 15, 1, nullptr, T, {I | OPT}, 0},
    {"CURRENT_TIMESTAMP", 16, 1, nullptr, TS, {I | OPT}, 0},
    {"CURTIME", 15, 0, nullptr, T, {}, 0},
    {"DATABASE", 17, 0, nullptr, S, {}, 0},
    {"DATEDIFF", 70, 3, nullptr, I, {TX, D | T | TS, D | T | TS}, 0},
    {"DATEPART", 73, 2, nullptr, I, {TX, D | T | TS}, 0},
    {"DAYNAME", 18, 1, nullptr, S, {D | TS}, 0},
    {"DAYOFMONTH", 19, 1, nullptr, I, {D | TS}, 0},
    {"DAYOFWEEK", 20, 1, nullptr, I, {D | TS}, 0},
    {"DAYOFYEAR", 21, 1, nullptr, I, {D | TS}, 0},
    {"DEGREES", 22, 1, nullptr, NU, {NU}, 0},
    {"DIFFERENCE", 23, 2, nullptr, I, {S, S}, 0},
    {"EXP", 24, 1, nullptr, NU, {NU}, 0},
    {"EXTRACT", 25, 2, nullptr, I, {TX, D | T | TS | IV}, 0},
    {"FLOOR", 26, 1, nullptr, I, {NU}, 0},
    {"FORMAT", 74, 2, nullptr, S, {VA, TX}, 0},
    {"HOUR", 27, 1, nullptr, I, {T | TS}, 0},
    {"IFNULL", 28, 2, nullptr, VA, {VA, VA}, 0},
    {"INSERT", 29, 4, nullptr, S, {S, I, I, S}, 0},
    {"INT", 76, 1, nullptr, I, {VA}, 0},
    {"ISNULL", 75, 1, nullptr, I, {VA}, 0},
    {"LCASE", 30, 1, nullptr, S, {S}, 0},
    {"LEFT", 31, 2, nullptr, S, {S, I}, 0},
    {"LEN", 32, 1, nullptr, I, {S}, 0},
    {"LENGTH", 32, 1, nullptr, I, {S}, 0},
    {"LOCATE", 33, 3, nullptr, I, {S, S, I | OPT}, 0},
    {"LOG", 34, 1, nullptr, NU, {NU}, 0},
    {"LOG10", 35, 1, nullptr, NU, {NU}, 0},
    {"LOWER", 30, 1, nullptr, S, {S}, 0},
    {"LTRIM", 36, 1, nullptr, S, {S}, 0},
    {"MID", 60, 3, nullptr, S, {S, I, I | OPT}, 0},
    {"MINUTE", 37, 1, nullptr, I, {T | TS}, 0},
    {"MOD", 38, 2, nullptr, I, {I, I}, 0},
    {"MONTH", 39, 1, nullptr, I, {D | TS}, 0},
    {"MONTHNAME", 40, 1, nullptr, S, {D | TS}, 0},
    {"NOW", 41, 0, nullptr, TS, {}, 0},
    {"OCTET_LENGTH", 42, 1, nullptr, I, {S}, 0},
    {"PI", 43, 0, nullptr, NU, {}, 0},
    {"POSITION", 44, 2, nullptr, I, {C, C}, 0},
    {"POWER", 45, 2, nullptr, NU, {NU, I}, 0},
    {"QUARTER", 46, 1, nullptr, I, {D | TS}, 0},
    {"RADIANS", 47, 1, nullptr, NU, {NU}, 0},
    {"RAND", 48, 1, nullptr, NU, {I | OPT}, 0},
    {"REPEAT", 49, 2, nullptr, S, {S, I}, 0},
    {"REPLACE", 50, 3, nullptr, S, {S, S, S}, 0},
    {"RIGHT", 51, 2, nullptr, S, {S, I}, 0},
    {"ROUND", 52, 2, nullptr, NU, {NU, I}, 0},
    {"RTRIM", 53, 1, nullptr, S, {S}, 0},
    {"SECOND", 54, 1, nullptr, I, {T | TS}, 0},
    {"SIGN", 55, 1, nullptr, I, {NU}, 0},
    {"SIN", 56, 1, nullptr, NU, {NU}, 0},
    {"SOUNDEX", 57, 1, nullptr, S, {S}, 0},
    {"SPACE", 58, 1, nullptr, S, {I}, 0},
    {"SQRT", 59, 1, nullptr, NU, {NU}, 0},
    {"STR", 77, 1, nullptr, S, {VA}, 0},
    {"SUBSTR", 60, 3, nullptr, S, {S, I, I}, 0},
    {"SUBSTRING", 60, 3, nullptr, S, {S, I, I}, 0},
    {"TAN", 61, 1, nullptr, NU, {NU}, 0},
    {"TIMESTAMPADD", 62, 3, nullptr, TS, {TX, I | NU, D | T | TS}, 0},
    {"TIMESTAMPDIFF", 63, 3, nullptr, I, {TX, D | T | TS, D | T | TS}, 0},
    {"TRUNCATE", 64, 2, nullptr, NU, {NU, I}, 0},
    {"UCASE", 65, 1, nullptr, S, {S}, 0},
    {"UPPER", 65, 1, nullptr, S, {S}, 0},
    {"USER", 66, 0, nullptr, S, {}, 0},
    {"VAL", 71, 1, nullptr, NU, {S}, 0},
    {"WEEK", 67, 1, nullptr, I, {D | TS}, 0},
    {"WEEKDAY", 20, 1, nullptr, I, {D | TS}, 0},
    {"YEAR", 68, 1, nullptr, I, {S | D | TS}, 0},
};

// Searched by name only when the caller of sql92_get_function_id passes a nonzero scalar. It goes
// through the same binary search as the main table, so it needs the same upper-case order.
const FUNCTION scalar_functions[] = {
    {"BIT_LENGTH", SQL_SCALAR_BIT_LENGTH, 1, nullptr, I, {S}, 0},
    {"CHARACTER_LENGTH", SQL_SCALAR_CHAR_LENGTH, 1, nullptr, I, {S}, 0},
    {"CHAR_LENGTH", SQL_SCALAR_CHAR_LENGTH, 1, nullptr, I, {S}, 0},
    {"LOWER", SQL_SCALAR_LOWER, 1, nullptr, S, {S}, 0},
    {"OCTET_LENGTH", SQL_SCALAR_OCTET_LENGTH, 1, nullptr, I, {S}, 0},
    {"POSITION", SQL_SCALAR_POSITION, 2, nullptr, I, {C, C}, 0},
    {"SUBSTRING", SQL_SCALAR_SUBSTRING, 3, nullptr, S, {S, I, I}, 0},
    {"UPPER", SQL_SCALAR_UPPER, 1, nullptr, S, {S}, 0},
};

// Compares after upper-casing both sides, the order the tables are sorted in.
int upper_compare(const char* a, const char* b) {
    for (;; a++, b++) {
        // toupper is defined only for unsigned char values and EOF, so a plain char with its high
        // bit set has to be converted first.
        int ca = toupper(static_cast<unsigned char>(*a));
        int cb = toupper(static_cast<unsigned char>(*b));
        // The !ca test ends the loop when both names finish together. If only one finishes, its 0
        // differs from the other's character, so neither string is read past its terminator and
        // the shorter name sorts first: LOG before LOG10.
        if (ca != cb || !ca) return ca - cb;
    }
}

// Taking the table by reference lets N come from the array itself, so adding a row needs no
// separate count to be updated.
template <size_t N>
const FUNCTION* find(const FUNCTION (&table)[N], const char* name) {
    // The candidates are the half-open range from lo up to but not including hi. Each step either
    // returns or shrinks it, as mid is dropped from both halves, and an empty range means the name
    // is absent.
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = upper_compare(name, table[mid].name);
        if (c == 0) return &table[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

}  // namespace

// A null name gives the same answer as an unknown one. The two tables are never mixed: a name
// missing from the chosen table is not looked for in the other.
int sql92_get_function_id(const char* name, int scalar) {
    if (!name) return SQL_INVALID_FUNCTION;
    const FUNCTION* f = scalar ? find(scalar_functions, name) : find(functions, name);
    return f ? f->id : SQL_INVALID_FUNCTION;
}

// Searches the main table only. The returned entry is the shared constant one, so a caller that
// wants to record something in it needs its own copy, as copy_entry in the parser makes.
const FUNCTION* sql92_get_function_by_name(const char* name) {
    return name ? find(functions, name) : nullptr;
}

// A linear scan, because the tables are ordered by name and not by number. The first match wins,
// so 60 gives the MID row, whose third argument is optional, rather than SUBSTR or SUBSTRING.
const FUNCTION* sql92_get_function_info(int id) {
    for (const FUNCTION& f : functions)
        if (f.id == id) return &f;
    // Reached only when the main table has no such number, so a number present in both tables
    // would resolve to the main one.
    for (const FUNCTION& f : scalar_functions)
        if (f.id == id) return &f;
    return nullptr;
}

// The name of the first entry with the number, which need not be the spelling the statement used:
// a call written as UPPER has number 65 and comes back as UCASE.
const char* sql92_get_function_name(int id) {
    const FUNCTION* f = sql92_get_function_info(id);
    return f ? f->name : nullptr;
}

// The lower bound is the count of arguments not marked optional and the upper bound is argcount.
// LOCATE gives 2 to 3, RAND 0 to 1, ABS 1 to 1. f must not be null.
void sql92_function_entry_arg_range(const FUNCTION* f, int* low, int* high) {
    int lo = 0;
    // The second test keeps the index inside arglist, which has ten slots.
    for (int i = 0; i < f->argcount && i < 10; i++)
        if (!(f->arglist[i] & SQL_FUNC_ARG_OPTIONAL)) lo++;
    *low = lo;
    *high = f->argcount;
}

// Goes by number, so aliases share the range of the first entry with that number. For 60 that is
// MID, giving 2 to 3. An unknown number gives 0 to 0, which a caller can't tell from a function
// without arguments such as PI.
void sql92_get_function_arg_range(int id, int* low, int* high) {
    const FUNCTION* f = sql92_get_function_info(id);
    if (!f) {
        *low = *high = 0;
        return;
    }
    sql92_function_entry_arg_range(f, low, high);
}
