// The Xero table catalogue: the fixed schema the backend presents.
//
// Every table is a static description (table_info) of one API collection, of
// one repeated child list inside each record of a collection, or of a report;
// every column is a static description (column_info) of one XML element of
// the replies. Nothing is discovered at run time. The descriptions live in one
// declarative array, table_names (catalogue_tables.cpp), ended by an entry
// whose name is null; its order is the order of every catalog listing.
//
// Interface: find_table_info / find_column_info look names up without regard
// to case; table_key_count and column_is_key give the primary key, which is
// the set of FLG_INDEX columns provided the first column is one.
//
// Reading rows and writing them are driven by the same descriptions: the
// record path (row_xpath) selects the records of a reply, the child path
// (level_1_xpath) the child elements of a child table, and column_xpath the
// element a column reads or writes.
#pragma once

#include <cstddef>

// Flag bits. One set of values; some mean different things on tables and on
// columns (see the comments).
inline constexpr int FLG_COUNT = 0x00000001;    // column: number of elements matching the path
inline constexpr int FLG_LVL1 = 0x00000002;     // table: child table; column: from the child
inline constexpr int FLG_NESTED = 0x00000004;   // column: path runs through a nested element
inline constexpr int FLG_FILTER = 0x00000008;   // column: record id, "= id" selects collection/id
inline constexpr int FLG_IGNORE = 0x00000010;   // column: conditions on it are not sent to Xero
inline constexpr int FLG_TSTAMP = 0x00000020;   // column: timestamp maintained by Xero
inline constexpr int FLG_PAGE = 0x00000040;     // table: read in pages of 100
inline constexpr int FLG_INDEX = 0x00000040;    // column: key column, not nullable
inline constexpr int FLG_PUT = 0x00000080;      // table: updates sent with PUT
inline constexpr int FLG_REFETCH = 0x00000100;  // table: each listed record is fetched again by id
inline constexpr int FLG_OFFSET = 0x00000200;   // column: position (from 1) of the child element
inline constexpr int FLG_JOFFSET = 0x00000400;  // column: the "offset" pseudo-column
inline constexpr int FLG_MAFTER = 0x00000800;   // column: the "ModifiedAfter" pseudo-column
inline constexpr int FLG_POFFSET = 0x00001000;  // table: read by offset; column: next offset
inline constexpr int FLG_REPORT = 0x00002000;   // table: report or special table
inline constexpr int FLG_REPORT_HDR = 0x00004000;
inline constexpr int FLG_RPT_LVL1 = 0x00008000;
inline constexpr int FLG_RPT_LVL2 = 0x00010000;
inline constexpr int FLG_REQUIRED = 0x00020000;  // column: report row filter
inline constexpr int FLG_PARAM = 0x00040000;     // column: report parameter named by the path
inline constexpr int FLG_TITLE = 0x00080000;
inline constexpr int FLG_RPT_LVL3 = 0x00100000;
inline constexpr int FLG_NOHEADER = 0x00200000;     // table: report without header rows
inline constexpr int FLG_XML = 0x00400000;          // column: the element's XML itself
inline constexpr int FLG_UPDATE = 0x00800000;       // table: updates allowed
inline constexpr int FLG_NI_UPDATE = 0x01000000;    // column: changed apart from the rest
inline constexpr int FLG_DELETE = 0x02000000;       // table: deletes allowed
inline constexpr int FLG_INSERT = 0x04000000;       // table: inserts allowed
inline constexpr int FLG_NOUP_FILTER = 0x08000000;  // table: updates posted to the collection
inline constexpr int FLG_STRIP_WRAP = 0x10000000;   // column: raw body of the API table
inline constexpr int FLG_HIST_EP = 0x20000000;      // column: History endpoint
inline constexpr int FLG_HIST_GUID = 0x40000000;    // column: History record id

// Catalog and schema of every table.
inline constexpr const char* XERO_CATALOG = "XERO";
inline constexpr const char* XERO_SCHEMA = "DBO";

// Number of tables in table_names (without the terminating entry).
inline constexpr int XERO_TABLE_COUNT = 93;

// No table has more key columns than this.
inline constexpr int XERO_MAX_KEY_COLUMNS = 2;

struct column_info {
    const char* column_name;     // SQL name
    int type;                    // SQL type: 12, -1, 2, 4, 8, 91, 93, -6 or -4
    int length;                  // VARCHAR: maximum characters; NUMERIC: the scale; else 0
    int flags;                   // FLG_* column bits
    const char* column_xpath;    // path relative to the record (or child element)
    const char* report_heading;  // report column heading, null for other tables
};

struct table_info {
    const char* table_name;  // SQL name
    const char* xml;         // collection path relative to the API base URL
    int column_count;
    int flags;                         // FLG_* table bits
    const ::column_info* column_info;  // column_count entries, then a null name
    const char* row_xpath;             // absolute path of one record in a reply
    const char* level_1_xpath;         // child tables: path of the child elements
};

extern const table_info table_names[];

// The table of that name (ignoring case), or null.
const table_info* find_table_info(const char* name);
// Same, for a name given with a length (not NUL-terminated).
const table_info* find_table_info(const char* name, size_t length);

// The column of that name in the table (ignoring case), or null. When index
// is given it receives the column's 0-based position.
const column_info* find_column_info(const table_info* table, const char* name,
                                    int* index = nullptr);

// Primary key: the FLG_INDEX columns in column order when the first column
// is one of them; otherwise no key.
int table_key_count(const table_info* table);
bool column_is_key(const table_info* table, int index);
// 0-based position of the n-th (from 0) key column, or -1.
int table_key_column(const table_info* table, int n);

// Tables listed as VIEW (child, report and special tables) rather than TABLE.
bool table_is_view(const table_info* table);
