/*
 * Splits a connection string of key=value entries separated by semicolons into an ordered list of
 * pairs, lets callers look up and edit entries, and writes the list back as text. Every look-up
 * ignores case and stops at the first match, so with duplicate keys the earlier entry wins.
 * Parsing appends to whatever the list already holds.
 */
#include "dal/dal_attrs.h"

#include <strings.h>

bool dal_same_name(const char* a, const char* b) {
    // A null name matches nothing, not even another null.
    return a && b && strcasecmp(a, b) == 0;
}

bool DalAttrList::parse(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ';' || text[i] == ' ')) ++i;
        if (i >= n) break;
        size_t key_start = i;
        while (i < n && text[i] != '=' && text[i] != ';') ++i;
        std::string key = text.substr(key_start, i - key_start);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        // Stays empty for a bare key: A;B=1 gives A with an empty value and B with 1.
        std::string value;
        if (i < n && text[i] == '=') {
            ++i;
            if (i < n && text[i] == '{') {
                size_t close = text.find('}', i + 1);
                // Entries read before the unclosed brace stay in the list.
                if (close == std::string::npos) return false;
                value = text.substr(i + 1, close - i - 1);
                i = close + 1;
                while (i < n && text[i] != ';') ++i;
            } else {
                size_t value_start = i;
                while (i < n && text[i] != ';') ++i;
                value = text.substr(value_start, i - value_start);
            }
        }
        if (!key.empty()) append(key, value);
    }
    return true;
}

std::vector<std::pair<std::string, std::string>>::iterator DalAttrList::find(const char* key) {
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
        if (dal_same_name(it->first.c_str(), key)) return it;
    }
    return pairs_.end();
}

const char* DalAttrList::get(const char* key) const {
    for (const auto& [k, v] : pairs_) {
        // The pointer is into the stored string and is good only until the list is next changed.
        if (dal_same_name(k.c_str(), key)) return v.c_str();
    }
    return nullptr;
}

void DalAttrList::append(const std::string& key, const std::string& value) {
    pairs_.emplace_back(key, value);
}

void DalAttrList::set(const std::string& key, const std::string& value) {
    auto it = find(key.c_str());
    if (it == pairs_.end()) {
        append(key, value);
    } else {
        it->second = value;
    }
}

bool DalAttrList::rename(const char* key, const std::string& new_key) {
    auto it = find(key);
    if (it == pairs_.end()) return false;
    it->first = new_key;
    return true;
}

bool DalAttrList::remove(const char* key) {
    auto it = find(key);
    if (it == pairs_.end()) return false;
    pairs_.erase(it);
    return true;
}

std::string DalAttrList::generate() const {
    std::string out;
    for (const auto& [k, v] : pairs_) {
        out += k;
        out += '=';
        // Braces keep a semicolon in the value from ending the entry when parse reads it back: a;b
        // is written as {a;b}.
        if (v.find_first_of(";{}") != std::string::npos || (!v.empty() && v.front() == ' ')) {
            out += '{';
            out += v;
            out += '}';
        } else {
            out += v;
        }
        out += ';';
    }
    return out;
}
