// The Xero table catalogue: the fixed schema the backend presents.
//
// Every table is a static description (table_info) of one API collection, of
// one repeated child list inside each record of a collection, or of a report;
// every column is a static description (column_info) of one XML element of
// the replies. Nothing is discovered at run time. The descriptions live in one
// array, table_names (catalogue_tables.cpp, composed at compile time from
// shared column groups), ended by an entry whose name is null; its order is
// the order of every catalog listing. Flags are typed: TableFlags on a table,
// ColumnFlags on a column.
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
#include <cstdint>
#include <type_traits>

// Flag bits of a table description and of a column description. Some bits
// carry one name on both (FLG_LVL1, FLG_POFFSET) with different meanings, and
// FLG_PAGE (table) shares its value with FLG_INDEX (column): the two sets are
// distinct types, so a table flag cannot be tested on a column or the other
// way round. The values are those of the published schema.
enum class TableFlag : std::uint32_t {
    FLG_LVL1 = 0x00000002,         // child table: one row per child element
    FLG_PAGE = 0x00000040,         // read in pages of 100
    FLG_PUT = 0x00000080,          // updates sent with PUT
    FLG_REFETCH = 0x00000100,      // each listed record is fetched again by id
    FLG_POFFSET = 0x00001000,      // read by offset
    FLG_REPORT = 0x00002000,       // report or special table
    FLG_NOHEADER = 0x00200000,     // report without header rows
    FLG_UPDATE = 0x00800000,       // updates allowed
    FLG_DELETE = 0x02000000,       // deletes allowed
    FLG_INSERT = 0x04000000,       // inserts allowed
    FLG_NOUP_FILTER = 0x08000000,  // updates posted to the collection
};

enum class ColumnFlag : std::uint32_t {
    FLG_COUNT = 0x00000001,       // number of elements matching the path
    FLG_LVL1 = 0x00000002,        // read from the child element
    FLG_NESTED = 0x00000004,      // path runs through a nested element
    FLG_FILTER = 0x00000008,      // record id, "= id" selects collection/id
    FLG_IGNORE = 0x00000010,      // conditions on it are not sent to Xero
    FLG_TSTAMP = 0x00000020,      // timestamp maintained by Xero
    FLG_INDEX = 0x00000040,       // key column, not nullable
    FLG_OFFSET = 0x00000200,      // position (from 1) of the child element
    FLG_JOFFSET = 0x00000400,     // the "offset" pseudo-column
    FLG_MAFTER = 0x00000800,      // the "ModifiedAfter" pseudo-column
    FLG_POFFSET = 0x00001000,     // offset of the next batch
    FLG_REPORT_HDR = 0x00004000,  // report layout roles ...
    FLG_RPT_LVL1 = 0x00008000,
    FLG_RPT_LVL2 = 0x00010000,
    FLG_REQUIRED = 0x00020000,  // report row filter
    FLG_PARAM = 0x00040000,     // report parameter named by the path
    FLG_TITLE = 0x00080000,
    FLG_RPT_LVL3 = 0x00100000,
    FLG_XML = 0x00400000,         // the element's XML itself
    FLG_NI_UPDATE = 0x01000000,   // changed apart from the rest
    FLG_STRIP_WRAP = 0x10000000,  // raw body of the API table
    FLG_HIST_EP = 0x20000000,     // History endpoint
    FLG_HIST_GUID = 0x40000000,   // History record id
};

// A set of flags of one kind. A single flag converts to a set; sets combine
// with | & ~ and test true when not empty; there is no conversion to or from
// int, and none between the two kinds.
template <class Flag>
class FlagSet {
  public:
    using Bits = std::underlying_type_t<Flag>;

    constexpr FlagSet() = default;
    constexpr FlagSet(Flag flag) : bits_(static_cast<Bits>(flag)) {}

    constexpr explicit operator bool() const { return bits_ != 0; }
    constexpr bool has(Flag flag) const { return (bits_ & static_cast<Bits>(flag)) != 0; }
    // The raw bits, for logging and dumps.
    constexpr Bits bits() const { return bits_; }

    friend constexpr FlagSet operator|(FlagSet a, FlagSet b) { return FlagSet(a.bits_ | b.bits_); }
    friend constexpr FlagSet operator&(FlagSet a, FlagSet b) { return FlagSet(a.bits_ & b.bits_); }
    friend constexpr FlagSet operator~(FlagSet a) { return FlagSet(static_cast<Bits>(~a.bits_)); }
    constexpr FlagSet& operator|=(FlagSet b) { return *this = *this | b; }
    constexpr FlagSet& operator&=(FlagSet b) { return *this = *this & b; }
    friend constexpr bool operator==(FlagSet, FlagSet) = default;

  private:
    constexpr explicit FlagSet(Bits bits) : bits_(bits) {}
    Bits bits_ = 0;
};

using TableFlags = FlagSet<TableFlag>;
using ColumnFlags = FlagSet<ColumnFlag>;

// Two single flags of a kind make a set of that kind (a set and a flag
// combine through the set's own operators).
constexpr TableFlags operator|(TableFlag a, TableFlag b) {
    return TableFlags(a) | b;
}
constexpr ColumnFlags operator|(ColumnFlag a, ColumnFlag b) {
    return ColumnFlags(a) | b;
}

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
    ColumnFlags flags;           // FLG_* column bits
    const char* column_xpath;    // path relative to the record (or child element)
    const char* report_heading;  // report column heading, null for other tables
};

struct table_info {
    const char* table_name;  // SQL name
    const char* xml;         // collection path relative to the API base URL
    int column_count;
    TableFlags flags;                  // FLG_* table bits
    const ::column_info* column_info;  // column_count entries, then a null name
    const char* row_xpath;             // absolute path of one record in a reply
    const char* level_1_xpath;         // child tables: path of the child elements
};

// The tables in listing order, then an entry whose name is null.
extern const table_info (&table_names)[XERO_TABLE_COUNT + 1];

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

// Whether Xero types the column's element as a Guid: a VARCHAR(36) whose
// element name ends in "ID" (the catalogue's convention for record ids).
// Xero's filter compares such elements only with Guid("...") literals.
bool column_is_guid(const column_info& column);

// Tables listed as VIEW (child, report and special tables) rather than TABLE.
bool table_is_view(const table_info* table);
