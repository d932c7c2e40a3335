// Scans of Xero tables (query.h): request building from the conditions,
// the reply walk with paging, and column reading into values.
#include "xero/query.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

#include "net/http.h"
#include "net/xml.h"
#include "support/longbuf.h"
#include "support/numeric.h"
#include "support/value.h"
#include "xero/catalogue.h"
#include "xero/query_cache.h"
#include "xero/record_walk.h"
#include "xero/report.h"
#include "xero/session.h"
#include "xero/session_settings.h"
#include "xero/write.h"

namespace {

constexpr int BKE_ITER_TYPE_QUERY = 3;
constexpr int XERO_PAGE_SIZE = BKE_XERO_PAGE_SIZE;

// The collections whose list requests take pageSize; every other paged
// collection sends Xero's own pages of 100.
bool takes_page_size(const char* collection) {
    static const char* const names[] = {
        "Invoices",     "Contacts", "BankTransactions", "CreditNotes",    "ManualJournals",
        "Overpayments", "Payments", "Prepayments",      "PurchaseOrders",
    };
    for (const char* n : names)
        if (collection && strcmp(collection, n) == 0) return true;
    return false;
}

// Element nodes matching path, evaluated relative to node (or the document
// root when node is null).
std::vector<xmlNodePtr> nodes_at(xmlDocPtr doc, xmlNodePtr node, const char* path) {
    std::vector<xmlNodePtr> out;
    if (!doc || !path || !*path) return out;
    xmlXPathContextPtr xc = xmlXPathNewContext(doc);
    if (!xc) return out;
    if (node) xc->node = node;
    xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), xc);
    xmlXPathFreeContext(xc);
    if (!r) return out;
    if (r->nodesetval) {
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.push_back(r->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(r);
    return out;
}

std::string node_content(xmlNodePtr n) {
    xmlChar* t = xmlNodeGetContent(n);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

std::string node_xml(xmlNodePtr n) {
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return {};
    xmlNodeDump(buf, n->doc, n, 0, 0);
    std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return s;
}

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

bool is_guid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// The collections whose list requests take IDs, a comma-separated list of
// record ids.
bool takes_id_list(const char* collection) {
    static const char* const names[] = {"Invoices", "Contacts", "Budgets"};
    for (const char* n : names)
        if (collection && strcmp(collection, n) == 0) return true;
    return false;
}

// The longest query string sent (the part after "?"): Xero's front end,
// like IIS by default, refuses longer ones.
constexpr size_t MAX_QUERY_TEXT = 2048;
// The most requests an id list is split into; past it the collection is
// scanned (ten full pages of records).
constexpr size_t MAX_ID_LISTS = 10;

bool is_text_type(int t) {
    return t == VALUE_TYPE_STRING || t == VALUE_TYPE_WSTRING || t == VALUE_TYPE_USER;
}

// A record id as one path segment. Empty when the text can name no record
// (empty, "." or "..": the collection itself or its parent).
std::string id_segment(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return {};
    return to_rfc3986(id);
}

// Reads n digits at text[at]; false when any is not a digit.
bool digits(const std::string& text, size_t at, size_t n, int* out) {
    if (at + n > text.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

struct KeptRequest {
    std::string path;  // relative to the API base
    std::vector<std::pair<std::string, std::string>> params;
    void set(const std::string& name, const std::string& value) {
        for (auto& p : params) {
            if (p.first == name) {
                p.second = value;
                return;
            }
        }
        params.emplace_back(name, value);
    }
};

}  // namespace

// Xero's date and time texts: "2011-02-16T00:00:00", with an optional
// fraction of any number of digits ("...:00.5", DateTimeUTC's seven), an
// optional zone, or a plain date; and the JSON form "/Date(ms+hhmm)/"
// (milliseconds since 1970 UTC, shown in the zone given).
bool parse_xero_timestamp(const std::string& text, SQL_TIMESTAMP_STRUCT* ts) {
    *ts = {};
    if (text.compare(0, 6, "/Date(") == 0) {
        const char* p = text.c_str() + 6;
        char* end = nullptr;
        long long ms = strtoll(p, &end, 10);
        if (end == p) return false;
        long long zone_seconds = 0;
        if (*end == '+' || *end == '-') {
            int sign = *end == '-' ? -1 : 1;
            std::string z(end + 1);
            int hh = 0, mm = 0;
            if (digits(z, 0, 2, &hh) && digits(z, 2, 2, &mm))
                zone_seconds = sign * (hh * 3600LL + mm * 60LL);
        }
        long long secs = ms / 1000;
        long long frac_ms = ms % 1000;
        if (frac_ms < 0) {
            frac_ms += 1000;
            secs -= 1;
        }
        time_t t = static_cast<time_t>(secs + zone_seconds);
        struct tm tm {};
        if (!gmtime_r(&t, &tm)) return false;
        ts->year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
        ts->month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
        ts->day = static_cast<SQLUSMALLINT>(tm.tm_mday);
        ts->hour = static_cast<SQLUSMALLINT>(tm.tm_hour);
        ts->minute = static_cast<SQLUSMALLINT>(tm.tm_min);
        ts->second = static_cast<SQLUSMALLINT>(tm.tm_sec);
        ts->fraction = static_cast<SQLUINTEGER>(frac_ms * 1000000);
        return true;
    }
    int y = 0, mo = 0, d = 0;
    if (!digits(text, 0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, &mo) ||
        text[7] != '-' || !digits(text, 8, 2, &d)) {
        return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    ts->year = static_cast<SQLSMALLINT>(y);
    ts->month = static_cast<SQLUSMALLINT>(mo);
    ts->day = static_cast<SQLUSMALLINT>(d);
    if (text.size() >= 19 && (text[10] == 'T' || text[10] == ' ')) {
        int h = 0, mi = 0, s = 0;
        if (!digits(text, 11, 2, &h) || !digits(text, 14, 2, &mi) || !digits(text, 17, 2, &s))
            return false;
        if (h > 23 || mi > 59 || s > 61) return false;
        ts->hour = static_cast<SQLUSMALLINT>(h);
        ts->minute = static_cast<SQLUSMALLINT>(mi);
        ts->second = static_cast<SQLUSMALLINT>(s);
        if (text.size() > 20 && text[19] == '.') {
            // Nanoseconds from however many digits are given (beyond nine
            // are dropped).
            long ns = 0;
            int n = 0;
            for (size_t i = 20; i < text.size() && isdigit(static_cast<unsigned char>(text[i]));
                 ++i) {
                if (n < 9) {
                    ns = ns * 10 + (text[i] - '0');
                    ++n;
                }
            }
            for (; n < 9; ++n) ns *= 10;
            ts->fraction = static_cast<SQLUINTEGER>(ns);
        }
    }
    return true;
}

struct QueryScan {
    bke_info* session = nullptr;
    DiagSink* diag = nullptr;  // the cursor's sink
    const table_info* table = nullptr;
    int type = 0;
    int eof = 1;
    int rowcount = 0;
    int current_row = 0;
    int level_1_count = 0;
    int level_1_row = 0;
    int current_page = 1;
    int page_count = -1;             // pages of the list, when the last reply said so
    int page_size = XERO_PAGE_SIZE;  // records a full page of this scan holds
    int current_offset = 0;
    int offset = 0;
    int has_offset = 0;
    int has_mafter = 0;
    int last_offset_sent = 0;  // offset of the batch in hand (offset tables)
    std::string mafter_text;
    bool has_req = false;
    KeptRequest req;
    QueryReplyPtr qrep;
    QueryReplyPtr extended_qrep;
    std::vector<xmlNodePtr> records;  // of qrep
    xmlNodePtr extended_record = nullptr;
    std::vector<xmlNodePtr> children;  // of the current record
    // The walk of the current record and of the current child element, kept
    // while the row stays current (null: not walked yet).
    xmlNodePtr walked_record = nullptr;
    xero::WalkResult record_walk;
    xmlNodePtr walked_child = nullptr;
    xero::WalkResult child_walk;
    std::string hist_ep;    // History: the collection
    std::string hist_guid;  // History: the record id
    // Requests still to run after the one in hand (an id list too long for
    // one query string), in order.
    std::vector<KeptRequest> pending;
    // The rows come in the order the engine asked for (take_order).
    bool ordered = false;
    // A dry run (query_plan): requests are recorded here instead of sent.
    std::vector<dal::PlannedRequest>* plan = nullptr;
};

void QueryScanDeleter::operator()(QueryScan* scan) const {
    std::unique_ptr<QueryScan> owned(scan);
}

QueryScanPtr query_scan_new() {
    return QueryScanPtr(std::make_unique<QueryScan>().release());
}

void query_reset(QueryScan* q) {
    if (!q) return;
    bke_info* s = q->session;
    DiagSink* diag = q->diag;
    auto* plan = q->plan;
    *q = QueryScan{};
    q->session = s;
    q->diag = diag;
    q->plan = plan;
}

bool query_active(const QueryScan* q) {
    return q && q->type == BKE_ITER_TYPE_QUERY;
}

// ---------------------------------------------------------------------------
// Value texts.

namespace {

// support's value_as_text as a string ("NULL" when it has none).
std::string value_text(const Value* v) {
    struct Pool {
        MemHandle h = cv_mem_alloc_handle(nullptr);
        ~Pool() { cv_mem_release_handle(h); }
    } pool;
    const char* text = pool.h ? value_as_text(v, pool.h) : nullptr;
    return text ? text : "NULL";
}

}  // namespace

namespace {

// A double-quoted literal of Xero's filter: each double quote and backslash
// is escaped, so that no text can end the literal early.
std::string quoted(const std::string& raw) {
    std::string out = "\"";
    for (char c : raw) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A number as Xero's filter reads one: an optional minus, digits and an
// optional fraction. Nothing else (exponents, "nan", spaces) is written.
bool is_filter_number(const std::string& s) {
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    size_t digits_before = 0, digits_after = 0;
    for (; i < s.size() && isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits_before;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits_after;
        if (digits_after == 0) return false;
    }
    return digits_before > 0 && i == s.size();
}

bool is_valid_date(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// DateTime(y, m, d) or, with a time of day, DateTime(y, m, d, h, mi, s);
// empty when the parts are not a real date and time.
std::string datetime_literal(const SQL_TIMESTAMP_STRUCT& ts) {
    if (!is_valid_date(ts.year, ts.month, ts.day) || ts.hour > 23 || ts.minute > 59 ||
        ts.second > 59)
        return {};
    if (ts.hour == 0 && ts.minute == 0 && ts.second == 0) {
        return fmt("DateTime( %04d, %02d, %02d )", ts.year, ts.month, ts.day);
    }
    return fmt("DateTime( %04d, %02d, %02d, %02d, %02d, %02d )", ts.year, ts.month, ts.day, ts.hour,
               ts.minute, ts.second);
}

// A date written as text: "YYYY-MM-DD", optionally followed by " " or "T"
// and "hh:mm:ss" with an optional fraction. Anything else is not a date.
bool text_as_timestamp(const std::string& text, SQL_TIMESTAMP_STRUCT* ts) {
    const size_t n = text.size();
    if (n != 10 && n < 19) return false;
    if (n > 19) {
        if (text[19] != '.' || n == 20) return false;
        for (size_t i = 20; i < n; ++i)
            if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    if (n >= 19 && text[10] != ' ' && text[10] != 'T') return false;
    if (n >= 19 && (text[13] != ':' || text[16] != ':')) return false;
    return parse_xero_timestamp(text, ts);
}

bool is_number_type(int base_type) {
    return base_type == VALUE_TYPE_INTEGER || base_type == VALUE_TYPE_DOUBLE ||
           base_type == VALUE_TYPE_NUMERIC || base_type == VALUE_TYPE_BIGINT ||
           base_type == VALUE_TYPE_BIT;
}

}  // namespace

FilterLiteral xero_filter_literal(const column_info& column, const Value* v) {
    if (!v || v->isnull) return {FilterLiteral::LOCAL, {}};
    const int base = get_base_type(v->data_type);
    const bool text_value = is_text_type(v->data_type) || v->data_type == VALUE_TYPE_LONGSTRING;
    if (column_is_guid(column)) {
        // Xero compares a Guid element only with a Guid literal; a value
        // that is not a GUID equals no record's id.
        if (!text_value && !is_number_type(base)) return {FilterLiteral::LOCAL, {}};
        const std::string raw = text_value ? xero_value_as_text_key(v) : value_text(v);
        if (!is_guid(raw)) return {FilterLiteral::NO_MATCH, {}};
        return {FilterLiteral::WRITTEN, "Guid(\"" + raw + "\")"};
    }
    switch (column.type) {
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
            // Text is compared as text; a number or date compared with a text
            // column follows the engine's conversions, which Xero's string
            // comparison would not repeat.
            if (!text_value) return {FilterLiteral::LOCAL, {}};
            return {FilterLiteral::WRITTEN, quoted(xero_value_as_text_key(v))};
        case SQL_NUMERIC:
        case SQL_INTEGER:
        case SQL_DOUBLE: {
            if (!text_value && !is_number_type(base)) return {FilterLiteral::LOCAL, {}};
            const std::string number = text_value ? xero_value_as_text_key(v) : value_text(v);
            if (!is_filter_number(number)) return {FilterLiteral::LOCAL, {}};
            return {FilterLiteral::WRITTEN, number};
        }
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (base == VALUE_TYPE_TIMESTAMP) {
                ts = v->x.timestamp;
            } else if (base == VALUE_TYPE_DATE) {
                ts.year = v->x.date.year;
                ts.month = v->x.date.month;
                ts.day = v->x.date.day;
            } else if (!text_value || !text_as_timestamp(xero_value_as_text_key(v), &ts)) {
                return {FilterLiteral::LOCAL, {}};
            }
            std::string lit = datetime_literal(ts);
            if (lit.empty()) return {FilterLiteral::LOCAL, {}};
            return {FilterLiteral::WRITTEN, lit, ts.fraction != 0};
        }
        case SQL_TINYINT: {
            if (is_number_type(base)) {
                return {FilterLiteral::WRITTEN, get_int_from_value(v) ? "true" : "false"};
            }
            if (!text_value) return {FilterLiteral::LOCAL, {}};
            std::string word = xero_value_as_text_key(v);
            for (char& ch : word) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            if (word == "true" || word == "1") return {FilterLiteral::WRITTEN, "true"};
            if (word == "false" || word == "0") return {FilterLiteral::WRITTEN, "false"};
            return {FilterLiteral::LOCAL, {}};
        }
        default:
            return {FilterLiteral::LOCAL, {}};
    }
}

std::string xero_value_as_text_q(const Value* v) {
    if (!v || v->isnull) return "NULL";
    int t = get_base_type(v->data_type);
    if (is_text_type(v->data_type)) {
        return quoted(v->x.sval ? v->x.sval : "");
    }
    if (t == VALUE_TYPE_TIMESTAMP) {
        const SQL_TIMESTAMP_STRUCT& ts = v->x.timestamp;
        if (ts.hour == 0 && ts.minute == 0 && ts.second == 0) {
            return fmt("DateTime( %04d, %02d, %02d )", ts.year, ts.month, ts.day);
        }
        return fmt("DateTime( %04d, %02d, %02d, %02d, %02d, %02d )", ts.year, ts.month, ts.day,
                   ts.hour, ts.minute, ts.second);
    }
    if (t == VALUE_TYPE_DATE) {
        return fmt("DateTime( %04d, %02d, %02d )", v->x.date.year, v->x.date.month, v->x.date.day);
    }
    if (t == VALUE_TYPE_BINARY || t == VALUE_TYPE_LONGSTRING || t == VALUE_TYPE_LONGBINARY) {
        return "NULL";  // never a filter literal
    }
    return value_text(v);
}

std::string xero_value_as_text_key(const Value* v) {
    if (!v || v->isnull) return "NULL";
    if (v->data_type == VALUE_TYPE_LONGSTRING || v->data_type == VALUE_TYPE_LONGBINARY) {
        LongBuffer* lb = v->long_buffer;
        if (!lb || lb->length <= 0) return {};
        int length = 0;
        char* data = long_buffer_contents(lb, lb->memhandle, &length);
        if (!data) return {};
        std::string out(data, static_cast<size_t>(length > 0 ? length : 0));
        cv_mem_free(data);
        return out;
    }
    if (is_text_type(v->data_type)) return v->x.sval ? v->x.sval : "";
    if (v->data_type == VALUE_TYPE_BINARY) {
        return v->x.sval ? std::string(v->x.sval, static_cast<size_t>(v->binary_length)) : "";
    }
    return value_text(v);
}

// ---------------------------------------------------------------------------
// Requests.

namespace {

void post(QueryScan* q, const std::string& text) {
    if (q->diag) q->diag->post(xero::DRIVER_NAME, 0, "HY000", text.c_str());
}

void add_params(REQUEST r, const KeptRequest& kr) {
    for (const auto& p : kr.params) xero_add_param(r, p.first.c_str(), p.second.c_str(), 0);
}

std::string request_key(bke_info* s, const KeptRequest& kr) {
    RequestPtr r = xero_new_request_target(s->handle->ctx.get(), kr.path.c_str());
    add_params(r.get(), kr);
    std::string key;
    xero_extract_uri_from_post(r.get(), key);
    return key;
}

void post_status_error(QueryScan* q, const s_response* resp, bool first) {
    const int code = resp->reply_code;
    const bool begins_lt = !resp->body.empty() && resp->body[0] == '<';
    FaultReplyPtr fault;
    if (first && code >= 300 && code <= 499) {
        if (resp->reply_type == TYPE_TEXT) {
            post(q, fmt("fails to query <code:%03d [%s]>", code, resp->reply_text.c_str()));
            return;
        }
        if (resp->reply_type == TYPE_XML) {
            if (xero_response_decode_xml_reply(resp, fault) == XERO_OK && fault) {
                post(q, fmt("fails to query <%s:%s>", fault->exceptionCode.c_str(),
                            fault->exceptionMessage.c_str()));
            } else {
                post(q, fmt("server response %d %s", code, resp->reply_text.c_str()));
            }
            return;
        }
    }
    if (resp->reply_type != TYPE_TEXT && (resp->reply_type == TYPE_XML || begins_lt) &&
        xero_response_decode_xml_reply(resp, fault) == XERO_OK && fault) {
        post(q, fmt("%s: %s <%s>", fault->exceptionCode.c_str(), fault->exceptionMessage.c_str(),
                    fault->exceptionDetail.c_str()));
        return;
    }
    post(q, fmt("server response %d %s", code, resp->reply_text.c_str()));
}

// A dry run's record of a request instead of sending it: what it asks for,
// how many pages it takes where that is known, and whether the query cache
// would answer it now. kind overrides the kind read from the request.
void plan_request(QueryScan* q, const KeptRequest& kr, bool with_mafter,
                  const char* kind = nullptr) {
    const table_info* t = q->table;
    dal::PlannedRequest p;
    p.path = kr.path;
    bke_info* s = q->session;
    std::string key;
    if (s && s->handle && s->handle->ctx) {
        key = request_key(s, kr);
        const size_t at = key.find('?');
        // The key is the request line's target ("...?query HTTP/1.1").
        const size_t end = key.find(' ', at == std::string::npos ? 0 : at);
        if (at != std::string::npos) p.parameters = key.substr(at + 1, end - at - 1);
        const std::string mafter = with_mafter ? q->mafter_text : std::string();
        p.cached = cached_query(s, key, mafter) ? 1 : 0;
    }
    bool has_ids = false;
    for (const auto& param : kr.params)
        if (param.first == "IDs") has_ids = true;
    // Requests of the table's own collection (BankStatement also lists the
    // bank accounts).
    const bool own = t && kr.path == t->xml;
    const bool paged =
        own && ((t->flags & TableFlag::FLG_PAGE) || (t->flags & TableFlag::FLG_POFFSET));
    if (kind) {
        // A template: its placeholders ("{Table.Column}") shown unencoded.
        p.kind = kind;
        p.pages = 1;
        p.cached = -1;
        for (size_t at = p.parameters.find("%7B"); at != std::string::npos;
             at = p.parameters.find("%7B", at)) {
            const size_t close = p.parameters.find("%7D", at);
            if (close == std::string::npos) break;
            p.parameters.replace(close, 3, "}");
            p.parameters.replace(at, 3, "{");
        }
    } else if (own && (t->flags & TableFlag::FLG_REPORT)) {
        p.kind = "report";
        p.pages = 1;
    } else if (has_ids) {
        p.kind = "ids";
        p.pages = 1;
    } else if (t && kr.path.compare(0, strlen(t->xml) + 1, std::string(t->xml) + "/") == 0) {
        p.kind = "keyed look-up";
        p.pages = 1;
    } else {
        p.kind = "scan";
        p.pages = paged && !q->has_offset ? -1 : 1;
    }
    q->plan->push_back(std::move(p));
}

// Runs one request through the cache and the request cycle. DAL_SUCCESS with
// the decoded reply in *out (null for a 404: no records), or DAL_ERROR. In a
// dry run the request is recorded and answered with no records.
int run_request(QueryScan* q, const KeptRequest& kr, bool with_mafter, bool first,
                QueryReplyPtr* out) {
    out->reset();
    if (q->plan) {
        plan_request(q, kr, with_mafter);
        return DAL_SUCCESS;
    }
    bke_info* s = q->session;
    if (!s || !s->handle || !s->handle->ctx) {
        post(q, "XERO did not respond");
        return DAL_ERROR;
    }
    const std::string key = request_key(s, kr);
    const std::string mafter = with_mafter ? q->mafter_text : std::string();
    CachedBody body;
    if (in_cache_query(s, key, mafter, &body)) {
        XLOG(s->handle->ctx.get(), LOG_DETAIL, "in cache");
        if (xero_decode_parts_reply(*body, *out) != 0) {
            post(q, "fails to decode reply");
            return DAL_ERROR;
        }
        return DAL_SUCCESS;
    }
    XLOG(s->handle->ctx.get(), LOG_DETAIL, "not in cache");
    XeroCall call;
    call.diag = q->diag;
    call.target = kr.path;
    call.any_status = true;
    call.body_in_parts = true;
    ResponsePtr resp;
    int rc = xero_api_call(
        s, call,
        [&](REQUEST r) {
            add_params(r, kr);
            if (!mafter.empty()) xero_add_header(r, "If-Modified-Since", mafter.c_str());
        },
        &resp);
    if (rc != 0 || !resp) return DAL_ERROR;
    if (resp->reply_code == 404) return DAL_SUCCESS;
    if (resp->reply_code != 200) {
        post_status_error(q, resp.get(), first);
        return DAL_ERROR;
    }
    if (xero_response_decode_query_reply(resp.get(), *out) != 0 || !*out || !(*out)->doc) {
        out->reset();
        post(q, "fails to decode reply");
        return DAL_ERROR;
    }
    add_to_cache_query(s, key, mafter, std::make_shared<const BodyParts>(std::move(resp->parts)));
    return DAL_SUCCESS;
}

// The number of pages of a paged list, when the reply says it
// (<pagination><pageCount>, after the response's head); -1 otherwise.
int reply_page_count(xmlDocPtr doc) {
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (strcasecmp(reinterpret_cast<const char*>(n->name), "pagination") != 0) continue;
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE ||
                strcasecmp(reinterpret_cast<const char*>(c->name), "pageCount") != 0)
                continue;
            xmlChar* text = xmlNodeGetContent(c);
            const char* p = reinterpret_cast<const char*>(text);
            char* end = nullptr;
            const long v = p ? strtol(p, &end, 10) : -1;
            const bool number = p && end != p && *end == '\0' && v >= 0 && v < INT_MAX;
            xmlFree(text);
            return number ? static_cast<int>(v) : -1;
        }
        return -1;
    }
    return -1;
}

// Takes a reply as the current one; the scan restarts at its first record.
void take_reply(QueryScan* q, QueryReplyPtr reply) {
    q->walked_record = nullptr;
    q->walked_child = nullptr;
    q->qrep = std::move(reply);
    q->page_count = q->qrep ? reply_page_count(q->qrep->doc) : -1;
    q->records.clear();
    if (q->qrep && q->qrep->doc) q->records = nodes_at(q->qrep->doc, nullptr, q->table->row_xpath);
    q->rowcount = static_cast<int>(q->records.size());
    q->current_row = 0;
    q->level_1_count = 0;
    q->level_1_row = 0;
    q->children.clear();
    q->extended_qrep.reset();
    q->extended_record = nullptr;
}

int column_index_of(const table_info* t, ColumnFlag flag) {
    for (int i = 0; i < t->column_count; ++i)
        if (t->column_info[i].flags & flag) return i;
    return -1;
}

// The record of the current row: the re-fetched one on FLG_REFETCH tables.
xmlNodePtr current_record(const QueryScan* q) {
    if (q->current_row < 1 || q->current_row > q->rowcount) return nullptr;
    if ((q->table->flags & TableFlag::FLG_REFETCH) && q->extended_record) return q->extended_record;
    return q->records[static_cast<size_t>(q->current_row - 1)];
}

std::string first_text(xmlNodePtr node, const char* path, bool* found) {
    auto n = nodes_at(node ? node->doc : nullptr, node, path);
    *found = !n.empty();
    return n.empty() ? std::string() : node_content(n[0]);
}

// Fetches the current list record again by its id (FLG_REFETCH tables).
int refetch(QueryScan* q) {
    q->walked_record = nullptr;
    q->walked_child = nullptr;
    q->extended_qrep.reset();
    q->extended_record = nullptr;
    int id_col = column_index_of(q->table, ColumnFlag::FLG_FILTER);
    if (id_col < 0) return DAL_SUCCESS;
    bool found = false;
    std::string id = first_text(q->records[static_cast<size_t>(q->current_row - 1)],
                                q->table->column_info[id_col].column_xpath, &found);
    if (!found || id.empty()) return DAL_SUCCESS;
    KeptRequest kr;
    const std::string segment = id_segment(id);
    if (segment.empty()) return DAL_SUCCESS;
    kr.path = std::string(q->table->xml) + "/" + segment;
    QueryReplyPtr reply;
    if (run_request(q, kr, false, false, &reply) != DAL_SUCCESS) return DAL_ERROR;
    q->extended_qrep = std::move(reply);
    if (q->extended_qrep && q->extended_qrep->doc) {
        auto recs = nodes_at(q->extended_qrep->doc, nullptr, q->table->row_xpath);
        if (!recs.empty()) q->extended_record = recs[0];
    }
    return DAL_SUCCESS;
}

// After a record is taken: the offset for the next batch of offset tables.
void note_offset(QueryScan* q) {
    if (!(q->table->flags & TableFlag::FLG_POFFSET) || q->has_offset) return;
    int col = column_index_of(q->table, ColumnFlag::FLG_POFFSET);
    if (col < 0) return;
    bool found = false;
    std::string v = first_text(q->records[static_cast<size_t>(q->current_row - 1)],
                               q->table->column_info[col].column_xpath, &found);
    if (found) q->current_offset = atoi(v.c_str());
}

// The next page or offset batch. DAL_SUCCESS with a new reply in hand,
// DAL_NO_DATA when there is none, DAL_ERROR.
int next_page(QueryScan* q) {
    // Only a full page can have a next one.
    if (!q->has_req || q->rowcount != q->page_size) return DAL_NO_DATA;
    if (q->table->flags & TableFlag::FLG_PAGE) {
        // A list that says how many pages it has ends on its last one,
        // without asking for the empty page after it.
        if (q->page_count >= 0 && q->current_page >= q->page_count) return DAL_NO_DATA;
        q->current_page += 1;
        q->req.set("page", std::to_string(q->current_page));
    } else if ((q->table->flags & TableFlag::FLG_POFFSET) && !q->has_offset) {
        // A batch that does not move the offset on would be asked for again
        // and again.
        if (q->current_offset <= q->last_offset_sent) return DAL_NO_DATA;
        q->last_offset_sent = q->current_offset;
        q->req.set("offset", std::to_string(q->current_offset));
    } else {
        return DAL_NO_DATA;
    }
    // Every row of the page in hand has been read: it goes before the next
    // one is read, so that a scan holds one page at a time.
    take_reply(q, nullptr);
    QueryReplyPtr reply;
    if (run_request(q, q->req, q->has_mafter != 0, false, &reply) != DAL_SUCCESS) {
        q->has_req = false;
        return DAL_ERROR;
    }
    take_reply(q, std::move(reply));
    return q->rowcount > 0 ? DAL_SUCCESS : DAL_NO_DATA;
}

// The next page, or the first page of the next request of the list.
int next_batch(QueryScan* q) {
    for (;;) {
        const int rc = next_page(q);
        if (rc != DAL_NO_DATA || q->pending.empty()) return rc;
        q->req = std::move(q->pending.front());
        q->pending.erase(q->pending.begin());
        q->current_page = 1;
        q->has_req = true;
        QueryReplyPtr reply;
        if (run_request(q, q->req, q->has_mafter != 0, false, &reply) != DAL_SUCCESS) {
            q->has_req = false;
            return DAL_ERROR;
        }
        take_reply(q, std::move(reply));
        if (q->rowcount > 0) return DAL_SUCCESS;
    }
}

// The length of a request's query string (after "?").
size_t query_text_length(bke_info* s, const KeptRequest& kr) {
    const std::string key = request_key(s, kr);
    const size_t at = key.find('?');
    return at == std::string::npos ? 0 : key.size() - at - 1;
}

enum class Kind { SKIP, FILTER, ID, OFFSET, MAFTER, PARAM };

// What a condition becomes in the request (the classification of the
// conditions the engine hands over).
Kind classify(const column_info& c, const QueryQualifier* qq) {
    const ColumnFlags f = c.flags;
    if (qq->column_info2) return Kind::SKIP;  // column against column
    if (f & (ColumnFlag::FLG_RPT_LVL1 | ColumnFlag::FLG_RPT_LVL2 | ColumnFlag::FLG_REQUIRED |
             ColumnFlag::FLG_HIST_EP | ColumnFlag::FLG_HIST_GUID))
        return Kind::SKIP;
    const bool has_value = qq->value && !qq->value->isnull;
    Kind k = Kind::SKIP;
    switch (qq->operation) {
        case CompareOp::EQ:
            if (!f) {
                k = Kind::FILTER;
            } else if (f & ColumnFlag::FLG_OFFSET) {
                k = Kind::SKIP;
            } else if (f & ColumnFlag::FLG_FILTER) {
                k = Kind::ID;
            } else if (f & ColumnFlag::FLG_JOFFSET) {
                k = Kind::OFFSET;
            } else if (f & ColumnFlag::FLG_MAFTER) {
                k = Kind::MAFTER;
            } else if (f & ColumnFlag::FLG_PARAM) {
                k = Kind::PARAM;
            } else if (f & ColumnFlag::FLG_TSTAMP) {
                k = Kind::FILTER;
            }
            break;
        case CompareOp::LT:
        case CompareOp::GT:
        case CompareOp::GE:
        case CompareOp::LE:
        case CompareOp::NE:
            if (f & ColumnFlag::FLG_JOFFSET) {
                k = Kind::OFFSET;
            } else if (f & ColumnFlag::FLG_MAFTER) {
                k = Kind::MAFTER;
            } else {
                k = Kind::FILTER;
            }
            break;
        case CompareOp::LIKE:
            if (!f) k = Kind::FILTER;
            break;
        default:
            return Kind::SKIP;
    }
    if (!has_value) return Kind::SKIP;
    return k;
}

// The filter term of a condition. Empty text when Xero cannot filter on the
// column (nested elements, ignored columns, counts, pseudo-columns) or the
// value cannot be written for the column's type: the engine filters.
// never_matches: an "=" whose value no record can hold (a text that is not a
// GUID on a Guid column).
struct FilterTerm {
    std::string text;
    bool never_matches = false;
};

// The parts of a LIKE pattern (like_source_pattern's form) that every
// matching text has: its fixed start, its fixed end, and the longest fixed
// run between wildcards. Each is cut to its ASCII characters (from the
// side that keeps it a start, an end or a run of the pattern): Xero's
// comparison ignores the case of ASCII letters as the engine's LIKE does,
// and beyond ASCII the two need not agree on what a letter's other case is.
struct LikeParts {
    std::string start, end, middle;
};

LikeParts like_parts(const std::string& pattern) {
    std::vector<std::string> runs(1);
    std::vector<bool> ascii(1, true);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char ch = pattern[i];
        if (ch == '%' || ch == '_') {
            runs.emplace_back();
            continue;
        }
        if (ch == '\\' && i + 1 < pattern.size()) ch = pattern[++i];
        runs.back() += ch;
    }
    auto is_ascii = [](char ch) { return static_cast<unsigned char>(ch) < 0x80; };
    auto leading = [&](const std::string& r) {
        size_t n = 0;
        while (n < r.size() && is_ascii(r[n])) ++n;
        return r.substr(0, n);
    };
    auto trailing = [&](const std::string& r) {
        size_t n = r.size();
        while (n > 0 && is_ascii(r[n - 1])) --n;
        return r.substr(n);
    };
    auto longest = [&](const std::string& r) {
        std::string best, cur;
        for (char ch : r) {
            if (is_ascii(ch)) {
                cur += ch;
                if (cur.size() > best.size()) best = cur;
            } else {
                cur.clear();
            }
        }
        return best;
    };
    LikeParts parts;
    if (runs.size() == 1) {
        // No wildcard: the text itself (any case), of which the start is
        // asked for.
        parts.start = leading(runs[0]);
        if (parts.start.size() < runs[0].size()) parts.end = trailing(runs[0]);
        return parts;
    }
    parts.start = leading(runs.front());
    parts.end = trailing(runs.back());
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        std::string m = longest(runs[i]);
        if (m.size() > parts.middle.size()) parts.middle = m;
    }
    return parts;
}

// Xero's string methods for a LIKE on a text column; empty when the
// pattern has nothing fixed to ask for.
std::string like_filter(const column_info& c, const std::string& pattern) {
    const LikeParts parts = like_parts(pattern);
    std::vector<std::string> terms;
    const std::string name = c.column_xpath;
    if (!parts.start.empty()) terms.push_back(name + ".StartsWith(" + quoted(parts.start) + ")");
    if (!parts.middle.empty()) terms.push_back(name + ".Contains(" + quoted(parts.middle) + ")");
    if (!parts.end.empty()) terms.push_back(name + ".EndsWith(" + quoted(parts.end) + ")");
    std::string out;
    for (const auto& t : terms) out += (out.empty() ? "" : " AND ") + t;
    return terms.size() > 1 ? "(" + out + ")" : out;
}

bool is_text_column(const column_info& c) {
    switch (c.type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return !column_is_guid(c);
        default:
            return false;
    }
}

FilterTerm filter_term(const column_info& c, const QueryQualifier* qq) {
    const ColumnFlags f = c.flags;
    const bool plain = !f || ((f & ColumnFlag::FLG_TSTAMP) &&
                              !(f & (ColumnFlag::FLG_OFFSET | ColumnFlag::FLG_RPT_LVL1 |
                                     ColumnFlag::FLG_RPT_LVL2 | ColumnFlag::FLG_REQUIRED)) &&
                              !(f & ~(ColumnFlag::FLG_TSTAMP | ColumnFlag::FLG_INDEX)));
    if (!plain || !qq->value || qq->value->isnull) return {};
    if (qq->operation == CompareOp::LIKE) {
        if (c.flags || !is_text_column(c) || !is_text_type(get_base_type(qq->value->data_type)))
            return {};
        const std::string term = like_filter(c, value_text(qq->value));
        return {term.empty() ? std::string() : "(" + term + ")", false};
    }
    const char* op = nullptr;
    switch (qq->operation) {
        case CompareOp::LT:
            op = "<";
            break;
        case CompareOp::GT:
            op = ">";
            break;
        case CompareOp::GE:
            op = ">=";
            break;
        case CompareOp::LE:
            op = "<=";
            break;
        case CompareOp::EQ:
            op = "==";
            break;
        case CompareOp::NE:
            op = "!=";
            break;
        default:
            return {};
    }
    const bool equality = qq->operation == CompareOp::EQ || qq->operation == CompareOp::NE;
    // Xero orders Guids and booleans otherwise than the engine orders their
    // texts and bits: only equality is sent for them.
    if (!equality && (column_is_guid(c) || c.type == SQL_TINYINT)) return {};
    const FilterLiteral lit = xero_filter_literal(c, qq->value);
    if (lit.kind == FilterLiteral::NO_MATCH) {
        FilterTerm none;
        none.never_matches = qq->operation == CompareOp::EQ;
        return none;
    }
    if (lit.kind != FilterLiteral::WRITTEN) return {};
    // A literal cut to whole seconds asks for every matching row only with
    // ">" and ">=".
    if (lit.truncated && qq->operation != CompareOp::GT && qq->operation != CompareOp::GE)
        return {};
    return {std::string("(") + c.column_xpath + op + lit.text + ")", false};
}

}  // namespace

namespace {

// The History table: the changes of one record, GET {Endpoint}/{Guid}/history.
// Both come from "=" conditions; nothing else is sent.
int start_history(QueryScan* q, int count, QueryQualifier** qualifiers) {
    bke_info* s = q->session;
    const table_info* t = q->table;
    if (count < 2 || !qualifiers || (s && s->filter_local)) {
        post(q, "Endpoint and GUID must be specified");
        return DAL_ERROR;
    }
    bool has_ep = false, has_guid = false;
    for (int i = 0; i < count; ++i) {
        const QueryQualifier* qq = qualifiers[i];
        if (!qq || qq->operation != CompareOp::EQ || !qq->value || qq->value->isnull) continue;
        const column_info* c = nullptr;
        if (qq->column_info && qq->column_info->column[0]) {
            c = find_column_info(t, qq->column_info->column);
        } else if (qq->column_id >= 1 && qq->column_id <= t->column_count) {
            c = &t->column_info[qq->column_id - 1];
        }
        if (!c) continue;
        std::string key = xero_value_as_text_key(qq->value);
        if (c->flags & ColumnFlag::FLG_HIST_EP) {
            if (key.size() > 63) {
                post(q, "Endpoint too long");
                return DAL_ERROR;
            }
            q->hist_ep = key;
            has_ep = true;
        } else if (c->flags & ColumnFlag::FLG_HIST_GUID) {
            if (key.size() > 63) {
                post(q, "GUID too long");
                return DAL_ERROR;
            }
            q->hist_guid = key;
            has_guid = true;
        }
    }
    if (!has_ep) {
        post(q, "Endpoint must be specified");
        return DAL_ERROR;
    }
    if (!has_guid) {
        post(q, "GUID must be specified");
        return DAL_ERROR;
    }
    // The endpoint names a collection: letters and digits only, so that it
    // can never step to another path ("..") or carry a query.
    bool plain = !q->hist_ep.empty();
    for (char ch : q->hist_ep)
        if (!isalnum(static_cast<unsigned char>(ch))) plain = false;
    if (!plain) {
        post(q, "Endpoint must be a collection name");
        return DAL_ERROR;
    }
    std::string guid = to_rfc3986(q->hist_guid);
    if (guid == "." || guid == "..") guid = guid == "." ? "%2E" : "%2E%2E";
    KeptRequest kr;
    kr.path = q->hist_ep + "/" + guid + "/history";
    QueryReplyPtr reply;
    if (run_request(q, kr, false, true, &reply) != DAL_SUCCESS) return DAL_ERROR;
    q->req = std::move(kr);
    q->has_req = false;  // one reply, no pages
    take_reply(q, std::move(reply));
    q->eof = 0;
    q->type = BKE_ITER_TYPE_QUERY;
    return DAL_SUCCESS;
}

}  // namespace

namespace {

// A scan over a document built here (flattened reports, the API record):
// one reply, no pages.
int start_built(QueryScan* q, const std::string& document) {
    QueryReplyPtr reply;
    if (xero_response_decode_text_reply(document.c_str(), reply) != 0 || !reply) {
        post(q, "fails to decode reply");
        return DAL_ERROR;
    }
    q->has_req = false;
    take_reply(q, std::move(reply));
    q->eof = 0;
    q->type = BKE_ITER_TYPE_QUERY;
    return DAL_SUCCESS;
}

// The statement of every bank account, each line with its account id.
int start_all_bank_statements(QueryScan* q, const xero::report::Request& rq) {
    KeptRequest accounts;
    accounts.path = "Accounts";
    accounts.set("where", "(Type==\"BANK\")");
    QueryReplyPtr list;
    if (run_request(q, accounts, false, true, &list) != DAL_SUCCESS) return DAL_ERROR;
    std::vector<std::string> ids;
    if (list && list->doc) {
        for (xmlNodePtr n : nodes_at(list->doc, nullptr, "/Response/Accounts/Account/AccountID"))
            ids.push_back(node_content(n));
    }
    list.reset();
    const column_info* account_column = find_column_info(q->table, "BankAccountId");
    const char* account_name = account_column ? account_column->column_xpath : "BankAccountId";
    if (q->plan) {
        // One statement request per bank account the list names.
        KeptRequest each;
        each.path = q->table->xml;
        for (const auto& p : rq.params) each.set(p.first, p.second);
        each.set(account_name, "{Accounts.AccountID}");
        plan_request(q, each, false, "per row");
    }
    std::string records;
    for (const std::string& id : ids) {
        KeptRequest kr;
        kr.path = q->table->xml;
        for (const auto& p : rq.params) kr.set(p.first, p.second);
        kr.set(account_name, id);
        QueryReplyPtr statement;
        if (run_request(q, kr, false, true, &statement) != DAL_SUCCESS) return DAL_ERROR;
        if (!statement || !statement->doc) continue;  // no such statement
        records += xero::report::flatten(*q->table, statement->doc,
                                         rq.opening + xero::report::element_line(account_name, id));
    }
    return start_built(q, xero::report::wrap_document(records));
}

// The API table: one request of the method on the URL, its outcome as the
// only record. Never cached.
int start_api(QueryScan* q, int count, QueryQualifier** qualifiers) {
    xero::report::ApiRequest rq;
    std::string error;
    if (!xero::report::build_api_request(*q->table, count, qualifiers, &rq, &error)) {
        post(q, error);
        return DAL_ERROR;
    }
    if (q->plan) {
        dal::PlannedRequest p;
        p.method = rq.verb;
        const size_t at = rq.url.find('?');
        p.path = rq.url.substr(0, at);
        if (at != std::string::npos) p.parameters = rq.url.substr(at + 1);
        p.pages = 1;
        p.kind = "api";
        q->plan->push_back(std::move(p));
        return start_built(q, xero::report::wrap_document(std::string()));
    }
    XeroCall call;
    call.diag = q->diag;
    call.method = rq.verb.c_str();
    call.target = rq.url;
    call.any_status = true;
    ResponsePtr resp;
    const int rc = xero_api_call(
        q->session, call,
        [&](REQUEST r) {
            if (rq.has_xml) xero_request_set_body(r, rq.xml_body.c_str());
            if (rq.has_json) xero_request_set_body_json(r, rq.json_body.c_str());
        },
        &resp);
    if (rc != 0 || !resp) return DAL_ERROR;  // the call posted why
    const bool text = resp->reply_type == TYPE_TEXT || resp->reply_type == TYPE_XML;
    return start_built(
        q, xero::report::api_document(rq, resp->reply_code, resp->reply_text, resp->body, text));
}

// Report tables: "=" conditions on parameter columns become the report's
// query parameters; the reply is flattened into plain records.
int start_report(QueryScan* q, int count, QueryQualifier** qualifiers) {
    const table_info* t = q->table;
    if (strcmp(t->table_name, "API") == 0) return start_api(q, count, qualifiers);
    // The outcome of the last write (write.h), answered without calling Xero.
    if (strcmp(t->table_name, "LastId") == 0)
        return start_built(q, xero::last_write_document(*q->session));
    xero::report::Request rq;
    std::string error;
    if (!xero::report::build_request(*t, count, qualifiers, &rq, &error)) {
        post(q, error);
        return DAL_ERROR;
    }
    if (strcmp(t->table_name, "BankStatement") == 0 && rq.bank_account.empty())
        return start_all_bank_statements(q, rq);
    KeptRequest kr;
    kr.path = t->xml;
    for (const auto& p : rq.params) kr.set(p.first, p.second);
    QueryReplyPtr raw;
    if (run_request(q, kr, false, true, &raw) != DAL_SUCCESS) return DAL_ERROR;
    const std::string records =
        raw && raw->doc ? xero::report::flatten(*t, raw->doc, rq.opening) : std::string();
    return start_built(q, xero::report::wrap_document(records));
}

// ---------------------------------------------------------------------------
// Ordered scans: Xero's "order" parameter.

// The collections whose list requests take "order".
bool takes_order(const char* collection) {
    static const char* const names[] = {"Accounts",
                                        "BankTransactions",
                                        "BankTransfers",
                                        "BatchPayments",
                                        "ContactGroups",
                                        "Contacts",
                                        "CreditNotes",
                                        "Currencies",
                                        "ExpenseClaims",
                                        "Invoices",
                                        "Items",
                                        "ManualJournals",
                                        "Overpayments",
                                        "Payments",
                                        "Prepayments",
                                        "PurchaseOrders",
                                        "Quotes",
                                        "Receipts",
                                        "RepeatingInvoices",
                                        "TaxRates",
                                        "TrackingCategories",
                                        "Users"};
    for (const char* n : names)
        if (collection && strcmp(collection, n) == 0) return true;
    return false;
}

// Elements Xero writes on every record of a collection, so that no row of
// an ordered scan has a NULL there: the modification time it keeps, and the
// issue date (today when none is given) and totals of invoices and credit
// notes, which it works out itself.
bool always_filled(const char* collection, const column_info& c) {
    const std::string element = c.column_xpath ? c.column_xpath : "";
    if (element == "UpdatedDateUTC" && (c.flags & ColumnFlag::FLG_TSTAMP)) return true;
    static const char* const invoice[] = {"Date",      "SubTotal",   "TotalTax",      "Total",
                                          "AmountDue", "AmountPaid", "AmountCredited"};
    static const char* const credit_note[] = {"Date", "SubTotal", "TotalTax", "Total"};
    auto listed = [&](const auto& names) {
        return std::find(std::begin(names), std::end(names), element) != std::end(names);
    };
    if (strcmp(collection, "Invoices") == 0) return listed(invoice);
    if (strcmp(collection, "CreditNotes") == 0) return listed(credit_note);
    return false;
}

// Whether Xero orders the column's element as the engine orders the
// column's values: numbers, dates, timestamps and booleans of a top-level
// element (no child's, no nested one, nothing the driver works out) that is
// never absent. Text is not (Xero ignores case), nor are Guids.
bool orders_alike(const table_info& t, const column_info& c) {
    if (c.flags & ~ColumnFlags(ColumnFlag::FLG_TSTAMP)) return false;
    if (!c.column_xpath || !*c.column_xpath || strchr(c.column_xpath, '/')) return false;
    if (column_is_guid(c)) return false;
    switch (c.type) {
        case SQL_NUMERIC:
        case SQL_INTEGER:
        case SQL_DOUBLE:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_TINYINT:  // Xero's booleans
            break;
        default:
            return false;
    }
    return always_filled(t.xml, c);
}

// Puts the order asked for into the scan's request kr when Xero returns
// every row of the scan in it; true when the rows come in that order. A
// scan of at most one record needs no parameter.
bool take_order(QueryScan* q, const std::vector<ScanOrderKey>& order, KeptRequest& kr,
                bool at_most_one) {
    if (at_most_one) return true;
    const table_info* t = q->table;
    // Requests of an id list each sort their own records only.
    if (!t || !q->pending.empty() || !takes_order(t->xml) || q->has_offset) return false;
    std::string text;
    for (const ScanOrderKey& key : order) {
        const column_info* c = find_column_info(t, key.column.c_str());
        if (!c || !orders_alike(*t, *c)) return false;
        if (!text.empty()) text += ",";
        text += std::string(c->column_xpath) + (key.descending ? " DESC" : " ASC");
    }
    if (text.empty()) return false;
    KeptRequest ordered = kr;
    ordered.set("order", text);
    if (query_text_length(q->session, ordered) > MAX_QUERY_TEXT) return false;
    kr = std::move(ordered);
    return true;
}

}  // namespace

bool query_ordered(const QueryScan* q) {
    return q && q->type == BKE_ITER_TYPE_QUERY && q->ordered;
}

int query_start(QueryScan* q, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
                int qualifier_count, QueryQualifier** qualifiers,
                const std::vector<ScanOrderKey>* order) {
    if (!q) return DAL_ERROR;
    query_reset(q);
    bke_info* s = &session;
    q->session = s;
    q->diag = &diag;
    if (s && s->handle && s->handle->ctx) {
        XLOG(s->handle->ctx.get(), LOG_DETAIL, "BKEStartQuery, qualifier_count=%d",
             qualifier_count);
    }
    const table_info* t = find_table_info(dti.name);
    if (!t) {
        post(q, std::string("Table not found: ") + dti.name);
        return DAL_ERROR;
    }
    q->table = t;
    if (t->flags & TableFlag::FLG_REPORT) return start_report(q, qualifier_count, qualifiers);
    const bool ored = qualifier_count < 0;
    const int count = ored ? -qualifier_count : qualifier_count;
    if (column_index_of(t, ColumnFlag::FLG_HIST_EP) >= 0) {
        return start_history(q, count, qualifiers);
    }

    struct Cond {
        const column_info* col;
        QueryQualifier* qq;
        Kind kind;
    };
    std::vector<Cond> conds;
    if (!(s && s->filter_local) && qualifiers) {
        for (int i = 0; i < count; ++i) {
            QueryQualifier* qq = qualifiers[i];
            if (!qq) continue;
            const column_info* c = nullptr;
            if (qq->column_info && qq->column_info->column[0]) {
                c = find_column_info(t, qq->column_info->column);
                if (qq->column_info->data_type_info.searchable == SQL_PRED_NONE) continue;
            } else if (qq->column_id >= 1 && qq->column_id <= t->column_count) {
                c = &t->column_info[qq->column_id - 1];
            }
            if (!c) continue;
            conds.push_back({c, qq, classify(*c, qq)});
        }
    }
    // Conditions joined by OR narrow the request only when every one of them
    // is a term of the filter; otherwise a row matching an unsent condition
    // would never be asked for.
    // A term that never matches drops out of an OR; when every term is one,
    // nothing can match.
    bool never_matches = false;
    // An OR of "=" on the record id (an IN list of ids) where the collection
    // takes IDs: the ids as lists of at most one query string each, every
    // list one request; a value that is no GUID names no record there.
    std::vector<std::string> id_list;
    bool by_id_list = false;
    if (ored && takes_id_list(t->xml) && !conds.empty() &&
        static_cast<int>(conds.size()) == count) {
        by_id_list = true;
        for (const auto& c : conds) {
            if (c.kind != Kind::ID || c.qq->operation != CompareOp::EQ) {
                by_id_list = false;
                break;
            }
            std::string id = xero_value_as_text_key(c.qq->value);
            if (!is_guid(id)) {
                // Xero also finds an invoice by its number in the path, not
                // in IDs: such a list is read by a scan.
                by_id_list = false;
                break;
            }
            for (char& ch : id) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            if (std::find(id_list.begin(), id_list.end(), id) == id_list.end())
                id_list.push_back(id);
        }
        if (by_id_list) conds.clear();
    }
    if (ored && !by_id_list) {
        bool all_filter = !conds.empty() && static_cast<int>(conds.size()) == count;
        bool all_never = all_filter;
        for (const auto& c : conds) {
            if (c.kind != Kind::FILTER) {
                all_filter = all_never = false;
                continue;
            }
            const FilterTerm term = filter_term(*c.col, c.qq);
            if (term.text.empty() && !term.never_matches) all_filter = false;
            if (!term.never_matches) all_never = false;
        }
        if (!all_filter) conds.clear();
        never_matches = all_never;
    }

    std::string where;
    std::vector<std::string> ids;
    for (const auto& c : conds) {
        switch (c.kind) {
            case Kind::FILTER: {
                const FilterTerm term = filter_term(*c.col, c.qq);
                if (term.never_matches && !ored) never_matches = true;
                if (term.text.empty()) break;
                if (!where.empty()) where += ored ? " OR " : " AND ";
                where += term.text;
                break;
            }
            case Kind::ID:
                ids.push_back(xero_value_as_text_key(c.qq->value));
                break;
            case Kind::OFFSET:
                if (c.qq->operation == CompareOp::GE || c.qq->operation == CompareOp::EQ) {
                    q->offset = atoi(xero_value_as_text_key(c.qq->value).c_str());
                    q->has_offset = 1;
                }
                break;
            case Kind::MAFTER:
                if (c.qq->operation == CompareOp::GE || c.qq->operation == CompareOp::EQ) {
                    const Value* v = c.qq->value;
                    SQL_TIMESTAMP_STRUCT ts{};
                    int bt = get_base_type(v->data_type);
                    if (bt == VALUE_TYPE_TIMESTAMP) {
                        ts = v->x.timestamp;
                    } else if (bt == VALUE_TYPE_DATE) {
                        ts.year = v->x.date.year;
                        ts.month = v->x.date.month;
                        ts.day = v->x.date.day;
                    } else {
                        break;
                    }
                    if (ts.year == 0 && ts.month == 0 && ts.day == 0) {
                        time_t now = time(nullptr);
                        struct tm tm {};
                        localtime_r(&now, &tm);
                        ts.year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
                        ts.month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
                        ts.day = static_cast<SQLUSMALLINT>(tm.tm_mday);
                    }
                    q->mafter_text = fmt("%04d-%02d-%02dT%02d:%02d:%02d", ts.year, ts.month, ts.day,
                                         ts.hour, ts.minute, ts.second);
                    q->has_mafter = 1;
                }
                break;
            default:
                break;  // report parameters belong to report tables
        }
    }

    KeptRequest kr;
    kr.path = t->xml;
    if (ids.size() == 1) {
        const std::string segment = id_segment(ids[0]);
        if (segment.empty()) never_matches = true;
        kr.path += "/" + segment;
    }
    if (!where.empty()) kr.set("where", where);
    if (q->has_offset) kr.set("offset", std::to_string(q->offset));
    if (t->flags & TableFlag::FLG_PAGE) {
        kr.set("page", "1");
        // Pages of Xero's own size need no pageSize.
        if (takes_page_size(t->xml) && s->page_size != XERO_PAGE_SIZE) {
            q->page_size = s->page_size;
            kr.set("pageSize", std::to_string(q->page_size));
        }
    }
    if (!where.empty() && ored && query_text_length(s, kr) > MAX_QUERY_TEXT) {
        // Alternatives too many for one query string: a scan.
        kr.params.erase(std::remove_if(kr.params.begin(), kr.params.end(),
                                       [](const auto& p) { return p.first == "where"; }),
                        kr.params.end());
        where.clear();
    }
    if (by_id_list) {
        // As few requests as the query string allows, each with as many ids
        // as fit.
        std::vector<KeptRequest> lists;
        std::string ids_text;
        auto close_list = [&] {
            KeptRequest one = kr;
            one.set("IDs", ids_text);
            lists.push_back(std::move(one));
        };
        for (const std::string& id : id_list) {
            std::string longer = ids_text.empty() ? id : ids_text + "," + id;
            KeptRequest probe = kr;
            probe.set("IDs", longer);
            if (!ids_text.empty() && query_text_length(s, probe) > MAX_QUERY_TEXT) {
                close_list();
                longer = id;
            }
            ids_text = std::move(longer);
        }
        if (!ids_text.empty()) close_list();
        // Past a few requests a scan of the collection is likely the cheaper.
        if (lists.size() > MAX_ID_LISTS) lists.clear();
        if (!lists.empty()) {
            kr = std::move(lists.front());
            lists.erase(lists.begin());
            q->pending = std::move(lists);
        }
    }
    if (s && s->handle && s->handle->ctx) {
        int active_q = 0, active_f = 0;
        for (const auto& c : conds) {
            if (c.kind == Kind::ID) ++active_q;
            if (c.kind == Kind::FILTER) ++active_f;
        }
        XLOG(s->handle->ctx.get(), LOG_DETAIL,
             "active_q = %d, active_f = %d, has_offset = %d, has_mafter = %d", active_q, active_f,
             q->has_offset, q->has_mafter);
        XLOG(s->handle->ctx.get(), LOG_DETAIL, "SQL '%s'", where.c_str());
        XLOG(s->handle->ctx.get(), LOG_DETAIL, "Filter '%s'",
             ids.size() == 1 ? ids[0].c_str() : "");
    }

    if (order && !order->empty()) q->ordered = take_order(q, *order, kr, ids.size() == 1);

    QueryReplyPtr reply;
    if (never_matches) {
        // No record can match: the scan is empty without asking Xero.
        if (s && s->handle && s->handle->ctx) {
            XLOG(s->handle->ctx.get(), LOG_DETAIL, "no record can match: nothing requested");
        }
        take_reply(q, nullptr);
        q->eof = 0;
        q->type = BKE_ITER_TYPE_QUERY;
        return DAL_SUCCESS;
    }
    if (run_request(q, kr, q->has_mafter != 0, true, &reply) != DAL_SUCCESS) return DAL_ERROR;
    q->req = std::move(kr);
    q->has_req = true;
    take_reply(q, std::move(reply));
    q->eof = 0;
    q->type = BKE_ITER_TYPE_QUERY;
    q->current_page = 1;
    q->current_offset = 0;
    return DAL_SUCCESS;
}

int query_plan(QueryScan* q, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
               int qualifier_count, QueryQualifier** qualifiers,
               const std::vector<ScanOrderKey>* order, std::vector<dal::PlannedRequest>& out) {
    if (!q) return DAL_ERROR;
    q->plan = &out;
    const size_t before = out.size();
    int rc = query_start(q, session, diag, dti, qualifier_count, qualifiers, order);
    if (rc == DAL_SUCCESS) {
        // The requests of an id list after the first.
        for (const KeptRequest& kr : q->pending) plan_request(q, kr, q->has_mafter != 0);
        // Tables read again record by record: one request per row.
        const table_info* t = q->table;
        const int id_col = t ? column_index_of(t, ColumnFlag::FLG_FILTER) : -1;
        if (t && out.size() > before && (t->flags & TableFlag::FLG_REFETCH) && id_col >= 0) {
            KeptRequest kr;
            kr.path = std::string(t->xml) + "/{" + t->column_info[id_col].column_name + "}";
            plan_request(q, kr, false, "per row");
        }
    }
    q->plan = nullptr;
    query_reset(q);
    return rc;
}

namespace {

// The first element column col's path selects from base (the current record,
// or its current child element when child), from the walk of base, which is
// made on the first column read from it.
xmlNodePtr walked_node(QueryScan* q, const xero::TableWalk& plan, xmlNodePtr base, bool child,
                       int col) {
    xmlNodePtr& walked = child ? q->walked_child : q->walked_record;
    xero::WalkResult& result = child ? q->child_walk : q->record_walk;
    if (walked != base) {
        plan.walk(base, child, &result);
        walked = base;
    }
    return result.first[static_cast<size_t>(col)];
}

// The text of a column in the current row; false for SQL NULL.
bool cell_text(QueryScan* q, int col, std::string* out) {
    const column_info& c = q->table->column_info[col];
    const ColumnFlags f = c.flags;
    const xero::TableWalk& plan = xero::TableWalk::of(q->table);
    xmlNodePtr rec = current_record(q);
    if (f & ColumnFlag::FLG_COUNT) {
        if (rec && plan.compiled(col)) {
            walked_node(q, plan, rec, false, col);
            *out = std::to_string(q->record_walk.count[static_cast<size_t>(col)]);
        } else {
            *out = rec ? std::to_string(nodes_at(rec->doc, rec, c.column_xpath).size()) : "0";
        }
        return true;
    }
    if (f & ColumnFlag::FLG_OFFSET) {
        *out = std::to_string(q->level_1_row);
        return true;
    }
    if (f & ColumnFlag::FLG_JOFFSET) {
        if (!q->has_offset || q->offset <= 0) return false;
        *out = std::to_string(q->offset);
        return true;
    }
    if (f & ColumnFlag::FLG_MAFTER) {
        if (!q->has_mafter) return false;
        *out = q->mafter_text;
        return true;
    }
    if (f & ColumnFlag::FLG_HIST_EP) {
        *out = q->hist_ep;
        return true;
    }
    if (f & ColumnFlag::FLG_HIST_GUID) {
        *out = q->hist_guid;
        return true;
    }
    xmlNodePtr base = rec;
    if (f & ColumnFlag::FLG_LVL1) {
        if (q->level_1_row < 1 || q->level_1_row > static_cast<int>(q->children.size()))
            return false;
        base = q->children[static_cast<size_t>(q->level_1_row - 1)];
    }
    if (!base) return false;
    xmlNodePtr node = nullptr;
    if (plan.compiled(col)) {
        node = walked_node(q, plan, base, static_cast<bool>(f & ColumnFlag::FLG_LVL1), col);
    } else {
        auto n = nodes_at(base->doc, base, c.column_xpath);
        if (!n.empty()) node = n[0];
    }
    if (!node) return false;
    *out = ((f & ColumnFlag::FLG_XML) && !(f & ColumnFlag::FLG_STRIP_WRAP)) ? node_xml(node)
                                                                            : node_content(node);
    return true;
}

}  // namespace

int query_fetch_row(QueryScan* q, bke_info& session, DiagSink& diag, const BKETABLEINFO& dti,
                    int key_count, const QueryQualifier* keys) {
    if (!q) return DAL_ERROR;
    query_reset(q);
    q->session = &session;
    q->diag = &diag;
    const table_info* t = find_table_info(dti.name);
    if (!t) return DAL_TABLE_NOT_FOUND;
    if ((t->flags & TableFlag::FLG_REPORT) || key_count < 1 || !keys) return DAL_NO_DATA;
    q->table = t;
    auto key_column = [&](const QueryQualifier& k) -> const column_info* {
        if (!k.column_info && k.column_id < 0) return nullptr;  // a row number, not a column
        return k.column_id >= 0 && k.column_id < t->column_count ? &t->column_info[k.column_id]
                                                                 : nullptr;
    };
    const column_info* first = key_column(keys[0]);
    if (!first || !keys[0].value) return DAL_NO_DATA;
    const bool child = t->flags.has(TableFlag::FLG_LVL1);
    KeptRequest kr;
    kr.path = t->xml;
    std::string where;
    // A key written as "(path==literal)" in the column's type; empty when the
    // value can name no record.
    auto term = [](const column_info& c, const QueryQualifier& k) {
        const FilterLiteral lit = xero_filter_literal(c, k.value);
        if (lit.kind != FilterLiteral::WRITTEN) return std::string();
        return std::string("(") + c.column_xpath + "==" + lit.text + ")";
    };
    if (t->column_info[0].flags & ColumnFlag::FLG_FILTER) {
        const std::string segment = id_segment(xero_value_as_text_key(keys[0].value));
        if (segment.empty()) return DAL_NO_DATA;
        kr.path += "/" + segment;
    } else {
        where = term(*first, keys[0]);
        if (where.empty()) return DAL_NO_DATA;
    }
    int child_position = 0;
    std::string child_id;
    const column_info* second = key_count > 1 ? key_column(keys[1]) : nullptr;
    if (second && keys[1].value) {
        if (t->column_count > 1 && (t->column_info[1].flags & ColumnFlag::FLG_OFFSET)) {
            child_position = atoi(xero_value_as_text_key(keys[1].value).c_str());
        } else if (child) {
            // The child's id is looked for among the record's children;
            // Xero's filter only knows the record's own elements.
            child_id = xero_value_as_text_key(keys[1].value);
        } else {
            const std::string second_term = term(*second, keys[1]);
            if (second_term.empty()) return DAL_NO_DATA;
            where += (where.empty() ? "" : "&&") + second_term;
        }
    }
    if (!where.empty()) kr.set("where", where);
    if (t->flags & TableFlag::FLG_PAGE) kr.set("page", "1");

    QueryReplyPtr reply;
    if (run_request(q, kr, false, false, &reply) != DAL_SUCCESS) return DAL_ERROR;
    take_reply(q, std::move(reply));
    q->type = BKE_ITER_TYPE_QUERY;
    q->eof = 0;
    if (q->rowcount < 1) {
        q->eof = 1;
        return DAL_NO_DATA;
    }
    q->current_row = 1;
    if ((t->flags & TableFlag::FLG_REFETCH) && refetch(q) != DAL_SUCCESS) return DAL_ERROR;
    if (!child) return DAL_SUCCESS;
    xmlNodePtr rec = current_record(q);
    q->children = rec ? nodes_at(rec->doc, rec, t->level_1_xpath) : std::vector<xmlNodePtr>{};
    q->level_1_count = static_cast<int>(q->children.size());
    if (child_position > 0) {
        if (child_position > q->level_1_count) return DAL_NO_DATA;
        q->level_1_row = child_position;
        return DAL_SUCCESS;
    }
    if (second && !child_id.empty()) {
        for (int i = 1; i <= q->level_1_count; ++i) {
            q->level_1_row = i;
            std::string text;
            if (cell_text(q, keys[1].column_id, &text) && text == child_id) return DAL_SUCCESS;
        }
        q->level_1_row = 0;
        return DAL_NO_DATA;
    }
    q->level_1_row = q->level_1_count > 0 ? 1 : 0;
    return q->level_1_count > 0 ? DAL_SUCCESS : DAL_NO_DATA;
}

int query_fetch(QueryScan* q) {
    if (!query_active(q)) return DAL_NO_DATA;
    const bool child = q->table->flags.has(TableFlag::FLG_LVL1);
    for (;;) {
        if (q->eof) return DAL_NO_DATA;
        if (child && q->current_row >= 1 && q->level_1_row < q->level_1_count) {
            ++q->level_1_row;
            return DAL_SUCCESS;
        }
        if (q->current_row < q->rowcount) {
            ++q->current_row;
            q->walked_record = nullptr;
            q->walked_child = nullptr;
            q->extended_qrep.reset();
            q->extended_record = nullptr;
            if ((q->table->flags & TableFlag::FLG_REFETCH) && refetch(q) != DAL_SUCCESS) {
                q->has_req = false;
                return DAL_ERROR;
            }
            note_offset(q);
            if (!child) return DAL_SUCCESS;
            xmlNodePtr rec = current_record(q);
            q->children =
                rec ? nodes_at(rec->doc, rec, q->table->level_1_xpath) : std::vector<xmlNodePtr>{};
            q->level_1_count = static_cast<int>(q->children.size());
            q->level_1_row = 0;
            continue;
        }
        int rc = next_batch(q);
        if (rc == DAL_ERROR) return DAL_ERROR;
        if (rc == DAL_NO_DATA) {
            q->eof = 1;
            return DAL_NO_DATA;
        }
    }
}

namespace {

// A long column's data into the caller's long-data buffer: the value keeps
// the buffer and becomes a long value of its type (NULL when isnull).
int put_long(Value& out, int type, const std::string& data, bool isnull) {
    LongBuffer* lb = out.long_buffer;
    if (truncate_long_buffer(lb) != 0) return DAL_ERROR;  // the caller's di stays
    if (!isnull && !data.empty() &&
        append_to_long_buffer(lb, data.data(), static_cast<int>(data.size())) != 0) {
        return DAL_ERROR;
    }
    long_buffer_finish_capture(lb, isnull ? 1 : 0);
    out.long_buffer = nullptr;  // kept through the reset below
    set_value_to_null(&out);
    out.long_buffer = lb;
    out.data_type = type;
    out.isnull = isnull ? -1 : 0;
    return DAL_SUCCESS;
}

int put_null(Value& out) {
    set_value_to_null(&out);
    return DAL_SUCCESS;
}

}  // namespace

int query_get_data(QueryScan* q, int col_num, Value& out) {
    if (!query_active(q) || q->eof || q->current_row < 1) return DAL_ERROR;
    if (col_num < 1 || col_num > q->table->column_count) return DAL_ERROR;
    const column_info& c = q->table->column_info[col_num - 1];
    std::string text;
    const bool present = cell_text(q, col_num - 1, &text);
    switch (c.type) {
        case SQL_LONGVARCHAR:
            if (out.long_buffer) return put_long(out, VALUE_TYPE_LONGSTRING, text, !present);
            break;
        case SQL_LONGVARBINARY: {
            bool ok = present;
            std::string bytes;
            if (ok) {
                auto decoded = base64_dec(text, &ok);
                bytes.assign(decoded.begin(), decoded.end());
            }
            if (out.long_buffer) return put_long(out, VALUE_TYPE_LONGBINARY, bytes, !ok);
            if (!ok) return put_null(out);
            return set_value_to_binary(&out, bytes.data(), static_cast<int>(bytes.size())) == 0
                       ? DAL_SUCCESS
                       : DAL_ERROR;
        }
        default:
            break;
    }
    if (!present) return put_null(out);
    switch (c.type) {
        case SQL_INTEGER: {
            // The leading decimal number.
            char* end = nullptr;
            const long long n = strtoll(text.c_str(), &end, 10);
            if (end == text.c_str()) return put_null(out);
            if (n >= INT32_MIN && n <= INT32_MAX) {
                set_value_to_int(&out, static_cast<int>(n));
            } else {
                set_value_to_bigint(&out, n);
            }
            return DAL_SUCCESS;
        }
        case SQL_TINYINT:
            // Xero's booleans; any other text reads as -1, as it always has.
            if (text == "true" || text == "false") {
                set_trivalue_in_value(&out, text == "true" ? VALUE_BOOL_TRUE : VALUE_BOOL_FALSE);
            } else {
                set_value_to_int(&out, -1);
            }
            return DAL_SUCCESS;
        case SQL_DOUBLE: {
            char* end = nullptr;
            const double d = strtod(text.c_str(), &end);
            if (end == text.c_str()) return put_null(out);
            set_value_to_double(&out, d);
            return DAL_SUCCESS;
        }
        case SQL_NUMERIC: {
            // Amounts are read exactly, at the column's scale.
            SQL_NUMERIC_STRUCT n{};
            const int scale = c.length;
            if (string_to_numeric(text.c_str(), &n, NUMERIC_MAX_PRECISION, scale) != 0) {
                // a rounded fraction is still a value; anything else is not
                if (n.precision == 0) return put_null(out);
            }
            set_value_to_numeric(&out, &n);
            out.precision = c.length > 0 ? 21 : 20;
            out.scale = scale;
            return DAL_SUCCESS;
        }
        case SQL_TYPE_DATE: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!parse_xero_timestamp(text, &ts)) return put_null(out);
            const SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
            set_value_to_date(&out, &d);
            return DAL_SUCCESS;
        }
        case SQL_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!parse_xero_timestamp(text, &ts)) return put_null(out);
            set_value_to_timestamp(&out, &ts);
            return DAL_SUCCESS;
        }
        default:  // VARCHAR, and long text without a long-data buffer
            return set_value_to_string(&out, text.data(), static_cast<int>(text.size())) == 0
                       ? DAL_SUCCESS
                       : DAL_ERROR;
    }
}
