// Catalog functions: SQLTables, SQLColumns, SQLStatistics, SQLPrimaryKeys,
// SQLForeignKeys, SQLSpecialColumns, SQLProcedures, SQLProcedureColumns,
// SQLTablePrivileges, SQLColumnPrivileges and SQLGetTypeInfo, each with its
// wide form (the ODBC 2 names are the same).
//
// Every function has one frame: check the handle and the state, end the
// current execution and drop its parse, describe the function's fixed result
// columns in the IRD, hand the arguments to the engine's catalog query
// (engine/catalog.h), which reads every target's listing and orders the rows,
// and leave the statement with an open cursor (S5). The rows are then read
// with SQLFetch and SQLGetData like a query's.
//
// Asynchronous execution: the rows are all read before the call returns, so
// a catalog call on a statement with SQL_ATTR_ASYNC_ENABLE on completes at
// once and returns its final result.
#include "engine/catalog.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "odbc/desc.h"
#include "odbc/desc_results.h"
#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/statement.h"
#include "odbc/wide.h"
#include "sql/types.h"

namespace {

using engine::CatalogFunction;
using engine::CatalogRequest;
using Name = std::optional<std::string>;

// Copies text into the pool and throws when memory runs out, so describe_result can use the
// returned pointer without a check. The copy is freed with its pool, not on its own.
char* copy_text(MemHandle pool, const char* text) {
    char* out = cv_mem_strdup(pool, text);
    if (!out) throw std::bad_alloc();
    return out;
}

// The IRD records of a catalog result.
int describe_result(Handle_Stmt* stmt, const engine::CatalogDefinition& def) {
    // Without an implementation row descriptor the function fails with -1 and posts nothing.
    Handle_Desc* ird = stmt->cur_imp_row;
    if (!ird) return -1;
    // Releasing the pool frees the old records and their names together. The pointer and the count
    // are cleared straight after, so a failure further down leaves an empty descriptor instead of
    // one that points into freed memory.
    if (ird->memhandle) cv_mem_release_handle(ird->memhandle);
    ird->fields = nullptr;
    ird->count = 0;
    ird->memhandle = cv_mem_alloc_handle(ird->root_mem_handle);
    // Records are numbered from 1 as in ODBC, with slot 0 kept in front of them, so a result of 5
    // columns takes 6 records.
    Desc_Field* fields =
        ird->memhandle ? static_cast<Desc_Field*>(cv_mem_alloc(
                             ird->memhandle, sizeof(Desc_Field) * size_t(def.column_count + 1)))
                       : nullptr;
    if (!fields) return POST_ERROR(stmt->error_header, SQL_ERROR_HY001), -1;
    // Starts at 0, unlike the loop below: slot 0 gets its type mark too, although no column is
    // described in it.
    for (int i = 0; i <= def.column_count; ++i) fields[i].type = T_HANDLE_204;
    for (int i = 1; i <= def.column_count; ++i) {
        // The definition's columns count from 0 and the records from 1, so record 1 describes
        // columns[0].
        const engine::TableDef& col = def.columns[i - 1];
        // Starts zeroed, because the lookup's return value is ignored and a field it does not set
        // must still have a defined value.
        ColumnDataType t{};
        (void)get_extended_type_info(&t, col.type);
        // The type alone does not give the width of a character column, so it comes from the
        // definition: a length of 128 becomes the display size, octet length, column size and
        // precision alike. Other types keep the sizes from the lookup.
        if (col.type == SQL_VARCHAR || col.type == SQL_CHAR) {
            t.display_size = col.length;
            t.octet_length = col.length;
            t.column_size = col.length;
            t.precision = col.length;
        }
        t.nullable = col.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
        t.updateable = SQL_ATTR_READONLY;
        Desc_Field& f = fields[i];
        describe_from_type(f, t, true);
        // Set after describe_from_type, so that the definition's length stands whatever that call
        // stored.
        if (col.type == SQL_VARCHAR || col.type == SQL_CHAR) f.length = col.length;
        // Name, label and base column name share one copy in the descriptor's pool. None of them
        // may be freed or changed separately.
        f.name = copy_text(ird->memhandle, col.name);
        f.label = f.name;
        f.base_column_name = f.name;
        f.unnamed = SQL_NAMED;
        f.column_needed = 1;
    }
    // The records are attached only when all of them are complete. If copy_text throws halfway,
    // the descriptor still shows no columns.
    ird->fields = fields;
    ird->count = static_cast<short>(def.column_count);
    ird->populated = 1;
    return 0;
}

// The frame after the arguments are read.
SQLRETURN run_catalog(Handle_Stmt* stmt, CatalogRequest& request) {
    const engine::CatalogDefinition& def = engine::catalog_definition(request.function);
    // The same identifier is used for the check before the work and for the transition after it,
    // and names_call gives it to begin_stmt_call as well.
    const int function = def.identifier;
    // Comes first because everything after it is destructive: a call refused in this state leaves
    // the current execution and its parse untouched.
    if (stmt_state_transition(0, stmt, function) != 0) return SQL_ERROR;
    // From here on the earlier query is gone, even if the catalog call fails later.
    odbc::release_exec(stmt);
    odbc::discard_parse(stmt);
    // Undoes a started call: it releases the execution, empties the descriptor so that no columns
    // of a failed call remain, and reports the failure to the state machine. The early return
    // above must not use it, because nothing has been changed at that point.
    auto fail = [&] {
        odbc::release_exec(stmt);
        empty_ird(stmt);
        (void)stmt_state_transition(1, stmt, function, 0);
        return static_cast<SQLRETURN>(SQL_ERROR);
    };
    if (describe_result(stmt, def) != 0) return fail();
    // Without an environment, version 3 is assumed. The engine is told only 2 or 3:
    // SQL_OV_ODBC3_80, which is 380, becomes 3, and SQL_OV_ODBC2 stays 2.
    const int version = stmt->env ? stmt->env->odbc_version : 3;
    request.odbc_version = version >= static_cast<int>(SQL_OV_ODBC3) ? 3 : 2;
    engine::Statement& es = odbc::engine_statement(stmt);
    // Clears the count left by an earlier statement before the query runs.
    stmt->row_count = 0;
    const int rc = es.query_catalog(request);
    // A negative code is a failure, 1 means success with diagnostics to read, and other codes are
    // plain success.
    if (rc < 0) return fail();
    if (stmt_state_transition(1, stmt, function, 1) != 0) {
        odbc::release_exec(stmt);
        return SQL_ERROR;
    }
    return rc == 1 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// A narrow name argument; false after posting HY090 for a bad length.
bool narrow(Handle_Stmt* stmt, const SQLCHAR* text, SQLSMALLINT length, Name& out) {
    // Cleared first, so a null pointer leaves the name absent. That differs from an empty string,
    // which is a present name of length zero. The null test precedes the length tests, so a null
    // name is accepted with any length.
    out.reset();
    if (!text) return true;
    // SQL_NTS is itself negative (-3), so it has to be handled before the test for negative
    // lengths.
    if (length == SQL_NTS) {
        out.emplace(reinterpret_cast<const char*>(text));
        return true;
    }
    if (length < 0) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
        return false;
    }
    // Takes exactly length bytes and needs no terminator: "Contacts" with length 4 gives "Cont",
    // and length 0 gives an empty name.
    out.emplace(reinterpret_cast<const char*>(text), size_t(length));
    return true;
}

// The wide counterpart of narrow, with the same signature so that names_call can take either one.
// It keeps the same rules: null means absent, and a negative length other than SQL_NTS posts
// HY090.
bool wide(Handle_Stmt* stmt, const SQLWCHAR* text, SQLSMALLINT length, Name& out) {
    out.reset();
    if (!text) return true;
    if (length < 0 && length != SQL_NTS) {
        (void)POST_ERROR(stmt->error_header, SQL_ERROR_HY090);
        return false;
    }
    // The converter takes the length by pointer, so it gets a local copy.
    SQLSMALLINT n = length;
    out = to_c_string_s(text, &n);
    return true;
}

// Runs body(stmt) within the statement frame of function.
template <typename Body>
SQLRETURN on_stmt(SQLHSTMT handle, int function, Body&& body) {
    Handle_Stmt* stmt = as_stmt(handle);
    if (!stmt) return SQL_INVALID_HANDLE;
    return guarded(stmt->error_header, [&]() -> SQLRETURN {
        SQLRETURN rc;
        // A true result means that the statement is busy with an asynchronous operation and rc
        // already holds the answer. body then does not run, so neither the names nor the current
        // result are touched.
        if (begin_stmt_call(stmt, function, &rc)) return rc;
        return body(stmt);
    });
}

// A catalog call whose name arguments are (text, length) pairs of character
// type Ch, converted by read.
template <typename Ch, typename Read>
SQLRETURN names_call(SQLHSTMT handle, CatalogFunction f, Read read,
                     std::initializer_list<std::pair<Ch*, SQLSMALLINT>> names,
                     CatalogRequest request = {}) {
    // request is this call's own copy, holding any numeric arguments the entry point has set. The
    // function and the names are filled in here.
    request.function = f;
    // The names are converted inside the frame, after the diagnostics have been reset; an HY090
    // posted earlier would be wiped. The list is read by reference, which holds because the body
    // runs before names_call returns.
    return on_stmt(handle, engine::catalog_definition(f).identifier, [&](Handle_Stmt* stmt) {
        int i = 0;
        for (const auto& [text, length] : names) {
            // Names fill the request's slots in the order given, so an entry point's argument
            // order decides their meaning. The first bad length ends the call before run_catalog,
            // and the current execution survives.
            if (!read(stmt, text, length, request.names[i++]))
                return static_cast<SQLRETURN>(SQL_ERROR);
        }
        return run_catalog(stmt, request);
    });
}

template <typename Ch>
using Pairs = std::initializer_list<std::pair<Ch*, SQLSMALLINT>>;

}  // namespace

// Gives code outside this file the same descriptor setup without the state checks or the query. It
// returns 0 on success and -1 on failure, and replaces whatever the descriptor held.
int describe_fixed_result(Handle_Stmt* stmt, const engine::CatalogDefinition& def) {
    return describe_result(stmt, def);
}

// ---------------------------------------------------------------------------
// Exported entry points.

extern "C" {

SQLRETURN SQL_API SQLTables(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                            SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3, SQLCHAR* type,
                            SQLSMALLINT n4) {
    // The fourth slot holds the table type here, whereas the column functions put a column name
    // there. The character type is spelled out because it cannot be deduced from a braced list.
    return names_call<SQLCHAR>(h, CatalogFunction::TABLES, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}, {type, n4}});
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                             SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3, SQLWCHAR* type,
                             SQLSMALLINT n4) {
    // Differs from the narrow form only in the character type and the converter; the request that
    // results has the same layout.
    return names_call<SQLWCHAR>(h, CatalogFunction::TABLES, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}, {type, n4}});
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                             SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3, SQLCHAR* column,
                             SQLSMALLINT n4) {
    // A null argument reaches the engine as an absent name, not as an empty one.
    return names_call<SQLCHAR>(h, CatalogFunction::COLUMNS, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                              SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3, SQLWCHAR* column,
                              SQLSMALLINT n4) {
    return names_call<SQLWCHAR>(h, CatalogFunction::COLUMNS, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                      SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3,
                                      SQLCHAR* column, SQLSMALLINT n4) {
    return names_call<SQLCHAR>(h, CatalogFunction::COLUMN_PRIVILEGES, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                       SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3,
                                       SQLWCHAR* column, SQLSMALLINT n4) {
    return names_call<SQLWCHAR>(h, CatalogFunction::COLUMN_PRIVILEGES, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                     SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3) {
    // Only three names are given, so the request's further name slots stay as they were
    // initialised.
    return names_call<SQLCHAR>(h, CatalogFunction::TABLE_PRIVILEGES, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}});
}

SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                      SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3) {
    return names_call<SQLWCHAR>(h, CatalogFunction::TABLE_PRIVILEGES, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}});
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                 SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3) {
    return names_call<SQLCHAR>(h, CatalogFunction::PRIMARY_KEYS, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}});
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                  SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3) {
    return names_call<SQLWCHAR>(h, CatalogFunction::PRIMARY_KEYS, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}});
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT h, SQLCHAR* pkcat, SQLSMALLINT n1, SQLCHAR* pkschem,
                                 SQLSMALLINT n2, SQLCHAR* pktable, SQLSMALLINT n3, SQLCHAR* fkcat,
                                 SQLSMALLINT n4, SQLCHAR* fkschem, SQLSMALLINT n5, SQLCHAR* fktable,
                                 SQLSMALLINT n6) {
    // The primary key table's three names come first and the foreign key table's follow, in slots
    // 0 to 2 and 3 to 5. Swapping the groups would compile and reverse the question being asked.
    return names_call<SQLCHAR>(
        h, CatalogFunction::FOREIGN_KEYS, narrow,
        {{pkcat, n1}, {pkschem, n2}, {pktable, n3}, {fkcat, n4}, {fkschem, n5}, {fktable, n6}});
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT h, SQLWCHAR* pkcat, SQLSMALLINT n1, SQLWCHAR* pkschem,
                                  SQLSMALLINT n2, SQLWCHAR* pktable, SQLSMALLINT n3,
                                  SQLWCHAR* fkcat, SQLSMALLINT n4, SQLWCHAR* fkschem,
                                  SQLSMALLINT n5, SQLWCHAR* fktable, SQLSMALLINT n6) {
    return names_call<SQLWCHAR>(
        h, CatalogFunction::FOREIGN_KEYS, wide,
        {{pkcat, n1}, {pkschem, n2}, {pktable, n3}, {fkcat, n4}, {fkschem, n5}, {fktable, n6}});
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT h, SQLUSMALLINT identifier_type, SQLCHAR* cat,
                                    SQLSMALLINT n1, SQLCHAR* schem, SQLSMALLINT n2, SQLCHAR* table,
                                    SQLSMALLINT n3, SQLUSMALLINT scope, SQLUSMALLINT nullable) {
    // The numeric arguments go into the request before the names are read. They are not checked
    // here but passed to the engine as given.
    CatalogRequest r;
    r.identifier_type = identifier_type;
    r.scope = scope;
    r.nullable = nullable;
    return names_call<SQLCHAR>(h, CatalogFunction::SPECIAL_COLUMNS, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}}, r);
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT h, SQLUSMALLINT identifier_type, SQLWCHAR* cat,
                                     SQLSMALLINT n1, SQLWCHAR* schem, SQLSMALLINT n2,
                                     SQLWCHAR* table, SQLSMALLINT n3, SQLUSMALLINT scope,
                                     SQLUSMALLINT nullable) {
    CatalogRequest r;
    r.identifier_type = identifier_type;
    r.scope = scope;
    r.nullable = nullable;
    return names_call<SQLWCHAR>(h, CatalogFunction::SPECIAL_COLUMNS, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}}, r);
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                SQLSMALLINT n2, SQLCHAR* table, SQLSMALLINT n3, SQLUSMALLINT unique,
                                SQLUSMALLINT reserved) {
    // unique and reserved travel in the request as the application gave them; no value is refused
    // at this level.
    CatalogRequest r;
    r.unique = unique;
    r.reserved = reserved;
    return names_call<SQLCHAR>(h, CatalogFunction::STATISTICS, narrow,
                               {{cat, n1}, {schem, n2}, {table, n3}}, r);
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                 SQLSMALLINT n2, SQLWCHAR* table, SQLSMALLINT n3,
                                 SQLUSMALLINT unique, SQLUSMALLINT reserved) {
    CatalogRequest r;
    r.unique = unique;
    r.reserved = reserved;
    return names_call<SQLWCHAR>(h, CatalogFunction::STATISTICS, wide,
                                {{cat, n1}, {schem, n2}, {table, n3}}, r);
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                SQLSMALLINT n2, SQLCHAR* proc, SQLSMALLINT n3) {
    // The procedure name takes the third slot, where the table functions put the table name.
    return names_call<SQLCHAR>(h, CatalogFunction::PROCEDURES, narrow,
                               {{cat, n1}, {schem, n2}, {proc, n3}});
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                 SQLSMALLINT n2, SQLWCHAR* proc, SQLSMALLINT n3) {
    return names_call<SQLWCHAR>(h, CatalogFunction::PROCEDURES, wide,
                                {{cat, n1}, {schem, n2}, {proc, n3}});
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT h, SQLCHAR* cat, SQLSMALLINT n1, SQLCHAR* schem,
                                      SQLSMALLINT n2, SQLCHAR* proc, SQLSMALLINT n3,
                                      SQLCHAR* column, SQLSMALLINT n4) {
    // The procedure in slot 2 and the column in slot 3 are separate names, and either may be
    // absent.
    return names_call<SQLCHAR>(h, CatalogFunction::PROCEDURE_COLUMNS, narrow,
                               {{cat, n1}, {schem, n2}, {proc, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT h, SQLWCHAR* cat, SQLSMALLINT n1, SQLWCHAR* schem,
                                       SQLSMALLINT n2, SQLWCHAR* proc, SQLSMALLINT n3,
                                       SQLWCHAR* column, SQLSMALLINT n4) {
    return names_call<SQLWCHAR>(h, CatalogFunction::PROCEDURE_COLUMNS, wide,
                                {{cat, n1}, {schem, n2}, {proc, n3}, {column, n4}});
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT h, SQLSMALLINT data_type) {
    // The requested type is the only argument. With an empty name list the converter is never
    // called, and the request goes straight to run_catalog.
    CatalogRequest r;
    r.data_type = data_type;
    return names_call<SQLCHAR>(h, CatalogFunction::TYPE_INFO, narrow, {}, r);
}

// There is no text to convert, so this does the same work as the narrow form. The wide converter
// is passed only to satisfy the template.
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT h, SQLSMALLINT data_type) {
    CatalogRequest r;
    r.data_type = data_type;
    return names_call<SQLWCHAR>(h, CatalogFunction::TYPE_INFO, wide, {}, r);
}

}  // extern "C"
