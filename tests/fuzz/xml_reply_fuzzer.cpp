// Feeds arbitrary bytes, as the body of a reply, to the XML reply decoders:
// the document reader (queryReply), the error-reply reader (faultReply) for
// an XML error body and for a form-encoded OAuth problem, and the text
// decoder. A document that parses is walked the way the query module reads
// rows, every element's text also read as a date (the reply's date and
// time texts). Nothing may crash or leak, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http.h"
#include "net/xml.h"
#include "xero/query.h"

namespace {

// Visits every element and attribute, reading their text.
size_t walk(xmlNodePtr n) {
    size_t seen = 0;
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        seen++;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            xmlChar* v = xmlGetProp(n, a->name);
            xmlFree(v);
        }
        xmlChar* t = xmlNodeGetContent(n);
        if (t) {
            SQL_TIMESTAMP_STRUCT ts;
            (void)parse_xero_timestamp(reinterpret_cast<const char*>(t), &ts);
        }
        xmlFree(t);
        seen += walk(n->children);
    }
    return seen;
}

void decode_document(const QueryReplyPtr& reply) {
    if (!reply || !reply->doc) return;
    walk(xmlDocGetRootElement(reply->doc));
    xmlXPathObjectPtr set = getnodeset(reply->doc, "/Response/*/*");
    if (set) xmlXPathFreeObject(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static XeroContextPtr ctx = xero_new_context();
    s_response resp;
    resp.ctx = ctx.get();
    resp.body.assign(reinterpret_cast<const char*>(data), size);
    resp.body_len = static_cast<int>(size);
    resp.reply_text = "Bad Request";

    resp.reply_code = 200;
    QueryReplyPtr reply;
    if (xero_response_decode_query_reply(&resp, reply) == 0) decode_document(reply);
    release_query_reply(reply);

    // The same body as query replies are read, in parts fed to the push
    // parser: cut at a place the input chooses, so that tags and characters
    // split across parts too, and an empty last part.
    BodyParts parts;
    const size_t cut = size ? data[0] % (size + 1) : 0;
    parts.append(reinterpret_cast<const char*>(data), cut);
    parts.parts.emplace_back();
    parts.append(reinterpret_cast<const char*>(data) + cut, size - cut);
    parts.parts.emplace_back();
    QueryReplyPtr parts_reply;
    if (xero_decode_parts_reply(parts, parts_reply) == 0) decode_document(parts_reply);
    release_query_reply(parts_reply);

    QueryReplyPtr text_reply;
    if (xero_response_decode_text_reply(resp.body.c_str(), text_reply) == 0)
        decode_document(text_reply);
    release_query_reply(text_reply);

    for (int code : {400, 401, 404, 503}) {
        resp.reply_code = code;
        FaultReplyPtr fault;
        (void)xero_response_decode_xml_reply(&resp, fault);
        release_fault_reply(fault);
        FaultReplyPtr problem;
        (void)xero_response_decode_fault_reply(&resp, problem);
        release_fault_reply(problem);
    }
    return 0;
}
