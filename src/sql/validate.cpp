// Statement validation: name resolution, statement rules and type checks.
//
// One Validator runs per parse. Queries are validated in scopes: a scope is
// one query specification with the tables of its FROM clause (named tables,
// derived tables and the tables of joins, in FROM order), its select list
// and its enclosing scope. A column reference is looked up among the select
// list's aliases (outside the select list), then the scope's tables, then
// outwards. Errors post their diagnostic and throw ValidationFailed, which
// sql92_validate_parse catches: nothing after the failing point is checked.
#include "sql/validate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "sql/functions.h"
#include "sql/types.h"
#include "sql/walk.h"
#include "support/strbuf.h"

ValidateResult::~ValidateResult() {
    for (ValidatedTable* t : owned) delete t;
}

namespace {

struct ValidationFailed {};

constexpr const char* ORIGIN_VALIDATOR = "ODBC3.0";
constexpr const char* ORIGIN_ISO = "ISO 9075";

// One column a query produces.
struct OutputColumn {
    std::string name;
    const void* expr;  // null for a column taken whole from a table
    ColumnDataType type;
};

struct Source {
    ValidatedTable* table = nullptr;
    const TableName* name = nullptr;          // as written (null for a derived table)
    const Identifier* correlation = nullptr;  // correlation name, if any
    std::vector<const void*> exprs; // derived table: the expression behind each column
    int join_group = -1;            // index of the outermost join holding it
};

struct Scope {
    Scope* parent = nullptr;
    std::vector<Source> sources;
    const List* select_list = nullptr;
    bool in_select_list = false;
    bool aggregates_allowed = false;
    bool correlated = false;
    // While an ON condition is resolved: the sources it may use.
    const std::vector<int>* join_sources = nullptr;
};

const char* text(const Identifier* id) { return id ? id->value : nullptr; }

bool same(const char* a, const char* b) { return a && b && string_compare(a, b) == 0; }

class Validator {
public:
    Validator(PARSEHANDLE p, const ValidateCatalog& catalog, ErrorHeader* diag, int odbc_version, ValidateResult* result)
        : p_(p), catalog_(catalog), diag_(diag), odbc_version_(odbc_version), result_(result) {}

    void statement(const void* stmt);

private:
    PARSEHANDLE p_;
    const ValidateCatalog& catalog_;
    ErrorHeader* diag_;
    int odbc_version_;
    ValidateResult* result_;
    ValidatedStatement* current_ = nullptr;
    std::string name_buffer_;

    // ---- Diagnostics ----

    [[noreturn]] void post(const char* origin, const char* sqlstate, const std::string& message) {
        if (diag_) {
            SetReturnCode(diag_, SQL_ERROR);
            PostError(diag_, SQL_ERROR_CLASS_ODBC, 0, 0, 0, 0, origin, sqlstate, "%s", message.c_str());
        }
        throw ValidationFailed();
    }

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
        va_end(ap);
        post(ORIGIN_VALIDATOR, "S1000", "General error " + m);
    }

    [[noreturn]] __attribute__((format(printf, 4, 5))) void distinct(const char* origin, const char* sqlstate,
                                                                     const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        std::string m = format(fmt, ap);
        va_end(ap);
        post(origin, sqlstate, m);
    }

    [[noreturn]] void out_of_memory() { post(ORIGIN_ISO, "HY001", "Memory allocation error"); }

    // ---- Names ----

    static std::string create_name(const TableName* t) {
        auto part = [](const Identifier* id) { return std::string(id ? id->value : ""); };
        if (t->link) return part(t->link) + "." + part(t->catalog) + "." + part(t->schema) + "." + part(t->name);
        if (t->catalog) return part(t->catalog) + "." + part(t->schema) + "." + part(t->name);
        if (t->schema) return part(t->schema) + "." + part(t->name);
        return part(t->name);
    }

    void check_names(const TableName* t) {
        auto too_long = [](const Identifier* id) { return id && strlen(id->value) >= 128; };
        if (too_long(t->link)) distinct(ORIGIN_VALIDATOR, "HY000", "Link name exceeds limit");
        if (too_long(t->catalog)) distinct(ORIGIN_VALIDATOR, "HY000", "Catalog name exceeds limit");
        if (too_long(t->schema)) distinct(ORIGIN_VALIDATOR, "HY000", "Schema name exceeds limit");
        if (too_long(t->name)) distinct(ORIGIN_VALIDATOR, "HY000", "Table name exceeds limit");
    }

    // Looks a table up; null when it does not exist and may not (CREATE).
    ValidatedTable* lookup_table(const TableName* t, bool must_exist = true) {
        check_names(t);
        auto* vt = new ValidatedTable();
        result_->owned.push_back(vt);
        memset(&vt->info, 0, sizeof vt->info);
        int rc = catalog_.get_table_info
                     ? catalog_.get_table_info(&catalog_, text(t->link), t->link ? t->link->quoted : 0,
                                               text(t->catalog), t->catalog ? t->catalog->quoted : 0,
                                               text(t->schema), t->schema ? t->schema->quoted : 0, text(t->name),
                                               t->name->quoted, &vt->info)
                     : DAL_TABLE_NOT_FOUND;
        if (rc == DAL_TABLE_NOT_FOUND) {
            if (!must_exist) return nullptr;
            distinct(ORIGIN_ISO, "42S02", "Base table or view %s not found", create_name(t).c_str());
        }
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) throw ValidationFailed();  // already posted
        int n = vt->info.column_count > 0 ? vt->info.column_count : 0;
        vt->columns = static_cast<DALCOLUMNINFO*>(cv_mem_alloc(p_->mem_handle, sizeof(DALCOLUMNINFO) * (n + 1)));
        if (!vt->columns) out_of_memory();
        if (n && catalog_.get_column_info) {
            rc = catalog_.get_column_info(&catalog_, &vt->info, n, vt->columns);
            if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) throw ValidationFailed();
        }
        if (current_) current_->tables.push_back(vt);
        return vt;
    }

    // A table written by INSERT, UPDATE or DELETE.
    ValidatedTable* target_table(const TableName* t) {
        ValidatedTable* vt = lookup_table(t);
        if (vt->info.lower_mux == DAL_TARGET_VIEWS)
            distinct(ORIGIN_ISO, "HY000", "General error: %s", "Views are not updatable");
        current_->target = vt;
        return vt;
    }

    static int find_column(const ValidatedTable* t, const char* name) {
        for (int i = 0; i < t->info.column_count; i++)
            if (same(t->columns[i].column, name)) return i;
        return -1;
    }

    // Does the qualifier of a column reference name this source?
    static bool qualifier_matches(const ColumnName* c, const Source& s) {
        if (!c->table_name) return true;
        if (s.correlation) return !c->schema && !c->catalog && same(c->table_name->value, s.correlation->value);
        if (!s.name) return false;
        if (!same(c->table_name->value, s.name->name->value)) return false;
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
        ColumnName c{};
        c.type = T_ColumnName;
        c.table_name = w->name;
        c.schema = w->schema;
        c.catalog = w->catalog;
        return qualifier_matches(&c, s);
    }

    void bind(ColumnName* c, Source& s, int table_id, int column_id, int levels) {
        c->dal_columninfo = &s.table->columns[column_id];
        c->table_id = table_id;
        c->column_id = column_id;
        c->correlation_table = levels;
        if (!s.exprs.empty()) c->correlation_target = const_cast<void*>(s.exprs[column_id]);
        s.table->columns[column_id].col_used = 1;
    }

    std::string column_text(const ColumnName* c) {
        if (c->table_name) return std::string(c->table_name->value) + "." + c->column_name->value;
        return c->column_name->value;
    }

    void resolve_column(ColumnName* c, Scope* scope) {
        if (!c->column_name) general("Wildcard not allowed here");
        // An ON condition sees the two sides of its join only.
        if (scope->join_sources) {
            int found = -1, found_col = -1;
            for (int i : *scope->join_sources) {
                Source& s = scope->sources[i];
                if (!qualifier_matches(c, s)) continue;
                int col = find_column(s.table, c->column_name->value);
                if (col < 0) continue;
                if (found >= 0) {
                    if (c->table_name) general("column '%s' not unique in either join sources", column_text(c).c_str());
                    general("column '%s' not unique in either join sources", c->column_name->value);
                }
                found = i;
                found_col = col;
            }
            if (found < 0) general("column '%s' not found in either join sources", column_text(c).c_str());
            bind(c, scope->sources[found], found, found_col, 0);
            return;
        }
        int levels = 0;
        for (Scope* s = scope; s; s = s->parent, levels++) {
            // Aliases of the select list, for names used outside it.
            if (!c->table_name && !s->in_select_list && s->select_list) {
                for (ListCell* l = ListFirst(s->select_list->list); l; l = ListNext(l)) {
                    auto* item = static_cast<SelectSublist*>(ListData(l));
                    if (item->correlation && item->expr && same(item->correlation->value, c->column_name->value)) {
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
                if (found >= 0) general("column '%s' not unique in specified tables", column_text(c).c_str());
                found = static_cast<int>(i);
                found_col = col;
            }
            if (found >= 0) {
                bind(c, s->sources[found], found, found_col, levels);
                if (levels > 0)
                    for (Scope* inner = scope; inner != s; inner = inner->parent) inner->correlated = true;
                return;
            }
        }
        general("column '%s' not found in specified tables", column_text(c).c_str());
    }

    // ---- Expressions ----

    static bool describe(void* arg, const ColumnName* c, ColumnDataType* out) {
        auto* self = static_cast<Validator*>(arg);
        if (c->dal_columninfo) {
            *out = static_cast<DALCOLUMNINFO*>(c->dal_columninfo)->data_type_info;
            return true;
        }
        if (c->correlation_target) {
            TypeContext ctx = self->type_context();
            memset(out, 0, sizeof *out);
            int t = expression_type(c->correlation_target, &ctx);
            extract_extended_type(c->correlation_target, &ctx, out);
            if (out->consise_type == 0 && t > 0 && t != TYPE_CONDITION) get_extended_type_info(out, t);
            return true;
        }
        return false;
    }

    TypeContext type_context() {
        TypeContext ctx;
        ctx.odbc_version = odbc_version_;
        ctx.describe_column = describe;
        ctx.arg = this;
        return ctx;
    }

    int type_of(const void* node) {
        TypeContext ctx = type_context();
        int t = expression_type(node, &ctx);
        if (t == TYPE_CONFLICT) general("%s", ctx.message ? ctx.message : "expression type conflict");
        return t;
    }

    ColumnDataType describe_expr(const void* node) {
        TypeContext ctx = type_context();
        ColumnDataType d;
        memset(&d, 0, sizeof d);
        int t = expression_type(node, &ctx);
        extract_extended_type(node, &ctx, &d);
        if (d.consise_type == 0 && t > 0 && t != TYPE_CONDITION && t != TYPE_NULL) get_extended_type_info(&d, t);
        return d;
    }

    // Subquery in an expression: validated in its own scope; returns its
    // select-list columns.
    std::vector<OutputColumn> subquery(QuerySpecification* q, Scope* scope) {
        if (scope->join_sources) general("SubQuery not allowed in joining expr");
        return query_specification(q, scope);
    }

    void resolve(const void* node, Scope* scope) {
        if (!node) return;
        switch (nodeTag(node)) {
            case T_ColumnName:
                resolve_column(static_cast<ColumnName*>(const_cast<void*>(node)), scope);
                return;
            case T_Parameter:
                if (scope->in_select_list) general("parameter not allowed in select list");
                return;
            case T_SetFunction: {
                if (scope->join_sources) general("SET predicate not allowed in joining expr");
                if (!scope->aggregates_allowed) general("set functions only allowed in select list or having clause");
                auto* f = static_cast<const SetFunction*>(node);
                bool saved = scope->aggregates_allowed;
                scope->aggregates_allowed = false;
                resolve(f->column_name, scope);
                resolve(f->expr, scope);
                scope->aggregates_allowed = saved;
                return;
            }
            case T_ScalarFunction: {
                auto* f = static_cast<const ScalarFunction*>(node);
                auto* info = static_cast<const FUNCTION*>(f->function_info);
                int i = 0;
                for (ListCell* l = ListFirst(f->expr_list ? f->expr_list->list : nullptr); l; l = ListNext(l), i++) {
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
                if (nodeTag(e->rexpr) == T_QuerySpecification) {
                    auto cols = subquery(static_cast<QuerySpecification*>(static_cast<void*>(e->rexpr)), scope);
                    if (cols.size() != 1) general("op ( sub_query ) degree not one");
                    return;
                }
                resolve(e->rexpr, scope);
                return;
            }
            case T_ExistsPredicate:
                if (scope->join_sources) general("EXISTS predicate not allowed in joining expr");
                subquery(static_cast<const ExistsPredicate*>(node)->sub_query, scope);
                return;
            case T_InPredicate: {
                if (scope->join_sources) general("IN predicate not allowed in joining expr");
                auto* in = static_cast<const InPredicate*>(node);
                resolve(in->expr, scope);
                auto cols = subquery(in->sub_query, scope);
                if (cols.size() != 1) general("IN ( sub_query ) degree not one");
                int t = type_of(in->expr);
                if (!compatible(t, cols[0].type.consise_type)) general("type mismatch across IN predicate");
                return;
            }
            case T_QuantifiedPredicate: {
                auto* q = static_cast<const QuantifiedPredicate*>(node);
                resolve(q->expr, scope);
                auto cols = subquery(q->sub_query, scope);
                if (cols.size() != 1) general("Quantified predicate, degree not one");
                int t = type_of(q->expr);
                if (!compatible(t, cols[0].type.consise_type)) general("type mismatch across Quantified predicate");
                return;
            }
            case T_QuerySpecification:
                subquery(static_cast<QuerySpecification*>(const_cast<void*>(node)), scope);
                return;
            default:
                for_each_child(node, [&](const void* child) {
                    if (nodeTag(child) != T_Identifier) resolve(child, scope);
                });
                return;
        }
    }

    static bool compatible(int a, int b) {
        if (a == TYPE_NONE || b == TYPE_NONE || a == TYPE_NULL || b == TYPE_NULL) return true;
        return type_base_viacast(a) == type_base_viacast(b);
    }

    // Resolves and type-checks a condition.
    void condition(const void* node, Scope* scope) {
        if (!node) return;
        resolve(node, scope);
        type_of(node);
    }

    // ---- Queries ----

    // A table reference of FROM: adds its sources to the scope.
    void table_reference(const TableReference* t, Scope* scope, int join_group) {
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
            // A derived table: a table whose columns are the subquery's.
            auto cols = query_specification(t->sub_query, scope->parent);
            auto* vt = new ValidatedTable();
            result_->owned.push_back(vt);
            memset(&vt->info, 0, sizeof vt->info);
            vt->reference = t;
            vt->info.column_count = static_cast<int>(cols.size());
            vt->info.lower_mux = -1;
            snprintf(vt->info.name, sizeof vt->info.name, "%s", t->correlation_name ? t->correlation_name->value : "");
            vt->columns = static_cast<DALCOLUMNINFO*>(cv_mem_alloc(p_->mem_handle, sizeof(DALCOLUMNINFO) * (cols.size() + 1)));
            if (!vt->columns) out_of_memory();
            for (size_t i = 0; i < cols.size(); i++) {
                snprintf(vt->columns[i].column, sizeof vt->columns[i].column, "%s", cols[i].name.c_str());
                vt->columns[i].data_type_info = cols[i].type;
                vt->columns[i].column_id = static_cast<int>(i) + 1;
                s.exprs.push_back(cols[i].expr);
            }
            s.table = vt;
        }
        scope->sources.push_back(s);
    }

    void joined_table(const QualifiedJoin* j, Scope* scope, int group) {
        size_t first = scope->sources.size();
        table_reference(j->table_reference, scope, group);
        size_t middle = scope->sources.size();
        table_reference(j->joined_table_reference, scope, group);
        if (j->natural || j->column_list) {
            for (const TableReference* side : {j->table_reference, j->joined_table_reference}) {
                if (side->sub_query && !side->correlation_name) general("Unnamed SubQuery not allowed with USING join");
                if (side->joined_table) general("Unnamed SubJoin not allowed with USING join");
            }
        }
        if (j->search_condition) {
            // A right join searches its sides the other way round.
            std::vector<int> sides;
            if (j->join_type == SQL_JOIN_RIGHT) {
                for (size_t i = middle; i < scope->sources.size(); i++) sides.push_back(static_cast<int>(i));
                for (size_t i = first; i < middle; i++) sides.push_back(static_cast<int>(i));
            } else {
                for (size_t i = first; i < scope->sources.size(); i++) sides.push_back(static_cast<int>(i));
            }
            bool saved_aggregates = scope->aggregates_allowed;
            scope->aggregates_allowed = false;
            scope->join_sources = &sides;
            resolve(j->search_condition, scope);
            scope->join_sources = nullptr;
            scope->aggregates_allowed = saved_aggregates;
            type_of(j->search_condition);
        }
    }

    static std::string output_name(const SelectSublist* item) {
        if (item->correlation) return item->correlation->value;
        auto* c = static_cast<const ColumnName*>(static_cast<const void*>(item->expr));
        if (nodeTag(c) == T_ColumnName && c->column_name) return c->column_name->value;
        return "";
    }

    void expand_source(const Source& s, std::vector<OutputColumn>& out) {
        for (int i = 0; i < s.table->info.column_count; i++) {
            s.table->columns[i].col_used = 1;
            out.push_back({s.table->columns[i].column, s.exprs.empty() ? nullptr : s.exprs[i],
                           s.table->columns[i].data_type_info});
        }
    }

    std::vector<OutputColumn> query_specification(QuerySpecification* q, Scope* parent) {
        Scope scope;
        scope.parent = parent;
        SelectProlog* prolog = q->prolog;
        if (prolog->table_list)
            for (ListCell* l = ListFirst(prolog->table_list->list); l; l = ListNext(l))
                table_reference(static_cast<const TableReference*>(ListData(l)), &scope, -1);

        // Select list.
        std::vector<OutputColumn> out;
        if (!prolog->select_list) {
            for (const Source& s : scope.sources) expand_source(s, out);
        } else {
            scope.in_select_list = true;
            scope.aggregates_allowed = true;
            for (ListCell* l = ListFirst(prolog->select_list->list); l; l = ListNext(l)) {
                auto* item = static_cast<SelectSublist*>(ListData(l));
                if (item->wildcard) {
                    bool any = false;
                    for (const Source& s : scope.sources) {
                        if (!wildcard_matches(item->wildcard, s)) continue;
                        expand_source(s, out);
                        any = true;
                    }
                    if (!any)
                        distinct(ORIGIN_VALIDATOR, "HY001", "Unable to find table %s for wildcard expansion",
                                 create_name(item->wildcard).c_str());
                    continue;
                }
                resolve(item->expr, &scope);
                int t = type_of(item->expr);
                ColumnDataType d = describe_expr(item->expr);
                if (d.consise_type == 0 && t > 0 && t != TYPE_CONDITION) get_extended_type_info(&d, t);
                out.push_back({output_name(item), item->expr, d});
            }
            scope.in_select_list = false;
            scope.aggregates_allowed = false;
        }
        scope.select_list = prolog->select_list;

        condition(prolog->where, &scope);

        if (q->group)
            for (ListCell* l = ListFirst(q->group->list); l; l = ListNext(l)) {
                resolve(ListData(l), &scope);
                type_of(ListData(l));
            }
        if (q->having) {
            if (!q->group) general("HAVING clause only valid after GROUP BY");
            scope.aggregates_allowed = true;
            condition(q->having, &scope);
            scope.aggregates_allowed = false;
        }
        last_scope_sources_ = scope.sources;
        last_select_list_ = prolog->select_list;
        return out;
    }

    std::vector<OutputColumn> query_expression(QueryEx* q, Scope* parent) {
        if (q->qspec) return query_specification(q->qspec, parent);
        auto right = query_expression(q->right_union, parent);
        auto left = query_expression(q->left_union, parent);
        if (left.size() != right.size()) general("select list count differs across UNION");
        for (size_t i = 0; i < left.size(); i++)
            if (!compatible(left[i].type.consise_type, right[i].type.consise_type))
                general("incompatible types via UNION");
        return left;
    }

    std::vector<Source> last_scope_sources_;
    const List* last_select_list_ = nullptr;

    void select_statement(const SelectStmt* s) {
        auto cols = query_expression(s->query_expression, nullptr);
        if (!s->order_by_list) return;
        // ORDER BY sees the (first) query's tables and its select list.
        Scope scope;
        scope.sources = last_scope_sources_;
        scope.select_list = last_select_list_;
        scope.aggregates_allowed = true;
        for (ListCell* l = ListFirst(s->order_by_list->list); l; l = ListNext(l)) {
            auto* spec = static_cast<SortSpecification*>(ListData(l));
            auto* v = static_cast<const Value*>(static_cast<const void*>(spec->expr));
            if (nodeTag(v) == T_Value && v->data_type == VALUE_TYPE_INTEGER) {
                if (v->x.ival < 1 || v->x.ival > static_cast<int>(cols.size()))
                    general("ORDER BY column number out of range");
                spec->explicit_column_number = v->x.ival;
                continue;
            }
            resolve(spec->expr, &scope);
            type_of(spec->expr);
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
        if (v == TYPE_NONE || v == TYPE_NULL) return true;
        if (c == v) return true;
        return promote_operation_type(c, v, OPERATOR_EQ) == TYPE_CONDITION;
    }

    void insert(const Insert* ins) {
        ValidatedTable* t = target_table(ins->table_name);
        current_->unified_data_layer = t->info.is_relational != 0;
        const InsertSource* src = ins->insert_source;
        if (src->default_values) return;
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
            size_t before = current_->tables.size();
            auto cols = query_specification(src->qspec, nullptr);
            if (cols.size() != targets.size())
                distinct(ORIGIN_VALIDATOR, "21S01", "Insert value list does not match column list");
            bool same_source = true;
            for (size_t i = before; i < current_->tables.size(); i++)
                if (current_->tables[i]->info.lower_mux != t->info.lower_mux) same_source = false;
            current_->unified_data_layer = t->info.is_relational && same_source;
            return;
        }
        int count = ListCount(src->row_list->list);
        if (count != static_cast<int>(targets.size()) || count > t->info.column_count)
            distinct(ORIGIN_VALIDATOR, "21S01", "Insert value list does not match column list");
        Scope scope;  // values see no columns
        int i = 0;
        for (ListCell* l = ListFirst(src->row_list->list); l; l = ListNext(l), i++) {
            const void* v = ListData(l);
            if (nodeTag(v) == T_ColumnSpec) continue;
            resolve(v, &scope);
            TypeContext ctx = type_context();
            int vt = expression_type(v, &ctx);
            if (vt == TYPE_CONFLICT) general("Invalid or unknown type in insert value list");
            if (!storable(t->columns[targets[i]].data_type_info.consise_type, vt))
                general("Insert value list type does not match column list");
        }
    }

    void set_list(ValidatedTable* t, const List* sets, Scope* scope) {
        for (ListCell* l = ListFirst(sets->list); l; l = ListNext(l)) {
            auto* s = static_cast<SetColumnIdentifier*>(ListData(l));
            int col = find_column(t, s->name->value);
            if (col < 0) distinct(ORIGIN_ISO, "42S22", "Column not found");
            t->columns[col].col_used = 1;
            int ctype = t->columns[col].data_type_info.consise_type;
            if (s->sub_query) {
                auto cols = query_specification(s->sub_query, scope);
                if (cols.size() != 1) distinct(ORIGIN_VALIDATOR, "21S01", "Degree of sub query does not match column list");
                if (!storable(ctype, cols[0].type.consise_type))
                    distinct(ORIGIN_VALIDATOR, "HY000", "Insert value list type does not match column list");
            } else if (s->expression) {
                resolve(s->expression, scope);
                int vt = type_of(s->expression);
                if (!storable(ctype, vt))
                    distinct(ORIGIN_VALIDATOR, "HY000", "Insert value list type does not match column list");
            }
        }
    }

    // Rows a source cannot change itself are changed one by one through
    // their key; a table without one cannot be changed that way.
    void check_keyset(const ValidatedTable* t) {
        if (t->info.is_relational) {
            current_->unified_data_layer = true;
            return;
        }
        if (t->info.pk_column_count < 1)
            distinct(ORIGIN_VALIDATOR, "HY000", "Base table has no distinct key information, so is not updatable");
    }

    void update(const UpdateSearched* u) {
        ValidatedTable* t = target_table(u->table_name);
        Scope scope;
        scope.sources.push_back(only_source(t, u->table_name));
        set_list(t, u->set_column_list, &scope);
        condition(u->where, &scope);
        check_keyset(t);
    }

    void remove(const DeleteSearched* d) {
        ValidatedTable* t = target_table(d->table_name);
        Scope scope;
        scope.sources.push_back(only_source(t, d->table_name));
        condition(d->where, &scope);
        check_keyset(t);
    }

    // ---- Definition statements ----

    void create_table(const CreateTable* c) {
        if (lookup_table(c->table_name, false))
            distinct(ORIGIN_VALIDATOR, "42S01", "Base table or view already exists");
        std::vector<std::string> names;
        int primary = 0;
        for (ListCell* l = ListFirst(c->column_list->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            if (!e->column_definition) continue;
            const char* name = e->column_definition->column_name->value;
            if (strlen(name) >= 128) distinct(ORIGIN_VALIDATOR, "HY000", "Column name exceeds limits");
            names.push_back(name);
            const List* cons = e->column_definition->column_constraint_list;
            for (ListCell* k = ListFirst(cons ? cons->list : nullptr); k; k = ListNext(k))
                if (static_cast<const ColConstDef*>(ListData(k))->constraint_type == SQL_CONSTRAINT_PRIMARY) primary++;
        }
        if (primary > 1) distinct(ORIGIN_VALIDATOR, "HY000", "Column constraint primary key on more than one column");
        table_constraints(c->column_list, names);
    }

    void table_constraints(const List* elements, const std::vector<std::string>& names) {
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
        std::vector<std::string> names;
        for (int i = 0; i < t->info.column_count; i++) names.push_back(t->columns[i].column);
        int primary = 0;
        for (ListCell* l = ListFirst(a->column_definition->list); l; l = ListNext(l)) {
            auto* e = static_cast<const ColumnElement*>(ListData(l));
            if (!e->column_definition) continue;
            names.push_back(e->column_definition->column_name->value);
            const List* cons = e->column_definition->column_constraint_list;
            for (ListCell* k = ListFirst(cons ? cons->list : nullptr); k; k = ListNext(k))
                if (static_cast<const ColConstDef*>(ListData(k))->constraint_type == SQL_CONSTRAINT_PRIMARY) primary++;
        }
        if (primary > 1) distinct(ORIGIN_VALIDATOR, "HY000", "Column constraint primary key on more than one column");
        table_constraints(a->column_definition, names);
    }

    void alter_drop(const AlterTableDrop* a) {
        ValidatedTable* t = lookup_table(a->table_name);
        if (find_column(t, a->column_name->value) < 0)
            distinct(ORIGIN_ISO, "42S22", "Column %s not found in table %s", a->column_name->value,
                     create_name(a->table_name).c_str());
    }

    void create_index(const CreateIndex* c) {
        check_names(c->index_name);
        ValidatedTable* t = lookup_table(c->table_name);
        for (ListCell* l = ListFirst(c->column_list->list); l; l = ListNext(l))
            if (find_column(t, static_cast<const IndexColDef*>(ListData(l))->column_name->value) < 0)
                distinct(ORIGIN_ISO, "42S22", "Column not found");
    }

    void drop_index(const DropIndex* d) {
        check_names(d->index_name);
        if (!d->table_name) general(": %s", "Tablename must be specified to drop a index");
        lookup_table(d->table_name);
    }

    [[noreturn]] void refuse(const char* message) { distinct(ORIGIN_VALIDATOR, "HY000", "%s", message); }

public:
    friend int ::sql92_validate_parse(PARSEHANDLE, const ValidateCatalog&, ErrorHeader*, int, ValidateResult*);
    void run(const void* stmt, ValidatedStatement* vs) {
        current_ = vs;
        statement(stmt);
    }
};

struct Dispatch {
    int tag;
    const char* name;
    int code;
};

// Dynamic function text and code of each statement kind.
const Dispatch dispatch[] = {
    {T_AlterTableAdd, "ALTER TABLE", 4},   {T_AlterTableDrop, "ALTER TABLE", 4},
    {T_CreateIndex, "CREATE INDEX", -1},    {T_CreateTable, "CREATE TABLE", 77},
    {T_CreateView, "CREATE VIEW", 84},      {T_DeletePositioned, "DYNAMIC DELETE CURSOR", 38},
    {T_DeleteSearched, "DELETE WHERE", 19}, {T_DropIndex, "DROP INDEX", -2},
    {T_DropTable, "DROP TABLE", 32},        {T_DropView, "DROP VIEW", 36},
    {T_Grant, "GRANT", 48},                 {T_Revoke, "REVOKE", 59},
    {T_Insert, "INSERT", 50},               {T_SelectStmt, "SELECT CURSOR", 85},
    {T_SelectForUpdate, "SELECT CURSOR", 85}, {T_UpdatePositioned, "DYNAMIC UPDATE CURSOR", 81},
    {T_UpdateSearched, "UPDATE WHERE", 82}, {T_Procedure, "CALL", 7},
    {T_Commit, "", 0},                      {T_Rollback, "", 0},
    {T_CreateUser, "", 0},                  {T_DropUser, "", 0},
};

}  // namespace

void Validator::statement(const void* stmt) {
    switch (nodeTag(stmt)) {
        case T_SelectStmt: select_statement(static_cast<const SelectStmt*>(stmt)); break;
        case T_SelectForUpdate: {
            QuerySpecification q{};
            q.type = T_QuerySpecification;
            q.prolog = static_cast<const SelectForUpdate*>(stmt)->select_prolog;
            query_specification(&q, nullptr);
            break;
        }
        case T_Insert: insert(static_cast<const Insert*>(stmt)); break;
        case T_UpdateSearched: update(static_cast<const UpdateSearched*>(stmt)); break;
        case T_DeleteSearched: remove(static_cast<const DeleteSearched*>(stmt)); break;
        case T_UpdatePositioned: {
            // Positioned updates need the cursor's statement, which only the
            // statement layer can find.
            auto* u = static_cast<const UpdatePositioned*>(stmt);
            target_table(u->table_name);
            distinct(ORIGIN_ISO, "34000", "Invalid cursor name");
        }
        case T_DeletePositioned: refuse("Current driver is read only, DELETE WHERE CURRENT not supported");
        case T_CreateView: refuse("Current driver is read only, CREATE VIEW not supported");
        case T_DropView: refuse("Current driver is read only, DROP VIEW not supported");
        case T_Grant: refuse("GRANT not supported at this time");
        case T_Revoke: refuse("REVOKE not supported at this time");
        case T_Procedure: refuse("Stored procedures not supported in the release");
        case T_CreateTable: create_table(static_cast<const CreateTable*>(stmt)); break;
        case T_DropTable: lookup_table(static_cast<const DropTable*>(stmt)->table_name); break;
        case T_CreateIndex: create_index(static_cast<const CreateIndex*>(stmt)); break;
        case T_DropIndex: drop_index(static_cast<const DropIndex*>(stmt)); break;
        case T_AlterTableAdd: alter_add(static_cast<const AlterTableAdd*>(stmt)); break;
        case T_AlterTableDrop: alter_drop(static_cast<const AlterTableDrop*>(stmt)); break;
        case T_Commit: case T_Rollback: case T_CreateUser: case T_DropUser: break;
        default: general("%s", "UNKNOWN STMT statement not supported");
    }
}

int sql92_validate_parse(PARSEHANDLE p, const ValidateCatalog& catalog, ErrorHeader* diag, int odbc_version,
                         ValidateResult* result) {
    if (!p || !p->sql_tree || !result) return -1;
    Validator v(p, catalog, diag, odbc_version, result);
    try {
        for (ListCell* l = ListFirst(p->sql_tree->list); l; l = ListNext(l)) {
            const void* stmt = ListData(l);
            ValidatedStatement vs;
            vs.statement = stmt;
            vs.dynamic_function_code = 0;
            for (const Dispatch& d : dispatch)
                if (d.tag == nodeTag(stmt)) {
                    vs.dynamic_function_code = d.code;
                    if (diag) SetDynamicFunction(diag, d.name, d.code);
                }
            int tag = nodeTag(stmt);
            vs.returns_result = tag == T_SelectStmt || tag == T_SelectForUpdate;
            vs.changes_state = !(tag == T_Commit || tag == T_Rollback || tag == T_CreateUser || tag == T_DropUser ||
                                 tag == T_SelectStmt);
            result->statements.push_back(vs);
            v.run(stmt, &result->statements.back());
        }
    } catch (const ValidationFailed&) {
        return -1;
    } catch (const std::bad_alloc&) {
        if (diag) {
            SetReturnCode(diag, SQL_ERROR);
            PostError(diag, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, "ISO 9075", "HY001", "%s", "Memory allocation error");
        }
        return -1;
    }
    return 0;
}
