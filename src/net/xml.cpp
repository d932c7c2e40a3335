// Decoding of Xero's XML replies into documents (queryReply) and of error
// replies into code, message and detail (faultReply).
#include "net/xml.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>
#include <strings.h>

#include <cstring>

// The document belongs to this object, so freeing the reply frees each node found in it. A
// default-built reply has a null doc, hence the test.
s_query_reply::~s_query_reply() {
    if (doc) xmlFreeDoc(doc);
}

// Shared by both parsers, so a body gives the same tree whether it comes whole or in parts. Blank
// nodes are dropped, libxml2 prints no messages of its own, and nothing is fetched over the
// network.
constexpr int PARSE_OPTIONS =
    XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;

static xmlDocPtr parse_xml(const char* text, int len) {
    return xmlReadMemory(text, len, "noname.xml", nullptr, PARSE_OPTIONS);
}

// The document of a body held in parts, fed to libxml2's push parser one
// part at a time; null unless it is well-formed.
static xmlDocPtr parse_parts(const BodyParts& body) {
    // An empty body can hold no root element, so it fails before a parser is built.
    if (body.size == 0) return nullptr;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "noname.xml");
    if (!ctxt) return nullptr;
    // The options must be set before the first chunk, because they steer how the input is read.
    xmlCtxtUseOptions(ctxt, PARSE_OPTIONS);
    int rc = 0;
    for (const auto& part : body.parts) {
        if (part.empty()) continue;
        // The chunk size is an int, so each part must fit in one; the total may be larger.
        rc = xmlParseChunk(ctxt, part.data(), static_cast<int>(part.size()), 0);
        if (rc != 0) break;
    }
    // The closing call, with no data and the terminate flag set, makes the parser notice a
    // document that is cut short. It is skipped once a chunk has failed.
    if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    // Freeing the parser context does not free the tree it built, so the pointer is taken out here
    // and this function must return it or free it.
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const bool good = rc == 0 && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    // A failed parse can still leave a partial tree, which is freed here so that callers see only
    // null or a complete document.
    if (!good && doc) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

int xero_response_decode_query_reply(const s_response* resp, QueryReplyPtr& reply) {
    if (!resp) return -1;
    xmlDocPtr doc = resp->body_in_parts ? parse_parts(resp->parts)
                                        : parse_xml(resp->body.data(), resp->body_len);
    if (!doc) return -1;
    // The caller's reply is replaced only after a successful parse; on -1 it keeps what it held.
    // From the next line on, the reply's destructor frees the document.
    reply = std::make_unique<s_query_reply>();
    reply->doc = doc;
    return 0;
}

int xero_decode_parts_reply(const BodyParts& body, QueryReplyPtr& reply) {
    xmlDocPtr doc = parse_parts(body);
    if (!doc) return -1;
    reply = std::make_unique<s_query_reply>();
    reply->doc = doc;
    return 0;
}

// The text must end in a null character, since its length is taken with strlen.
int xero_response_decode_text_reply(const char* text, QueryReplyPtr& reply) {
    if (!text) return -1;
    xmlDocPtr doc = parse_xml(text, static_cast<int>(strlen(text)));
    if (!doc) return -1;
    reply = std::make_unique<s_query_reply>();
    reply->doc = doc;
    return 0;
}

void release_query_reply(QueryReplyPtr& reply) {
    reply.reset();
}
void release_fault_reply(FaultReplyPtr& fault) {
    fault.reset();
}

// A non-null result holds at least one node, so callers may read nodeTab[0] untested. No match, a
// bad expression and a result that is not a node set all give null. The caller frees the object
// with xmlXPathFreeObject, but the nodes stay in doc and must be used before doc is freed.
xmlXPathObjectPtr getnodeset(xmlDocPtr doc, const char* xpath) {
    xmlXPathContextPtr xc = xmlXPathNewContext(doc);
    if (!xc) return nullptr;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), xc);
    xmlXPathFreeContext(xc);
    if (!result) return nullptr;
    if (xmlXPathNodeSetIsEmpty(result->nodesetval)) {
        xmlXPathFreeObject(result);
        return nullptr;
    }
    return result;
}

// Text of the first node matching xpath; found tells whether there was one.
static std::string node_text(xmlDocPtr doc, const char* xpath, bool* found) {
    xmlXPathObjectPtr r = getnodeset(doc, xpath);
    *found = r != nullptr;
    if (!r) return {};
    // This is a fresh copy of the node's text, including that of its descendants, and has to be
    // released with xmlFree.
    xmlChar* t = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    xmlXPathFreeObject(r);
    return s;
}

// Only a null response gives -1. An empty or unparsable body still yields a filled fault and 0,
// built from the HTTP status: code 503 with no body becomes "Code 503".
int xero_response_decode_xml_reply(const s_response* resp, FaultReplyPtr& fault) {
    if (!resp) return -1;
    auto f = std::make_unique<s_fault_reply>();
    char buf[64];
    if (resp->body_len <= 0) {
        snprintf(buf, sizeof buf, "Code %d", resp->reply_code);
        f->exceptionCode = buf;
        f->exceptionMessage = resp->reply_text;
        f->exceptionDetail = "no further details";
        f->has_detail = true;
        fault = std::move(f);
        return 0;
    }
    xmlDocPtr doc = parse_xml(resp->body.data(), resp->body_len);
    if (!doc) {
        snprintf(buf, sizeof buf, "Code %d - XML return invalid", resp->reply_code);
        f->exceptionCode = buf;
        f->exceptionMessage = resp->reply_text;
        f->exceptionDetail = "no further details";
        f->has_detail = true;
        fault = std::move(f);
        return 0;
    }
    // Each node_text call overwrites found, so it must be read before the next call.
    bool found;
    f->exceptionCode = node_text(doc, "/ApiException/Type", &found);
    if (!found) f->exceptionCode = node_text(doc, "/ApiException/Status", &found);
    std::string num = node_text(doc, "/ApiException/ErrorNumber", &found);
    // A missing or non-numeric ErrorNumber becomes 0, which selects neither special case below.
    int error_number = found ? atoi(num.c_str()) : 0;
    f->exceptionMessage = node_text(doc, "/ApiException/Message", &found);
    if (!found) {
        f->exceptionMessage = node_text(doc, "/ApiException/Title", &found);
        f->exceptionDetail = node_text(doc, "/ApiException/Detail", &found);
        f->has_detail = found;
    }
    // Here the detail is built from the validation messages and replaces any Detail read above.
    // Messages "A" and "B" give "A, B".
    if (error_number == 10) {
        xmlXPathObjectPtr r = getnodeset(
            doc, "/ApiException/Elements/DataContractBase/ValidationErrors/ValidationError");
        int count = r ? r->nodesetval->nodeNr : 0;
        if (r) xmlXPathFreeObject(r);
        std::string detail;
        // XPath positions start at 1, not 0.
        for (int i = 1; i <= count; i++) {
            char path[256];
            snprintf(path, sizeof path,
                     "/ApiException/Elements/DataContractBase/ValidationErrors/"
                     "ValidationError[%d]/Message",
                     i);
            std::string m = node_text(doc, path, &found);
            // An entry without a Message adds neither text nor separator.
            if (!found) continue;
            if (!detail.empty()) detail += ", ";
            detail += m;
        }
        f->exceptionDetail = detail;
        f->has_detail = true;
    } else if (error_number == 20) {
        f->exceptionDetail = "no further details";
        f->has_detail = true;
    }
    xmlFreeDoc(doc);
    fault = std::move(f);
    return 0;
}

// Reads an OAuth error, whose body is a list of name and value pairs rather than XML. Absent names
// get fixed texts, so code and message are set whatever the body holds; has_detail stays false.
int xero_response_decode_fault_reply(const s_response* resp, FaultReplyPtr& fault) {
    if (!resp) return -1;
    auto f = std::make_unique<s_fault_reply>();
    PARAM list =
        extract_params(from_rfc3986(resp->body.substr(0, static_cast<size_t>(resp->body_len))));
    const s_param* p = find_param(list, "oauth_problem");
    f->exceptionCode = p ? p->value : "no code";
    p = find_param(list, "oauth_problem_advice");
    f->exceptionMessage = p ? p->value : "no message";
    fault = std::move(f);
    return 0;
}
