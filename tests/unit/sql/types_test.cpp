// Type rules checked against tables of cases (types/*.txt): operator result
// types, described results with precision and scale, and the types and
// descriptions of whole expressions over a small catalogue of typed columns.
#include "sql/types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sql/sql92.h"

namespace {

// Runs the type rules over text files of cases and compares the outcome with what each line
// expects. The maps here turn the files' words into type and operator codes, lines_of supplies the
// lines with their numbers, and check_attributes compares trailing "key=value" words with a
// description. Operator cases call the promotion functions directly, while expression cases are
// parsed as a SELECT and typed through a callback that describes test columns. A failed comparison
// names the file, line number and text of its case.
const std::map<std::string, int> type_codes = {
    {"CHAR", 1},
    {"VARCHAR", 12},
    {"LONGVARCHAR", -1},
    {"WCHAR", -8},
    {"NUMERIC", 2},
    {"DECIMAL", 3},
    {"INTEGER", 4},
    {"SMALLINT", 5},
    {"FLOAT", 6},
    {"REAL", 7},
    {"DOUBLE", 8},
    {"BIGINT", -5},
    {"TINYINT", -6},
    {"BIT", -7},
    {"BINARY", -2},
    {"VARBINARY", -3},
    {"LONGVARBINARY", -4},
    {"DATE", 9},
    {"TIME", 10},
    {"TIMESTAMP", 11},
    {"TYPE_DATE", 91},
    {"TYPE_TIME", 92},
    {"TYPE_TIMESTAMP", 93},
    {"INTERVAL_YEAR", 101},
    {"INTERVAL_MONTH", 102},
    {"INTERVAL_DAY", 103},
    {"INTERVAL_HOUR", 104},
    {"INTERVAL_MINUTE", 105},
    {"INTERVAL_SECOND", 106},
    {"INTERVAL_YEAR_TO_MONTH", 107},
    {"INTERVAL_DAY_TO_HOUR", 108},
    {"INTERVAL_DAY_TO_MINUTE", 109},
    {"INTERVAL_DAY_TO_SECOND", 110},
    {"INTERVAL_HOUR_TO_MINUTE", 111},
    {"INTERVAL_HOUR_TO_SECOND", 112},
    {"INTERVAL_MINUTE_TO_SECOND", 113},
    {"CONFLICT", TYPE_CONFLICT},
    {"CONDITION", TYPE_CONDITION},
    {"NULL", TYPE_NULL},
    {"NONE", TYPE_NONE},
};

// "-" stands for the binary operator only; the unary minus is recognised by the number of words on
// its line.
const std::map<std::string, int> operators = {
    {"+", OPERATOR_PLUS}, {"-", OPERATOR_MINUS}, {"||", OPERATOR_CONCAT}, {"*", OPERATOR_MULT},
    {"/", OPERATOR_DIV},  {"<", OPERATOR_LT},    {">", OPERATOR_GT},      {">=", OPERATOR_GTE},
    {"<=", OPERATOR_LTE}, {"=", OPERATOR_EQ},    {"<>", OPERATOR_NE},
};

// The failure is recorded with EXPECT because an ASSERT cannot be used in a function that returns
// a value. The 0 returned for an unknown name lets the remaining cases run.
int code(const std::string& name) {
    auto it = type_codes.find(name);
    EXPECT_NE(it, type_codes.end()) << "unknown type " << name;
    return it == type_codes.end() ? 0 : it->second;
}

// The case files lie in a "types" directory beside the golden one, hence parent_path. With
// CV_SOURCE_DIR set to /src, "promotion.txt" becomes /src/tests/unit/sql/types/promotion.txt. The
// golden path must not end in a slash, since parent_path would then strip only the slash.
std::filesystem::path case_file(const char* name) {
    std::filesystem::path dir = CV_SQL_GOLDEN_DIR;
    if (const char* src = getenv("CV_SOURCE_DIR"))
        dir = std::filesystem::path(src) / "tests/unit/sql/golden";
    return dir.parent_path() / "types" / name;
}

// Non-comment lines of a case file with their line numbers.
std::vector<std::pair<int, std::string>> lines_of(const char* name) {
    std::vector<std::pair<int, std::string>> out;
    std::ifstream in(case_file(name));
    EXPECT_TRUE(in.good()) << case_file(name);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Comments and empty lines are counted too, so that n matches the line number an editor
        // shows.
        n++;
        if (!line.empty() && line[0] != '#') out.emplace_back(n, line);
    }
    return out;
}

// Checks "o=.. d=.. p=.. s=.. lp=.. dt=.." attributes against a description.
void check_attributes(std::istringstream& rest, const ColumnDataType& d, const std::string& where) {
    std::string attr;
    while (rest >> attr) {
        auto eq = attr.find('=');
        std::string key = attr.substr(0, eq), value = attr.substr(eq + 1);
        // "dt" is the one attribute whose value is a type name; the others are integers. It is
        // compared with the concise type.
        if (key == "dt") {
            EXPECT_EQ(d.concise_type, code(value)) << where;
            continue;
        }
        int v = std::stoi(value);
        // An unknown key selects -12345, which makes the comparison fail instead of passing
        // unnoticed.
        int actual = key == "o"    ? d.octet_length
                     : key == "d"  ? d.display_size
                     : key == "p"  ? d.precision
                     : key == "s"  ? d.scale
                     : key == "lp" ? d.interval_leading_precision
                                   : -12345;
        EXPECT_EQ(actual, v) << where << " attribute " << key;
    }
}

TEST(TypeRules, OperatorResultTypes) {
    auto cases = lines_of("promotion.txt");
    // A minimum number of cases keeps a truncated file from passing merely because little was
    // compared.
    EXPECT_GT(cases.size(), 100u);
    for (auto& [n, line] : cases) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        std::string where = "promotion.txt:" + std::to_string(n) + ": " + line;
        if (w.size() == 4) {  // - R -> X
            // A unary minus has no left operand, so TYPE_CONFLICT is passed in its place.
            EXPECT_EQ(promote_operation_type(TYPE_CONFLICT, code(w[1]), OPERATOR_UMINUS),
                      code(w[3]))
                << where;
        } else {
            // The line must read "L op R -> X"; the assertion stops the test before w[4] is read
            // from a shorter one.
            ASSERT_EQ(w.size(), 5u) << where;
            EXPECT_EQ(promote_operation_type(code(w[0]), code(w[2]), operators.at(w[1])),
                      code(w[4]))
                << where;
        }
    }
}

// "NUMERIC(10,2)" or "INTERVAL_DAY[3]" or "INTEGER".
ColumnDataType described(const std::string& spec) {
    ColumnDataType d{};
    // Without a bracket find_first_of gives npos and the whole text is the name. The type's
    // defaults are loaded first, so whatever the brackets do not mention keeps its default.
    std::string name = spec.substr(0, spec.find_first_of("(["));
    EXPECT_EQ(get_extended_type_info(&d, code(name)), 0) << spec;
    if (auto p = spec.find('('); p != std::string::npos) {
        // stoi stops at the first character that is not a digit: for "NUMERIC(10,2)" it reads 10
        // from "10,2)" and then 2 from "2)". The round brackets need both numbers, as the scale is
        // looked up by its comma.
        d.precision = std::stoi(spec.substr(p + 1));
        d.scale = std::stoi(spec.substr(spec.find(',') + 1));
    }
    if (auto p = spec.find('['); p != std::string::npos)
        d.interval_leading_precision = std::stoi(spec.substr(p + 1));
    return d;
}

TEST(TypeRules, DescribedResults) {
    for (auto& [n, line] : lines_of("described.txt")) {
        std::istringstream in(line);
        std::string l, op, r, arrow, result;
        in >> l >> op >> r >> arrow >> result;
        std::string where = "described.txt:" + std::to_string(n) + ": " + line;
        ColumnDataType lc = described(l), rc = described(r), out{};
        EXPECT_EQ(promote_operation(&lc, &rc, operators.at(op), &out), code(result)) << where;
        // A comparison yields TYPE_CONDITION as its return value only, so the concise type is not
        // compared for it.
        if (code(result) != TYPE_CONDITION) {
            EXPECT_EQ(out.concise_type, code(result)) << where;
        }
        // The stream stands just behind the result type here, so only the attributes are left to
        // read.
        check_attributes(in, out, where);
    }
}

TEST(TypeRules, DefaultDescriptions) {
    ColumnDataType d{};
    EXPECT_EQ(get_extended_type_info(&d, SQL_REAL), 0);
    EXPECT_EQ(d.type, 6);
    EXPECT_STREQ(d.type_name, "REAL");
    EXPECT_EQ(get_extended_type_info(&d, SQL_BINARY), 0);
    EXPECT_EQ(d.unsig, 255);
    EXPECT_STREQ(d.literal_prefix, "0x");
    // Code 113 is described in two parts, type 10 with interval code 13, while its field names
    // appear in the literal suffix.
    EXPECT_EQ(get_extended_type_info(&d, 113), 0);
    EXPECT_STREQ(d.literal_suffix, "MINUTE TO SECOND}");
    EXPECT_EQ(d.display_size, 12);
    EXPECT_EQ(d.type, 10);
    EXPECT_EQ(d.interval_code, 13);
    // A marker value shows that a call with an unknown code returns -1 and leaves the precision as
    // it was.
    d.precision = 77;
    EXPECT_EQ(get_extended_type_info(&d, 99), -1);
    EXPECT_EQ(d.precision, 77);
    int with_record = 0;
    for (int t = -20; t < 120; t++) with_record += get_extended_type_info(&d, t) == 0;
    // The loop tries the 140 codes from -20 to 119. type_codes spells out 36 numbers, so 38 is not
    // simply the size of that table.
    EXPECT_EQ(with_record, 38);
}

// A catalogue of one column per type, named after it.
bool describe_test_column(void*, const ColumnName* c, ColumnDataType* out) {
    static const std::map<std::string, std::string> columns = {
        {"C_CHAR10", "CHAR"},     {"C_VARCHAR10", "VARCHAR"},  {"C_LONGVARCHAR", "LONGVARCHAR"},
        {"C_INTEGER", "INTEGER"}, {"C_SMALLINT", "SMALLINT"},  {"C_REAL", "REAL"},
        {"C_DOUBLE", "DOUBLE"},   {"C_NUMERIC102", "NUMERIC"}, {"C_NUMERIC51", "NUMERIC"},
        {"C_DATE", "TYPE_DATE"},  {"C_TIME", "TYPE_TIME"},     {"C_TIMESTAMP", "TYPE_TIMESTAMP"},
        {"C_BINARY4", "BINARY"},  {"C_IDAY", "INTERVAL_DAY"},  {"C_IYEAR", "INTERVAL_YEAR"},
    };
    // The match is exact, so columns are found under their upper-case names; returning false tells
    // the caller that there is no such column.
    auto it = columns.find(c->column_name->value);
    if (it == columns.end()) return false;
    get_extended_type_info(out, code(it->second));
    if (it->first == "C_CHAR10" || it->first == "C_VARCHAR10")
        out->octet_length = out->display_size = 10;
    if (it->first == "C_NUMERIC102") out->precision = 10, out->scale = 2;
    if (it->first == "C_NUMERIC51") out->precision = 5, out->scale = 1;
    // Binary data is displayed as two hexadecimal digits a byte, so 4 bytes need 8 characters.
    if (it->first == "C_BINARY4") out->octet_length = 4, out->display_size = 8;
    return true;
}

TEST(TypeRules, ExpressionTypesAndDescriptions) {
    auto cases = lines_of("expressions.txt");
    EXPECT_GT(cases.size(), 60u);
    for (auto& [n, line] : cases) {
        std::string where = "expressions.txt:" + std::to_string(n) + ": " + line;
        auto arrow = line.find(" => ");
        ASSERT_NE(arrow, std::string::npos) << where;
        // An expression cannot be parsed alone, so it becomes the only item of a SELECT and is
        // fetched back out of the tree below.
        std::string sql = "SELECT " + line.substr(0, arrow) + " FROM t";
        std::string expected = line.substr(arrow + 4);

        MemHandle root = cv_mem_alloc_handle(nullptr);
        PARSEHANDLE p = sql92_alloc_handle(root);
        ASSERT_EQ(sql92_parse(p, sql.data(), 0, nullptr), SQL92_OK)
            << where << ": " << sql92_geterror(p);
        auto* stmt = static_cast<SelectStmt*>(ListEnumerate(p->sql_tree->list, 0));
        auto* item = static_cast<SelectSublist*>(
            ListEnumerate(stmt->query_expression->qspec->prolog->select_list->list, 0));

        // A new context for each case keeps a message from an earlier case out of this one.
        TypeContext ctx;
        ctx.describe_column = describe_test_column;
        int t = expression_type(item->expr, &ctx);
        // "! message" expects a conflict; substr(2) drops the mark and the space after it.
        if (expected[0] == '!') {
            EXPECT_EQ(t, TYPE_CONFLICT) << where;
            EXPECT_EQ(std::string(ctx.message ? ctx.message : "(none)"), expected.substr(2))
                << where;
        } else {
            std::istringstream in(expected);
            std::string type;
            in >> type;
            EXPECT_EQ(t, code(type)) << where << (ctx.message ? ctx.message : "");
            ColumnDataType d{};
            extract_extended_type(item->expr, &ctx, &d);
            // By default the description must agree with the type found. A "dt=" attribute
            // replaces this check, and t > 0 also leaves out types with negative codes, such as
            // LONGVARCHAR at -1.
            if (expected.find("dt=") == std::string::npos && t > 0 && t != TYPE_CONDITION &&
                t != TYPE_NULL) {
                EXPECT_EQ(d.concise_type, t) << where << " described type";
            }
            check_attributes(in, d, where);
        }
        // The parse handle was allocated from root, so it goes before root is released.
        sql92_free_handle(p);
        cv_mem_release_handle(root);
    }
}

}  // namespace
