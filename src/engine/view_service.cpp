// Stored views on the engine's side (engine/view_service.h).
#include "engine/view_service.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dal/dal.h"
#include "engine/engine.h"
#include "sql/sql92.h"
#include "sql/validate.h"

namespace engine {

namespace {

// Runs the queries of stored views inside the engine and carries out CREATE VIEW and DROP VIEW. A
// query text goes through ParsedQuery, which parses and validates it into a single SELECT node
// held by a memory pool of its own. To describe a view, that node's select list becomes column
// descriptions and the parse is dropped. To open one, the parse stays inside the returned rows
// object, which is also the host of its own Statement and turns that statement's fetch codes into
// DAL codes.
constexpr const char* COMPONENT = "Views";

// A parsed and validated view query, in a pool of its own.
class ParsedQuery {
  public:
    ParsedQuery() : pool_(cv_mem_alloc_handle(nullptr)) {
        if (!pool_) throw std::bad_alloc();
        parse_ = sql92_alloc_handle(pool_);
        if (!parse_) {
            // The destructor does not run when the constructor throws, so the pool is released by
            // hand here.
            cv_mem_release_handle(pool_);
            throw std::bad_alloc();
        }
    }
    ~ParsedQuery() {
        // The parse handle was allocated from the pool, so it is freed before the pool goes.
        sql92_free_handle(parse_);
        cv_mem_release_handle(pool_);
    }
    ParsedQuery(const ParsedQuery&) = delete;
    ParsedQuery& operator=(const ParsedQuery&) = delete;

    // The query's exec node, or null after posting on diag.
    Exec_Select* load(dal::DataAccess& dal, DiagSink& diag, const std::string& query) {
        // The parser gets a member copy, so its text stays in place as long as the parse does.
        text_ = query;
        if (sql92_parse(parse_, text_.data(), 0, nullptr) != 0) {
            const char* why = sql92_geterror(parse_);
            std::string message = "The view's query no longer parses: ";
            message += why ? why : "";
            diag.post(COMPONENT, 0, "42000", message.c_str());
            return nullptr;
        }
        // A sink with an error header has that header passed to the validator for its diagnostics;
        // with another kind of sink there is none to pass, so a general HY000 record is posted
        // below instead.
        auto* sink = dynamic_cast<ErrorHeaderSink*>(&diag);
        DalValidateCatalog catalog(dal, diag);
        if (sql92_validate_parse(parse_, catalog, sink ? sink->header() : nullptr, 3, &result_) !=
            0) {
            if (!sink) diag.post(COMPONENT, 0, "HY000", "The view's query no longer validates");
            return nullptr;
        }
        header_ = result_.exec_header;
        ListCell* first = header_ ? ListFirst(header_->exec_list) : nullptr;
        void* node = first ? ListData(first) : nullptr;
        // Exactly one node is accepted, and it must be a SELECT: with two statements in the text
        // ListNext is not null and the view is refused.
        if (nodeTag(node) != T_Exec_Select || ListNext(first)) {
            diag.post(COMPONENT, 0, "HY000", "A view's query must be one SELECT");
            return nullptr;
        }
        return static_cast<Exec_Select*>(node);
    }

    Exec_Header* header() const { return header_; }
    MemHandle pool() const { return pool_; }

  private:
    MemHandle pool_;
    PARSEHANDLE parse_ = nullptr;
    std::string text_;
    ValidateResult result_;
    Exec_Header* header_ = nullptr;
};

// The rows of one run: an engine statement over the parsed query.
class EngineViewRows : public dal::ViewRows, public StatementHost {
  public:
    EngineViewRows(dal::DataAccess& dal, DiagSink& diag) : dal_(dal), diag_(diag) {}

    int start(const std::string& query) {
        if (!parsed_.load(dal_, diag_, query)) return -1;
        if (statement_.load_first_exec(parsed_.header()) < 0) return -1;
        return statement_.initialise_exec() < 0 ? -1 : 0;
    }

    int fetch() override {
        // 100 ends the rows, a negative code is an error and 1 is success with information.
        int rc = statement_.fetch();
        if (rc == 100) return DAL_NO_DATA;
        if (rc < 0) return DAL_ERROR;
        return rc == 1 ? DAL_SUCCESS_WITH_INFO : DAL_SUCCESS;
    }

    int get_data(int col, Value& out) override {
        const Value* v = statement_.column_value(col);
        if (!v) {
            // The output becomes NULL on failure too, so it does not keep the value of an earlier
            // row.
            set_value_to_null(&out);
            return DAL_ERROR;
        }
        if (copy_value(&out, v) != 0) throw std::bad_alloc();
        return DAL_SUCCESS;
    }

    // StatementHost
    DiagSink& diag() override { return diag_; }
    ErrorHeader* diagnostics() override {
        auto* sink = dynamic_cast<ErrorHeaderSink*>(&diag_);
        return sink ? sink->header() : nullptr;
    }
    dal::DataAccess* data_access() override { return &dal_; }
    MemHandle pool() override { return parsed_.pool(); }
    int query_timeout() const override { return 0; }
    int max_rows() const override { return 0; }
    const char* user() const override { return nullptr; }
    Value* parameter(int) override { return nullptr; }

  private:
    dal::DataAccess& dal_;
    DiagSink& diag_;
    ParsedQuery parsed_;
    // Declared after parsed_, so it is destroyed before the pool and the parse it runs on.
    Statement statement_{*this};
};

class EngineViewService : public dal::ViewService {
  public:
    explicit EngineViewService(dal::DataAccess& dal) : dal_(dal) {}

    int describe(DiagSink& diag, const std::string& query,
                 std::vector<DALCOLUMNINFO>& columns) override {
        ParsedQuery parsed;
        Exec_Select* ex = parsed.load(dal_, diag, query);
        if (!ex) return DAL_ERROR;
        columns.assign(static_cast<size_t>(ex->select_list_count), DALCOLUMNINFO{});
        for (int i = 0; i < ex->select_list_count; ++i) {
            const Exec_SelectRef& ref = ex->select_array[i];
            DALCOLUMNINFO& c = columns[size_t(i)];
            c.data_type_info = ref.data_type_info;
            // The name is the alias, else the catalog's name of a plain column, else the name
            // written in the query, else EXPR with the 1-based position. SELECT a AS x, b, b + 1
            // gives x, b and EXPR3.
            const SelectSublist* sl = ref.select_sl;
            const char* name = sl && sl->correlation ? sl->correlation->value : nullptr;
            const void* expr = sl ? sl->expr : nullptr;
            if (!name && nodeTag(expr) == T_ColumnName) {
                const auto* col = static_cast<const ColumnName*>(expr);
                const auto* info = static_cast<const DALCOLUMNINFO*>(col->dal_columninfo);
                name = info ? info->column : (col->column_name ? col->column_name->value : nullptr);
            }
            std::string fallback = "EXPR" + std::to_string(i + 1);
            snprintf(c.column, sizeof c.column, "%s", name ? name : fallback.c_str());
        }
        return DAL_SUCCESS;
    }

    // The rows keep a reference to diag, which must outlive them.
    std::unique_ptr<dal::ViewRows> open(DiagSink& diag, const std::string& query) override {
        auto rows = std::make_unique<EngineViewRows>(dal_, diag);
        if (rows->start(query) != 0) return nullptr;
        return rows;
    }

  private:
    dal::DataAccess& dal_;
};

}  // namespace

std::unique_ptr<dal::ViewService> make_view_service(dal::DataAccess& data_access) {
    return std::make_unique<EngineViewService>(data_access);
}

int execute_view_definition(Statement& statement, void* exec) {
    StatementHost& host = statement.host();
    dal::DataAccess* dal = host.data_access();
    if (!dal) {
        host.diag().post_origin("ISO 9075", "08003", 0, "Connection does not exist");
        return -1;
    }
    std::unique_ptr<dal::DataAccessIterator> it = dal->open_iterator(host.diag());
    if (!it) return -1;
    int rc;
    // A view is created through create_table with no columns or keys, its query text travelling in
    // a single TableDefinitions entry. A node with another tag is cast to Exec_DropView, so the
    // caller must have checked the tag.
    if (nodeTag(exec) == T_Exec_CreateView) {
        auto* ev = static_cast<Exec_CreateView*>(exec);
        TableDefinitions td{};
        td.sql = ev->query_text;
        rc = it->create_table(ev->table_info, 0, nullptr, 0, nullptr, 1, &td);
    } else {
        auto* ed = static_cast<Exec_DropView*>(exec);
        rc = it->drop_table(ed->table_info);
    }
    return rc == DAL_SUCCESS || rc == DAL_SUCCESS_WITH_INFO ? 0 : -1;
}

}  // namespace engine
