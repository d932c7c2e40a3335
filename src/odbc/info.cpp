// Driver information: SQLGetInfo's answer table and SQLGetFunctions.
//
// Every answer is a row of `info_answers`: a text, a 16-bit or a 32-bit
// number (bit masks included). Two texts come from the connection's attribute
// list (data source and user name). Neither call reaches the data access
// layer.
#include <cstdint>
#include <cstring>

#include "odbc/connattr.h"
#include "odbc/handles.h"

namespace {

// Answers an application's questions about the driver from constant tables compiled into the
// program. SQLGetInfo_ looks up the requested type with find_answer and switches on the row's
// kind, which decides how the answer is written into the caller's buffer and how its length is
// reported. SQLGetFunctions_ turns one list of function numbers into whichever of three output
// layouts the caller asked for. Both first ask the connection's state machine for permission, and
// both leave their errors in the connection's diagnostic header. The tables are never modified, so
// the calls share no other state.
enum class InfoKind { TEXT, TEXT_DSN, TEXT_UID, U16, U32, PASSTHROUGH };

// One row of the answer table. The kind decides which of the other fields counts: `number` for U16
// and U32, `text` for TEXT. The two connection texts and PASSTHROUGH use neither, since their
// answers are settled at call time.
struct InfoAnswer {
    SQLUSMALLINT type;
    InfoKind kind;
    uint32_t number;
    const char* text;
};

// The compiler joins these literals with nothing between them, so the comma ending one piece is
// what separates its last word from the first word of the next. Keep it when editing, or two
// keywords fuse into one.
constexpr const char* KEYWORDS =
    "ADD,ALL,ALTER,AND,ANY,AS,ASC,AUTHORIZATION, "
    "AUTO_INCREMENT,AVG,BETWEEN,BIGINT,BINARY,BIT,BIT_LENGTH,BOTH,BY,"
    "CASCADE,CASE,CAST,CHAR,CHARACTER,CHARACTER_LENGTH,CHAR_LENGTH,CHECK,COALESCE,COLUMN,"
    "COMMITCOUNT,CREATE,"
    "CURRENT,CURRENT_DATE,CURRENT_TIME,CURRENT_TIMESTAMP,CURRENT_USER,DATETIME,DAY,DEC,DECIMAL,"
    "DEFAULT,DELETE,"
    "DESC,DISTINCT,DOUBLE,DROP,ELSE,END,ESCAPE,EXISTS,FIRST,FLOAT,FOR,FOREIGN,FROM,FULL,GRANT,"
    "GROUP,HAVING,HOUR,"
    "IDENTITY,IN,INDEX,INNER,INSERT,INT,INTEGER,INTERVAL,INTO,IS,JOIN,KEY,LEADING,LEFT,LIKE,LONG,"
    "LONGBLOB,MAX,"
    "MEDIUMBLOB,MIDDLEINT,MIN,MINUTE,MONTH,NATURAL,NO,NOT,NULL,NULLIF,NUMERIC,OCTET_LENGTH,OF,ON,"
    "OPTION,OR,ORDER,"
    "OUTER,OVERLAPS,POSITION,PRECISION,PRIMARY,PRIVILEGES,PUBLIC,REAL,REFERENCES,REVOKE,RIGHT,"
    "ROLLBACK,SECOND,"
    "SELECT,SET,SMALLINT,SIGNED,SUBSTRING,SUM,TABLE,TEXT,THEN,TIME,TIMESTAMP,TINYBLOB,TINYINT,TO,"
    "TRAILING,TRIM,"
    "UNSIGNED,UNION,UNIQUE,UPDATE,UPPER,USER,USING,VALUE,VALUES,VARBINARY,VARCHAR,VARYING,VIEW,"
    "WHEN,WHERE,WITH,"
    "WORK,YEAR";

constexpr InfoAnswer T(SQLUSMALLINT type, const char* text) {
    return {type, InfoKind::TEXT, 0, text};
}
// Choosing H or W fixes how many bytes SQLGetInfo_ writes into the caller's buffer: two for H,
// four for W. The number is held in 32 bits but cut to 16 when answered, so a value above 65535
// does not belong in an H row.
constexpr InfoAnswer H(SQLUSMALLINT type, uint32_t n) {
    return {type, InfoKind::U16, n, nullptr};
}
constexpr InfoAnswer W(SQLUSMALLINT type, uint32_t n) {
    return {type, InfoKind::U32, n, nullptr};
}

// Information type that the unixODBC headers name SQL_ATTR_UNIXODBC_ENVATTR.
constexpr SQLUSMALLINT INFO_UNIXODBC_ENVATTR = 65003;

// Row order carries no meaning except for duplicates: the first row with a matching type wins and
// a later one is never reached. Several ODBC names are aliases for the same number, so compare
// values, not just names, before adding a row. A type without a row is refused with HY096.
const InfoAnswer info_answers[] = {
    // Texts.
    {SQL_DATA_SOURCE_NAME, InfoKind::TEXT_DSN, 0, nullptr},
    T(SQL_DRIVER_NAME, "libcv0.so"),
    T(SQL_DRIVER_VER, "01.01.0000"),
    T(SQL_ODBC_VER, "01.01.0000"),
    T(SQL_DBMS_VER, "01.01.0000"),
    T(SQL_SERVER_NAME, "Xero"),
    T(SQL_SEARCH_PATTERN_ESCAPE, "\\"),
    T(SQL_DATABASE_NAME, "QZ"),
    T(SQL_DBMS_NAME, "Corvane Ledgerlink Driver"),
    T(SQL_IDENTIFIER_QUOTE_CHAR, "\""),
    T(SQL_SCHEMA_TERM, "SCHEMA"),
    T(SQL_PROCEDURE_TERM, "QUERY"),
    T(SQL_CATALOG_NAME_SEPARATOR, "."),
    T(SQL_CATALOG_TERM, "DATABASE"),
    T(SQL_TABLE_TERM, "table"),
    {SQL_USER_NAME, InfoKind::TEXT_UID, 0, nullptr},
    T(SQL_DRIVER_ODBC_VER, "03.51"),
    T(SQL_KEYWORDS, KEYWORDS),
    T(SQL_SPECIAL_CHARACTERS, " $"),
    T(SQL_XOPEN_CLI_YEAR, "1994"),
    T(SQL_COLLATION_SEQ, "ISO 8859-1"),
    T(SQL_ACCESSIBLE_TABLES, "Y"),
    T(SQL_EXPRESSIONS_IN_ORDERBY, "Y"),
    T(SQL_MULT_RESULT_SETS, "Y"),
    T(SQL_OUTER_JOINS, "Y"),
    T(SQL_INTEGRITY, "Y"),
    T(SQL_COLUMN_ALIAS, "Y"),
    T(SQL_LIKE_ESCAPE_CLAUSE, "Y"),
    T(SQL_DESCRIBE_PARAMETER, "Y"),
    T(SQL_CATALOG_NAME, "Y"),
    T(SQL_ROW_UPDATES, "N"),
    T(SQL_ACCESSIBLE_PROCEDURES, "N"),
    T(SQL_PROCEDURES, "N"),
    T(SQL_DATA_SOURCE_READ_ONLY, "N"),
    T(SQL_MULTIPLE_ACTIVE_TXN, "N"),
    T(SQL_ORDER_BY_COLUMNS_IN_SELECT, "N"),
    T(SQL_MAX_ROW_SIZE_INCLUDES_LONG, "N"),
    T(SQL_NEED_LONG_DATA_LEN, "N"),
    // 16-bit numbers.
    H(SQL_MAX_DRIVER_CONNECTIONS, 0),
    H(SQL_MAX_CONCURRENT_ACTIVITIES, 0),
    H(SQL_ODBC_SAG_CLI_CONFORMANCE, SQL_OSCC_NOT_COMPLIANT),
    H(SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL),
    H(SQL_MAX_PROCEDURE_NAME_LEN, 0),
    H(SQL_FILE_USAGE, SQL_FILE_NOT_SUPPORTED),
    H(SQL_NULL_COLLATION, SQL_NC_HIGH),
    H(SQL_MAX_COLUMNS_IN_GROUP_BY, 0),
    H(SQL_MAX_COLUMNS_IN_ORDER_BY, 0),
    H(SQL_MAX_COLUMNS_IN_SELECT, 0),
    H(SQL_MAX_COLUMNS_IN_TABLE, 0),
    H(SQL_MAX_TABLES_IN_SELECT, 0),
    H(SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL1),
    H(SQL_NON_NULLABLE_COLUMNS, SQL_NNC_NON_NULL),
    H(SQL_CATALOG_LOCATION, SQL_CL_START),
    H(SQL_ACTIVE_ENVIRONMENTS, 1),
    H(SQL_ODBC_SQL_CONFORMANCE, SQL_OSC_EXTENDED),
    H(SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_PRESERVE),
    H(SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_PRESERVE),
    H(SQL_CORRELATION_NAME, SQL_CN_ANY),
    H(SQL_TXN_CAPABLE, SQL_TC_DDL_COMMIT),
    H(SQL_GROUP_BY, SQL_GB_NO_RELATION),
    H(SQL_IDENTIFIER_CASE, SQL_IC_MIXED),
    H(SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_MIXED),
    H(SQL_MAX_COLUMNS_IN_INDEX, 10),
    H(SQL_MAX_CATALOG_NAME_LEN, 16),
    H(SQL_MAX_SCHEMA_NAME_LEN, 25),
    H(SQL_MAX_COLUMN_NAME_LEN, 64),
    H(SQL_MAX_CURSOR_NAME_LEN, 64),
    H(SQL_MAX_TABLE_NAME_LEN, 64),
    H(SQL_MAX_USER_NAME_LEN, 64),
    H(SQL_MAX_IDENTIFIER_LEN, 64),
    // 32-bit numbers.
    W(SQL_DRIVER_HLIB, 0),
    W(SQL_POSITIONED_STATEMENTS, 0),
    W(SQL_STATIC_SENSITIVITY, 0),
    W(SQL_ALTER_TABLE, 0),
    W(SQL_MAX_ROW_SIZE, 0),
    W(SQL_ALTER_DOMAIN, 0),
    W(SQL_BATCH_ROW_COUNT, 0),
    W(SQL_BATCH_SUPPORT, 0),
    W(SQL_CREATE_ASSERTION, 0),
    W(SQL_CREATE_CHARACTER_SET, 0),
    W(SQL_CREATE_COLLATION, 0),
    W(SQL_CREATE_DOMAIN, 0),
    W(SQL_CREATE_SCHEMA, 0),
    W(SQL_CREATE_TABLE, 0),
    W(SQL_CREATE_TRANSLATION, 0),
    W(SQL_CREATE_VIEW, 0),
    W(SQL_DROP_ASSERTION, 0),
    W(SQL_DROP_CHARACTER_SET, 0),
    W(SQL_DROP_COLLATION, 0),
    W(SQL_DROP_DOMAIN, 0),
    W(SQL_DROP_SCHEMA, 0),
    W(SQL_DROP_TABLE, 0),
    W(SQL_DROP_TRANSLATION, 0),
    W(SQL_DROP_VIEW, 0),
    W(SQL_INDEX_KEYWORDS, 0),
    W(SQL_STANDARD_CLI_CONFORMANCE, 0),
    W(SQL_DDL_INDEX, 0),
    W(SQL_CURSOR_SENSITIVITY, SQL_UNSPECIFIED),
    W(SQL_ASYNC_MODE, SQL_AM_NONE),
    W(SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 0),
    W(SQL_DEFAULT_TXN_ISOLATION, SQL_TXN_READ_UNCOMMITTED),
    W(SQL_SCHEMA_USAGE, SQL_SU_DML_STATEMENTS),
    W(SQL_CATALOG_USAGE, SQL_CU_DML_STATEMENTS),
    W(SQL_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY),
    W(SQL_ODBC_INTERFACE_CONFORMANCE, SQL_OIC_LEVEL1),
    W(SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH),
    W(SQL_PARAM_ARRAY_SELECTS, SQL_PAS_NO_BATCH),
    W(SQL_MAX_INDEX_SIZE, 83),
    W(INFO_UNIXODBC_ENVATTR, 127),
    W(SQL_MAX_CHAR_LITERAL_LEN, 255),
    W(SQL_MAX_BINARY_LITERAL_LEN, 255),
    W(SQL_MAX_STATEMENT_LEN, 65000),
    // 32-bit bit masks.
    W(SQL_FETCH_DIRECTION, 0xBF),
    W(SQL_SCROLL_CONCURRENCY, 0x0A),
    W(SQL_SCROLL_OPTIONS, 0x13),
    W(SQL_CONVERT_FUNCTIONS, 0x03),
    W(SQL_NUMERIC_FUNCTIONS, 0xFFFFFF),
    W(SQL_STRING_FUNCTIONS, 0xFFFFFF),
    W(SQL_SYSTEM_FUNCTIONS, 0x07),
    W(SQL_TIMEDATE_FUNCTIONS, 0x1FFFFF),
    W(SQL_CONVERT_BINARY, 0xFFFFFF),
    W(SQL_CONVERT_CHAR, 0xFFFFFF),
    W(SQL_CONVERT_LONGVARCHAR, 0xFFFFFF),
    W(SQL_CONVERT_VARBINARY, 0xFFFFFF),
    W(SQL_CONVERT_VARCHAR, 0xFFFFFF),
    W(SQL_CONVERT_LONGVARBINARY, 0xFFFFFF),
    W(SQL_CONVERT_WCHAR, 0xFFFFFF),
    W(SQL_CONVERT_WLONGVARCHAR, 0xFFFFFF),
    W(SQL_CONVERT_WVARCHAR, 0xFFFFFF),
    W(SQL_CONVERT_BIGINT, 0xFC7FFF),
    W(SQL_CONVERT_BIT, 0xFC7FFF),
    W(SQL_CONVERT_DECIMAL, 0xFC7FFF),
    W(SQL_CONVERT_DOUBLE, 0xFC7FFF),
    W(SQL_CONVERT_FLOAT, 0xFC7FFF),
    W(SQL_CONVERT_INTEGER, 0xFC7FFF),
    W(SQL_CONVERT_NUMERIC, 0xFC7FFF),
    W(SQL_CONVERT_REAL, 0xFC7FFF),
    W(SQL_CONVERT_SMALLINT, 0xFC7FFF),
    W(SQL_CONVERT_DATE, 0xE68F01),
    W(SQL_CONVERT_TIME, 0xE70F01),
    W(SQL_CONVERT_TIMESTAMP, 0xE78F01),
    W(SQL_CONVERT_TINYINT, 0xE46DFF),
    W(SQL_CONVERT_INTERVAL_DAY_TIME, 0xEC6F19),
    W(SQL_CONVERT_INTERVAL_YEAR_MONTH, 0xEC6F19),
    W(SQL_TXN_ISOLATION_OPTION, 0x03),
    W(SQL_LOCK_TYPES, 0x07),
    W(SQL_POS_OPERATIONS, 0x1F),
    W(SQL_GETDATA_EXTENSIONS, 0x0B),
    W(SQL_BOOKMARK_PERSISTENCE, 0x12),
    W(SQL_SUBQUERIES, 0x1F),
    W(SQL_UNION, 0x03),
    W(SQL_TIMEDATE_ADD_INTERVALS, 0x1FF),
    W(SQL_TIMEDATE_DIFF_INTERVALS, 0x1FF),
    W(SQL_OJ_CAPABILITIES, 0x7F),
    W(SQL_DATETIME_LITERALS, 0xFFFF),
    W(SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 0xFFC1),
    W(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0xFFC1),
    W(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, 0xFDC1),
    W(SQL_STATIC_CURSOR_ATTRIBUTES1, 0x124F),
    W(SQL_DYNAMIC_CURSOR_ATTRIBUTES2, 0x402B),
    W(SQL_KEYSET_CURSOR_ATTRIBUTES2, 0x402B),
    W(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, 0x03),
    W(SQL_STATIC_CURSOR_ATTRIBUTES2, 0x10001),
    W(SQL_INFO_SCHEMA_VIEWS, 0x4B6066),
    W(SQL_SQL92_DATETIME_FUNCTIONS, 0x07),
    W(SQL_SQL92_FOREIGN_KEY_DELETE_RULE, 0x0F),
    W(SQL_SQL92_FOREIGN_KEY_UPDATE_RULE, 0x0F),
    W(SQL_SQL92_GRANT, 0x1FF0),
    W(SQL_SQL92_NUMERIC_VALUE_FUNCTIONS, 0x3F),
    W(SQL_SQL92_PREDICATES, 0x3E87),
    W(SQL_SQL92_RELATIONAL_JOIN_OPERATORS, 0x3D8),
    W(SQL_SQL92_REVOKE, 0x7DA0),
    W(SQL_SQL92_ROW_VALUE_CONSTRUCTOR, 0x0F),
    W(SQL_SQL92_STRING_FUNCTIONS, 0xEF),
    W(SQL_SQL92_VALUE_EXPRESSIONS, 0x0F),
    W(SQL_AGGREGATE_FUNCTIONS, 0x7F),
    W(SQL_INSERT_STATEMENT, 0x07),
    // The caller's own statement handle comes back unchanged.
    {SQL_DRIVER_HSTMT, InfoKind::PASSTHROUGH, 0, nullptr},
};

// Linear search; the result points into the constant table, so it stays valid and nobody frees it.
// Null means the type has no row.
const InfoAnswer* find_answer(SQLUSMALLINT type) {
    for (const InfoAnswer& a : info_answers)
        if (a.type == type) return &a;
    return nullptr;
}

// The functions this driver reports as implemented.
constexpr int32_t supported_functions[] = {
    1001, 73,   3,    4,    72, 5,    1003, 6,    40,   7,    1004, 41,   8,    58,
    9,    1005, 11,   12,   59, 13,   1021, 60,   1006, 16,   1007, 17,   43,   1008,
    1009, 1010, 1011, 1012, 44, 45,   1014, 47,   61,   62,   63,   18,   67,   66,
    48,   49,   19,   65,   20, 1017, 1018, 1016, 21,   1019, 68,   1020, 52,   53,
    54,   1,    2,    51,   50, 46,   10,   14,   15,   69,   64,   42,   1002, 22,
};
// Catches an entry lost or added by accident when the list is edited. A deliberate change must
// update the 70 as well; a duplicate that replaces another number would go unnoticed.
static_assert(sizeof supported_functions / sizeof supported_functions[0] == 70);

}  // namespace

// Fills `value` with the answer and, where the pointers are given, sets `string_length` to its
// size in bytes and `is_string` to tell texts from numbers. `value`, `string_length` and
// `is_string` may each be null. `dbc` must already be a checked handle, as it is dereferenced here
// without a tag test.
SQLRETURN odbc::SQLGetInfo_(Handle_Dbc* dbc, SQLUSMALLINT info_type, SQLPOINTER value,
                            SQLSMALLINT buffer_length, SQLSMALLINT* string_length, int* is_string) {
    // Asks permission only (do_change 0), and no transition is applied afterwards, as reading
    // information leaves the connection state as it was. The type is passed along so that the
    // decision can depend on it. A refusal has already posted its diagnostic.
    if (dbc_state_transition(0, dbc, SQL_API_SQLGETINFO, info_type) != 0) return SQL_ERROR;
    const InfoAnswer* answer = find_answer(info_type);
    if (!answer) {
        SetReturnCode(dbc->error_header, SQL_ERROR);
        PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY096);
        return SQL_ERROR;
    }
    switch (answer->kind) {
        case InfoKind::TEXT:
        case InfoKind::TEXT_DSN:
        case InfoKind::TEXT_UID: {
            if (is_string) *is_string = 1;
            const char* text = answer->text;
            if (answer->kind == InfoKind::TEXT_DSN) text = connection_attribute(dbc, "DSN");
            if (answer->kind == InfoKind::TEXT_UID) text = connection_attribute(dbc, "UID");
            // An attribute that is absent from the connection's list is answered as an empty text
            // with length 0, not as an error.
            if (!text) text = "";
            // A negative length is an error only when there is a buffer to fill. With a null
            // `value` the call is a pure length query and the buffer length is ignored.
            if (buffer_length < 0 && value) {
                SetReturnCode(dbc->error_header, SQL_ERROR);
                PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY090);
                return SQL_ERROR;
            }
            size_t len = std::strlen(text);
            // Reports the full length without the terminator, before any truncation, so a caller
            // whose buffer was too small learns how much it needs: this value plus one.
            if (string_length) *string_length = static_cast<SQLSMALLINT>(len);
            if (!value) return SQL_SUCCESS;
            auto* out = static_cast<char*>(value);
            // Characters that fit beside the terminator. For the text "1994", a buffer of 5 gives
            // room 4 and the whole text is copied; a buffer of 4 gives room 3, so "199" is stored
            // and the call ends with 01004 while the reported length stays 4.
            size_t room = buffer_length > 0 ? static_cast<size_t>(buffer_length) - 1 : 0;
            // With a buffer length of 0 not even the terminator fits, so nothing is written. A
            // non-empty text then still counts as truncated below, because room is 0.
            if (buffer_length > 0) {
                size_t n = len < room ? len : room;
                std::memcpy(out, text, n);
                out[n] = 0;
            }
            if (len > room) {
                SetReturnCode(dbc->error_header, SQL_SUCCESS_WITH_INFO);
                PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_01004);
                return SQL_SUCCESS_WITH_INFO;
            }
            return SQL_SUCCESS;
        }
        case InfoKind::U16: {
            if (is_string) *is_string = 0;
            auto n = static_cast<SQLUSMALLINT>(answer->number);
            // Numbers ignore `buffer_length`: the caller must provide at least two bytes here, and
            // four in the U32 case. Copying bytes avoids assuming that the untyped pointer is
            // aligned.
            if (value) std::memcpy(value, &n, sizeof n);
            if (string_length) *string_length = sizeof n;
            return SQL_SUCCESS;
        }
        case InfoKind::U32: {
            if (is_string) *is_string = 0;
            auto n = static_cast<SQLUINTEGER>(answer->number);
            if (value) std::memcpy(value, &n, sizeof n);
            if (string_length) *string_length = sizeof n;
            return SQL_SUCCESS;
        }
        // `value` is deliberately left untouched: it already holds the handle the caller supplied,
        // and writing to it would destroy the answer.
        case InfoKind::PASSTHROUGH:
            if (is_string) *is_string = 0;
            if (string_length) *string_length = sizeof(SQLUINTEGER);
            return SQL_SUCCESS;
    }
    // Each case above returns, so this is reached only if a kind is added to the enumeration
    // without a case here.
    return SQL_ERROR;
}

// The space needed at `supported` depends on `function_id`: SQL_API_ODBC3_ALL_FUNCTIONS_SIZE
// elements for the ODBC 3 bitmap, 100 for the ODBC 2 array, and a single element for one function.
SQLRETURN odbc::SQLGetFunctions_(Handle_Dbc* dbc, SQLUSMALLINT function_id,
                                 SQLUSMALLINT* supported) {
    // Check and transition happen in one call (do_change 1), ahead of the argument check, so a
    // null `supported` is reported only when the state machine has accepted the call.
    if (dbc_state_transition(1, dbc, SQL_API_SQLGETFUNCTIONS) != 0) return SQL_ERROR;
    if (!supported) {
        SetReturnCode(dbc->error_header, SQL_ERROR);
        PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_HY009);
        return SQL_ERROR;
    }
    if (function_id == SQL_API_ODBC3_ALL_FUNCTIONS) {
        // The loop only sets bits, so the whole map must be zeroed first for unlisted functions to
        // read as unsupported.
        std::memset(supported, 0, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * sizeof(SQLUSMALLINT));
        // Sixteen functions share one element: the quotient picks the element and the remainder
        // the bit. Function 1021 gives 1021 / 16 = 63 and 1021 % 16 = 13, so bit 13 of element 63
        // is set.
        for (int32_t n : supported_functions)
            supported[n / 16] = static_cast<SQLUSMALLINT>(supported[n / 16] | (1u << (n % 16)));
    } else if (function_id == SQL_API_ALL_FUNCTIONS) {
        std::memset(supported, 0, 100 * sizeof(SQLUSMALLINT));
        // This layout has one element per function number, 0 to 99. Larger numbers such as 1001
        // must be skipped, because they would be written past the end of the caller's array.
        for (int32_t n : supported_functions)
            if (n <= 99) supported[n] = SQL_TRUE;
    } else {
        *supported = SQL_FALSE;
        // The answer starts as SQL_FALSE and changes only on a match, so an unknown number is a
        // valid question, not an error: 73 is listed and gives SQL_TRUE, 74 is not and stays
        // SQL_FALSE.
        for (int32_t n : supported_functions)
            if (n == function_id) *supported = SQL_TRUE;
    }
    return SQL_SUCCESS;
}
