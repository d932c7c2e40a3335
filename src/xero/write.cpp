// Writes to Xero (see write.h): record documents, the request with its
// resends, reply decoding, diagnostics and the outcome of the last write.
#include "xero/write.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <openssl/rand.h>

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <tuple>
#include <vector>

#include "net/encode.h"
#include "net/xml.h"
#include "support/longbuf.h"
#include "xero/backend_source.h"
#include "xero/catalogue.h"
#include "xero/query.h"
#include "xero/query_cache.h"
#include "xero/report.h"
#include "xero/session.h"

namespace xero {

namespace {

// The values index the words, needed and refusals arrays in writable_table, so a new operation or
// a changed order has to be matched in all three.
enum class Op { Insert, Update, Delete };

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Builds the text in a fixed 1024-byte buffer. vsnprintf stops at 1023 characters and still
// terminates, so a long server message is cut short rather than overrunning the buffer.
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[1024];
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The driver's own complaints all go out this way with native code 0 and the general SQLSTATE
// HY000, so callers tell them apart by text alone.
void post(DiagSink& diag, const std::string& text) {
    diag.post(DRIVER_NAME, 0, "HY000", text.c_str());
}

// Lets DocPtr free the whole tree on every early return. Nodes linked into the document go with
// it, so they must not be freed separately.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// libxml2 allocates its strings with its own allocator, so they have to be released with xmlFree
// and not with delete or free.
struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

// A document from text; null when it is not well-formed XML. Entities are
// not expanded and nothing is fetched from the network.
DocPtr parse_document(const std::string& text, bool drop_blanks) {
    // NOERROR and NOWARNING keep libxml2 from printing to stderr. A malformed text shows itself to
    // callers as a null document, and they post their own diagnostic.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (drop_blanks) options |= XML_PARSE_NOBLANKS;
    return DocPtr(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
}

// Splits a path at its slashes and drops empty pieces, so a leading, trailing or doubled slash
// makes no difference: "/Response/Contacts/Contact" gives Response, Contacts, Contact. A null or
// empty path gives an empty list, which callers must test before using back().
std::vector<std::string> segments(const char* path) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (*p == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The first child element of that name.
xmlNode* first_child(xmlNode* parent, const std::string& name) {
    // A null parent yields null, so a walk down several levels can chain calls and test the result
    // once at the end. The match is on the local name and is case-sensitive; a namespace is not
    // looked at.
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE &&
            xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name.c_str())))
            return c;
    }
    return nullptr;
}

// The pointer lives no longer than the string. Passing a temporary works in the libxml2 calls here
// because it lasts until the end of the full expression and the library copies the text.
const xmlChar* xc(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Text of the first node at an absolute path, or nothing.
std::optional<std::string> text_at(xmlDoc* doc, const std::string& path) {
    xmlXPathObjectPtr r = getnodeset(doc, path.c_str());
    if (!r) return std::nullopt;
    std::optional<std::string> out;
    // An element that exists but is empty gives an empty string, while a path that matches no node
    // gives nothing. Callers rely on that difference, for example to leave Status out of the
    // outcome.
    if (r->nodesetval && r->nodesetval->nodeNr > 0) {
        std::unique_ptr<xmlChar, XmlFree> t(xmlNodeGetContent(r->nodesetval->nodeTab[0]));
        out = t ? reinterpret_cast<const char*>(t.get()) : "";
    }
    xmlXPathFreeObject(r);
    return out;
}

// Texts of every node at an absolute path.
std::vector<std::string> texts_at(xmlDoc* doc, const std::string& path) {
    std::vector<std::string> out;
    xmlXPathObjectPtr r = getnodeset(doc, path.c_str());
    if (!r) return out;
    // The result keeps document order and one entry per node, with an empty string for an empty
    // node, so its size equals the number of matches.
    for (int i = 0; r->nodesetval && i < r->nodesetval->nodeNr; ++i) {
        std::unique_ptr<xmlChar, XmlFree> t(xmlNodeGetContent(r->nodesetval->nodeTab[i]));
        out.emplace_back(t ? reinterpret_cast<const char*>(t.get()) : "");
    }
    xmlXPathFreeObject(r);
    return out;
}

// The last step of the row path is the element that stands for one record:
// "/Response/Contacts/Contact" gives Contact. An insert uses it as the root of the document it
// sends.
std::string record_element_name(const table_info* t) {
    auto segs = segments(t->row_xpath);
    return segs.empty() ? std::string() : segs.back();
}

// Opening steps shared by the three operations: the table, or null with *rc.
const table_info* writable_table(DiagSink& diag, const char* name, Op op, int* rc) {
    // The checks run from the most general to the most specific, so the caller gets one diagnostic
    // at most. An unknown table posts none here and is told apart by its return code.
    const table_info* t = find_table_info(name);
    if (!t) {
        *rc = DAL_TABLE_NOT_FOUND;
        return nullptr;
    }
    *rc = DAL_ERROR;
    static const char* const words[] = {"insert", "update", "delete"};
    // The position of the operation in the enum picks the word, the flag and the refusal: Delete
    // is 2 and selects "delete", FLG_DELETE and the delete refusal.
    const int i = static_cast<int>(op);
    // Tested before the operation flags so that a view gets the message pointing to its parent
    // table instead of the plain "not available" text.
    if (t->flags.has(TableFlag::FLG_LVL1)) {
        post(diag,
             format("Driver only has read only access on VIEWS, %s via parent table", words[i]));
        return nullptr;
    }
    static const TableFlag needed[] = {TableFlag::FLG_INSERT, TableFlag::FLG_UPDATE,
                                       TableFlag::FLG_DELETE};
    static const char* const refusals[] = {"Insert not available with this table",
                                           "Update not available with this table",
                                           "Delete not available with this table"};
    if (!t->flags.has(needed[i])) {
        post(diag, refusals[i]);
        return nullptr;
    }
    return t;
}

// The table column a qualifier names: by the DAL column's name, else by its
// 1-based column number. index receives the 0-based position.
const column_info* qualifier_column(const table_info* t, const QueryQualifier& q, int* index) {
    // The name is tried first, and a name the table does not know still falls through to the
    // number below.
    if (q.column_info && q.column_info->column[0]) {
        if (const column_info* c = find_column_info(t, q.column_info->column, index)) return c;
    }
    // The range check keeps the array access in bounds: with 5 columns, number 5 gives position 4,
    // while 0 and 6 give null. On null the callers skip the column or use a default.
    if (q.column_id >= 1 && q.column_id <= t->column_count) {
        *index = q.column_id - 1;
        return &t->column_info[q.column_id - 1];
    }
    return nullptr;
}

// The text a value is written as in an element: dates and timestamps in
// Xero's form, flags as true/false, everything else as its key text.
std::string element_text(const column_info& c, const Value* v) {
    // The value must be neither a null pointer nor SQL NULL; callers test both first, since the
    // date and number branches read its contents directly.
    char buf[64];
    switch (get_base_type(v->data_type)) {
        case VALUE_TYPE_DATE: {
            const SQL_DATE_STRUCT& d = v->x.date;
            // Zero padding keeps the form fixed in width: year 2024, month 3, day 5 becomes
            // 2024-03-05.
            snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            return buf;
        }
        case VALUE_TYPE_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& ts = v->x.timestamp;
            // The fraction of a second is dropped and no zone is added: 5 March 2024 at 9:07
            // becomes 2024-03-05T09:07:00.
            snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", ts.year, ts.month, ts.day,
                     ts.hour, ts.minute, ts.second);
            return buf;
        }
        case VALUE_TYPE_INTEGER:
        case VALUE_TYPE_BIT:
        case VALUE_TYPE_BIGINT:
        case VALUE_TYPE_NUMERIC:
        case VALUE_TYPE_DOUBLE:
            // The column's type decides, not the value's: an integer 1 bound to a SQL_TINYINT
            // column is written as true, while the same 1 in another column stays 1. A character
            // value for such a column does not reach this test and goes out as its own text.
            if (c.type == SQL_TINYINT) return get_int_from_value(v) != 0 ? "true" : "false";
            break;
        default:
            break;
    }
    return xero_value_as_text_key(v);
}

// ---------------------------------------------------------------------------
// The request and its resends.

// Holds what one attempt posts, so that a failed attempt followed by a good
// resend leaves no diagnostic behind; replayed onto the real sink when the
// write fails for good.
class HeldDiagnostics final : public DiagSink {
  public:
    void post(const char* component, int native, const char* sqlstate, const char* text) override {
        // Everything is copied into strings, because the caller's text may be gone by the time of
        // the replay. A missing component is kept as an empty string and turned back into null in
        // replay.
        held_.emplace_back(component ? component : "", native, sqlstate ? sqlstate : "HY000",
                           text ? text : "");
    }
    void replay(DiagSink& to) const {
        for (const auto& [component, native, sqlstate, text] : held_)
            to.post(component.empty() ? nullptr : component.c_str(), native, sqlstate.c_str(),
                    text.c_str());
    }
    bool empty() const { return held_.empty(); }

  private:
    std::vector<std::tuple<std::string, int, std::string, std::string>> held_;
};

// One logical write. send_write takes it as const and rebuilds the HTTP request from it for each
// attempt, so a resend carries the same target, parameters, body and key.
struct WriteRequest {
    // A bare pointer that the request does not own, so it has to be given a string literal or
    // something else that outlives the send. The default suits the read that starts an update.
    const char* method = "GET";
    std::string target;
    std::vector<std::pair<std::string, std::string>> params;
    std::string body;      // empty: none
    std::string raw_body;  // bytes sent as they are (API inserts)
    // A separate flag, since an empty raw_body is a legitimate raw request and must not be
    // mistaken for the absence of one.
    bool raw = false;
    std::string idempotency_key;  // empty: none
};

// Sends the request and returns the complete reply, whatever its status;
// null (diagnostic posted) when none came after WRITE_ATTEMPTS sends.
// *sends (may be null) receives the number of sends made.
ResponsePtr send_write(bke_info& s, DiagSink& diag, const WriteRequest& w, int* sends = nullptr) {
    for (int attempt = 1;; ++attempt) {
        // Written before the send, so the count is right on each way out. write_delete needs it to
        // judge a 404.
        if (sends) *sends = attempt;
        // A fresh holder for each attempt: if the write fails for good, the last attempt's
        // diagnostics alone are replayed, not one set per resend.
        HeldDiagnostics held;
        XeroCall call;
        call.diag = &held;
        call.method = w.method;
        call.target = w.target;
        call.any_status = true;
        call.quiet_no_reply = true;
        ResponsePtr resp;
        (void)xero_api_call(
            &s, call,
            [&](REQUEST r) {
                // Parameters, body and headers are added inside the callback because each call
                // works on a new request object.
                for (const auto& [name, value] : w.params)
                    xero_add_param(r, name.c_str(), value.c_str(), 0);
                if (w.raw)
                    xero_request_set_body_raw(r, w.raw_body.data(), w.raw_body.size());
                else if (!w.body.empty())
                    xero_request_set_body(r, w.body.c_str());
                // Every attempt sends the same key, which lets the server recognise a resend of a
                // write it has already carried out. Making the key in this loop would defeat that.
                if (!w.idempotency_key.empty())
                    xero_add_header(r, "Idempotency-Key", w.idempotency_key.c_str());
            },
            &resp);
        // A reply that was cut off counts as no reply, even with status 200, because its body
        // could not be trusted to hold the whole record.
        const bool complete = resp && !resp->truncated;
        // Any complete reply below 500 is final, including a 4xx: sending the same request again
        // would not change a refusal. Diagnostics held for this attempt are dropped with the
        // holder.
        if (complete && resp->reply_code < 500) return resp;
        if (attempt >= WRITE_ATTEMPTS) {
            if (complete) return resp;  // the server error is the caller's to report
            held.replay(diag);
            // The general text is added when the attempt explained nothing, and also when part of
            // a reply arrived, since a held diagnostic need not mention that.
            if (held.empty() || resp) post(diag, "XERO did not respond");
            return nullptr;
        }
        if (s.handle && s.handle->ctx) {
            XLOG(s.handle->ctx.get(), LOG_DETAIL, "%s %s: %s; sending it again (attempt %d of %d)",
                 w.method, w.target.c_str(), complete ? "server error" : "no complete reply",
                 attempt + 1, WRITE_ATTEMPTS);
        }
        // Pauses before the resend through the shared clock object. The last attempt returns above
        // and therefore does not wait.
        xero_rate_clock()->sleep(1);
    }
}

// Posts Xero's validation messages, one record each ("type: message
// <validation message>"); false when the reply holds none.
bool post_validation_errors(DiagSink& diag, const s_response& r) {
    DocPtr doc = parse_document(r.body, true);
    if (!doc) return false;
    auto number = text_at(doc.get(), "/ApiException/ErrorNumber");
    // Other error numbers return false, so post_reply_error goes on to the general fault decoding.
    // A missing number does the same, which covers XML that is not an ApiException at all.
    if (!number || atoi(number->c_str()) != 10) return false;
    const std::string type = text_at(doc.get(), "/ApiException/Type").value_or("");
    const std::string message = text_at(doc.get(), "/ApiException/Message").value_or("");
    auto messages = texts_at(
        doc.get(),
        "/ApiException/Elements/DataContractBase/ValidationErrors/ValidationError/Message");
    // The type and message are repeated on each record, so two validation errors give two
    // diagnostics that differ only in the bracketed part and can each be read alone.
    for (const std::string& m : messages)
        post(diag, format("%s: %s <%s>", type.c_str(), message.c_str(), m.c_str()));
    // An exception of the right number without any messages also counts as unhandled, so the
    // caller still posts something.
    return !messages.empty();
}

// The diagnostic of a reply other than the expected one. read_or_delete:
// the record read of an update, or a delete.
void post_reply_error(DiagSink& diag, const s_response& r, bool read_or_delete) {
    // Returns before any decoding, so a 404 on the read gives its code and reason and nothing from
    // the body. A 500 is outside the range and goes through the steps below.
    if (read_or_delete && r.reply_code >= 300 && r.reply_code <= 499) {
        post(diag, format("fails to connect <code:%03d [%s]>", r.reply_code, r.reply_text.c_str()));
        return;
    }
    FaultReplyPtr fault;
    if (r.reply_type == TYPE_TEXT && !read_or_delete) {
        if (xero_response_decode_fault_reply(&r, fault) == XERO_OK && fault) {
            post(diag,
                 format("%s: %s", fault->exceptionCode.c_str(), fault->exceptionMessage.c_str()));
            return;
        }
    }
    // A body that starts with an angle bracket is tried as XML even when the reply type was not
    // recognised, but not when it was declared as text.
    const bool xml = r.reply_type == TYPE_XML ||
                     (r.reply_type != TYPE_TEXT && !r.body.empty() && r.body[0] == '<');
    if (xml) {
        // Validation messages come first because they name each faulty field; the general decoding
        // would give a single summary.
        if (post_validation_errors(diag, r)) return;
        if (xero_response_decode_xml_reply(&r, fault) == XERO_OK && fault) {
            post(diag, format("%s: %s <%s>", fault->exceptionCode.c_str(),
                              fault->exceptionMessage.c_str(), fault->exceptionDetail.c_str()));
            return;
        }
    }
    // The last resort, reached when no decoder understood the body, so that each unexpected reply
    // leaves at least one diagnostic.
    post(diag, format("server response %d %s", r.reply_code, r.reply_text.c_str()));
}

// Clears the previous write's id and status before anything else, so a failed write cannot show
// the id of an earlier one. It has to run before read_outcome, which fills them in. No reply is
// recorded as code 0 without a message.
void set_outcome(bke_info& s, const s_response* r) {
    s.last_write.id.reset();
    s.last_write.status.reset();
    s.last_write.message.reset();
    s.last_write.code = r ? r->reply_code : 0;
    if (r) s.last_write.message = r->reply_text;
}

// Reads the new id and status of a 200 reply into the outcome.
void read_outcome(bke_info& s, const table_info* t, xmlDoc* doc) {
    // The table's first column is taken as the record id: a row path "/Response/Contacts/Contact"
    // and a column path "ContactID" give "/Response/Contacts/Contact/ContactID". If the reply
    // holds several records, the first one supplies the values.
    const std::string id_path = std::string(t->row_xpath) + "/" + t->column_info[0].column_xpath;
    s.last_write.id = text_at(doc, id_path);
    s.last_write.status = text_at(doc, std::string(t->row_xpath) + "/Status");
}

// The record key of an update or delete: the request path, and the "where"
// filter when the table is not keyed by a record id. False (posted) when the
// key cannot be written.
bool record_key(DiagSink& diag, const table_info* t, int key_count, const QueryQualifier* keys,
                WriteRequest* w, std::string* id) {
    // The first key that is not NULL decides and later ones are ignored. A row with NULL keys
    // alone is refused here, before any request is made.
    const QueryQualifier* key = nullptr;
    for (int i = 0; i < key_count && !key; ++i)
        if (keys[i].value && !keys[i].value->isnull) key = &keys[i];
    if (!key) {
        post(diag, "The row has no key value: it cannot be found in Xero");
        return false;
    }
    // This flag on the first column selects addressing by id in the path. Without it the record is
    // looked up with a filter, and id stays empty, which write_update later uses to choose its
    // target.
    if (t->column_info[0].flags.has(ColumnFlag::FLG_FILTER)) {
        *id = xero_value_as_text_key(key->value);
        // An empty id would leave the address of the whole collection. The dot forms need their
        // own test because percent-encoding leaves dots alone, and a path segment of "." or ".."
        // is resolved away instead of naming a record.
        if (id->empty() || *id == "." || *id == "..") {
            post(diag, "The row has no key value: it cannot be found in Xero");
            return false;
        }
        // Encoding keeps the value within one path segment: "a/b" under Contacts becomes
        // Contacts/a%2Fb.
        w->target = std::string(t->xml) + "/" + to_rfc3986(*id);
        return true;
    }
    int index = 0;
    const column_info* c = qualifier_column(t, *key, &index);
    // A key that names no known column is compared with the table's first column.
    if (!c) c = &t->column_info[0];
    FilterLiteral lit = xero_filter_literal(*c, key->value);
    // A value that has no literal form is refused, because a filter left out or half written could
    // select a different record.
    if (lit.kind != FilterLiteral::WRITTEN) {
        post(diag, "The row's key cannot be written as a Xero filter");
        return false;
    }
    w->target = t->xml;
    // The literal already carries whatever quoting its type needs, so it is joined on as it is, in
    // the shape column==literal.
    w->params.emplace_back("where", std::string(c->column_xpath) + "==" + lit.text);
    return true;
}

// Decodes a 200 reply; null (posted) when it is not XML.
DocPtr decode_reply(DiagSink& diag, const s_response& r) {
    // Blank text nodes are kept here, unlike in XML column values, because write_update sends this
    // same tree back after changing it.
    DocPtr doc = parse_document(r.body, false);
    if (!doc) post(diag, "fails to decode reply");
    return doc;
}

// Walks (creating what is missing) from `from` along the element names.
xmlNode* walk_create(xmlNode* from, const std::vector<std::string>& names, size_t count) {
    xmlNode* at = from;
    for (size_t i = 0; i < count; ++i) {
        // Existing elements are reused, so columns that share a prefix land under one parent:
        // Contact/ContactID creates Contact and Contact/Name then finds it. Callers pass one less
        // than the number of names to stop at the leaf's parent.
        xmlNode* next = first_child(at, names[i]);
        if (!next) next = xmlNewChild(at, nullptr, xc(names[i]), nullptr);
        at = next;
    }
    return at;
}

// The root element of an XML column's value, copied into doc; null (posted
// "Invalid XML detected") when the value does not parse.
xmlNode* xml_value_copy(DiagSink& diag, xmlDoc* doc, const Value* v) {
    DocPtr value_doc = parse_document(xero_value_as_text_key(v), true);
    xmlNode* root = value_doc ? xmlDocGetRootElement(value_doc.get()) : nullptr;
    if (!root) {
        post(diag, "Invalid XML detected");
        return nullptr;
    }
    // A deep copy is needed because value_doc and its nodes are freed on return. The copy is not
    // yet linked to the tree, so the caller must attach it or free it.
    return xmlDocCopyNode(root, doc, 1);
}

}  // namespace

// Code and LastId are present whatever the outcome, LastId being empty when there is no id, while
// Status and LastMessage appear only when set. After a write without a reply this gives code 0 and
// an empty LastId.
std::string last_write_document(const bke_info& s) {
    const auto& w = s.last_write;
    std::string doc = "<Response><Reports><Report>";
    doc += "<Code>" + std::to_string(w.code) + "</Code>";
    doc += "<LastId>" + (w.id ? process_xml_string(*w.id) : std::string()) + "</LastId>";
    if (w.status) doc += "<Status>" + process_xml_string(*w.status) + "</Status>";
    if (w.message) doc += "<LastMessage>" + process_xml_string(*w.message) + "</LastMessage>";
    doc += "</Report></Reports></Response>";
    return doc;
}

// Makes a random UUID in its usual text form. Each write calls this once, before send_write, and
// not once per attempt.
std::string new_idempotency_key() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        // The key only has to be unique among this client's writes.
        static unsigned long counter = 0;
        // The shift binds tighter than the exclusive or, so the time sits above the low 20 bits
        // and the counter varies those. Two keys made within the same second therefore still
        // differ.
        unsigned long n = ++counter ^ static_cast<unsigned long>(time(nullptr)) << 20;
        for (size_t i = 0; i < sizeof b; ++i) b[i] = static_cast<unsigned char>(n >> (i % 8 * 8));
    }
    // Sets the version nibble to 4 and keeps the low half: 0xab becomes 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // Sets the two top bits to the UUID variant and keeps the other six: 0xff becomes 0xbf.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 hexadecimal digits, 4 hyphens and the terminating zero.
    char out[37];
    snprintf(out, sizeof out,
             "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
    return out;
}

// ---------------------------------------------------------------------------
// Insert.

int write_insert(bke_info& s, DiagSink& diag, const BKETABLEINFO& dti, int qualifier_count,
                 const QueryQualifier* qualifiers, int* change_count) {
    int rc = DAL_ERROR;
    const table_info* t = writable_table(diag, dti.name, Op::Insert, &rc);
    if (!t) return rc;
    // The API table has no record document; its row describes a request, so it branches off before
    // any XML is built.
    if (strcmp(t->table_name, "API") == 0)
        return write_api_insert(s, diag, qualifier_count, qualifiers, change_count);
    SessionDiagScope scope(s, &diag);

    DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, xc(record_element_name(t)), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    for (int i = 0; i < qualifier_count; ++i) {
        const QueryQualifier& q = qualifiers[i];
        // NULL and unbound columns are left out altogether instead of being sent as empty
        // elements, so the server sees them as not given.
        if (!q.value || q.value->isnull) continue;
        int index = 0;
        const column_info* c = qualifier_column(t, q, &index);
        if (!c) continue;
        auto names = segments(c->column_xpath);
        if (names.empty()) continue;
        xmlNode* parent = walk_create(root, names, names.size() - 1);
        if (c->flags.has(ColumnFlag::FLG_XML)) {
            xmlNode* copy = xml_value_copy(diag, doc.get(), q.value);
            if (!copy) return DAL_ERROR;
            // The copy keeps the root name written in the value; the last name of the column path
            // is not applied to it. From here on the document owns the copy.
            xmlAddChild(parent, copy);
        } else {
            // xmlNewTextChild escapes the text itself, so "A & B" can be passed as it is.
            // xmlNewChild would read the ampersand as the start of an entity reference.
            xmlNewTextChild(parent, nullptr, xc(names.back()), xc(element_text(*c, q.value)));
        }
    }
    // Runs before the send, so it has happened even if the write is carried out and its reply is
    // then lost.
    in_cache_query_update(&s);

    WriteRequest w;
    w.method = "PUT";
    w.target = t->xml;
    {
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
        // Takes ownership at once, so the buffer is freed even if the copy into the body throws.
        std::unique_ptr<xmlChar, XmlFree> hold(mem);
        w.body.assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
    }
    w.idempotency_key = new_idempotency_key();
    ResponsePtr resp = send_write(s, diag, w);
    set_outcome(s, resp.get());
    if (!resp) return DAL_ERROR;
    if (resp->reply_code != 200) {
        post_reply_error(diag, *resp, false);
        return DAL_ERROR;
    }
    // A 200 whose body is not XML is reported as an error and not counted; last_write then holds
    // the code 200 but no id.
    DocPtr reply = decode_reply(diag, *resp);
    if (!reply) return DAL_ERROR;
    read_outcome(s, t, reply.get());
    // Added to, not set, so a caller can pass one counter through several rows.
    if (change_count) ++*change_count;
    return DAL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Update.

int write_update(bke_info& s, DiagSink& diag, const BKETABLEINFO& dti, int key_count,
                 const QueryQualifier* keys, int modifier_count, const QueryQualifier* modifiers,
                 int* change_count) {
    int rc = DAL_ERROR;
    const table_info* t = writable_table(diag, dti.name, Op::Update, &rc);
    if (!t) return rc;
    SessionDiagScope scope(s, &diag);
    WriteRequest read;
    std::string id;
    // The request keeps its default GET method. An update reads the record, edits that tree and
    // sends it back, so columns the statement does not name go back with the values Xero holds.
    if (!record_key(diag, t, key_count, keys, &read, &id)) return DAL_ERROR;
    in_cache_query_update(&s);

    // The record as Xero holds it now.
    ResponsePtr resp = send_write(s, diag, read);
    if (!resp) return DAL_ERROR;
    if (resp->reply_code != 200) {
        post_reply_error(diag, *resp, true);
        return DAL_ERROR;
    }
    DocPtr doc = decode_reply(diag, *resp);
    if (!doc) return DAL_ERROR;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    auto record_path = segments(t->row_xpath);
    // The first step names the root, which is already in hand, so it is dropped: for
    // "/Response/Contacts/Contact" the walk goes from Response to Contacts and then to Contact.
    if (!record_path.empty()) record_path.erase(record_path.begin());
    xmlNode* record = root;
    for (const std::string& name : record_path) record = first_child(record, name);
    // Reached with a 200 reply too, for instance when a filter matched nothing and the list came
    // back empty.
    if (!record) {
        post(diag, format("The record to update was not found in Xero (%s)", read.target.c_str()));
        return DAL_ERROR;
    }

    // Changed columns into the record's elements.
    int applied = 0, plain = 0, ni = 0;
    for (int i = 0; i < modifier_count; ++i) {
        const QueryQualifier& m = modifiers[i];
        // A missing value pointer means there is nothing to write and is skipped, while a value
        // that is SQL NULL is a real change and empties the element below.
        if (!m.modified || !m.value) continue;
        int index = 0;
        const column_info* c = qualifier_column(t, m, &index);
        if (!c) continue;
        auto names = segments(c->column_xpath);
        if (names.empty()) continue;
        (c->flags.has(ColumnFlag::FLG_NI_UPDATE) ? ni : plain)++;
        xmlNode* parent = walk_create(record, names, names.size() - 1);
        xmlNode* element = first_child(parent, names.back());
        if (c->flags.has(ColumnFlag::FLG_XML)) {
            if (m.value->isnull) {
                // Clearing an XML column that the record does not have needs no new element.
                if (element) xmlNodeSetContent(element, nullptr);
            } else {
                xmlNode* copy = xml_value_copy(diag, doc.get(), m.value);
                if (!copy) return DAL_ERROR;
                if (element) {
                    xmlReplaceNode(element, copy);
                    // xmlReplaceNode only unlinks the old element and hands it back, so it has to
                    // be freed here. The document would no longer free it.
                    xmlFreeNode(element);
                } else {
                    xmlAddChild(parent, copy);
                }
            }
        } else {
            if (!element) element = xmlNewChild(parent, nullptr, xc(names.back()), nullptr);
            if (m.value->isnull) {
                xmlNodeSetContent(element, nullptr);
            } else {
                // xmlNodeSetContent expects text that is already escaped, unlike xmlNewTextChild
                // in the insert: "A & B" has to arrive with its ampersand encoded or part of it
                // would be lost.
                std::unique_ptr<xmlChar, XmlFree> escaped(
                    xmlEncodeSpecialChars(doc.get(), xc(element_text(*c, m.value))));
                xmlNodeSetContent(element, escaped.get());
            }
        }
        ++applied;
    }
    // Columns changed apart from the rest (Accounts.Status): an update of
    // only those sends only them; one of only the others leaves them out.
    if ((plain > 0) != (ni > 0)) {
        for (int i = 0; i < t->column_count; ++i) {
            const column_info& c = t->column_info[i];
            const bool is_ni = c.flags.has(ColumnFlag::FLG_NI_UPDATE);
            if (plain > 0 ? !is_ni : is_ni) continue;
            auto names = segments(c.column_xpath);
            xmlNode* at = record;
            for (size_t k = 0; at && k < names.size(); ++k) at = first_child(at, names[k]);
            // An empty column path leaves the walk on the record itself, and removing that would
            // destroy what is about to be sent. Only the leaf is removed; parents it leaves empty
            // stay.
            if (at && at != record) {
                xmlUnlinkNode(at);
                xmlFreeNode(at);
            }
        }
    }
    // No column was matched, so nothing is sent. The outcome is reset to code 0 and the change
    // count stays as it was, yet the statement succeeds.
    if (applied == 0) {
        set_outcome(s, nullptr);
        return DAL_SUCCESS;
    }

    // The record element back to Xero.
    WriteRequest w;
    const bool put = t->flags.has(TableFlag::FLG_PUT);
    w.method = put ? "PUT" : "POST";
    w.target = t->xml;
    // The id joins the path for a POST when the record was addressed by id and the table does not
    // rule it out. Otherwise the request goes to the collection, and the record in the body has to
    // identify itself.
    if (!put && !id.empty() && !t->flags.has(TableFlag::FLG_NOUP_FILTER))
        w.target += "/" + to_rfc3986(id);
    {
        xmlBufferPtr buf = xmlBufferCreate();
        // Dumps the record element alone, without the response wrapper around it or an XML
        // declaration.
        xmlNodeDump(buf, doc.get(), record, 1, 1);
        w.body.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                      static_cast<size_t>(xmlBufferLength(buf)));
        xmlBufferFree(buf);
    }
    w.idempotency_key = new_idempotency_key();
    ResponsePtr posted = send_write(s, diag, w);
    // From here last_write describes this second request. The read before it does not set the
    // outcome.
    set_outcome(s, posted.get());
    if (!posted) return DAL_ERROR;
    if (posted->reply_code != 200) {
        post_reply_error(diag, *posted, false);
        return DAL_ERROR;
    }
    DocPtr reply = decode_reply(diag, *posted);
    if (!reply) return DAL_ERROR;
    read_outcome(s, t, reply.get());
    if (change_count) ++*change_count;
    return DAL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Delete.

int write_delete(bke_info& s, DiagSink& diag, const BKETABLEINFO& dti, int key_count,
                 const QueryQualifier* keys, int* change_count) {
    int rc = DAL_ERROR;
    const table_info* t = writable_table(diag, dti.name, Op::Delete, &rc);
    if (!t) return rc;
    SessionDiagScope scope(s, &diag);
    WriteRequest w;
    std::string id;
    if (!record_key(diag, t, key_count, keys, &w, &id)) return DAL_ERROR;
    // Set after record_key, which fills in the target and any filter but leaves the method at its
    // default.
    w.method = "DELETE";
    in_cache_query_update(&s);
    int sends = 0;
    // No idempotency key is set for a delete. A repeated delete finds the record gone, and the
    // send count lets the 404 case below deal with that.
    ResponsePtr resp = send_write(s, diag, w, &sends);
    set_outcome(s, resp.get());
    if (!resp) return DAL_ERROR;
    switch (resp->reply_code) {
        case 200: {
            DocPtr reply = decode_reply(diag, *resp);
            if (!reply) return DAL_ERROR;
            read_outcome(s, t, reply.get());
            if (change_count) ++*change_count;
            return DAL_SUCCESS;
        }
        // There is no body to decode, so the outcome keeps the code and message while id and
        // status stay empty.
        case 204:
            if (change_count) ++*change_count;
            return DAL_SUCCESS;
        case 404:
            // Already gone; after a resend, most likely deleted by the send
            // whose reply was lost.
            if (sends > 1 && change_count) ++*change_count;
            return DAL_SUCCESS;
        default:
            post_reply_error(diag, *resp, true);
            return DAL_ERROR;
    }
}

// ---------------------------------------------------------------------------
// The API table.

int write_api_insert(bke_info& s, DiagSink& diag, int qualifier_count,
                     const QueryQualifier* qualifiers, int* change_count) {
    if (qualifier_count <= 0 || !qualifiers) {
        post(diag, "URL Must be specified for API Insert");
        return DAL_ERROR;
    }
    // Optional values separate "not given" from "empty": an empty body is accepted below, an
    // absent one is not. If a column is given twice, the later value wins.
    std::optional<std::string> url, method, body;
    for (int i = 0; i < qualifier_count; ++i) {
        const QueryQualifier& q = qualifiers[i];
        // A qualifier without column data gets an empty name, which matches none of the branches
        // and is therefore ignored.
        const char* name = q.column_info ? q.column_info->column : "";
        const bool has_value = q.value && !q.value->isnull;
        if (strcasecmp(name, "URL") == 0) {
            if (has_value) url = xero_value_as_text_key(q.value);
        } else if (strcasecmp(name, "Method") == 0) {
            if (has_value) method = xero_value_as_text_key(q.value);
        } else if (strcasecmp(name, "XMLRequestBody") == 0 ||
                   strcasecmp(name, "JSONRequestBody") == 0) {
            // A NULL in these columns is tolerated, so a statement may list every column of the
            // table as long as the raw body alone carries data.
            if (has_value) {
                post(diag, "Only RAWRequestBody Attachment may be inserted");
                return DAL_ERROR;
            }
        } else if (strcasecmp(name, "RAWRequestBody") == 0) {
            if (!q.value) continue;  // not named in the statement
            // An explicit NULL is refused here with its own message; left alone, it would be
            // reported as a body that was not specified.
            if (q.value->isnull) {
                post(diag, "NULL Attachment may not be inserted");
                return DAL_ERROR;
            }
            const int type = q.value->data_type;
            // Character data is refused because the body goes out as raw bytes and a text value
            // might have been converted on its way here.
            if (type != VALUE_TYPE_BINARY && type != VALUE_TYPE_LONGBINARY) {
                post(diag, "Only BINARY/LONGVARBINARY Attachment may be inserted");
                return DAL_ERROR;
            }
            body = xero_value_as_text_key(q.value);
        }
    }
    if (!url || url->empty()) {
        post(diag, "URL Must be specified for API Insert");
        return DAL_ERROR;
    }
    if (!method) {
        post(diag, "Method Must be specified for API Isert");
        return DAL_ERROR;
    }
    if (!body) {
        post(diag, "RAWRequestBody Must be specified for API Insert");
        return DAL_ERROR;
    }
    std::string m = *method;
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // plain char above 127 can be. Any case is accepted, so "put" works.
    for (char& ch : m) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    if (m != "PUT" && m != "POST") {
        post(diag, "Invalid Method, can be either PUT or POST");
        return DAL_ERROR;
    }
    // Never another host or a path outside the API: the request carries
    // the organisation's access token.
    std::string why;
    // Checked before any request is built, and the reason given by the check becomes the
    // diagnostic.
    if (!report::safe_api_path(*url, &why)) {
        post(diag, why);
        return DAL_ERROR;
    }
    SessionDiagScope scope(s, &diag);
    WriteRequest w;
    // Uses literals because the request stores only a pointer.
    w.method = m == "PUT" ? "PUT" : "POST";
    w.target = *url;
    w.raw = true;
    w.raw_body = *body;
    w.idempotency_key = new_idempotency_key();
    ResponsePtr resp = send_write(s, diag, w);
    if (!resp) return DAL_ERROR;
    if (resp->reply_code != 200) {
        post_reply_error(diag, *resp, false);
        return DAL_ERROR;
    }
    // One call makes one request, so the count is set to 1 here, where the table writes add to it.
    if (change_count) *change_count = 1;
    return DAL_SUCCESS;
}

// ---------------------------------------------------------------------------
// The cursor's operations.

int BackendCursor::insert(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                          int* change_count, int*) {
    // The cursor adds nothing of its own beyond its session and diagnostic sink. The last
    // parameter is not used.
    return write_insert(session_, diag_, dti, qualifier_count, qualifiers, change_count);
}

int BackendCursor::update_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                              int modifier_count, QueryQualifier* modifiers, int* change_count,
                              int*) {
    // The qualifiers find the row and the modifiers carry the new values; swapping the two pairs
    // would still compile.
    return write_update(session_, diag_, dti, qualifier_count, qualifiers, modifier_count,
                        modifiers, change_count);
}

int BackendCursor::delete_row(DALTABLEINFO& dti, int qualifier_count, QueryQualifier* qualifiers,
                              int* change_count) {
    return write_delete(session_, diag_, dti, qualifier_count, qualifiers, change_count);
}

}  // namespace xero
