// Decoding of XML replies (xml.cpp): documents (queryReply) and error
// replies' code, message and detail (faultReply).
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>

#include "net/http.h"

struct s_query_reply {
    xmlDocPtr doc = nullptr;
    char reply[72] = {};
    ~s_query_reply();
};
using queryReply = s_query_reply*;
using QueryReplyPtr = std::unique_ptr<s_query_reply>;

struct s_fault_reply {
    std::string exceptionCode;
    std::string exceptionMessage;
    std::string exceptionDetail;
    bool has_detail = false;
};
using faultReply = s_fault_reply*;
using FaultReplyPtr = std::unique_ptr<s_fault_reply>;

[[nodiscard]] int xero_response_decode_query_reply(const s_response* resp, QueryReplyPtr& reply);
[[nodiscard]] int xero_response_decode_text_reply(const char* text, QueryReplyPtr& reply);
// A body read in parts (a cached one, say), parsed piece by piece.
[[nodiscard]] int xero_decode_parts_reply(const BodyParts& body, QueryReplyPtr& reply);
void release_query_reply(QueryReplyPtr& reply);
[[nodiscard]] int xero_response_decode_xml_reply(const s_response* resp, FaultReplyPtr& fault);
[[nodiscard]] int xero_response_decode_fault_reply(const s_response* resp, FaultReplyPtr& fault);
void release_fault_reply(FaultReplyPtr& fault);
xmlXPathObjectPtr getnodeset(xmlDocPtr doc, const char* xpath);
