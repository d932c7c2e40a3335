// Statement validation: name resolution, statement rules and type checks.
//
// One Validator runs per parse. Queries are validated in scopes: a scope is
// one query specification with the tables of its FROM clause (named tables,
// derived tables and the tables of joins, in FROM order), its select list
// and its enclosing scope. A column reference is looked up among the select
// list's aliases (outside the select list), then the scope's tables, then
// outwards. Errors post their diagnostic and throw ValidationFailed, which
// sql92_validate_parse catches: nothing after the failing point is checked.
//
// While it validates, each query gets its Exec_Select (tables, result
// columns with their types, aggregates, parameters, subquery, correlation
// and UNION links) and each other statement its exec node, all in the parse
// pool; which columns a query must fetch is settled when its statement is
// done, and the Exec_Header is made only when every statement validated.
#include "sql/validate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "sql/functions.h"
#include "sql/types.h"
#include "sql/walk.h"
#include "support/strbuf.h"

// Checks parsed statements against the catalog and builds the records that execution works from.
// sql92_validate_parse runs one Validator over the list, and statement picks the method for each
// node tag. A query passes through begin_query, table_reference, resolve with type_of, and
// finish_query; UPDATE and DELETE build an internal query and send it down the same path. The
// node, parameter list and query records of the current statement are shared members that run
// resets. finish_statement has to come last, because a column may be marked as used until the
// final clause is resolved. The tables looked up belong to the result and are freed here, also
// after a failed validation.
ValidateResult::~ValidateResult() {
    for (ValidatedTable* t : owned) delete t;
}

namespace {

// Carries no data, because the diagnostic has been posted by the time it is thrown.
struct ValidationFailed {};

constexpr const char* ORIGIN_VALIDATOR = "ODBC3.0";
constexpr const char* ORIGIN_ISO = "ISO 9075";

// One column a query produces.
struct OutputColumn {
    // Empty for an expression that has neither an alias nor a column name of its own.
    std::string name;
    const void* expr;  // null for a column taken whole from a table
    ColumnDataType type;
    SelectSublist* item;  // the select-list entry (made for the columns of a * expansion)
};

// The position of an entry in Scope::sources becomes the table_id of the column references bound
// to it and its index in table_array, so entries must not be moved or removed once columns are
// bound.
struct Source {
    ValidatedTable* table = nullptr;
    const TableName* name = nullptr;            // as written (null for a derived table)
    const Identifier* correlation = nullptr;    // correlation name, if any
    // Runs parallel to table->columns and is empty for a base table. An entry is null when the
    // derived table passes a base table's column on through a wildcard.
    std::vector<const void*> exprs;             // derived table: the expression behind each column
    int join_group = -1;                        // index of the outermost join holding it
    Exec_Select* sub_query = nullptr;           // a derived table's query
    const TableReference* reference = nullptr;  // overrides table->reference (internal queries)
};

// Lives on the stack of the method that validates the query. parent points into a caller's frame,
// so a scope must not be kept after that call returns.
struct Scope {
    Scope* parent = nullptr;
    std::vector<Source> sources;
    // Stays null until the whole select list has been validated; from then on its aliases can be
    // found.
    const List* select_list = nullptr;
    bool in_select_list = false;
    bool aggregates_allowed = false;
    bool correlated = false;
    bool in_having = false;     // HAVING and ORDER BY
    // Null for scopes that belong to no query, such as the values of an INSERT; columns,
    // parameters and aggregates are then not recorded in a query.
    Exec_Select* ex = nullptr;  // the query's execution record
    // While an ON condition is resolved: the sources it may use.
    const std::vector<int>* join_sources = nullptr;
};

// A name part that was not written reaches the catalog as null and not as an empty string.
const char* text(const Identifier* id) {
    return id ? id->value : nullptr;
}

// A null name equals nothing, not even another null.
bool same(const char* a, const char* b) {
    return a && b && string_compare(a, b) == 0;
}

// One object serves all statements of a parse. It keeps references to the catalog, the diagnostics
// and the result, which must outlive it. Failure is reported by exception throughout, so a method
// that returns has succeeded.
class Validator {
  public:
    Validator(PARSEHANDLE p, ValidateCatalog& catalog, ErrorHeader* diag, int odbc_version,
              ValidateResult* result)
        : p_(p), catalog_(catalog), diag_(diag), odbc_version_(odbc_version), result_(result) {}

    void statement(const void* stmt);

  private:
    PARSEHANDLE p_;
    ValidateCatalog& catalog_;
    ErrorHeader* diag_;
    int odbc_version_;
    ValidateResult* result_;
    ValidatedStatement* current_ = nullptr;
    std::string name_buffer_;
    // Of the statement being validated: its exec node, every parameter
    // marker met, and every query record made.
    void* exnode_ = nullptr;
    // A null LIST is the empty list; the first append creates it.
    LIST stmt_params_ = nullptr;
    // Holds subqueries, derived tables and internal queries as well as the outer ones, so
    // finish_statement can reach them without walking the tree.
    std::vector<Exec_Select*> built_;

    // ---- Execution records (parse memory) ----

    template <class T>
    T* make(int tag) {
        // The tag must belong to T, since the cast is not checked. Callers read lists and flags of
        // a new node before they set them, so they count on the node starting out zeroed.
        auto* n = static_cast<T*>(newNode(sizeof(T), tag, p_->mem_handle));
        if (!n) out_of_memory();
        return n;
    }

    template <class T>
    T* make_array(size_t n) {
        // Asks for at least one element, so a request for none still gives a pointer and null can
        // be taken to mean that memory ran out.
        auto* a = static_cast<T*>(cv_mem_alloc(p_->mem_handle, sizeof(T) * (n ? n : 1)));
        if (!a) out_of_memory();
        return a;
    }

    void append(LIST& list, void* data) {
        // ListAppend is judged by whether the list grew, since its return value alone does not
        // tell a failure. The caller's list is replaced only after that test, which is why it is
        // passed by reference.
        int before = ListCount(list);
        LIST l = ListAppend(data, list, p_->mem_handle);
        if (ListCount(l) == before) out_of_memory();
        list = l;
    }

    // Compares addresses, not contents. Two references to the same column are two nodes and both
    // count.
    static bool contains(LIST list, const void* data) {
        for (ListCell* c = ListFirst(list); c; c = ListNext(c))
            if (ListData(c) == data) return true;
        return false;
    }

    void append_once(LIST& list, void* data) {
        if (!contains(list, data)) append(list, data);
    }

    // Null stays null, so optional texts can be passed without a test.
    char* copy_text(const char* t) {
        if (!t) return nullptr;
        char* c = cv_mem_strdup(p_->mem_handle, t);
        if (!c) out_of_memory();
        return c;
    }

    // Missing parts become empty strings, and a part longer than its field is cut to fit.
    static void name_parts(DALTABLEINFO* info, const TableName* t) {
        auto put = [](char* dst, size_t n, const Identifier* id) {
            snprintf(dst, n, "%s", id ? id->value : "");
        };
        put(info->link, sizeof info->link, t->link);
        put(info->catalog, sizeof info->catalog, t->catalog);
        put(info->schema, sizeof info->schema, t->schema);
        put(info->name, sizeof info->name, t->name);
    }

    // ---- Diagnostics ----

    [[noreturn]] void post(const char* origin, const char* sqlstate, const std::string& message) {
        // Without a diagnostics header the failure still ends validation, just without a message.
        if (diag_) {
            SetReturnCode(diag_, SQL_ERROR);
            // The message goes in as an argument of %s and not as the format, because it may hold
            // names from the statement with a percent sign in them.
            PostError(diag_, SQL_ERROR_CLASS_ODBC, 0, 0, 0, 0, origin, sqlstate, "%s",
                      message.c_str());
        }
        throw ValidationFailed();
    }

    // Messages are cut at 511 characters.
    static std::string format(const char* fmt, va_list ap) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, ap);
        return buf;
    }

    // "General error %s", S1000.
    [[noreturn]] __attribute__((format(printf, 2, 3))) void general(const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        std::string m = format(fmt, ap);
        // va_end has to come before post, which leaves by exception and does not return here.
        va_end(ap);
        post(ORIGIN_VALIDATOR, "S1000", "General error " + m);
    }

    // Like general, but the caller chooses origin and state and no text is put in front. The
    // attribute counts the hidden this as the first argument, which is why the format is number 4.
    [[noreturn]] __attribute__((format(printf, 4, 5))) void distinct(const char* origin,
                                                                     const char* sqlstate,
                                                                     const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        std::string m = format(fmt, ap);
        va_end(ap);
        post(origin, sqlstate, m);
    }

    // Serves failures of the memory pool. Failures of new and of the standard containers arrive in
    // sql92_validate_parse as std::bad_alloc and are reported there with the same state and text.
    [[noreturn]] void out_of_memory() { post(ORIGIN_ISO, "HY001", "Memory allocation error"); }

    // ---- Names ----

    static std::string create_name(const TableName* t) {
        // The highest part that was written decides how many are printed, and gaps below it show
        // as empty: link L with table T gives L...T, catalog C with table T gives C..T.
        auto part = [](const Identifier* id) { return std::string(id ? id->value : ""); };
        if (t->link)
            return part(t->link) + "." + part(t->catalog) + "." + part(t->schema) + "." +
                   part(t->name);
        if (t->catalog) return part(t->catalog) + "." + part(t->schema) + "." + part(t->name);
        if (t->schema) return part(t->schema) + "." + part(t->name);
        return part(t->name);
    }

    void check_names(const TableName* t) {
        // Names may have up to 127 characters. The parts are tested from the link down, and the
        // first one that is too long is the one reported.
        auto too_long = [](const Identifier* id) { return id && strlen(id->value) >= 128; };
        if (too_long(t->link)) distinct(ORIGIN_VALIDATOR, "HY000", "Link name exceeds limit");
        if (too_long(t->catalog)) distinct(ORIGIN_VALIDATOR, "HY000", "Catalog name exceeds limit");
        if (too_long(t->schema)) distinct(ORIGIN_VALIDATOR, "HY000", "Schema name exceeds limit");
        if (too_long(t->name)) distinct(ORIGIN_VALIDATOR, "HY000", "Table name exceeds limit");
    }

    // Looks a table up; null when it does not exist and may not (CREATE).
    ValidatedTable* lookup_table(const TableName* t, bool must_exist = true) {
        check_names(t);
        // Each lookup makes a new record, so a table named twice in a statement has two sets of
        // used marks. It is handed to the result at once, so each throw below leaves it with an
        // owner.
        auto* vt = new ValidatedTable();
        result_->owned.push_back(vt);
        memset(&vt->info, 0, sizeof vt->info);
        int rc = catalog_.get_table_info(text(t->link), t->link ? t->link->quoted : 0,
                                         text(t->catalog), t->catalog ? t->catalog->quoted : 0,
                                         text(t->schema), t->schema ? t->schema->quoted : 0,
                                         text(t->name), t->name->quoted, &vt->info);
        if (rc == DAL_TABLE_NOT_FOUND) {
            // The record stays with the result but does not join the statement's tables. Any other
            // failure of the catalog still throws, even when the table need not exist.
            if (!must_exist) return nullptr;
            distinct(ORIGIN_ISO, "42S02", "Base table or view %s not found",
                     create_name(t).c_str());
        }
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO)
            throw ValidationFailed();  // already posted
        // A negative count is treated as no columns. One element more than needed is requested
        // below, so a table without columns still gets an array.
        int n = vt->info.column_count > 0 ? vt->info.column_count : 0;
        vt->columns = static_cast<DALCOLUMNINFO*>(
            cv_mem_alloc(p_->mem_handle, sizeof(DALCOLUMNINFO) * (n + 1)));
        if (!vt->columns) out_of_memory();
        if (n) {
            rc = catalog_.get_column_info(&vt->info, n, vt->columns);
            if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) throw ValidationFailed();
        }
        // Tables are listed in the order they are looked up. insert relies on this when it picks
        // out the tables of its query by position.
        if (current_) current_->tables.push_back(vt);
        return vt;
    }

    // A table written by INSERT, UPDATE or DELETE.
    ValidatedTable* target_table(const TableName* t) {
        ValidatedTable* vt = lookup_table(t);
        // Views share the lookup with tables and are told apart by this target number. The test
        // comes before the table is recorded as the target.
        if (vt->info.lower_mux == DAL_TARGET_VIEWS)
            distinct(ORIGIN_ISO, "HY000", "General error: %s", "Views are not updatable");
        current_->target = vt;
        return vt;
    }

    // Gives the zero-based index of the first match, or -1. This index is what
    // ColumnName::column_id holds after binding; it is not the column_id stored in the catalog's
    // description.
    static int find_column(const ValidatedTable* t, const char* name) {
        for (int i = 0; i < t->info.column_count; i++)
            if (same(t->columns[i].column, name)) return i;
        return -1;
    }

    // Does the qualifier of a column reference name this source?
    static bool qualifier_matches(const ColumnName* c, const Source& s) {
        // A reference without a table name fits each source, and the column lookup then decides.
        if (!c->table_name) return true;
        // A correlation name hides the name of the table: after FROM emp e, e.id matches and
        // emp.id does not. A schema or catalog in front of it rules the source out.
        if (s.correlation)
            return !c->schema && !c->catalog && same(c->table_name->value, s.correlation->value);
        // A derived table without a correlation name can be reached through unqualified names
        // only.
        if (!s.name) return false;
        if (!same(c->table_name->value, s.name->name->value)) return false;
        // A qualifier is compared with the part written in FROM, or with the catalog's value when
        // FROM left it out. With FROM t, the reference s.t.c matches if the catalog places t in
        // schema s; an empty catalog value matches no qualifier.
        auto part_matches = [](const Identifier* q, const Identifier* written, const char* actual) {
            if (!q) return true;
            if (written) return same(q->value, written->value);
            return actual && *actual && same(q->value, actual);
        };
        return part_matches(c->schema, s.name->schema, s.table->info.schema) &&
               part_matches(c->catalog, s.name->catalog, s.table->info.catalog);
    }

    // Does a wildcard's qualifier name this source?
    static bool wildcard_matches(const TableName* w, const Source& s) {
        // Dresses the wildcard as a column reference so that both follow the same rules. Its
        // column name stays null, which qualifier_matches does not look at.
        ColumnName c{};
        c.type = T_ColumnName;
        c.table_name = w->name;
        c.schema = w->schema;
        c.catalog = w->catalog;
        return qualifier_matches(&c, s);
    }

    // levels counts the scopes between the reference and the table's query, 0 for its own query.
    // For a derived table the expression behind the column is linked as well. The used mark set
    // here is what finish_statement later turns into column_needed.
    void bind(ColumnName* c, Source& s, int table_id, int column_id, int levels) {
        c->dal_columninfo = &s.table->columns[column_id];
        c->table_id = table_id;
        c->column_id = column_id;
        c->correlation_table = levels;
        if (!s.exprs.empty()) c->correlation_target = const_cast<void*>(s.exprs[column_id]);
        s.table->columns[column_id].col_used = 1;
    }

    // A bound column reference in the records: the query's column list, the
    // HAVING list, and for an outer reference the correlation of every query
    // between the reference and the table's query.
    void note_column(ColumnName* c, Scope* scope, Scope* owner) {
        // The column goes on the list of the query that owns the table, even when the reference
        // stands in a subquery.
        if (owner->ex) append_once(owner->ex->column_list, c);
        if (scope->in_having && scope->ex) append_once(scope->ex->having_list, c);
        if (scope == owner) return;
        // The query holding the outer reference gets an entry for each such reference, with no
        // check for repeats.
        if (scope->ex) {
            auto* cc = make<Correlating_Columns>(T_Correlating_Columns);
            cc->column = c;
            append(scope->ex->correlating_columns, cc);
        }
        // Marks the queries from the reference outwards, without the owner. If A contains B and B
        // contains C, a column of A named in C marks both C and B as correlated, and each of them
        // lists A.
        for (Scope* inner = scope; inner != owner; inner = inner->parent) {
            if (!inner->ex) continue;
            inner->ex->its_correlated = 1;
            if (owner->ex) append_once(inner->ex->correlating_queries, owner->ex);
            append_once(inner->ex->conditional_columns, c);
        }
    }

    std::string column_text(const ColumnName* c) {
        if (c->table_name) return std::string(c->table_name->value) + "." + c->column_name->value;
        return c->column_name->value;
    }

    void resolve_column(ColumnName* c, Scope* scope) {
        // A reference without a column name stands for a wildcard, which has no single column to
        // bind.
        if (!c->column_name) general("Wildcard not allowed here");
        // An ON condition sees the two sides of its join only.
        if (scope->join_sources) {
            // Looks through the sides of the join and nowhere else: no aliases and no outer
            // queries. The indexes in join_sources are positions in scope->sources, so they can
            // serve as table_id directly.
            int found = -1, found_col = -1;
            for (int i : *scope->join_sources) {
                Source& s = scope->sources[i];
                if (!qualifier_matches(c, s)) continue;
                int col = find_column(s.table, c->column_name->value);
                if (col < 0) continue;
                // The search runs on after the first match to find out whether the name is
                // ambiguous.
                if (found >= 0) {
                    if (c->table_name)
                        general("column '%s' not unique in either join sources",
                                column_text(c).c_str());
                    general("column '%s' not unique in either join sources", c->column_name->value);
                }
                found = i;
                found_col = col;
            }
            if (found < 0)
                general("column '%s' not found in either join sources", column_text(c).c_str());
            bind(c, scope->sources[found], found, found_col, 0);
            note_column(c, scope, scope);
            return;
        }
        // The nearest scope that knows the name wins. Two matches are an error inside one scope,
        // while an equal name further out is just hidden.
        int levels = 0;
        for (Scope* s = scope; s; s = s->parent, levels++) {
            // Aliases of the select list, for names used outside it.
            if (!c->table_name && !s->in_select_list && s->select_list) {
                // Aliases come before table columns, so an alias that equals a column name hides
                // the column, and the first of two equal aliases is taken.
                for (ListCell* l = ListFirst(s->select_list->list); l; l = ListNext(l)) {
                    auto* item = static_cast<SelectSublist*>(ListData(l));
                    if (item->correlation && item->expr &&
                        same(item->correlation->value, c->column_name->value)) {
                        // The reference is tied to the aliased expression and not to a table
                        // column, so dal_columninfo stays unset. Nothing needs marking as used,
                        // because that happened when the select list was resolved.
                        c->correlation_target = item->expr;
                        c->correlation_table = levels;
                        return;
                    }
                }
            }
            int found = -1, found_col = -1;
            for (size_t i = 0; i < s->sources.size(); i++) {
                if (!qualifier_matches(c, s->sources[i])) continue;
                int col = find_column(s->sources[i].table, c->column_name->value);
                if (col < 0) continue;
                if (found >= 0)
                    general("column '%s' not unique in specified tables", column_text(c).c_str());
                found = static_cast<int>(i);
                found_col = col;
            }
            if (found >= 0) {
                bind(c, s->sources[found], found, found_col, levels);
                if (levels > 0)
                    for (Scope* inner = scope; inner != s; inner = inner->parent)
                        inner->correlated = true;
                note_column(c, scope, s);
                return;
            }
        }
        general("column '%s' not found in specified tables", column_text(c).c_str());
    }

    // ---- Expressions ----

    static bool describe(void* arg, const ColumnName* c, ColumnDataType* out) {
        // Serves as the callback of TypeContext, whose arg is the Validator. A column bound to a
        // table is answered from its catalog entry, and an alias from the expression behind it.
        // False means that the reference has not been bound.
        auto* self = static_cast<Validator*>(arg);
        if (c->dal_columninfo) {
            *out = static_cast<DALCOLUMNINFO*>(c->dal_columninfo)->data_type_info;
            return true;
        }
        if (c->correlation_target) {
            // The expression must pass expression_type before it can be described, hence the order
            // of the two calls.
            TypeContext ctx = self->type_context();
            memset(out, 0, sizeof *out);
            int t = expression_type(c->correlation_target, &ctx);
            extract_extended_type(c->correlation_target, &ctx, out);
            if (out->concise_type == 0 && t > 0 && t != TYPE_CONDITION)
                get_extended_type_info(out, t);
            return true;
        }
        return false;
    }

    // Made anew for each check, so a message left by an earlier failure cannot show up in a later
    // one.
    TypeContext type_context() {
        TypeContext ctx;
        ctx.odbc_version = odbc_version_;
        ctx.describe_column = describe;
        ctx.arg = this;
        return ctx;
    }

    // Works on resolved trees, since the columns are described through their bindings.
    // TYPE_CONFLICT becomes a posted error; other codes, TYPE_NONE and TYPE_NULL among them, go
    // back to the caller.
    int type_of(const void* node) {
        TypeContext ctx = type_context();
        int t = expression_type(node, &ctx);
        if (t == TYPE_CONFLICT)
            general("%s", ctx.message ? ctx.message : "expression type conflict");
        return t;
    }

    // Unlike type_of, this does not raise an error. When nothing is known about the expression, as
    // for a parameter marker, the description comes back with concise_type 0.
    ColumnDataType describe_expr(const void* node) {
        TypeContext ctx = type_context();
        ColumnDataType d;
        memset(&d, 0, sizeof d);
        int t = expression_type(node, &ctx);
        extract_extended_type(node, &ctx, &d);
        if (d.concise_type == 0 && t > 0 && t != TYPE_CONDITION && t != TYPE_NULL)
            get_extended_type_info(&d, t);
        return d;
    }

    // Subquery in an expression: validated in its own scope; returns its
    // select-list columns.
    std::vector<OutputColumn> subquery(QuerySpecification* q, Scope* scope) {
        // A join condition may use just the sources of its join, while a subquery could look
        // outwards to the others.
        if (scope->join_sources) general("SubQuery not allowed in joining expr");
        return query_specification(q, scope);
    }

    // Binds the names below a node and validates the subqueries it meets. Apart from IN and
    // quantified predicates it leaves types alone, so callers follow it with a type check. A null
    // node is accepted, which lets optional parts be passed without a test.
    void resolve(const void* node, Scope* scope) {
        if (!node) return;
        switch (nodeTag(node)) {
            case T_ColumnName:
                resolve_column(static_cast<ColumnName*>(const_cast<void*>(node)), scope);
                return;
            case T_Parameter: {
                if (scope->in_select_list) general("parameter not allowed in select list");
                // A subquery's parameters are also its enclosing queries'.
                void* param = const_cast<void*>(node);
                // Follows the records and not the scopes, so a parameter in a derived table also
                // reaches the query around it.
                for (Exec_Select* ex = scope->ex; ex; ex = ex->parent)
                    append_once(ex->parameter_list, param);
                // The list for the whole statement takes parameters from places without a query
                // too, such as the values of an INSERT.
                append_once(stmt_params_, param);
                return;
            }
            case T_SetFunction: {
                if (scope->join_sources) general("SET predicate not allowed in joining expr");
                if (!scope->aggregates_allowed)
                    general("set functions only allowed in select list or having clause");
                auto* f = static_cast<SetFunction*>(const_cast<void*>(node));
                bool saved = scope->aggregates_allowed;
                // Switched off while the argument is resolved, which turns down one aggregate
                // inside another, as in SUM(MAX(x)).
                scope->aggregates_allowed = false;
                resolve(f->column_name, scope);
                resolve(f->expr, scope);
                scope->aggregates_allowed = saved;
                // set_value doubles as the mark that the aggregate has been recorded, so resolving
                // the same node again adds no second entry. The argument has been resolved by now,
                // which describe_expr needs to work out the length.
                if (scope->ex && !f->set_value) {
                    auto* sv = make<SetValue>(T_SetValue);
                    sv->function_node = f;
                    sv->length = describe_expr(f).octet_length;
                    f->set_value = sv;
                    append(scope->in_having ? scope->ex->having_set_value_list
                                            : scope->ex->set_value_list,
                           sv);
                }
                return;
            }
            case T_ScalarFunction: {
                auto* f = static_cast<const ScalarFunction*>(node);
                auto* info = static_cast<const FUNCTION*>(f->function_info);
                // i counts arguments alongside the list. The function table is asked about the
                // first ten; arguments after those are resolved as expressions.
                int i = 0;
                for (ListCell* l = ListFirst(f->expr_list ? f->expr_list->list : nullptr); l;
                     l = ListNext(l), i++) {
                    // Words such as SQL_TSI_DAY are read by the function itself.
                    if (info && f->function_type >= 0 && i < 10 &&
                        (info->arglist[i] & ~SQL_FUNC_ARG_OPTIONAL) == SQL_FUNC_ARG_TEXT)
                        continue;
                    resolve(ListData(l), scope);
                }
                resolve(f->expr1, scope);
                resolve(f->expr2, scope);
                resolve(f->expr3, scope);
                return;
            }
            case T_Expression: {
                auto* e = static_cast<const Expression*>(node);
                resolve(e->lexpr, scope);
                // Taken out of the general walk so that the number of columns can be checked. A
                // comparison such as a = (SELECT b, c FROM t) stops here.
                if (nodeTag(e->rexpr) == T_QuerySpecification) {
                    auto cols = subquery(
                        static_cast<QuerySpecification*>(static_cast<void*>(e->rexpr)), scope);
                    if (cols.size() != 1) general("op ( sub_query ) degree not one");
                    return;
                }
                resolve(e->rexpr, scope);
                return;
            }
            case T_ExistsPredicate:
                if (scope->join_sources) general("EXISTS predicate not allowed in joining expr");
                // EXISTS asks for rows and not for values, so the columns that come back are
                // ignored and their number is free.
                subquery(static_cast<const ExistsPredicate*>(node)->sub_query, scope);
                return;
            case T_InPredicate: {
                if (scope->join_sources) general("IN predicate not allowed in joining expr");
                auto* in = static_cast<const InPredicate*>(node);
                // The left side is resolved before its type is asked for further down; without its
                // bindings the type could not be found.
                resolve(in->expr, scope);
                auto cols = subquery(in->sub_query, scope);
                if (cols.size() != 1) general("IN ( sub_query ) degree not one");
                int t = type_of(in->expr);
                // Classes are compared, not exact types: INTEGER against DECIMAL passes, INTEGER
                // against CHAR does not.
                if (!compatible(t, cols[0].type.concise_type))
                    general("type mismatch across IN predicate");
                return;
            }
            case T_QuantifiedPredicate: {
                auto* q = static_cast<const QuantifiedPredicate*>(node);
                resolve(q->expr, scope);
                auto cols = subquery(q->sub_query, scope);
                if (cols.size() != 1) general("Quantified predicate, degree not one");
                int t = type_of(q->expr);
                if (!compatible(t, cols[0].type.concise_type))
                    general("type mismatch across Quantified predicate");
                return;
            }
            // Subqueries in other positions get their own scope but no check on the number of
            // columns at this point.
            case T_QuerySpecification:
                subquery(static_cast<QuerySpecification*>(const_cast<void*>(node)), scope);
                return;
            default:
                // A LIKE whose pattern is a parameter is noted in the query, and its children are
                // then walked like those of other nodes.
                if (nodeTag(node) == T_LikePredicate && scope->ex &&
                    nodeTag(static_cast<const LikePredicate*>(node)->pattern_value) == T_Parameter)
                    append_once(scope->ex->like_list, const_cast<void*>(node));
                // Bare identifiers are passed over, because they are parts of names and there is
                // nothing to bind.
                for_each_child(node, [&](const void* child) {
                    if (nodeTag(child) != T_Identifier) resolve(child, scope);
                });
                return;
        }
    }

    static bool compatible(int a, int b) {
        // A parameter marker or NULL fits any type. Dates, times and timestamps count as one
        // class, so a DATE column may meet a TIMESTAMP column in a UNION.
        if (a == TYPE_NONE || b == TYPE_NONE || a == TYPE_NULL || b == TYPE_NULL) return true;
        return type_base_viacast(a) == type_base_viacast(b);
    }

    // Resolves and type-checks a condition.
    void condition(const void* node, Scope* scope) {
        // A missing clause is accepted. Resolving comes first because the type check reads the
        // bindings it leaves in the tree.
        if (!node) return;
        resolve(node, scope);
        type_of(node);
    }

    // ---- Queries ----

    // A table reference of FROM: adds its sources to the scope.
    void table_reference(const TableReference* t, Scope* scope, int join_group) {
        // A join adds its sides as separate sources. The outermost join passes down the position
        // of its first source and nested joins inherit it: in FROM a, b JOIN c both b and c get
        // group 1.
        if (t->joined_table) {
            joined_table(static_cast<const QualifiedJoin*>(t->joined_table), scope,
                         join_group >= 0 ? join_group : static_cast<int>(scope->sources.size()));
            return;
        }
        Source s;
        s.join_group = join_group;
        s.correlation = t->correlation_name;
        if (t->name) {
            s.name = t->name;
            s.table = lookup_table(t->name);
            s.table->reference = t;
        } else {
            // A derived table: a table whose columns are the subquery's. It
            // sees the enclosing queries, not its siblings in FROM.
            auto cols = query_specification(t->sub_query, scope->parent, scope->ex);
            // begin_query stored the record in the node while the derived table was validated, so
            // it can be read here.
            s.sub_query = static_cast<Exec_Select*>(t->sub_query->ex_node);
            auto* vt = new ValidatedTable();
            result_->owned.push_back(vt);
            memset(&vt->info, 0, sizeof vt->info);
            vt->reference = t;
            vt->info.column_count = static_cast<int>(cols.size());
            vt->info.lower_mux = -1;
            snprintf(vt->info.name, sizeof vt->info.name, "%s",
                     t->correlation_name ? t->correlation_name->value : "");
            vt->columns = static_cast<DALCOLUMNINFO*>(
                cv_mem_alloc(p_->mem_handle, sizeof(DALCOLUMNINFO) * (cols.size() + 1)));
            if (!vt->columns) out_of_memory();
            // The columns of the derived table take over name and type from the subquery's output.
            // column_id counts from 1 here, while exprs and the bindings use the zero-based index.
            // A column without a name gets an empty one.
            for (size_t i = 0; i < cols.size(); i++) {
                snprintf(vt->columns[i].column, sizeof vt->columns[i].column, "%s",
                         cols[i].name.c_str());
                vt->columns[i].data_type_info = cols[i].type;
                vt->columns[i].column_id = static_cast<int>(i) + 1;
                s.exprs.push_back(cols[i].expr);
            }
            s.table = vt;
        }
        // The source is added after its subquery has been validated, so while that runs the
        // derived table is not yet among the sources.
        scope->sources.push_back(s);
    }

    // The ON condition of a USING or NATURAL join: the named columns (for
    // NATURAL, every column name both sides have) equal on both sides, joined
    // by AND; null when a NATURAL join's sides share no name.
    Expression* using_condition(const QualifiedJoin* j, Scope* scope, size_t left, size_t right) {
        // left and right are positions of single sources. joined_table makes sure of that by
        // refusing sides that are joins themselves.
        std::vector<std::string> names;
        if (j->column_list) {
            for (ListCell* l = ListFirst(j->column_list->list); l; l = ListNext(l))
                names.emplace_back(static_cast<const Identifier*>(ListData(l))->value);
        } else {
            // NATURAL takes the shared names in the order of the left table's columns; USING keeps
            // the order in which they were written.
            const ValidatedTable* t = scope->sources[left].table;
            for (int i = 0; i < t->info.column_count; i++)
                if (find_column(scope->sources[right].table, t->columns[i].column) >= 0)
                    names.emplace_back(t->columns[i].column);
        }
        Expression* all = nullptr;
        for (const std::string& name : names) {
            ColumnName* sides[2];
            const size_t at[2] = {left, right};
            for (int k = 0; k < 2; k++) {
                Source& s = scope->sources[at[k]];
                const int col = find_column(s.table, name.c_str());
                if (col < 0) general("column '%s' not found in either join sources", name.c_str());
                auto* id = make<Identifier>(T_Identifier);
                // Takes the spelling from the table and marks the name as quoted, since it is
                // already in its exact form.
                id->value = copy_text(s.table->columns[col].column);
                id->quoted = 1;
                auto* c = make<ColumnName>(T_ColumnName);
                c->column_name = id;
                // Bound right here to a known source. A search by name would find the column on
                // both sides and report it as ambiguous.
                bind(c, s, static_cast<int>(at[k]), col, 0);
                note_column(c, scope, scope);
                sides[k] = c;
            }
            auto* eq = make<Expression>(T_Expression);
            eq->oper = EXPR_OP;
            eq->oper_type = OPERATOR_EQ;
            eq->lexpr = reinterpret_cast<Expression*>(sides[0]);
            eq->rexpr = reinterpret_cast<Expression*>(sides[1]);
            // Builds a chain that leans to the left: names a, b and c give ((a AND b) AND c). With
            // one name the equality stands alone.
            if (!all) {
                all = eq;
                continue;
            }
            auto* both = make<Expression>(T_Expression);
            both->oper = BOOL_AND;
            both->lexpr = all;
            both->rexpr = eq;
            all = both;
        }
        return all;
    }

    void joined_table(const QualifiedJoin* j, Scope* scope, int group) {
        // Sources from first up to middle belong to the left side and those from middle on to the
        // right. Both sides may add several when they are joins.
        size_t first = scope->sources.size();
        table_reference(j->table_reference, scope, group);
        size_t middle = scope->sources.size();
        table_reference(j->joined_table_reference, scope, group);
        // Columns are matched by name between two single sources, so a nested join is turned down,
        // and so is a derived table without a correlation name.
        if (j->natural || j->column_list) {
            for (const TableReference* side : {j->table_reference, j->joined_table_reference}) {
                if (side->sub_query && !side->correlation_name)
                    general("Unnamed SubQuery not allowed with USING join");
                if (side->joined_table) general("Unnamed SubJoin not allowed with USING join");
            }
        }
        // Its columns are bound as they are made.
        Expression* built = nullptr;
        // The condition is stored in the join node, so from here on it is handled like one written
        // with ON. It stays null for a NATURAL join whose sides share no column name.
        if ((j->natural || j->column_list) && !j->search_condition) {
            built = using_condition(j, scope, first, middle);
            const_cast<QualifiedJoin*>(j)->search_condition = built;
        }
        auto* ej = make<Exec_Joined>(T_Exec_Joined);
        ej->exec_select = scope->ex;
        ej->inner_outer = j->inner;
        ej->left_right = j->join_type;
        ej->joining_expression = j->search_condition;
        ej->current_second_count = -1;
        const_cast<QualifiedJoin*>(j)->exec_joined = ej;
        // finish_query reads this to rule out a keyset for the query.
        if (scope->ex) scope->ex->select_has_join = 1;
        if (j->search_condition) {
            // A right join searches its sides the other way round.
            std::vector<int> sides;
            if (j->join_type == SQL_JOIN_RIGHT) {
                for (size_t i = middle; i < scope->sources.size(); i++)
                    sides.push_back(static_cast<int>(i));
                for (size_t i = first; i < middle; i++) sides.push_back(static_cast<int>(i));
            } else {
                for (size_t i = first; i < scope->sources.size(); i++)
                    sides.push_back(static_cast<int>(i));
            }
            bool saved_aggregates = scope->aggregates_allowed;
            // Aggregates are barred in a join condition, whatever the clause around it allows.
            scope->aggregates_allowed = false;
            scope->join_sources = &sides;
            if (j->search_condition != built) resolve(j->search_condition, scope);
            // Points to a local vector, so it must be cleared before this method returns. If
            // resolve throws, the scope is given up as a whole.
            scope->join_sources = nullptr;
            scope->aggregates_allowed = saved_aggregates;
            // A condition built from USING skips resolve because it is bound already, but its
            // types are checked like any other, so joining a date column to an integer column by
            // name fails here.
            type_of(j->search_condition);
        }
    }

    static std::string output_name(const SelectSublist* item) {
        // The alias comes first, then the name of a plain column. Other expressions have no name,
        // which callers see as an empty string.
        if (item->correlation) return item->correlation->value;
        auto* c = static_cast<const ColumnName*>(static_cast<const void*>(item->expr));
        if (nodeTag(c) == T_ColumnName && c->column_name) return c->column_name->value;
        return "";
    }

    // The columns of a source, for * (or the internal query of UPDATE and
    // DELETE). Each gets a select-list entry of its own: a column reference
    // bound to the column.
    void expand_source(const Source& s, int table_id, Scope* scope,
                       std::vector<OutputColumn>& out) {
        for (int i = 0; i < s.table->info.column_count; i++) {
            // A wildcard uses each column of the source, so all of them will be fetched.
            s.table->columns[i].col_used = 1;
            auto* id = make<Identifier>(T_Identifier);
            id->value = copy_text(s.table->columns[i].column);
            id->quoted = 1;
            auto* c = make<ColumnName>(T_ColumnName);
            c->column_name = id;
            // Binds the new reference by hand, with the same fields that bind sets. The level
            // stays at zero because a wildcard covers the query's own tables.
            c->dal_columninfo = &s.table->columns[i];
            c->table_id = table_id;
            c->column_id = i;
            if (!s.exprs.empty()) c->correlation_target = const_cast<void*>(s.exprs[i]);
            // Plain append is enough, because the node has just been made and cannot be on the
            // list yet.
            if (scope->ex) append(scope->ex->column_list, c);
            auto* item = make<SelectSublist>(T_SelectSublist);
            item->expr = reinterpret_cast<Expression*>(c);
            out.push_back({s.table->columns[i].column, s.exprs.empty() ? nullptr : s.exprs[i],
                           s.table->columns[i].data_type_info, item});
        }
    }

    // A query's record, before its FROM clause is validated. A subquery of an
    // expression is listed among its enclosing query's subqueries; a derived
    // table is reached through its table entry.
    Exec_Select* begin_query(QuerySpecification* q, Scope* scope, Exec_Select* enclosing,
                             bool derived) {
        // Has to run before FROM is read: derived tables take scope->ex as their enclosing query,
        // and column references record themselves in it.
        auto* ex = make<Exec_Select>(T_Exec_Select);
        ex->parent = enclosing;
        ex->q_spec = q;
        ex->query_spec = q->prolog;
        ex->distinct = q->prolog->all_distinct == SQL_DISTINCT;
        ex->max_rows = q->prolog->max_rows;
        ex->having = q->having;
        // The way back from the parse tree to the record; callers of query_specification pick the
        // record up from here.
        q->ex_node = ex;
        scope->ex = ex;
        if (enclosing && !derived) append(enclosing->sub_queries, ex);
        built_.push_back(ex);
        return ex;
    }

    void key_columns(Exec_TableRef& tr, const Source& s) {
        // When the method returns here pk_columns stays unset, which positioned_key_columns takes
        // to mean that rows cannot be found through a key. That is the case for derived tables,
        // tables without a key and catalogs that give no key information.
        int n = s.table->info.pk_column_count;
        if (s.sub_query || n < 1 || !catalog_.has_pk_info()) return;
        std::vector<IndexDefinitions> keys(static_cast<size_t>(n));
        int rc = catalog_.get_pk_info(&s.table->info, s.table->columns, n, keys.data());
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO)
            general("%s", "error in DALGetPKInfo");
        tr.pk_columns = make_array<int>(static_cast<size_t>(n));
        // The columns keep the order in which the catalog lists them in the key.
        for (int k = 0; k < n; k++) tr.pk_columns[k] = keys[static_cast<size_t>(k)].column_id;
    }

    // The query's tables, result columns and GROUP BY terms. Which columns
    // are needed is settled when the whole statement has been validated.
    void finish_query(Exec_Select* ex, const Scope& scope, const std::vector<OutputColumn>& out) {
        // Called once all clauses are resolved, so the aggregates, joins and output columns it
        // looks at are complete.
        ex->table_count = static_cast<int>(scope.sources.size());
        ex->table_array = make_array<Exec_TableRef>(scope.sources.size());
        // A query without tables starts out without a keyset, and a single derived or keyless
        // table is enough to rule it out.
        bool keyed = !scope.sources.empty();
        for (size_t i = 0; i < scope.sources.size(); i++) {
            const Source& s = scope.sources[i];
            Exec_TableRef& tr = ex->table_array[i];
            tr.type = T_Exec_TableRef;
            tr.table_reference_node = s.reference ? s.reference : s.table->reference;
            tr.dal_tableinfo = s.table->info;
            // The table information is copied, but the column array is shared. Used marks set
            // later, for example by ORDER BY, are therefore still seen in finish_statement.
            tr.dal_columninfo = s.table->columns;
            int n = s.table->info.column_count;
            // Allocated here and filled by finish_statement, since later clauses can still add
            // columns.
            tr.column_needed = make_array<int>(n);
            tr.column_updatable = make_array<int>(n);
            // Columns of a derived table cannot be written. For the others the value comes from
            // the description of the column.
            for (int c = 0; c < n; c++)
                tr.column_updatable[c] =
                    s.sub_query ? 0 : s.table->columns[c].data_type_info.updateable;
            tr.sub_query_info = s.sub_query;
            if (s.sub_query || s.table->info.pk_column_count < 1) keyed = false;
        }
        // Counts the columns after wildcards have been expanded: SELECT *, a over a table of three
        // columns gives 4.
        ex->select_list_count = static_cast<int>(out.size());
        ex->select_array = make_array<Exec_SelectRef>(out.size());
        for (size_t i = 0; i < out.size(); i++) {
            Exec_SelectRef& r = ex->select_array[i];
            r.type = T_Exec_SelectRef;
            r.select_sl = out[i].item;
            r.data_type = out[i].type.concise_type;
            r.data_type_info = out[i].type;
            r.data_type_set = 1;
        }
        if (const List* g = ex->q_spec->group) {
            ex->groupbycount = ListCount(g->list);
            ex->groupby_info = make_array<GroupByInfo>(ex->groupbycount);
            int i = 0;
            for (ListCell* l = ListFirst(g->list); l; l = ListNext(l), i++) {
                ex->groupby_info[i].expr = static_cast<Expression*>(ListData(l));
                // The size in bytes of one grouping value, taken from its description.
                ex->groupby_info[i].size = describe_expr(ListData(l)).octet_length;
            }
        }
        // A query over one base table: its key columns, for keyset cursors
        // and for changing rows through their key.
        if (scope.sources.size() == 1) key_columns(ex->table_array[0], scope.sources[0]);
        // A keyset needs every row to be one row of base tables with keys.
        if (ex->distinct || ex->groupbycount || ListCount(ex->set_value_list) ||
            ex->select_has_join)
            keyed = false;
        // Grouped, distinct, aggregate and joined queries have been ruled out above, because a
        // result row is then not one row of a table.
        ex->keysettable = keyed;
    }

    // enclosing: the query a derived table belongs to; otherwise the parent
    // scope's query.
    std::vector<OutputColumn> query_specification(QuerySpecification* q, Scope* parent,
                                                  Exec_Select* enclosing = nullptr) {
        // The clauses are validated as FROM, select list, WHERE, GROUP BY and HAVING. FROM has to
        // come first to supply the tables, and the select list precedes the rest so that its
        // aliases are ready for them.
        Scope scope;
        scope.parent = parent;
        Exec_Select* ex = begin_query(q, &scope,
                                      enclosing ? enclosing
                                      : parent  ? parent->ex
                                                : nullptr,
                                      enclosing != nullptr);
        SelectProlog* prolog = q->prolog;
        if (prolog->table_list)
            for (ListCell* l = ListFirst(prolog->table_list->list); l; l = ListNext(l))
                table_reference(static_cast<const TableReference*>(ListData(l)), &scope, -1);

        // Select list.
        std::vector<OutputColumn> out;
        // A missing select list stands for a plain *, which covers all sources in FROM order.
        if (!prolog->select_list) {
            for (size_t i = 0; i < scope.sources.size(); i++)
                expand_source(scope.sources[i], static_cast<int>(i), &scope, out);
        } else {
            scope.in_select_list = true;
            scope.aggregates_allowed = true;
            for (ListCell* l = ListFirst(prolog->select_list->list); l; l = ListNext(l)) {
                auto* item = static_cast<SelectSublist*>(ListData(l));
                if (item->wildcard) {
                    // A qualified wildcard may match several sources, and each match is expanded.
                    // No match is an error, so t.* with no t in FROM does not pass as an empty
                    // list.
                    bool any = false;
                    for (size_t i = 0; i < scope.sources.size(); i++) {
                        if (!wildcard_matches(item->wildcard, scope.sources[i])) continue;
                        expand_source(scope.sources[i], static_cast<int>(i), &scope, out);
                        any = true;
                    }
                    if (!any)
                        distinct(ORIGIN_VALIDATOR, "HY001",
                                 "Unable to find table %s for wildcard expansion",
                                 create_name(item->wildcard).c_str());
                    continue;
                }
                resolve(item->expr, &scope);
                // Raises the error for a bad expression before it is described, since
                // describe_expr itself would stay silent.
                int t = type_of(item->expr);
                ColumnDataType d = describe_expr(item->expr);
                if (d.concise_type == 0 && t > 0 && t != TYPE_CONDITION)
                    get_extended_type_info(&d, t);
                out.push_back({output_name(item), item->expr, d, item});
            }
            scope.in_select_list = false;
            scope.aggregates_allowed = false;
        }
        // Set only now, so one entry of the select list cannot refer to the alias of another,
        // while the clauses below and their subqueries can.
        scope.select_list = prolog->select_list;

        condition(prolog->where, &scope);

        if (q->group)
            for (ListCell* l = ListFirst(q->group->list); l; l = ListNext(l)) {
                // Aggregates are switched off here, so GROUP BY SUM(a) is refused. An alias is
                // allowed and stands for its expression.
                resolve(ListData(l), &scope);
                type_of(ListData(l));
            }
        if (q->having) {
            if (!q->group) general("HAVING clause only valid after GROUP BY");
            scope.aggregates_allowed = true;
            // Sends columns and aggregates met from here on to the separate HAVING lists of the
            // record. The flag is cleared again before the query is finished.
            scope.in_having = true;
            condition(q->having, &scope);
            scope.in_having = false;
            scope.aggregates_allowed = false;
        }
        finish_query(ex, scope, out);
        // Kept for ORDER BY, which is validated after this scope is gone. Nested queries write
        // here too, but they finish before the query around them, which then overwrites what they
        // left.
        last_scope_sources_ = scope.sources;
        last_select_list_ = prolog->select_list;
        last_ex_ = ex;
        return out;
    }

    // head and tail: the first and last member of the UNION chain.
    std::vector<OutputColumn> query_expression(QueryEx* q, Scope* parent, Exec_Select** head,
                                               Exec_Select** tail) {
        // A leaf of the UNION tree is both the head and the tail of its own chain.
        if (q->qspec) {
            auto cols = query_specification(q->qspec, parent);
            *head = *tail = static_cast<Exec_Select*>(q->qspec->ex_node);
            return cols;
        }
        Exec_Select *right_head = nullptr, *right_tail = nullptr, *left_head = nullptr,
                    *left_tail = nullptr;
        // The right branch is validated before the left one. The first query of the chain is thus
        // the last to finish, and its tables and select list are what ORDER BY finds afterwards;
        // swapping these calls would change what it sees.
        auto right = query_expression(q->right_union, parent, &right_head, &right_tail);
        auto left = query_expression(q->left_union, parent, &left_head, &left_tail);
        if (left.size() != right.size()) general("select list count differs across UNION");
        for (size_t i = 0; i < left.size(); i++)
            if (!compatible(left[i].type.concise_type, right[i].type.concise_type))
                general("incompatible types via UNION");
        // Joins the chains of the two branches. For (A UNION B) UNION ALL C the order is A, B, C,
        // and union_all is stored on the member before each link: A holds it for the first union,
        // B for the second.
        left_tail->next_union = right_head;
        left_tail->union_all = q->union_all;
        right_head->prev_union = left_tail;
        *head = left_head;
        *tail = right_tail;
        // Names and types of the result come from the left branch.
        return left;
    }

    std::vector<Source> last_scope_sources_;
    const List* last_select_list_ = nullptr;
    Exec_Select* last_ex_ = nullptr;

    void select_statement(SelectStmt* s) {
        Exec_Select *head = nullptr, *tail = nullptr;
        auto cols = query_expression(s->query_expression, nullptr, &head, &tail);
        // Each member of a UNION points back to the statement, not just the first.
        for (Exec_Select* m = head; m; m = m->next_union) m->select_stmt = s;
        exnode_ = head;
        if (!s->order_by_list) return;
        head->order_by_list = s->order_by_list->list;
        // ORDER BY sees the (first) query's tables and its select list.
        Scope scope;
        // Rebuilds a scope from what the last finished query left behind. It has no parent, since
        // this is the outermost level, and its select list is set, so aliases can be used.
        scope.sources = last_scope_sources_;
        scope.select_list = last_select_list_;
        scope.aggregates_allowed = true;
        // Columns and aggregates of ORDER BY are collected in the HAVING lists of the first query.
        scope.in_having = true;
        scope.ex = last_ex_;
        for (ListCell* l = ListFirst(s->order_by_list->list); l; l = ListNext(l)) {
            auto* spec = static_cast<SortSpecification*>(ListData(l));
            auto* v = static_cast<const Value*>(static_cast<const void*>(spec->expr));
            if (nodeTag(v) == T_Value && v->data_type == VALUE_TYPE_INTEGER) {
                // An integer literal names an output column, counted from 1. With three columns 1
                // to 3 pass, and 0 or 4 is refused.
                if (v->x.ival < 1 || v->x.ival > static_cast<int>(cols.size()))
                    general("ORDER BY column number out of range");
                spec->explicit_column_number = v->x.ival;
                continue;
            }
            // The query has been finished by now, but a column named here is still fetched,
            // because the used marks are read later.
            resolve(spec->expr, &scope);
            type_of(spec->expr);
            // Minus one marks a sort key that is an expression and not a column number.
            spec->explicit_column_number = -1;
        }
    }

    // ---- Data-changing statements ----

    // The table as the only source of a scope (WHERE of UPDATE and DELETE).
    static Source only_source(ValidatedTable* t, const TableName* name) {
        Source s;
        s.table = t;
        s.name = name;
        s.correlation = nullptr;
        return s;
    }

    // Can a value of type v be stored in a column of type c?
    static bool storable(int c, int v) {
        // A parameter marker or NULL can go into any column.
        if (v == TYPE_NONE || v == TYPE_NULL) return true;
        // Equal types pass without asking the rules, which also covers codes that type_base puts
        // into no class, such as SQL_WCHAR.
        if (c == v) return true;
        // Long columns take any value of their family (long types do not
        // compare, so the comparison rule below cannot say).
        auto binary = [](int t) {
            return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
        };
        auto text = [](int t) {
            return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR ||
                   t == SQL_WVARCHAR || t == SQL_WLONGVARCHAR;
        };
        if ((c == SQL_LONGVARBINARY && binary(v)) || (c == SQL_LONGVARCHAR && text(v)) ||
            (c == SQL_WLONGVARCHAR && text(v)))
            return true;
        // Asks whether column = value would be a valid comparison. A VARCHAR value may go into an
        // INTEGER column, while an INTEGER value is refused for a DATE column.
        return promote_operation_type(c, v, OPERATOR_EQ) == TYPE_CONDITION;
    }

    Exec_ColumnDef* column_def(ValidatedTable* t, int col) {
        // Points into the column array of the table and holds the zero-based index, not the
        // catalog's column_id.
        auto* d = make<Exec_ColumnDef>(T_Exec_ColumnDef);
        d->column_info = &t->columns[col];
        d->column_id = col;
        return d;
    }

    void insert(const Insert* ins) {
        ValidatedTable* t = target_table(ins->table_name);
        current_->unified_data_layer = t->info.is_relational != 0;
        auto* ei = make<Exec_Insert>(T_Exec_Insert);
        ei->table_info = t->info;
        ei->column_info = t->columns;
        exnode_ = ei;
        const InsertSource* src = ins->insert_source;
        // DEFAULT VALUES needs no list; value_list stays empty.
        if (src->default_values) return;
        // Holds the column index for each value in the order the values are written, so INSERT
        // INTO t (c, a) over columns a, b, c gives 2, 0.
        std::vector<int> targets;
        if (src->column_list) {
            for (ListCell* l = ListFirst(src->column_list->list); l; l = ListNext(l)) {
                auto* id = static_cast<const Identifier*>(ListData(l));
                int col = find_column(t, id->value);
                if (col < 0) general("column '%s' not found in specified tables", id->value);
                t->columns[col].col_used = 1;
                targets.push_back(col);
            }
        } else {
            for (int i = 0; i < t->info.column_count; i++) targets.push_back(i);
        }
        if (src->qspec) {
            // Tables looked up after this point belong to the query, including those of its
            // subqueries.
            size_t before = current_->tables.size();
            // The query has no outer scope, so it cannot refer to columns of the table being
            // filled.
            auto cols = query_specification(src->qspec, nullptr);
            if (cols.size() != targets.size())
                distinct(ORIGIN_VALIDATOR, "21S01", "Insert value list does not match column list");
            ei->query_stmt = static_cast<Exec_Select*>(src->qspec->ex_node);
            for (int col : targets) append(ei->value_list, column_def(t, col));
            // The statement can go to one source as a whole when the target is relational and each
            // table of the query has the same target number. One table from elsewhere clears the
            // flag.
            bool same_source = true;
            for (size_t i = before; i < current_->tables.size(); i++)
                if (current_->tables[i]->info.lower_mux != t->info.lower_mux) same_source = false;
            current_->unified_data_layer = t->info.is_relational && same_source;
            return;
        }
        int count = ListCount(src->row_list->list);
        if (count != static_cast<int>(targets.size()) || count > t->info.column_count)
            distinct(ORIGIN_VALIDATOR, "21S01", "Insert value list does not match column list");
        // With neither sources nor a query record, a column name in the list is reported as not
        // found, and parameters are kept for the statement alone.
        Scope scope;  // values see no columns
        int i = 0;
        for (ListCell* l = ListFirst(src->row_list->list); l; l = ListNext(l), i++) {
            void* v = ListData(l);
            Exec_ColumnDef* d = column_def(t, targets[i]);
            append(ei->value_list, d);
            // DEFAULT sets def. Another keyword of this kind leaves both def and ex unset, so the
            // entry carries no expression.
            if (nodeTag(v) == T_ColumnSpec) {
                d->def = static_cast<const ColumnSpec*>(v)->spec_type == SQL_CS_DEFAULT;
                continue;
            }
            d->ex = static_cast<Expression*>(v);
            resolve(v, &scope);
            // Uses a context of its own instead of type_of, so that the error speaks of the insert
            // value list.
            TypeContext ctx = type_context();
            int vt = expression_type(v, &ctx);
            if (vt == TYPE_CONFLICT) general("Invalid or unknown type in insert value list");
            if (!storable(t->columns[targets[i]].data_type_info.concise_type, vt))
                general("Insert value list type does not match column list");
        }
    }

    // Shared by both forms of UPDATE. The scope decides what the new values can see: the row's
    // columns for a searched UPDATE, nothing for a positioned one.
    void set_list(ValidatedTable* t, const List* sets, Scope* scope, LIST* values) {
        for (ListCell* l = ListFirst(sets->list); l; l = ListNext(l)) {
            auto* s = static_cast<SetColumnIdentifier*>(ListData(l));
            int col = find_column(t, s->name->value);
            if (col < 0) distinct(ORIGIN_ISO, "42S22", "Column not found");
            t->columns[col].col_used = 1;
            Exec_ColumnDef* d = column_def(t, col);
            d->def = s->setdefault != 0;
            // No expression is kept for NULL or DEFAULT. def tells the two apart.
            d->ex = s->setnull || s->setdefault ? nullptr : s->expression;
            append(*values, d);
            int ctype = t->columns[col].data_type_info.concise_type;
            if (s->sub_query) {
                // The scope of the statement is the parent here, so the subquery may refer to the
                // row being changed. It must give one column, which is then checked like a plain
                // value.
                auto cols = query_specification(s->sub_query, scope);
                d->query_ex = static_cast<Exec_Select*>(s->sub_query->ex_node);
                if (cols.size() != 1)
                    distinct(ORIGIN_VALIDATOR, "21S01",
                             "Degree of sub query does not match column list");
                if (!storable(ctype, cols[0].type.concise_type))
                    distinct(ORIGIN_VALIDATOR, "HY000",
                             "Insert value list type does not match column list");
            } else if (s->expression) {
                resolve(s->expression, scope);
                int vt = type_of(s->expression);
                if (!storable(ctype, vt))
                    distinct(ORIGIN_VALIDATOR, "HY000",
                             "Insert value list type does not match column list");
            }
        }
    }

    // Rows a source cannot change itself are changed one by one through
    // their key; a table without one cannot be changed that way.
    void check_keyset(const ValidatedTable* t) {
        // A relational source takes the statement whole, so it needs no key here.
        if (t->info.is_relational) {
            current_->unified_data_layer = true;
            return;
        }
        if (t->info.pk_column_count < 1)
            distinct(ORIGIN_VALIDATOR, "HY000",
                     "Base table has no distinct key information, so is not updatable");
    }

    // The internal query of UPDATE and DELETE: every column of the table,
    // with the statement's WHERE clause. The SET values are validated in its
    // scope (between begin and finish), so a subquery of SET sees the row.
    Exec_Select* begin_internal_query(ValidatedTable* t, const TableName* name, Expression* where,
                                      Scope* scope) {
        // Builds the tree of SELECT ALL * FROM table WHERE condition by hand. Leaving the select
        // list unset is what stands for *.
        auto* ref = make<TableReference>(T_TableReference);
        ref->name = const_cast<TableName*>(name);
        auto* from = make<List>(T_List);
        append(from->list, ref);
        auto* prolog = make<SelectProlog>(T_SelectProlog);
        prolog->all_distinct = SQL_ALL;
        prolog->table_list = from;
        prolog->where = where;
        auto* q = make<QuerySpecification>(T_QuerySpecification);
        q->prolog = prolog;
        Source s = only_source(t, name);
        // A target table is looked up without a FROM entry, so its record has no reference of its
        // own; finish_query takes this one instead.
        s.reference = ref;
        scope->sources.push_back(s);
        return begin_query(q, scope, nullptr, false);
    }

    void finish_internal_query(Exec_Select* ex, Scope* scope) {
        // Runs after the SET values have been validated. The wildcard then marks all columns of
        // the table as used, so whole rows are fetched.
        condition(ex->query_spec->where, scope);
        std::vector<OutputColumn> out;
        expand_source(scope->sources[0], 0, scope, out);
        finish_query(ex, *scope, out);
    }

    void update(const UpdateSearched* u) {
        ValidatedTable* t = target_table(u->table_name);
        auto* eu = make<Exec_UpdateSer>(T_Exec_UpdateSer);
        eu->table_info = t->info;
        eu->column_info = t->columns;
        exnode_ = eu;
        Scope scope;
        // The three steps must stay in this order: the query opens the scope, the SET values are
        // resolved in it, and finishing it settles the lists that both have filled.
        eu->ex_select = begin_internal_query(t, u->table_name, u->where, &scope);
        set_list(t, u->set_column_list, &scope, &eu->value_list);
        finish_internal_query(eu->ex_select, &scope);
        check_keyset(t);
    }

    // UPDATE ... WHERE CURRENT OF: the cursor must stand on a row of a query
    // over one keyed table whose key columns it returns, and the statement
    // must name that table.
    void update_positioned(const UpdatePositioned* u) {
        // The cursor's query comes from the catalog object, not from this parse. A missing name
        // and an unknown cursor give the same error.
        const char* name = u->cursor_name ? u->cursor_name->value : nullptr;
        const Exec_Select* cursor = name ? catalog_.cursor_query(name) : nullptr;
        if (!cursor) distinct(ORIGIN_ISO, "34000", "Invalid cursor name");
        // Just the answer matters here; the positions collected in keys are not used any further.
        std::vector<int> keys;
        if (!positioned_key_columns(cursor, &keys))
            distinct(ORIGIN_VALIDATOR, "HY000", "Cursor not updatable");
        // Index 0 exists because positioned_key_columns accepts queries over exactly one table.
        const DALTABLEINFO& ct = cursor->table_array[0].dal_tableinfo;
        const TableName* tn = u->table_name;
        // A part left out of the statement is not compared. UPDATE t matches a cursor over s.t,
        // while UPDATE x.t does not.
        auto part_differs = [](const Identifier* written, const char* actual) {
            return written && !same(written->value, actual);
        };
        if (!tn || !tn->name || !same(tn->name->value, ct.name) ||
            part_differs(tn->schema, ct.schema) || part_differs(tn->catalog, ct.catalog))
            distinct(ORIGIN_VALIDATOR, "HY000", "Table name not in cursor");
        ValidatedTable* t = target_table(tn);
        auto* ep = make<Exec_UpdatePos>(T_Exec_UpdatePos);
        ep->table_id = 0;
        ep->cursor_name = copy_text(name);
        exnode_ = ep;
        // The SET values see no columns: the row is the cursor's.
        Scope scope;
        set_list(t, u->set_column_list, &scope, &ep->value_list);
    }

    void remove(const DeleteSearched* d) {
        ValidatedTable* t = target_table(d->table_name);
        auto* ed = make<Exec_DeleteSer>(T_Exec_DeleteSer);
        ed->table_info = t->info;
        exnode_ = ed;
        Scope scope;
        // Uses the same internal query as update, but with no SET list between its two halves.
        ed->ex_select = begin_internal_query(t, d->table_name, d->where, &scope);
        finish_internal_query(ed->ex_select, &scope);
        check_keyset(t);
    }

    // ---- Definition statements ----

    static const char* literal_text(const Value* v) {
        // Gives null for anything but a string literal, and copy_text passes that null on.
        return v && nodeTag(v) == T_Value && v->data_type == VALUE_TYPE_STRING ? v->x.sval
                                                                               : nullptr;
    }

    // One column of CREATE TABLE or ALTER TABLE ADD; a PRIMARY KEY column
    // constraint adds it to primary_keys.
    Exec_ColumnDefinition* column_definition(const ColumnDefinition* def, LIST* primary_keys) {
        auto* d = make<Exec_ColumnDefinition>(T_Exec_ColumnDefinition);
        d->column_name = copy_text(def->column_name->value);
        if (const DataType* t = def->data_type) {
            d->base_type = t->base_type;
            d->length = t->length;
            d->fpart = t->fpart;
            d->currency = t->currency;
            if (t->precision_scale) {
                d->precision = t->precision_scale->precision;
                d->scale = t->precision_scale->scale;
            }
        }
        const List* cons = def->column_constraint_list;
        // A column may carry several constraints, each filling its own fields. Repeating a kind
        // overwrites the earlier one, except for PRIMARY KEY, which adds an entry to the key list
        // each time.
        for (ListCell* k = ListFirst(cons ? cons->list : nullptr); k; k = ListNext(k)) {
            auto* cc = static_cast<const ColConstDef*>(ListData(k));
            switch (cc->constraint_type) {
                case SQL_CONSTRAINT_NOT_NULL:
                    d->non_null = 1;
                    break;
                case SQL_CONSTRAINT_DEFAULT:
                    d->default_value = cc->default_value;
                    break;
                case SQL_CONSTRAINT_PRIMARY:
                    d->key_number = cc->key_number;
                    if (primary_keys) append(*primary_keys, d);
                    break;
                case SQL_CONSTRAINT_REFERENCES:
                    // The referenced table is named only; the source checks it.
                    d->with_ref = 1;
                    name_parts(&d->ref_dal_tableinfo, cc->table_name);
                    break;
                case SQL_CONSTRAINT_AUTOINC:
                    d->ai_start = cc->auto_start;
                    d->ai_inc = cc->auto_inc;
                    break;
                case SQL_CONSTRAINT_AS:
                    d->column_string = copy_text(literal_text(cc->column_string));
                    break;
                default:
                    break;
            }
        }
        return d;
    }

    // Column definitions and table constraints of CREATE TABLE / ALTER
    // TABLE ADD; a PRIMARY KEY table constraint names its key columns.
    void column_elements(const List* elements, LIST* defs, LIST* constraints, LIST* primary_keys) {
        // An element can hold a column, a table constraint or both, so the two are tested one
        // after the other and the column is entered first.
        for (ListCell* l = ListFirst(elements->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            if (e->column_definition)
                append(*defs, column_definition(e->column_definition, primary_keys));
            if (!e->table_constraint) continue;
            append(*constraints, e->table_constraint);
            if (e->table_constraint->constraint_type != SQL_CONSTRAINT_PRIMARY ||
                !e->table_constraint->column_list)
                continue;
            for (ListCell* k = ListFirst(e->table_constraint->column_list->list); k;
                 k = ListNext(k)) {
                const char* n = static_cast<const Identifier*>(ListData(k))->value;
                // The names are matched against the column records made so far. append_once keeps
                // a column from entering the key twice when it also has a PRIMARY KEY constraint
                // of its own.
                for (ListCell* d = ListFirst(*defs); d; d = ListNext(d))
                    if (same(static_cast<Exec_ColumnDefinition*>(ListData(d))->column_name, n))
                        append_once(*primary_keys, ListData(d));
            }
        }
    }

    void create_table(const CreateTable* c) {
        // Here finding the table is the error. A view of the same name counts as well, since both
        // come from the same lookup.
        if (lookup_table(c->table_name, false))
            distinct(ORIGIN_VALIDATOR, "42S01", "Base table or view already exists");
        std::vector<std::string> names;
        // Counts PRIMARY KEY written on columns. A key of several columns has to be written as a
        // table constraint, which is not counted.
        int primary = 0;
        for (ListCell* l = ListFirst(c->column_list->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            if (!e->column_definition) continue;
            const char* name = e->column_definition->column_name->value;
            // The same limit of 127 characters as for table names.
            if (strlen(name) >= 128)
                distinct(ORIGIN_VALIDATOR, "HY000", "Column name exceeds limits");
            names.push_back(name);
            const List* cons = e->column_definition->column_constraint_list;
            for (ListCell* k = ListFirst(cons ? cons->list : nullptr); k; k = ListNext(k))
                if (static_cast<const ColConstDef*>(ListData(k))->constraint_type ==
                    SQL_CONSTRAINT_PRIMARY)
                    primary++;
        }
        if (primary > 1)
            distinct(ORIGIN_VALIDATOR, "HY000",
                     "Column constraint primary key on more than one column");
        // Checked before any record is made, while names holds just the columns defined in this
        // statement.
        table_constraints(c->column_list, names);
        auto* ec = make<Exec_CreateTable>(T_Exec_CreateTable);
        name_parts(&ec->table_info, c->table_name);
        // Counts columns only; elements that hold nothing but a table constraint are not in names.
        ec->table_info.column_count = static_cast<int>(names.size());
        column_elements(c->column_list, &ec->column_def, &ec->table_constraint, &ec->primary_keys);
        ec->file_name = copy_text(literal_text(c->file_name));
        exnode_ = ec;
    }

    void table_constraints(const List* elements, const std::vector<std::string>& names) {
        // Unknown columns are an error for PRIMARY KEY and UNIQUE constraints; for other kinds
        // they are passed over.
        auto known = [&](const char* n) {
            for (const std::string& s : names)
                if (same(s.c_str(), n)) return true;
            return false;
        };
        for (ListCell* l = ListFirst(elements->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            const TableConstraint* tc = e->table_constraint;
            if (!tc || !tc->column_list) continue;
            for (ListCell* k = ListFirst(tc->column_list->list); k; k = ListNext(k)) {
                const char* n = static_cast<const Identifier*>(ListData(k))->value;
                if (known(n)) continue;
                if (tc->constraint_type == SQL_CONSTRAINT_PRIMARY)
                    distinct(ORIGIN_VALIDATOR, "HY000", "Primary key column not in table");
                if (tc->constraint_type == SQL_CONSTRAINT_UNIQUE)
                    distinct(ORIGIN_VALIDATOR, "HY000", "UNIQUE column not in table");
            }
        }
    }

    void alter_add(const AlterTableAdd* a) {
        ValidatedTable* t = lookup_table(a->table_name);
        // Starts with the columns the table already has, so a constraint added now may name old
        // and new columns.
        std::vector<std::string> names;
        for (int i = 0; i < t->info.column_count; i++) names.push_back(t->columns[i].column);
        int primary = 0;
        for (ListCell* l = ListFirst(a->column_definition->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            if (!e->column_definition) continue;
            names.push_back(e->column_definition->column_name->value);
            const List* cons = e->column_definition->column_constraint_list;
            for (ListCell* k = ListFirst(cons ? cons->list : nullptr); k; k = ListNext(k))
                if (static_cast<const ColConstDef*>(ListData(k))->constraint_type ==
                    SQL_CONSTRAINT_PRIMARY)
                    primary++;
        }
        if (primary > 1)
            distinct(ORIGIN_VALIDATOR, "HY000",
                     "Column constraint primary key on more than one column");
        table_constraints(a->column_definition, names);
        auto* ea = make<Exec_AlterAdd>(T_Exec_AlterAdd);
        ea->table_info = t->info;
        ea->column_info = t->columns;
        // Collected as column records first, because column_elements works with those, and turned
        // into identifiers below, the form this record keeps its key in.
        LIST keys = nullptr;
        column_elements(a->column_definition, &ea->column_def, &ea->table_constraint, &keys);
        // The key columns by name: added columns and existing ones alike.
        for (ListCell* l = ListFirst(keys); l; l = ListNext(l)) {
            auto* id = make<Identifier>(T_Identifier);
            id->value = static_cast<Exec_ColumnDefinition*>(ListData(l))->column_name;
            id->quoted = 1;
            append(ea->primary_keys, id);
        }
        exnode_ = ea;
    }

    void alter_drop(const AlterTableDrop* a) {
        ValidatedTable* t = lookup_table(a->table_name);
        int col = find_column(t, a->column_name->value);
        if (col < 0)
            distinct(ORIGIN_ISO, "42S22", "Column %s not found in table %s", a->column_name->value,
                     create_name(a->table_name).c_str());
        auto* ed = make<Exec_AlterDrop>(T_Exec_AlterDrop);
        ed->table_info = t->info;
        ed->column_info = t->columns;
        // Takes the spelling from the catalog and not from the statement. column_id is the
        // zero-based index.
        ed->column_name = copy_text(t->columns[col].column);
        ed->column_id = col;
        ed->cascade_or_restrict = a->cascade_or_restrict;
        exnode_ = ed;
    }

    void create_index(const CreateIndex* c) {
        // An index name has the same parts as a table name and goes through the same length
        // checks.
        check_names(c->index_name);
        ValidatedTable* t = lookup_table(c->table_name);
        auto* ei = make<Exec_CreateIndex>(T_Exec_CreateIndex);
        ei->table_info = t->info;
        name_parts(&ei->index_name, c->index_name);
        ei->column_info = t->columns;
        ei->unique = c->unique;
        ei->key_number = c->key_number;
        for (ListCell* l = ListFirst(c->column_list->list); l; l = ListNext(l)) {
            auto* ic = static_cast<const IndexColDef*>(ListData(l));
            int col = find_column(t, ic->column_name->value);
            if (col < 0) distinct(ORIGIN_ISO, "42S22", "Column not found");
            auto* d = make<Exec_ColumnIndex>(T_Exec_ColumnIndex);
            d->column_info = &t->columns[col];
            // A column without a direction is sorted in ascending order. Each column must exist in
            // the table, and the first that does not ends the statement.
            d->direction = ic->direction ? ic->direction : SQL_ASCENDING;
            append(ei->column_def, d);
        }
        exnode_ = ei;
    }

    void drop_index(const DropIndex* d) {
        check_names(d->index_name);
        // An index is looked for through its table, so the statement has to name one; the index
        // itself is not looked up here.
        if (!d->table_name) general(": %s", "Tablename must be specified to drop a index");
        ValidatedTable* t = lookup_table(d->table_name);
        auto* ed = make<Exec_DropIndex>(T_Exec_DropIndex);
        name_parts(&ed->index_info, d->index_name);
        ed->table_info = t->info;
        exnode_ = ed;
    }

    void drop_table(const DropTable* d) {
        // The table must exist; the lookup posts the error otherwise.
        ValidatedTable* t = lookup_table(d->table_name);
        auto* ed = make<Exec_DropTable>(T_Exec_DropTable);
        ed->table_info = t->info;
        ed->cascade_restrict = d->cascade_or_restrict;
        exnode_ = ed;
    }

    // A view is stored as the text of its query; the query must validate
    // now, against the tables as they are.
    void create_view(const CreateView* c) {
        if (c->column_list && ListFirst(c->column_list->list))
            distinct(ORIGIN_VALIDATOR, "HYC00", "%s",
                     "CREATE VIEW with a column list is not supported yet");
        if (c->check_option)
            distinct(ORIGIN_VALIDATOR, "HYC00", "%s",
                     "CREATE VIEW WITH CHECK OPTION is not supported yet");
        // Views and tables share one set of names, so either kind blocks the new view.
        if (lookup_table(c->table_name, false))
            distinct(ORIGIN_VALIDATOR, "42S01", "Base table or view already exists");
        // The chain itself is not used. The call is made for its checks, and the records it builds
        // are still visited by finish_statement.
        Exec_Select *head = nullptr, *tail = nullptr;
        (void)query_expression(c->query, nullptr, &head, &tail);
        std::string text;
        // The printer hands over the text in pieces, and the callback joins them. Leading spaces
        // are cut below before the text is stored.
        sql92_print_expression(
            c->query, [](const char* t, void* arg) { *static_cast<std::string*>(arg) += t; },
            &text);
        size_t start = text.find_first_not_of(' ');
        auto* ev = make<Exec_CreateView>(T_Exec_CreateView);
        name_parts(&ev->table_info, c->table_name);
        // Must follow name_parts, which fills in the link as written; a view is stored under the
        // link of the views whatever the statement said.
        snprintf(ev->table_info.link, sizeof ev->table_info.link, "%s", DAL_VIEWS_LINK);
        ev->query_text = copy_text(start == std::string::npos ? "" : text.c_str() + start);
        exnode_ = ev;
    }

    void drop_view(const DropView* d) {
        ValidatedTable* t = lookup_table(d->view_name);
        // The lookup finds tables too, so a table of that name has to be turned away here. The
        // message says that no such view exists.
        if (t->info.lower_mux != DAL_TARGET_VIEWS)
            distinct(ORIGIN_ISO, "42S02", "View %s not found", t->info.name);
        auto* ed = make<Exec_DropView>(T_Exec_DropView);
        ed->table_info = t->info;
        exnode_ = ed;
    }

    void create_user(const CreateUser* c) {
        auto* eu = make<Exec_CreateUser>(T_Exec_CreateUser);
        eu->user_name = copy_text(text(c->user_name));
        eu->password = copy_text(text(c->password));
        // The link is optional and stays null when it was not written.
        eu->link = copy_text(text(c->link));
        exnode_ = eu;
    }

    void drop_user(const DropUser* d) {
        auto* eu = make<Exec_DropUser>(T_Exec_DropUser);
        eu->user_name = copy_text(text(d->user_name));
        eu->link = copy_text(text(d->link));
        exnode_ = eu;
    }

    // After a statement validated: what only the whole statement settles.
    void finish_statement() {
        // Columns the engine must fetch: those validation marked used.
        for (Exec_Select* ex : built_)
            for (int i = 0; i < ex->table_count; i++) {
                // Runs after the whole statement because a correlated subquery or ORDER BY can
                // mark a column long after its query was finished.
                Exec_TableRef& tr = ex->table_array[i];
                for (int c = 0; c < tr.dal_tableinfo.column_count; c++)
                    tr.column_needed[c] =
                        tr.dal_columninfo[c].col_used ? COLUMN_NEEDED : COLUMN_NOT_NEEDED;
            }
        // SELECT has gathered its parameters in each query record while resolving. INSERT and the
        // searched UPDATE and DELETE carry the list of the whole statement instead.
        switch (nodeTag(exnode_)) {
            case T_Exec_Insert: {
                auto* e = static_cast<Exec_Insert*>(exnode_);
                e->parameter_list = stmt_params_;
                e->unified_data_layer = current_->unified_data_layer;
                break;
            }
            case T_Exec_UpdateSer: {
                auto* e = static_cast<Exec_UpdateSer*>(exnode_);
                e->parameter_list = stmt_params_;
                e->unified_data_layer = current_->unified_data_layer;
                break;
            }
            case T_Exec_DeleteSer: {
                auto* e = static_cast<Exec_DeleteSer*>(exnode_);
                e->parameter_list = stmt_params_;
                e->unified_data_layer = current_->unified_data_layer;
                break;
            }
            default:
                break;
        }
        // Set as the last step, so a statement has an exec node only once it has validated
        // completely.
        current_->exec = exnode_;
    }

    [[noreturn]] void refuse(const char* message) {
        // The text is passed as an argument, so it is printed as it stands.
        distinct(ORIGIN_VALIDATOR, "HY000", "%s", message);
    }

  public:
    friend int ::sql92_validate_parse(PARSEHANDLE, ValidateCatalog&, ErrorHeader*, int,
                                      ValidateResult*);
    void run(const void* stmt, ValidatedStatement* vs) {
        // Clears what the previous statement left. Without this its parameters and query records
        // would leak into the next one.
        current_ = vs;
        exnode_ = nullptr;
        stmt_params_ = nullptr;
        built_.clear();
        statement(stmt);
        finish_statement();
    }
};

// Tags are compared one by one, and a statement kind without an entry keeps code 0.
struct Dispatch {
    int tag;
    const char* name;
    int code;
};

// Dynamic function text and code of each statement kind.
const Dispatch dispatch[] = {
    {T_AlterTableAdd, "ALTER TABLE", 4},
    {T_AlterTableDrop, "ALTER TABLE", 4},
    {T_CreateIndex, "CREATE INDEX", -1},
    {T_CreateTable, "CREATE TABLE", 77},
    {T_CreateView, "CREATE VIEW", 84},
    {T_DeletePositioned, "DYNAMIC DELETE CURSOR", 38},
    {T_DeleteSearched, "DELETE WHERE", 19},
    {T_DropIndex, "DROP INDEX", -2},
    {T_DropTable, "DROP TABLE", 32},
    {T_DropView, "DROP VIEW", 36},
    {T_Grant, "GRANT", 48},
    {T_Revoke, "REVOKE", 59},
    {T_Insert, "INSERT", 50},
    {T_SelectStmt, "SELECT CURSOR", 85},
    {T_SelectForUpdate, "SELECT CURSOR", 85},
    {T_UpdatePositioned, "DYNAMIC UPDATE CURSOR", 81},
    {T_UpdateSearched, "UPDATE WHERE", 82},
    {T_Procedure, "CALL", 7},
    {T_Commit, "", 0},
    {T_Rollback, "", 0},
    {T_CreateUser, "", 0},
    {T_DropUser, "", 0},
};

}  // namespace

// Each branch either sets exnode_ or throws. finish_statement depends on this, because it reads
// the tag of exnode_ straight away.
void Validator::statement(const void* stmt) {
    switch (nodeTag(stmt)) {
        case T_SelectStmt:
            select_statement(static_cast<SelectStmt*>(const_cast<void*>(stmt)));
            break;
        case T_SelectForUpdate: {
            // This statement holds just a prolog, so a query without GROUP BY and HAVING is
            // wrapped around it to use the normal path.
            auto* q = make<QuerySpecification>(T_QuerySpecification);
            q->prolog = static_cast<const SelectForUpdate*>(stmt)->select_prolog;
            query_specification(q, nullptr);
            auto* ex = static_cast<Exec_Select*>(q->ex_node);
            ex->updatable = 1;
            exnode_ = ex;
            break;
        }
        case T_Insert:
            insert(static_cast<const Insert*>(stmt));
            break;
        case T_UpdateSearched:
            update(static_cast<const UpdateSearched*>(stmt));
            break;
        case T_DeleteSearched:
            remove(static_cast<const DeleteSearched*>(stmt));
            break;
        case T_UpdatePositioned:
            update_positioned(static_cast<const UpdatePositioned*>(stmt));
            break;
        case T_DeletePositioned:
            // No break is needed after refuse, which does not return.
            refuse("Current driver is read only, DELETE WHERE CURRENT not supported");
        case T_CreateView:
            create_view(static_cast<const CreateView*>(stmt));
            break;
        case T_DropView:
            drop_view(static_cast<const DropView*>(stmt));
            break;
        case T_Grant:
            refuse("GRANT not supported at this time");
        case T_Revoke:
            refuse("REVOKE not supported at this time");
        case T_Procedure:
            refuse("Stored procedures not supported in the release");
        case T_CreateTable:
            create_table(static_cast<const CreateTable*>(stmt));
            break;
        case T_DropTable:
            drop_table(static_cast<const DropTable*>(stmt));
            break;
        case T_CreateIndex:
            create_index(static_cast<const CreateIndex*>(stmt));
            break;
        case T_DropIndex:
            drop_index(static_cast<const DropIndex*>(stmt));
            break;
        case T_AlterTableAdd:
            alter_add(static_cast<const AlterTableAdd*>(stmt));
            break;
        case T_AlterTableDrop:
            alter_drop(static_cast<const AlterTableDrop*>(stmt));
            break;
        case T_Commit:
            exnode_ = make<Exec_Commit>(T_Exec_Commit);
            break;
        case T_Rollback:
            exnode_ = make<Exec_Rollback>(T_Exec_Rollback);
            break;
        case T_CreateUser:
            create_user(static_cast<const CreateUser*>(stmt));
            break;
        case T_DropUser:
            drop_user(static_cast<const DropUser*>(stmt));
            break;
        default:
            general("%s", "UNKNOWN STMT statement not supported");
    }
}

int sql92_validate_parse(PARSEHANDLE p, ValidateCatalog& catalog, ErrorHeader* diag,
                         int odbc_version, ValidateResult* result) {
    // Missing arguments are reported by the return value alone, without a diagnostic.
    if (!p || !p->sql_tree || !result) return -1;
    Validator v(p, catalog, diag, odbc_version, result);
    result->exec_header = nullptr;
    result->result_count = 0;
    try {
        for (ListCell* l = ListFirst(p->sql_tree->list); l; l = ListNext(l)) {
            const void* stmt = ListData(l);
            ValidatedStatement vs;
            vs.statement = stmt;
            vs.dynamic_function_code = 0;
            for (const Dispatch& d : dispatch)
                if (d.tag == nodeTag(stmt)) {
                    vs.dynamic_function_code = d.code;
                    // Set before validation, so the diagnostics name the kind of statement even
                    // when it fails.
                    if (diag) SetDynamicFunction(diag, d.name, d.code);
                }
            int tag = nodeTag(stmt);
            vs.returns_result = tag == T_SelectStmt || tag == T_SelectForUpdate;
            // SELECT FOR UPDATE is not in this list and so counts as changing state, although it
            // also returns a result.
            vs.changes_state = !(tag == T_Commit || tag == T_Rollback || tag == T_CreateUser ||
                                 tag == T_DropUser || tag == T_SelectStmt);
            // Added to the result before it is validated, so that run can fill the stored entry.
            // No other entry is added while run holds the pointer.
            result->statements.push_back(vs);
            v.run(stmt, &result->statements.back());
        }
        // Every statement validated: list the exec nodes in text order.
        auto* header =
            static_cast<Exec_Header*>(newNode(sizeof(Exec_Header), T_Exec_Header, p->mem_handle));
        if (!header) throw std::bad_alloc();
        int count = 0;
        for (const ValidatedStatement& s : result->statements) {
            header->exec_list = ListAppend(s.exec, header->exec_list, p->mem_handle);
            // ListAppend reports failure by not growing the list, so the count is compared after
            // each step.
            if (ListCount(header->exec_list) != ++count) throw std::bad_alloc();
            if (s.returns_result) result->result_count++;
        }
        header->exec_count = count;
        // Reached only when all statements have passed. After a failure exec_header stays null,
        // while the statements looked at so far remain in the result.
        result->exec_header = header;
    } catch (const ValidationFailed&) {
        return -1;
    } catch (const std::bad_alloc&) {
        // Catches failures of new and of the containers, which have not posted anything yet.
        if (diag) {
            SetReturnCode(diag, SQL_ERROR);
            PostError(diag, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", "HY001", "%s",
                      "Memory allocation error");
        }
        return -1;
    }
    return 0;
}

// Tells whether each row of a query's result can be traced to one row of one keyed table, and
// where the key columns stand in the result. It runs on the records of a finished query and needs
// no Validator. When it returns false the list may be partly filled and must not be used.
bool positioned_key_columns(const Exec_Select* q, std::vector<int>* result_columns) {
    result_columns->clear();
    // Each of these would make a result row stand for several table rows, or leave open which
    // query of a UNION it came from.
    if (!q || q->table_count != 1 || !q->table_array || q->distinct || q->groupbycount > 0 ||
        q->having || q->next_union || q->prev_union || ListFirst(q->set_value_list))
        return false;
    const Exec_TableRef& t = q->table_array[0];
    const int count = t.dal_tableinfo.column_count;
    const int keys = t.dal_tableinfo.pk_column_count;
    // pk_columns is unset when the catalog gave no key, whatever the key count says, so both are
    // tested.
    if (t.sub_query_info || !t.pk_columns || keys < 1 || !t.dal_columninfo) return false;
    for (int k = 0; k < keys; ++k) {
        // Turns the key's column number into an index of the column array, first by matching
        // column_id and failing that by position. With five columns and none numbered 3, key
        // number 3 becomes index 2.
        int at = -1;
        for (int c = 0; c < count && at < 0; ++c)
            if (t.dal_columninfo[c].column_id == t.pk_columns[k]) at = c;
        if (at < 0 && t.pk_columns[k] >= 1 && t.pk_columns[k] <= count) at = t.pk_columns[k] - 1;
        if (at < 0) return false;
        int found = -1;
        for (int j = 0; j < q->select_list_count && found < 0; ++j) {
            const SelectSublist* sl = q->select_array[j].select_sl;
            const void* ex = sl ? sl->expr : nullptr;
            // An expression over the key column does not count, because the key value cannot be
            // read back from it.
            if (!ex || nodeTag(ex) != T_ColumnName) continue;
            auto* c = static_cast<const ColumnName*>(ex);
            // Accepts a direct reference to the table of this query. One that goes through an
            // alias or to an outer query is passed over.
            if (c->correlation_target || c->correlation_ex || c->correlation_table != 0 ||
                c->table_id != 0 || c->column_id != at)
                continue;
            found = j;
        }
        if (found < 0) return false;
        // Adds the zero-based position in the result, in key order. For SELECT name, id over a
        // table whose key is its first column id, the key has index 0, the match is the second
        // entry, and the list becomes 1.
        result_columns->push_back(found);
    }
    return true;
}
