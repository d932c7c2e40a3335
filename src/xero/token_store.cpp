// The refresh-token store. The token file is rewritten atomically (a
// temporary file beside it, then a rename, support/config_file.h) under the
// advisory lock of TokenFileLock. The odbc.ini store is the file that defines
// the data source (the user's or the system one), read and replaced directly
// under the same kind of lock beside it (auth.cpp); xero_profile_get and
// xero_profile_set reach the data source's keys through the support
// library's settings when no file defines it.
#include "xero/token_store.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "net/encode.h"
#include "net/log.h"
#include "support/config_file.h"
#include "support/settings.h"

// ---------------------------------------------------------------- helpers

int xero_shared_flag(const char* text) {
    if (!text) return 0;
    return strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 ||
           strcasecmp(text, "1") == 0;
}

TokenFileLock::TokenFileLock(const std::string& path) {
    // Every name of the same file shares one lock, beside the file itself.
    // The lock file is private and never a link to somewhere else: one that
    // is a link, not a plain file or not ours is not used.
    std::string lock = resolve_file_link(path) + ".lock";
    fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd_);
        fd_ = -1;
        return;
    }
    if ((st.st_mode & 077) != 0) (void)fchmod(fd_, 0600);
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

TokenFileLock::~TokenFileLock() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

// ---------------------------------------------------------------- token file

namespace {

struct XmlDoc {
    xmlDocPtr doc = nullptr;
    ~XmlDoc() {
        if (doc) xmlFreeDoc(doc);
    }
};

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

xmlDocPtr read_token_file(const char* path) {
    return xmlReadFile(path, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
}

// The refresh_token elements of the entry (shared, or the dsn element whose
// name attribute equals dsn exactly; compared here rather than in an XPath
// expression so that no name can change the look-up).
std::vector<xmlNodePtr> entry_tokens(xmlDocPtr doc, const char* dsn, int shared) {
    std::vector<xmlNodePtr> out;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root || xmlStrcmp(root->name, X("refresh_tokens")) != 0) return out;
    for (xmlNodePtr e = root->children; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) continue;
        if (shared) {
            if (xmlStrcmp(e->name, X("shared_auth")) != 0) continue;
        } else {
            if (xmlStrcmp(e->name, X("dsn")) != 0) continue;
            xmlChar* name = xmlGetProp(e, X("name"));
            bool match = name && dsn && xmlStrcmp(name, X(dsn)) == 0;
            xmlFree(name);
            if (!match) continue;
        }
        for (xmlNodePtr t = e->children; t; t = t->next)
            if (t->type == XML_ELEMENT_NODE && xmlStrcmp(t->name, X("refresh_token")) == 0)
                out.push_back(t);
    }
    return out;
}

xmlDocPtr new_token_doc(const char* dsn, int shared) {
    std::string text = "<?xml version=\"1.0\"?><refresh_tokens>";
    if (shared)
        text += "<shared_auth><refresh_token></refresh_token></shared_auth>";
    else
        text += "<dsn name=\"" + process_xml_string(dsn ? dsn : "") +
                "\"><refresh_token></refresh_token></dsn>";
    text += "</refresh_tokens>";
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "noname.xml", nullptr,
                         XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
}

}  // namespace

bool update_refresh_from_reg_file(const s_context* log_ctx, const char* dsn, const char* path,
                                  std::string& token, int shared) {
    token.clear();
    XmlDoc d;
    d.doc = read_token_file(path);
    if (!d.doc) {
        if (log_ctx)
            XLOG(log_ctx, LOG_ERROR, "Failed to read XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    auto nodes = entry_tokens(d.doc, dsn, shared);
    if (nodes.empty()) {
        if (log_ctx)
            XLOG(log_ctx, LOG_DETAIL, "Failed to extract XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    xmlChar* t = xmlNodeGetContent(nodes.front());
    token = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    if (token.empty()) {
        if (log_ctx)
            XLOG(log_ctx, LOG_DETAIL, "Failed to extract XML from '%s', DSN='%s', shared=%d", path,
                 dsn ? dsn : "", shared);
        return false;
    }
    if (log_ctx)
        XLOG(log_ctx, LOG_DETAIL, "Extracted refresh token from '%s', DSN='%s', shared=%d", path,
             dsn ? dsn : "", shared);
    return true;
}

int update_refresh_file(const char* dsn, const char* path_in, const char* token, int shared,
                        int* error) {
    if (error) *error = 0;
    // A token file kept elsewhere behind a symbolic link is rewritten where
    // it lives; the link stays.
    const std::string resolved = resolve_file_link(path_in);
    const char* path = resolved.c_str();
    XmlDoc d;
    d.doc = read_token_file(path);
    if (!d.doc) d.doc = new_token_doc(dsn, shared);
    if (!d.doc) return 0;
    xmlNodePtr root = xmlDocGetRootElement(d.doc);
    if (!root || xmlStrcmp(root->name, X("refresh_tokens")) != 0) {
        // Not a token file of ours: start a new one rather than lose the token.
        xmlFreeDoc(d.doc);
        d.doc = new_token_doc(dsn, shared);
        if (!d.doc) return 0;
        root = xmlDocGetRootElement(d.doc);
    }
    auto nodes = entry_tokens(d.doc, dsn, shared);
    if (nodes.empty()) {
        xmlNodePtr entry = xmlNewChild(root, nullptr, X(shared ? "shared_auth" : "dsn"), nullptr);
        if (!shared) xmlNewProp(entry, X("name"), X(dsn ? dsn : ""));
        nodes.push_back(xmlNewChild(entry, nullptr, X("refresh_token"), nullptr));
    }
    for (xmlNodePtr n : nodes) {
        xmlChar* escaped = xmlEncodeSpecialChars(d.doc, X(token ? token : ""));
        xmlNodeSetContent(n, escaped);
        xmlFree(escaped);
    }
    xmlChar* mem = nullptr;
    int len = 0;
    xmlDocDumpMemory(d.doc, &mem, &len);
    if (!mem) return 0;
    const std::string data(reinterpret_cast<const char*>(mem), static_cast<size_t>(len));
    xmlFree(mem);
    const int rc = replace_file(path, data, 0600);
    if (error) *error = rc;
    return rc == 0 ? 1 : 2;
}

// ---------------------------------------------------------------- odbc.ini

namespace {

struct RegistryCloser {
    void operator()(Registry* h) const { close_registry(h); }
};
using RegistryPtr = std::unique_ptr<Registry, RegistryCloser>;

}  // namespace

std::string xero_profile_get(const char* dsn, const char* key) {
    if (!dsn || !*dsn) return {};
    RegistryPtr h(open_registry());
    if (!h) return {};
    std::vector<char> buf(4096, '\0');
    int n = get_profile_string(h.get(), REG_SECTION_DSN, dsn, key, "", buf.data(),
                               static_cast<int>(buf.size()));
    if (n <= 0) return {};
    return buf.data();
}

int xero_profile_set(const char* dsn, const char* key, const char* value) {
    if (!dsn || !*dsn) return -1;
    RegistryPtr h(open_registry());
    if (!h) return -1;
    return set_profile_string(h.get(), REG_SECTION_DSN, dsn, key, value);
}
