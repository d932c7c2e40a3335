// The table catalogue against the local Xero sandbox.
//
// Every table that reads an API collection is scanned through the backend's
// own cursor (xero::BackendSource, start_query / fetch / get_data), so the
// requests are the driver's: its paging and its re-fetch of listed records
// by id. Then:
//   - the scan yields rows (child tables: one per child element);
//   - every column the driver reads has a value in at least one row, unless
//     the column is on the allow-list below of elements Xero leaves out of
//     this data set, and an allow-listed column that does read a value is a
//     stale entry and fails;
//   - key columns have a value in every row;
//   - the replies to the very requests the scan sent (read back from the
//     sandbox's request log and fetched again raw) carry values that parse as
//     the column's type: GUIDs of 36 characters, decimals within the
//     column's scale, Xero's date and timestamp forms, integers,
//     "true"/"false" booleans, text within its VARCHAR length.
// Records that Xero stamps only at creation carry no UpdatedDateUTC. Report
// tables are scanned the same way, with an "=" condition on every report
// parameter they can send: the one request carries each value and the
// report yields rows; History reads the history of an invoice through the
// scan.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <sqlext.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../unit/xero/backend_test_util.h"
#include "net/socket.h"
#include "net/tls.h"
#include "sandbox_fixture.h"
#include "support/value.h"
#include "xero/auth.h"
#include "xero/backend_source.h"
#include "xero/catalogue.h"
#include "xero/query_cache.h"
#include "xero/session.h"

namespace {

SandboxProcess& sandbox() {
    // Every collection, page and re-fetched record is a call: more than
    // Xero's 60 a minute.
    static SandboxProcess sb({"--minute-limit", "100000"});
    return sb;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct XPathObjFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
using XPathObjPtr = std::unique_ptr<xmlXPathObject, XPathObjFree>;

// One signed-in connection to the sandbox's accounting API, made once.
class Api {
  public:
    static Api& get() {
        static Api api;
        return api;
    }

    // Status and body of a GET of target (relative to the API base URL).
    std::pair<int, std::string> fetch(const std::string& target,
                                      const std::map<std::string, std::string>& params = {}) {
        unsigned short port = 0;
        std::string host = xero_extract_host(ctx_->uri.c_str(), &port);
        if (connect_to_socket(ctx_.get(), host.c_str(), port, 1, nullptr, 0, "", "") != XERO_OK)
            return {0, ctx_->last_error};
        if (xero_ssl_handshake(ctx_.get(), env_.get()) != XERO_OK) {
            disconnect_from_socket(ctx_.get());
            return {0, ctx_->last_error};
        }
        auto req = xero_new_request_target(ctx_.get(), target.c_str());
        oauth_authorise(req.get(), auth_);
        for (const auto& [name, value] : params)
            xero_add_param(req.get(), name.c_str(), value.c_str(), 0);
        ResponsePtr resp = xero_send_and_read(req.get(), xero_request_post_query);
        xero_ssl_disconnect(ctx_.get());
        disconnect_from_socket(ctx_.get());
        if (!resp) return {0, ctx_->last_error};
        return {resp->reply_code, resp->body};
    }

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }

    ~Api() {
        ctx_.reset();
        env_.reset();
    }

  private:
    Api() {
        auto& sb = sandbox();
        ctx_ = xero_new_context();
        auth_.consumer_key = sb.client_id;
        auth_.consumer_secret = sb.client_secret;
        auth_.refresh_token = sb.new_refresh_token();
        ctx_->cert = xero_create_string_from_cstr(sb.ca_file.c_str());
        ctx_->io_timeout_ms = 20000;
        auth_.token_uri = sb.base_url + "/connect/token";
        auth_.connections_uri = sb.base_url + "/connections";
        auth_.login_uri = sb.base_url + "/identity/connect/authorize";
        xero_set_uri(ctx_.get(), (sb.base_url + "/api.xro/2.0").c_str());
        env_ = xero_ssl_init();
        session_.ssl_handle = env_.get();
        ready_ = get_oauth2(session_, ctx_.get(), auth_, error_, nullptr) >= 0;
    }

    TlsEnvPtr env_;
    XeroContextPtr ctx_;
    OAuthState auth_;
    s_oauth_session session_;
    bool ready_ = false;
    std::string error_;
};

DocPtr parse(const std::string& body) {
    return DocPtr(xmlReadMemory(body.data(), static_cast<int>(body.size()), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

// Nodes matching path, evaluated from node (or from the root when null).
std::vector<xmlNode*> select(xmlDoc* doc, xmlNode* node, const std::string& path) {
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> xp(xmlXPathNewContext(doc),
                                                                    xmlXPathFreeContext);
    XPathObjPtr obj(
        node ? xmlXPathNodeEval(node, reinterpret_cast<const xmlChar*>(path.c_str()), xp.get())
             : xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), xp.get()));
    std::vector<xmlNode*> out;
    if (obj && obj->type == XPATH_NODESET && obj->nodesetval)
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i)
            out.push_back(obj->nodesetval->nodeTab[i]);
    return out;
}

// select from a record or child, remembered: the tables of one collection
// read the same paths of the same records many times over.
const std::vector<xmlNode*>& select_cached(xmlDoc* doc, xmlNode* node, const std::string& path) {
    static std::map<std::pair<xmlNode*, std::string>, std::vector<xmlNode*>> cache;
    auto key = std::make_pair(node, path);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, select(doc, node, path)).first;
    return it->second;
}

std::string text_of(xmlNode* node) {
    xmlChar* t = xmlNodeGetContent(node);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Whether text is a value the column's type can carry; why not otherwise.
std::string type_problem(const column_info& col, const std::string& text) {
    static const std::regex guid(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    static const std::regex decimal("^-?[0-9]+(\\.([0-9]+))?$");
    static const std::regex integer("^-?[0-9]+$");
    // Xero's XML dates: the day, usually with a midnight time part.
    static const std::regex date(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}(T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,7})?)?$");
    static const std::regex stamp(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,7})?Z?$");
    std::smatch m;
    switch (col.type) {
        case SQL_VARCHAR: {
            std::string path = col.column_xpath;
            std::string last =
                path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
            bool is_id =
                col.length == 36 && last.size() > 2 && last.compare(last.size() - 2, 2, "ID") == 0;
            if (is_id && !text.empty() && !std::regex_match(text, guid)) return "not a GUID";
            if (utf8_length(text) > static_cast<size_t>(col.length))
                return "longer than " + std::to_string(col.length) + " characters";
            return "";
        }
        case SQL_NUMERIC:
            if (!std::regex_match(text, m, decimal)) return "not a decimal";
            if (m[2].matched && m[2].length() > col.length) {
                std::string extra = m[2].str().substr(static_cast<size_t>(col.length));
                if (extra.find_first_not_of('0') != std::string::npos)
                    return "more than " + std::to_string(col.length) + " decimals";
            }
            return "";
        case SQL_INTEGER:
            return std::regex_match(text, integer) ? "" : "not an integer";
        case SQL_DOUBLE: {
            char* end = nullptr;
            strtod(text.c_str(), &end);
            return !text.empty() && end && *end == '\0' ? "" : "not a number";
        }
        case SQL_TYPE_DATE:
            return std::regex_match(text, date) ? "" : "not a date";
        case SQL_TYPE_TIMESTAMP:
            return std::regex_match(text, stamp) ? "" : "not a timestamp";
        case SQL_TINYINT:
            return text == "true" || text == "false" ? "" : "not true/false";
        default:
            return "";
    }
}

// Columns whose element Xero leaves out of this data set, as
// "Table.Column"; the "All" variants of child tables repeat their parent's.
const std::set<std::string>& allowed_absent() {
    static const std::set<std::string> names = {
        // Bank transfers have no line items: the count is always 0.
        "BankTransfers.LineItemsCount",
        // Sent only for contacts linked on the Xero network or given default
        // tracking; no contact of this organisation is.
        "Contacts.XeroNetworkKey",
        "Contacts.TrackingCategoryName",
        "Contacts.TrackingCategoryOption",
        // Address line 4 and the region are sent only when filled in.
        "ContactAddresses.AddressLine4",
        "ContactAddressesAll.AddressLine4",
        "OrganisationAddresses.AddressLine3",
        "OrganisationAddresses.AddressLine4",
        "OrganisationAddresses.Region",
        // Xero sends COGSAccountCode only in PurchaseDetails (tracked items).
        "Items.SalesCOGSAccountCode",
        // Overpayments carry no addresses: the count is always 0.
        "Overpayments.AddressesCount",
        "Overpayments.Addresses",
        // Tracking and discounts are optional on lines; none of these lines
        // has them (journal lines have at most one tracking category).
        "ManualJournalLines.TrackingCategory2",
        "ManualJournalLines.TrackingOption2",
        "ManualJournalLinesAll.TrackingCategory2",
        "ManualJournalLinesAll.TrackingOption2",
        "PrepaymentLineItems.DiscountRate",
        "PrepaymentLineItems.TrackingCategory1",
        "PrepaymentLineItems.TrackingOption1",
        "PrepaymentLineItems.TrackingCategory2",
        "PrepaymentLineItems.TrackingOption2",
        "PrepaymentLineItemsAll.DiscountRate",
        "PrepaymentLineItemsAll.TrackingCategory1",
        "PrepaymentLineItemsAll.TrackingOption1",
        "PrepaymentLineItemsAll.TrackingCategory2",
        "PrepaymentLineItemsAll.TrackingOption2",
        "PurchaseOrderLineItems.DiscountRate",
        "PurchaseOrderLineItemsAll.DiscountRate",
        "ReceiptLineItems.DiscountRate",
        "ReceiptLineItemsAll.DiscountRate",
        // Refunds: payments against a credit note, prepayment or overpayment.
        // This organisation has refunded none (overpayments send an empty
        // Payments list).
        "Payments.CreditNoteID",
        "Payments.PrepaymentID",
        "Payments.OverpaymentID",
        "Overpayments.PaymentsCount",
    };
    return names;
}

// Child tables whose child list is empty in every record of this data set.
const std::set<std::string>& allowed_childless() {
    static const std::set<std::string> names = {
        // Refunds of overpayments: none in this organisation (see above).
        "OverpaymentPayments",
        "OverpaymentPaymentsAll",
    };
    return names;
}

// Columns the driver does not read from the reply.
bool not_read(const column_info& col) {
    return static_cast<bool>(col.flags & (ColumnFlag::FLG_MAFTER | ColumnFlag::FLG_JOFFSET |
                                          ColumnFlag::FLG_OFFSET | ColumnFlag::FLG_PARAM |
                                          ColumnFlag::FLG_HIST_EP | ColumnFlag::FLG_HIST_GUID));
}

// The backend connected to the sandbox once, as a connection would be.
class Backend {
  public:
    static Backend& get() {
        static Backend backend;
        return backend;
    }
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    xero::BackendSource& source() { return source_; }

  private:
    Backend() : source_(nullptr) {
        if (!source_.ready()) {
            error_ = "TLS set-up failed";
            return;
        }
        Attrs attrs;
        for (const auto& [key, value] : sandbox().connection_keys()) attrs.append(key, value);
        RecordingSink diag;
        char out[4096] = {};
        ready_ = source_.connect(attrs.con_str(), diag, out, sizeof out - 1) == DAL_SUCCESS;
        if (!ready_) error_ = diag.last();
    }
    xero::BackendSource source_;
    bool ready_ = false;
    std::string error_;
};

// One API request of the sandbox's log: its path below the API base and its
// page and offset parameters.
struct SentRequest {
    std::string path;
    std::map<std::string, std::string> params;
};

// The string value of key in the JSON text between from and to.
std::string json_string(const std::string& log, size_t from, size_t to, const std::string& key) {
    size_t at = log.find("\"" + key + "\": \"", from);
    if (at == std::string::npos || at >= to) return {};
    at += key.size() + 5;
    std::string out;
    for (; at < log.size() && log[at] != '"'; ++at) {
        if (log[at] == '\\' && at + 1 < log.size()) ++at;
        out += log[at];
    }
    return out;
}

// The requests in the sandbox's log, with the paging and filter parameters
// and those named in more.
std::vector<SentRequest> sent_requests(const std::vector<std::string>& more) {
    std::vector<std::string> names = {"page", "pageSize", "offset", "where"};
    names.insert(names.end(), more.begin(), more.end());
    const std::string log = sandbox().requests();
    const std::string key = "\"path\": \"/api.xro/2.0/";
    std::vector<SentRequest> out;
    for (size_t at = 0; (at = log.find(key, at)) != std::string::npos;) {
        const size_t next = log.find(key, at + key.size());
        const size_t end = next == std::string::npos ? log.size() : next;
        SentRequest r;
        r.path = json_string(log, at, end, "path").substr(strlen("/api.xro/2.0/"));
        for (const std::string& name : names) {
            std::string v = json_string(log, at, end, name);
            if (!v.empty()) r.params[name] = v;
        }
        out.push_back(r);
        at = end;
    }
    return out;
}

// What a scan of one table read, per column (in catalogue order).
struct Scan {
    int rc = DAL_ERROR;
    std::string error;
    int rows = 0;
    std::vector<int> with_value;        // rows where the column read a value
    std::vector<int> without_key;       // rows where a key column read none
    std::vector<std::string> bad;       // texts that are not the column's type
    std::vector<SentRequest> requests;  // what the scan asked the sandbox
};

// Key columns are not nullable: every row needs its value.
bool is_key(const table_info& t, const column_info& c) {
    return (c.flags & ColumnFlag::FLG_INDEX) && !(c.flags & ColumnFlag::FLG_OFFSET) &&
           table_key_count(&t) > 0;
}

// Scans a table with the given conditions through the backend's cursor,
// reading every column of every row; the cache is emptied first so that
// every request of the scan reaches the sandbox and its log.
Scan scan_table(const table_info& t,
                const std::vector<std::pair<std::string, std::string>>& eq = {}) {
    Scan scan;
    Backend& b = Backend::get();
    in_cache_query_update(&b.source().session());
    sandbox().reset_requests();
    RecordingSink diag;
    auto cursor = b.source().open_cursor(diag);
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* value = NewValue(pool);
    DALTABLEINFO ti{};
    snprintf(ti.name, sizeof ti.name, "%s", t.table_name);
    std::vector<DALCOLUMNINFO> cis(eq.size(), DALCOLUMNINFO{});
    std::vector<Value*> values;
    std::vector<QueryQualifier> qs(eq.size(), QueryQualifier{});
    std::vector<QueryQualifier*> ptrs;
    for (size_t i = 0; i < eq.size(); ++i) {
        snprintf(cis[i].column, sizeof cis[i].column, "%s", eq[i].first.c_str());
        cis[i].data_type_info.searchable = SQL_SEARCHABLE;
        Value* v = NewValue(pool);
        (void)set_value_to_string(v, eq[i].second.c_str(), SQL_NTS);
        values.push_back(v);
        qs[i].column_info = &cis[i];
        qs[i].operation = CompareOp::EQ;
        qs[i].value = v;
        ptrs.push_back(&qs[i]);
    }
    scan.with_value.assign(static_cast<size_t>(t.column_count), 0);
    scan.without_key.assign(static_cast<size_t>(t.column_count), 0);
    scan.rc = cursor->start_query(ti, nullptr, nullptr, static_cast<int>(ptrs.size()), ptrs.data());
    int rc = scan.rc;
    while (rc == DAL_SUCCESS && (rc = cursor->fetch()) == DAL_SUCCESS) {
        ++scan.rows;
        for (int i = 0; i < t.column_count; ++i) {
            const column_info& c = t.column_info[i];
            if (cursor->get_data(i + 1, *value) != DAL_SUCCESS) {
                scan.bad.push_back(std::string(c.column_name) + ": get_data failed");
                continue;
            }
            const bool has = !value->isnull;
            if (has && c.flags.has(ColumnFlag::FLG_COUNT)) {
                if (get_int_from_value(value) > 0) ++scan.with_value[static_cast<size_t>(i)];
            } else if (has && value->data_type == VALUE_TYPE_STRING) {
                const std::string text = value->x.sval ? value->x.sval : "";
                if (!text.empty()) ++scan.with_value[static_cast<size_t>(i)];
                if (c.type == SQL_VARCHAR && !c.flags.has(ColumnFlag::FLG_XML)) {
                    const std::string why = type_problem(c, text);
                    if (!why.empty() && scan.bad.size() < 20)
                        scan.bad.push_back(std::string(c.column_name) + " = \"" + text +
                                           "\": " + why);
                }
            } else if (has) {
                ++scan.with_value[static_cast<size_t>(i)];
            }
            if (!has && is_key(t, c)) ++scan.without_key[static_cast<size_t>(i)];
        }
    }
    if (rc == DAL_ERROR) {
        scan.rc = DAL_ERROR;
        scan.error = diag.last();
    }
    cursor.reset();
    for (Value* v : values) release_value(v);
    release_value(value);
    cv_mem_release_handle(pool);
    std::vector<std::string> report_params;
    for (const column_info* c = t.column_info; c->column_name; ++c)
        if (c->flags & ColumnFlag::FLG_PARAM) report_params.push_back(c->column_xpath);
    scan.requests = sent_requests(report_params);
    return scan;
}

// The replies to the requests a scan sent, fetched again raw (each request
// once for the whole program); for re-fetching tables the records are those
// of the replies by id, as the scan reads them.
struct Replies {
    std::vector<std::pair<xmlDoc*, xmlNode*>> records;  // document, record
};

const std::pair<int, std::string>& raw_reply(const SentRequest& r) {
    static std::map<std::pair<std::string, std::map<std::string, std::string>>,
                    std::pair<int, std::string>>
        replies;
    auto key = std::make_pair(r.path, r.params);
    auto it = replies.find(key);
    if (it == replies.end()) it = replies.emplace(key, Api::get().fetch(r.path, r.params)).first;
    return it->second;
}

Replies replies_of(const table_info& t, const Scan& scan, std::vector<DocPtr>& docs) {
    Replies out;
    const bool refetch = t.flags.has(TableFlag::FLG_REFETCH);
    for (const SentRequest& r : scan.requests) {
        if (refetch && r.path == t.xml) continue;  // the list: each record is read by id
        const auto& [status, body] = raw_reply(r);
        if (status != 200) {
            ADD_FAILURE() << r.path << ": " << status << " " << body.substr(0, 300);
            continue;
        }
        DocPtr doc = parse(body);
        if (!doc) {
            ADD_FAILURE() << r.path << ": reply is not XML";
            continue;
        }
        for (xmlNode* n : select(doc.get(), nullptr, t.row_xpath))
            out.records.emplace_back(doc.get(), n);
        docs.push_back(std::move(doc));
    }
    return out;
}

bool is_collection_table(const table_info& t) {
    return !(t.flags & TableFlag::FLG_REPORT) && std::string(t.table_name) != "History";
}

std::vector<const table_info*> tables(bool collections) {
    std::vector<const table_info*> out;
    for (const table_info* t = table_names; t->table_name; ++t)
        if (is_collection_table(*t) == collections) out.push_back(t);
    return out;
}

// Checks one collection table; failures name the table and column.
void check_collection_table(const table_info& t) {
    const Scan scan = scan_table(t);
    ASSERT_EQ(scan.rc, DAL_SUCCESS) << scan.error;
    const bool childless = allowed_childless().count(t.table_name) > 0;
    const bool child_table = t.flags.has(TableFlag::FLG_LVL1);
    if (childless) {
        EXPECT_EQ(scan.rows, 0) << "stale allow-list entry: the table has rows now";
    } else {
        ASSERT_GT(scan.rows, 0) << "the scan yields no row";
    }
    for (const std::string& why : scan.bad) ADD_FAILURE() << why;

    for (int i = 0; i < t.column_count; ++i) {
        const column_info& c = t.column_info[i];
        if (not_read(c)) continue;
        const std::string name = std::string(t.table_name) + "." + c.column_name;
        const int found = scan.with_value[static_cast<size_t>(i)];
        EXPECT_EQ(scan.without_key[static_cast<size_t>(i)], 0)
            << name << ": key column without a value in a row";
        // A child table's rows are those of records with children; the
        // parent's columns are read over every record by the parent table.
        const bool required = !c.flags.has(ColumnFlag::FLG_IGNORE) && !childless &&
                              (!child_table || c.flags.has(ColumnFlag::FLG_LVL1) || is_key(t, c));
        if (allowed_absent().count(name)) {
            EXPECT_TRUE(required && found == 0)
                << "stale allow-list entry: " << name
                << (required ? " reads a value in " + std::to_string(found) + " rows"
                             : " is not required to read a value");
        } else if (required) {
            EXPECT_GT(found, 0) << name << ": path " << c.column_xpath << " reads no value in "
                                << scan.rows << " rows";
        }
    }

    // The replies the scan read, raw: every text parses as its column's type.
    // (Documents stay for the program: select_cached keys on their nodes.)
    static std::vector<DocPtr> docs;
    const Replies r = replies_of(t, scan, docs);
    ASSERT_FALSE(r.records.empty()) << "no record at " << t.row_xpath;
    struct Row {
        xmlDoc* doc;
        xmlNode* record;
        xmlNode* child;
    };
    std::vector<Row> records, children;
    for (auto [doc, rec] : r.records) {
        records.push_back({doc, rec, nullptr});
        if (child_table)
            for (xmlNode* c : select_cached(doc, rec, t.level_1_xpath))
                children.push_back({doc, rec, c});
    }
    if (child_table) {
        EXPECT_EQ(children.size(), static_cast<size_t>(scan.rows)) << "one row per child element";
    } else {
        EXPECT_EQ(records.size(), static_cast<size_t>(scan.rows)) << "one row per record";
    }

    // Records that Xero stamps only with their creation time (bank
    // transfers, journals) carry no UpdatedDateUTC: the timestamp column reads
    // the creation stamp and nothing else may stand in for it.
    for (const column_info* c = t.column_info; c->column_name; ++c) {
        if (!(c->flags & ColumnFlag::FLG_TSTAMP) ||
            std::string(c->column_xpath) != "CreatedDateUTC")
            continue;
        for (const Row& row : records) {
            EXPECT_TRUE(select(row.doc, row.record, "UpdatedDateUTC").empty())
                << t.table_name << ": a record carries UpdatedDateUTC beside " << c->column_xpath;
        }
    }

    for (const column_info* c = t.column_info; c->column_name; ++c) {
        if (not_read(*c) || (c->flags & (ColumnFlag::FLG_COUNT | ColumnFlag::FLG_XML))) continue;
        const std::string name = std::string(t.table_name) + "." + c->column_name;
        int bad = 0;
        const std::vector<Row>& rows = (c->flags & ColumnFlag::FLG_LVL1) ? children : records;
        for (const Row& row : rows) {
            xmlNode* from = row.child ? row.child : row.record;
            const auto& nodes = select_cached(row.doc, from, c->column_xpath);
            if (nodes.empty()) continue;
            const std::string text = text_of(nodes[0]);
            const std::string why = type_problem(*c, text);
            if (!why.empty() && bad++ < 3)
                ADD_FAILURE() << name << " (" << c->column_xpath << ") = \"" << text
                              << "\": " << why;
        }
    }
}

// One test over all tables, so that one sandbox serves them all and each
// collection is fetched once.
TEST(CatalogueSandbox, CollectionTablesReadTheirColumns) {
    ASSERT_TRUE(Api::get().ready()) << Api::get().error();
    ASSERT_TRUE(Backend::get().ready()) << Backend::get().error();
    for (const table_info* t : tables(true)) {
        SCOPED_TRACE(t->table_name);
        check_collection_table(*t);
    }
}

// Every column the driver sends in Xero's "where" filter is one Xero knows,
// with a literal of the type Xero gives it: a condition "=" on each such
// column of each collection table is sent (the filter is in the request)
// and the sandbox, as strict as Xero about names and types, answers 200.
TEST(CatalogueSandbox, EveryFilterColumnIsAcceptedWithATypedLiteral) {
    ASSERT_TRUE(Backend::get().ready()) << Backend::get().error();
    int sent = 0;
    for (const table_info* t : tables(true)) {
        for (int i = 0; i < t->column_count; ++i) {
            const column_info& c = t->column_info[i];
            const ColumnFlags plain = ColumnFlag::FLG_TSTAMP | ColumnFlag::FLG_INDEX;
            const bool filtered =
                !c.flags || (c.flags.has(ColumnFlag::FLG_TSTAMP) && !(c.flags & ~plain));
            if (!filtered) continue;
            std::string value;
            switch (c.type) {
                case SQL_VARCHAR:
                case SQL_LONGVARCHAR:
                    value = column_is_guid(c) ? "0f8fad5b-d9cb-469f-a165-70867728950e" : "x";
                    break;
                case SQL_NUMERIC:
                case SQL_INTEGER:
                case SQL_DOUBLE:
                    value = "1";
                    break;
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIMESTAMP:
                    value = "2020-01-01";
                    break;
                case SQL_TINYINT:
                    value = "true";
                    break;
                default:
                    continue;
            }
            SCOPED_TRACE(std::string(t->table_name) + "." + c.column_name + " = " + value);
            const Scan scan = scan_table(*t, {{c.column_name, value}});
            EXPECT_EQ(scan.rc, DAL_SUCCESS) << scan.error;
            ASSERT_FALSE(scan.requests.empty());
            const auto where = scan.requests[0].params.find("where");
            ASSERT_NE(where, scan.requests[0].params.end()) << "nothing sent";
            EXPECT_EQ(where->second.rfind(std::string("(") + c.column_xpath + "==", 0), 0u)
                << where->second;
            ++sent;
        }
    }
    EXPECT_GT(sent, 50);
}

// The first text at path in the reply to a GET of target, or "".
std::string first_text(const std::string& target, const std::string& path) {
    auto [status, body] = Api::get().fetch(target);
    DocPtr doc = parse(body);
    if (status != 200 || !doc) return "";
    auto nodes = select(doc.get(), nullptr, path);
    return nodes.empty() ? "" : text_of(nodes[0]);
}

// A value for every report parameter of the table, written as Xero takes it
// (dates, and the day of a timestamp, "YYYY-MM-DD"; booleans
// "true"/"false"), with ids of this organisation's records. The bank
// statement needs its account.
std::map<std::string, std::string> report_params(const table_info& t) {
    std::map<std::string, std::string> params;
    std::string category = "/Response/TrackingCategories/TrackingCategory";
    for (const column_info* c = t.column_info; c->column_name; ++c) {
        if (!(c->flags & ColumnFlag::FLG_PARAM)) continue;
        std::string name = c->column_xpath, lower;
        for (char ch : name) lower += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        std::string value;
        bool second = lower.back() == '2';
        if (lower == "contactid") {
            value = first_text("Invoices",
                               "/Response/Invoices/Invoice[Type='ACCREC']/Contact/ContactID");
        } else if (lower == "bankaccountid") {
            value = first_text("Accounts", "/Response/Accounts/Account[Type='BANK']/AccountID");
        } else if (lower.rfind("trackingcategoryid", 0) == 0) {
            value = first_text("TrackingCategories",
                               category + (second ? "[2]" : "[1]") + "/TrackingCategoryID");
        } else if (lower.rfind("trackingoptionid", 0) == 0) {
            value = first_text("TrackingCategories", category + (second ? "[2]" : "[1]") +
                                                         "/Options/Option[1]/TrackingOptionID");
        } else if (lower == "timeframe") {
            value = std::string(t.table_name) == "BudgetSummary" ? "1" : "MONTH";
        } else if (c->type == SQL_TYPE_DATE) {
            value = lower == "fromdate" ? "2024-01-01" : "2024-06-30";
        } else if (c->type == SQL_TYPE_TIMESTAMP) {
            value = "2024-06-30";  // Xero's reports take the day only
        } else if (c->type == SQL_INTEGER) {
            value = "2";
        } else if (c->type == SQL_TINYINT) {
            value = "false";
        }
        EXPECT_FALSE(value.empty()) << t.table_name << ": no value for parameter " << name;
        params[name] = value;
    }
    return params;
}

// The report table scanned through the cursor with an "=" condition on every
// parameter: one request of the report, carrying each value as written
// above, and rows of which some column other than the parameters reads a
// value.
void check_report_table(const table_info& t) {
    const std::map<std::string, std::string> params = report_params(t);
    std::vector<std::pair<std::string, std::string>> eq;
    for (const column_info* c = t.column_info; c->column_name; ++c)
        if (c->flags & ColumnFlag::FLG_PARAM)
            eq.emplace_back(c->column_name, params.at(c->column_xpath));
    const Scan scan = scan_table(t, eq);
    ASSERT_EQ(scan.rc, DAL_SUCCESS) << scan.error;
    ASSERT_GT(scan.rows, 0) << "the report yields no row";
    for (const std::string& why : scan.bad) ADD_FAILURE() << why;
    ASSERT_EQ(scan.requests.size(), 1u);
    EXPECT_EQ(scan.requests[0].path, t.xml);
    for (const auto& [name, value] : params) {
        const auto sent = scan.requests[0].params.find(name);
        ASSERT_NE(sent, scan.requests[0].params.end()) << "parameter " << name << " not sent";
        EXPECT_EQ(sent->second, value) << "parameter " << name;
    }
    int read = 0;
    for (int i = 0; i < t.column_count; ++i)
        if (!not_read(t.column_info[i])) read += scan.with_value[static_cast<size_t>(i)];
    EXPECT_GT(read, 0) << "no column reads a value";
}

// History reads the history of one record: that of the first invoice.
TEST(CatalogueSandbox, HistoryOfAnInvoice) {
    const table_info* t = find_table_info("History");
    ASSERT_TRUE(t);
    ASSERT_TRUE(Api::get().ready()) << Api::get().error();
    auto [status, body] = Api::get().fetch("Invoices");
    DocPtr list = parse(body);
    ASSERT_TRUE(list);
    auto ids = select(list.get(), nullptr, "/Response/Invoices/Invoice[1]/InvoiceID");
    ASSERT_FALSE(ids.empty());
    // Through the scan: one row per change, each column read in some row.
    ASSERT_TRUE(Backend::get().ready()) << Backend::get().error();
    const Scan scan = scan_table(*t, {{"Endpoint", "Invoices"}, {"Guid", text_of(ids[0])}});
    ASSERT_EQ(scan.rc, DAL_SUCCESS) << scan.error;
    ASSERT_GT(scan.rows, 0);
    ASSERT_EQ(scan.requests.size(), 1u);
    EXPECT_EQ(scan.requests[0].path, "Invoices/" + text_of(ids[0]) + "/history");
    for (const std::string& why : scan.bad) ADD_FAILURE() << why;
    for (int i = 0; i < t->column_count; ++i) {
        if (not_read(t->column_info[i])) continue;
        EXPECT_GT(scan.with_value[static_cast<size_t>(i)], 0)
            << "History." << t->column_info[i].column_name << " reads no value";
    }

    auto [st, hist] = Api::get().fetch("Invoices/" + text_of(ids[0]) + "/history");
    ASSERT_EQ(st, 200) << hist.substr(0, 300);
    DocPtr doc = parse(hist);
    ASSERT_TRUE(doc);
    auto records = select(doc.get(), nullptr, t->row_xpath);
    ASSERT_FALSE(records.empty()) << hist.substr(0, 300);
    for (const column_info* c = t->column_info; c->column_name; ++c) {
        if (not_read(*c)) continue;
        bool found = false;
        for (xmlNode* rec : records)
            for (xmlNode* n : select(doc.get(), rec, c->column_xpath)) {
                std::string text = text_of(n);
                found = found || !text.empty();
                std::string why = type_problem(*c, text);
                EXPECT_EQ(why, "") << "History." << c->column_name << " = \"" << text << "\"";
            }
        EXPECT_TRUE(found) << "History." << c->column_name << ": path " << c->column_xpath;
    }
}

TEST(CatalogueSandbox, ReportTablesReadTheirReport) {
    ASSERT_TRUE(Api::get().ready()) << Api::get().error();
    ASSERT_TRUE(Backend::get().ready()) << Backend::get().error();
    for (const table_info* t : tables(false)) {
        std::string name = t->table_name;
        // LastId and API are served by the driver itself, not by Xero;
        // History is checked on its own below.
        if (name == "LastId" || name == "API" || name == "History") continue;
        SCOPED_TRACE(name);
        check_report_table(*t);
    }
}

}  // namespace
