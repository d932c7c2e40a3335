// Report flattening and the API table's requests and records (report.h).
#include "xero/report.h"

#include <sqlext.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "net/encode.h"
#include "support/value.h"
#include "xero/catalogue.h"
#include "xero/query.h"

namespace xero::report {

namespace {

// A null name accepts any element, and a null node gives false, so a lookup result can be passed
// in without a check first.
bool is_element(xmlNodePtr n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE &&
           (!name || strcmp(reinterpret_cast<const char*>(n->name), name) == 0);
}

// The n-th (from 1) child element of parent named name, or null.
xmlNodePtr child(xmlNodePtr parent, const char* name, int n = 1) {
    // Accepting a null parent is what lets the cell lookups below nest several calls: a missing
    // level anywhere gives null at the end.
    if (!parent) return nullptr;
    for (xmlNodePtr c = parent->children; c; c = c->next) {
        // The count drops only on a name match, because && stops before it otherwise. With n = 2
        // and the children Cell, Note, Cell, the third child is returned.
        if (is_element(c, name) && --n == 0) return c;
    }
    return nullptr;
}

// Joins the text of the node and its descendants. libxml2 hands over an allocated copy, which is
// freed here after it is copied into the string. Missing text and an empty element both give "",
// so callers that care about presence test the node pointer instead.
std::string content(xmlNodePtr n) {
    xmlChar* t = xmlNodeGetContent(n);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

// The Value element of the n-th cell of a row (null when missing).
xmlNodePtr cell_value(xmlNodePtr row, int n) {
    return child(child(child(row, "Cells"), "Cell", n), "Value");
}

// Only the first Attribute of the cell is looked at. A break anywhere in the chain gives null, as
// for cell_value.
xmlNodePtr cell_attribute(xmlNodePtr row, int n) {
    return child(child(child(child(child(row, "Cells"), "Cell", n), "Attributes"), "Attribute"),
                 "Value");
}

bool has(const column_info& c, ColumnFlag f) {
    return c.flags.has(f);
}

// The column a condition names: by the DAL column's name, else by number.
const column_info* condition_column(const table_info& t, const QueryQualifier* qq) {
    if (!qq) return nullptr;
    if (qq->column_info && qq->column_info->column[0]) {
        // A column the engine lists as unusable in a condition is turned down here, with no second
        // try by number.
        if (qq->column_info->data_type_info.searchable == SQL_PRED_NONE) return nullptr;
        return find_column_info(&t, qq->column_info->column);
    }
    // Column numbers start at 1 and the array at 0. Zero or a number past the last column falls
    // through to null.
    if (qq->column_id >= 1 && qq->column_id <= t.column_count)
        return &t.column_info[qq->column_id - 1];
    return nullptr;
}

// The month range is tested before the table is indexed with m - 1. By the century rule 2000-02-29
// passes and 1900-02-29 does not.
bool valid_day(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// A date parameter as Xero takes it ("YYYY-MM-DD"); empty when the value is
// not a date (text must be a date, optionally with a time of day).
std::string date_param(const Value* v) {
    SQL_TIMESTAMP_STRUCT ts{};
    const int base = get_base_type(v->data_type);
    if (base == VALUE_TYPE_TIMESTAMP) {
        ts = v->x.timestamp;
    } else if (base == VALUE_TYPE_DATE) {
        ts.year = v->x.date.year;
        ts.month = v->x.date.month;
        ts.day = v->x.date.day;
    } else if (base == VALUE_TYPE_STRING || v->data_type == VALUE_TYPE_LONGSTRING) {
        const std::string text = xero_value_as_text_key(v);
        const size_t n = text.size();
        // Text is either a bare date of 10 characters or at least 19 with a space or T after the
        // day. "2024-03-01 10:00" has 16 characters and is refused.
        if (n != 10 && (n < 19 || (text[10] != ' ' && text[10] != 'T'))) return {};
        for (size_t i = 0; i < n; ++i) {
            // Separator positions are only skipped here and left to the parser; index 19 is where
            // a fraction would begin. Everything else must be a digit, so a zone offset fails: in
            // "2024-03-01T10:00:00+01:00" the colon at index 22 is no digit.
            const bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19;
            if (!sep && !isdigit(static_cast<unsigned char>(text[i]))) return {};
        }
        if (!parse_xero_timestamp(text, &ts)) return {};
    } else {
        return {};
    }
    // Typed dates and parsed text both pass this check, which also holds the year to 1 to 9999, so
    // the result is exactly ten characters.
    if (!valid_day(ts.year, ts.month, ts.day)) return {};
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", ts.year, ts.month, ts.day);
    return buf;
}

// A parameter's text for the request; empty with *error set when the value
// is not of the parameter's kind.
std::string param_text(const column_info& c, const Value* v, std::string* error) {
    // Failure is signalled through *error alone. An empty return is no proof of it, since the
    // default case passes an empty text on as a valid value.
    switch (c.type) {
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP: {
            std::string d = date_param(v);
            if (d.empty()) {
                *error = "Report parameter " + std::string(c.column_name) + ": '" +
                         xero_value_as_text_key(v) + "' is not a date";
            }
            return d;
        }
        case SQL_INTEGER: {
            const std::string text = xero_value_as_text_key(v);
            // One leading minus is allowed, a plus is not. For "" and "-" the start index equals
            // the length, so digits begins false and both are refused. Accepted text is returned
            // unchanged, leading zeros included.
            size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
            bool digits = i < text.size();
            for (; i < text.size(); ++i)
                if (!isdigit(static_cast<unsigned char>(text[i]))) digits = false;
            if (!digits) {
                *error = "Report parameter " + std::string(c.column_name) + ": '" + text +
                         "' is not a whole number";
                return {};
            }
            return text;
        }
        case SQL_TINYINT: {
            const int base = get_base_type(v->data_type);
            // Number types count as a flag by being zero or not. Other types are compared as text
            // below, where just true, false, 1 and 0 are accepted, the words in any letter case.
            if (base == VALUE_TYPE_INTEGER || base == VALUE_TYPE_BIT || base == VALUE_TYPE_BIGINT ||
                base == VALUE_TYPE_NUMERIC || base == VALUE_TYPE_DOUBLE) {
                return get_int_from_value(v) ? "true" : "false";
            }
            const std::string text = xero_value_as_text_key(v);
            if (strcasecmp(text.c_str(), "true") == 0 || text == "1") return "true";
            if (strcasecmp(text.c_str(), "false") == 0 || text == "0") return "false";
            *error = "Report parameter " + std::string(c.column_name) + ": '" + text +
                     "' is not true or false";
            return {};
        }
        default: {
            std::string text = xero_value_as_text_key(v);
            // The limit is in bytes and applies silently, without setting *error.
            if (text.size() > 1023) text.resize(1023);
            return text;
        }
    }
}

}  // namespace

std::string pad_xml(std::string_view text) {
    return process_xml_string(std::string(text));
}

// Only the text is escaped. The name goes in as it stands, so it must already be a valid element
// name; callers here pass catalogue paths.
std::string element_line(std::string_view name, std::string_view text) {
    std::string line = "   <";
    line.append(name);
    line += '>';
    line += pad_xml(text);
    line += "</";
    line.append(name);
    line += ">\n";
    return line;
}

std::string wrap_document(const std::string& records) {
    return "<Response>\n <Reports>\n" + records + " </Reports>\n</Response>\n";
}

// Sorts the table's columns by role, settles which cell number feeds each column, then walks the
// top-level rows once and appends records as it goes. A null document, another root or a missing
// Report gives an empty string rather than an error.
std::string flatten(const table_info& t, xmlDocPtr raw, const std::string& opening) {
    std::string out;
    xmlNodePtr root = raw ? xmlDocGetRootElement(raw) : nullptr;
    xmlNodePtr report =
        is_element(root, "Response") ? child(child(root, "Reports"), "Report") : nullptr;
    if (!report) return out;
    xmlNodePtr rows = child(report, "Rows");

    // One column may join several lists. Each list keeps catalogue order, which sets the order of
    // elements in a record and the numbering when cells are matched by position.
    std::vector<const column_info*> headers, sections, cells, attributes;
    bool has_required = false;
    for (int i = 0; i < t.column_count; ++i) {
        const column_info& c = t.column_info[i];
        if (has(c, ColumnFlag::FLG_REQUIRED)) has_required = true;
        if (has(c, ColumnFlag::FLG_REPORT_HDR)) headers.push_back(&c);
        if (has(c, ColumnFlag::FLG_RPT_LVL1)) sections.push_back(&c);
        if (has(c, ColumnFlag::FLG_RPT_LVL2)) cells.push_back(&c);
        if (has(c, ColumnFlag::FLG_RPT_LVL3)) attributes.push_back(&c);
    }

    // Cell numbers by heading, from the first top-level row.
    auto heading_cell = [&](const column_info* c) {
        // Zero stands for "no cell", which works because cell numbers start at 1.
        if (!c->report_heading) return 0;
        xmlNodePtr first = child(rows, "Row");
        for (int k = 1;; ++k) {
            xmlNodePtr v = cell_value(first, k);
            // The search ends at the first cell that is missing or has no Value, which is also
            // what stops the endless loop.
            if (!v) return 0;
            if (content(v) == c->report_heading) return k;
        }
    };
    std::vector<int> cell_no(cells.size()), attribute_no(attributes.size());
    bool by_heading = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        cell_no[i] = heading_cell(cells[i]);
        if (cell_no[i]) by_heading = true;
    }
    for (size_t i = 0; i < attributes.size(); ++i) {
        attribute_no[i] = heading_cell(attributes[i]);
        if (attribute_no[i]) by_heading = true;
    }
    // Matching by position is all or nothing. Once a single heading matches, columns without a
    // match keep 0 and are left out of the records; mixing the two could put one cell's value
    // under two columns. With no match at all, the columns take cells 1, 2, 3 and so on, and
    // attribute columns count from 1 separately.
    if (!by_heading) {
        for (size_t i = 0; i < cells.size(); ++i) cell_no[i] = static_cast<int>(i) + 1;
        for (size_t i = 0; i < attributes.size(); ++i) attribute_no[i] = static_cast<int>(i) + 1;
    }

    auto add_sections = [&](std::string& rec, xmlNodePtr row) {
        for (const column_info* c : sections) {
            // A missing child leaves the element out of the record altogether, which differs from
            // writing an empty one.
            if (xmlNodePtr e = child(row, c->column_xpath))
                rec += element_line(c->column_xpath, content(e));
        }
    };
    // The report-level elements; false when one is missing.
    auto add_headers = [&](std::string& rec) {
        for (const column_info* c : headers) {
            if (has(*c, ColumnFlag::FLG_TITLE)) {
                xmlNodePtr titles = child(report, "ReportTitles");
                std::string joined;
                bool any = false;
                // Titles "Balance Sheet" and "Demo" become "Balance Sheet Demo". The separate
                // flag, rather than a test for empty text, keeps the space after an empty first
                // title and tells empty titles from none.
                for (xmlNodePtr e = titles ? titles->children : nullptr; e; e = e->next) {
                    if (!is_element(e, c->column_xpath)) continue;
                    if (any) joined += ' ';
                    joined += content(e);
                    any = true;
                }
                if (!any) return false;
                rec += element_line(c->column_xpath, joined);
            } else {
                xmlNodePtr e = child(report, c->column_xpath);
                if (!e) return false;
                rec += element_line(c->column_xpath, content(e));
            }
        }
        return true;
    };
    auto record = [](const std::string& body) { return "  <Report>\n" + body + "  </Report>\n"; };

    for (xmlNodePtr row = child(rows, "Row"); row; row = row->next) {
        // Siblings also include whitespace text nodes and other elements, which are passed over.
        if (!is_element(row, "Row")) continue;
        xmlNodePtr type = child(row, "RowType");
        // A row without a RowType ends the walk; records already written are kept.
        if (!type) break;
        // A heading record takes its cells by plain position, not by cell_no, carries no
        // report-level elements and is written even when the table has a required column.
        if (content(type) == "Header") {
            if (t.flags.has(TableFlag::FLG_NOHEADER)) continue;
            std::string rec = opening;
            add_sections(rec, row);
            for (size_t i = 0; i < cells.size(); ++i) {
                if (xmlNodePtr v = cell_value(row, static_cast<int>(i) + 1))
                    rec += element_line(cells[i]->column_xpath, content(v));
            }
            out += record(rec);
            continue;
        }
        xmlNodePtr sub_rows = child(row, "Rows");
        xmlNodePtr sub = child(sub_rows, "Row");
        // Each pass writes at most one record, and the loop leaves only through a pass with sub
        // null. A section with two sub-rows therefore makes three passes, the last with just the
        // report and section elements. That last record, like the one for a row without sub-rows,
        // is written only when no column is required.
        for (;;) {
            std::string rec = opening;
            // With required columns a record starts as dropped, and one of them being present is
            // enough to keep it.
            bool kept = !has_required;
            // Report-level elements are the same for every row, so a missing one ends the whole
            // flattening. The record at hand, with the headers found up to then, is still written
            // if no column is required.
            if (!add_headers(rec)) {
                if (kept) out += record(rec);
                return out;
            }
            add_sections(rec, row);
            if (!sub) {
                if (kept) out += record(rec);
                break;
            }
            for (size_t i = 0; i < cells.size(); ++i) {
                // Zero means the headings matched for other columns but not for this one.
                if (!cell_no[i]) continue;
                if (xmlNodePtr v = cell_value(sub, cell_no[i])) {
                    rec += element_line(cells[i]->column_xpath, content(v));
                    if (has(*cells[i], ColumnFlag::FLG_REQUIRED)) kept = true;
                }
            }
            for (size_t i = 0; i < attributes.size(); ++i) {
                if (!attribute_no[i]) continue;
                if (xmlNodePtr v = cell_attribute(sub, attribute_no[i])) {
                    rec += element_line(attributes[i]->column_xpath, content(v));
                    if (has(*attributes[i], ColumnFlag::FLG_REQUIRED)) kept = true;
                }
            }
            if (kept) out += record(rec);
            // Moves to the next Row sibling, or to null after the last, which triggers the closing
            // pass.
            do {
                sub = sub->next;
            } while (sub && !is_element(sub, "Row"));
        }
    }
    return out;
}

bool build_request(const table_info& t, int count, QueryQualifier** qualifiers, Request* out,
                   std::string* error) {
    *out = Request{};
    // Parameters joined by OR cannot be sent: each row would have to answer
    // to one of several reports.
    if (count < 0 || !qualifiers) return true;
    for (int i = 0; i < count; ++i) {
        const QueryQualifier* qq = qualifiers[i];
        const column_info* c = condition_column(t, qq);
        // A condition that cannot be a parameter is skipped without an error, and so is one with
        // another operator or a null value.
        if (!c || !has(*c, ColumnFlag::FLG_PARAM) || qq->column_info2) continue;
        if (qq->operation != CompareOp::EQ || !qq->value || qq->value->isnull) continue;
        std::string text = param_text(*c, qq->value, error);
        // This tests the caller's string, so *error must be empty on entry; leftover text would
        // fail the first parameter even when its value is good.
        if (!error->empty()) return false;
        if (strcasecmp(c->column_name, "BankAccountId") == 0) out->bank_account = text;
        bool seen = false;
        for (auto& p : out->params) {
            // Repeats are compared by the text to be sent. Two timestamps on one day, at 08:00 and
            // 09:00, thus count as equal, and the first one's echo stays.
            if (p.first == c->column_xpath) {
                seen = true;
                // Two different values of one parameter: no report matches.
                if (p.second != text) {
                    *error = std::string("Report parameter ") + c->column_name +
                             " is given two different values";
                    return false;
                }
            }
        }
        // An equal repeat must not be added again, or the parameter would be sent twice and echoed
        // twice in each record.
        if (seen) continue;
        out->params.emplace_back(c->column_xpath, text);
        // A date is sent as the day; every record echoes the value itself,
        // so that the condition still holds for a timestamp with a time.
        const bool dated = c->type == SQL_TYPE_DATE || c->type == SQL_TYPE_TIMESTAMP;
        // Parameters other than dates echo the text as sent, so a flag given as 1 is echoed as
        // true.
        out->opening +=
            element_line(c->column_xpath, dated ? xero_value_as_text_key(qq->value) : text);
    }
    return true;
}

// A URL the API table may request: a path (with an optional query) under
// the API base, never another host, the base's parent or a second line.
bool safe_api_path(const std::string& url, std::string* error) {
    if (url.empty()) {
        *error = "URL Must be specified for API Query";
        return false;
    }
    for (unsigned char ch : url) {
        // Covers the query part as well as the path. A line break here could otherwise end the
        // request line early. Bytes from 0x80 up pass, since the loop reads them as unsigned.
        if (ch <= 0x20 || ch == 0x7F || ch == '\\') {
            *error = "URL must be a path under the API base without spaces or control characters";
            return false;
        }
    }
    const size_t end = url.find_first_of("?#");
    const std::string path = url.substr(0, end);
    if (path.empty() || path[0] == '/' || path.find(':') != std::string::npos) {
        *error = "URL must be a path relative to the API base, without a scheme or host";
        return false;
    }
    // Segments "." and "..", written plainly or percent-encoded.
    const std::string decoded = from_rfc3986(path);
    // Splitting happens after decoding, so an encoded slash separates segments too: "a/%2E%2E%2Fb"
    // becomes "a/../b" and is refused at its second segment.
    size_t start = 0;
    for (;;) {
        const size_t slash = decoded.find('/', start);
        const std::string seg =
            decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // The plain backslash was caught earlier; this catches one that appears only after
        // decoding.
        if (seg == "." || seg == ".." || seg.find('\\') != std::string::npos) {
            *error = "URL must not leave the API base (\".\" or \"..\" segments)";
            return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

bool build_api_request(const table_info& t, int count, QueryQualifier** qualifiers, ApiRequest* out,
                       std::string* error) {
    *out = ApiRequest{};
    // The sign only says how the conditions are joined, so the array is read by the count's size
    // either way.
    if (count < 0) count = -count;
    if (count == 0 || !qualifiers) {
        *error = "URL Must be specified for API Query";
        return false;
    }
    bool has_url = false, has_method = false;
    for (int i = 0; i < count; ++i) {
        const QueryQualifier* qq = qualifiers[i];
        const column_info* c = condition_column(t, qq);
        if (!c || qq->operation != CompareOp::EQ || qq->column_info2) continue;
        const bool null = !qq->value || qq->value->isnull;
        const std::string name = c->column_name;
        // Tested before the null check, so even a null condition on this column is refused.
        if (name == "RAWRequestBody") {
            *error = "Attachments must be added using INSERT";
            return false;
        }
        // A null leaves the matching flag unset, so a null URL or Method is reported as not
        // specified. When a column is given twice, the later value wins.
        if (null) continue;
        if (name == "URL") {
            out->url = xero_value_as_text_key(qq->value);
            has_url = true;
        } else if (name == "Method") {
            out->method = xero_value_as_text_key(qq->value);
            has_method = true;
        } else if (name == "XMLRequestBody") {
            out->xml_body = xero_value_as_text_key(qq->value);
            out->has_xml = true;
        } else if (name == "JSONRequestBody") {
            out->json_body = xero_value_as_text_key(qq->value);
            out->has_json = true;
        }
    }
    if (!has_url) {
        *error = "URL Must be specified for API Query";
        return false;
    }
    if (!has_method) {
        *error = "Method Must be specified for API Query";
        return false;
    }
    if (out->has_xml && out->has_json) {
        *error = "XMLRequestBody and JSONRequestBody may not be set in the same query";
        return false;
    }
    std::string upper = out->method;
    // The cast to unsigned char is needed because toupper is undefined for negative values. The
    // method itself keeps its spelling, for api_document to echo.
    for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    if (upper != "GET" && upper != "PUT" && upper != "POST" && upper != "DELETE") {
        *error = "Invalid Method, can be one of GET, PUT, POST or DELETE";
        return false;
    }
    out->verb = upper;
    // The URL is judged last, so a missing or invalid method is reported before a bad path. On
    // failure *out may already be partly filled.
    return safe_api_path(out->url, error);
}

// Builds one record at the same path as flattened reports, echoing the request's own values ahead
// of the reply.
std::string api_document(const ApiRequest& rq, int status, const std::string& reason,
                         const std::string& body, bool body_is_text) {
    std::string d = "<Response><Reports><Report>";
    d += "<URL>" + pad_xml(rq.url) + "</URL>";
    d += "<Method>" + pad_xml(rq.method) + "</Method>";
    // The flags decide, not the text, so a body given as an empty string is still echoed.
    if (rq.has_xml) d += "<XMLRequestBody>" + pad_xml(rq.xml_body) + "</XMLRequestBody>";
    if (rq.has_json) d += "<JSONRequestBody>" + pad_xml(rq.json_body) + "</JSONRequestBody>";
    d += "<Code>" + std::to_string(status) + "</Code>";
    if (!reason.empty()) d += "<Response>" + pad_xml(reason) + "</Response>";
    // Text that an XML document cannot carry (control characters) is sent
    // as bytes; carriage returns are kept as references, which a parser
    // would otherwise fold into line feeds.
    for (unsigned char ch : body) {
        // A single such byte switches the whole body to base64, whatever the caller passed.
        if (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') body_is_text = false;
    }
    if (!body.empty()) {
        if (body_is_text) {
            std::string text = pad_xml(body);
            // This must follow the escaping, which would otherwise turn the reference's own
            // ampersand into an entity. "a\r\nb" becomes "a&#13;\nb", with the line feed left
            // alone.
            for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at))
                text.replace(at, 1, "&#13;");
            d += "<XMLResponseBody>" + text + "</XMLResponseBody>";
        } else {
            d += "<RAWResponseBody>" + base64_enc(body.data(), body.size()) + "</RAWResponseBody>";
        }
    }
    d += "</Report></Reports></Response>";
    return d;
}

}  // namespace xero::report
