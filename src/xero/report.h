// Report tables and the API pass-through table: requests from conditions,
// and replies turned into documents of plain records.
//
// A Xero report is a tree: report-level elements (titles, date), then Rows
// of a Header row (the column headings) and Section rows holding Row and
// SummaryRow rows of Cells (a Value and optional Attributes). Flattening
// writes one record per sub-row into a document whose records sit at the
// report path ("/Response/Reports/Report"), so that the ordinary column
// reading of a scan (query.h) applies unchanged:
//   - parameter columns (FLG_PARAM) echo the value the query asked for;
//   - report header columns (FLG_REPORT_HDR) the report element's child, or
//     with FLG_TITLE every ReportTitles/ReportTitle joined by spaces;
//   - section columns (FLG_RPT_LVL1) the section row's child (its Title);
//   - cell columns (FLG_RPT_LVL2) a cell's Value, by the heading named in
//     the catalogue when the Header row has it, else by position;
//   - attribute columns (FLG_RPT_LVL3) the cell's first attribute value.
// A table with a FLG_REQUIRED column keeps only the rows where that cell is
// present; the Header row gives one record of headings unless the table has
// FLG_NOHEADER.
//
// The API table sends one request of any method to a path under the API
// base and returns its status, reason phrase and body as one record.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dal/records.h"

struct table_info;

namespace xero::report {

// The five XML special characters replaced by their entities.
std::string pad_xml(std::string_view text);

// "   <name>escaped text</name>\n": one element of a flattened record.
std::string element_line(std::string_view name, std::string_view text);

// Wraps flattened records into a whole document.
std::string wrap_document(const std::string& records);

// The records of one raw report document (no wrapper). opening is written
// first into every record (the echoed parameters).
std::string flatten(const table_info& table, xmlDocPtr raw, const std::string& opening);

// What a report query asks for: the query parameters (name, value) and the
// element lines echoing them into every record.
struct Request {
    std::vector<std::pair<std::string, std::string>> params;
    std::string opening;
    // BankStatement: the account asked for, empty when none was.
    std::string bank_account;
};

// The request of a report query from the conditions the engine hands over
// (a negative count: joined by OR, when no parameter is taken). Only "="
// conditions on parameter columns are used. False with *error set when a
// parameter value is not of its kind (a date that is not a date, a
// period count that is not a number, a flag that is not true or false).
bool build_request(const table_info& table, int count, QueryQualifier** qualifiers, Request* out,
                   std::string* error);

// The API table's request from its conditions.
struct ApiRequest {
    std::string url;
    std::string method;  // as the query gave it
    std::string verb;    // the method in upper case, as sent
    std::string xml_body;
    std::string json_body;
    bool has_xml = false;
    bool has_json = false;
};
// False with *error set when the request cannot be made: no URL or Method,
// both bodies, a method other than GET, PUT, POST or DELETE, a body to send
// as an attachment, or a URL that is not a path under the API base (a
// scheme or host, a leading "/", a ".." segment, controls or spaces).
bool build_api_request(const table_info& table, int count, QueryQualifier** qualifiers,
                       ApiRequest* out, std::string* error);

// The API table's document for a reply: status, reason phrase, body as text
// (text and XML replies) or base64 (anything else).
std::string api_document(const ApiRequest& request, int status, const std::string& reason,
                         const std::string& body, bool body_is_text);

}  // namespace xero::report
