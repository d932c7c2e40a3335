// The attribute list the layer builds for the backend target from the
// connection's list, and parses the backend's output connection string into.
//
// An ordered list of key/value pairs; keys are matched without regard to case.
// Text form: "key=value;key=value;"; a value in braces ("{a;b}") may hold ";".
#pragma once

#include <string>
#include <utility>
#include <vector>

class DalAttrList {
public:
    // Parses text; pairs without "=" are kept with an empty value. Returns
    // false for a value with an unclosed brace.
    bool parse(const std::string& text);
    // Value of key or null.
    const char* get(const char* key) const;
    bool has(const char* key) const { return get(key) != nullptr; }
    // Appends a pair (no check for an existing key).
    void append(const std::string& key, const std::string& value);
    // Replaces the value of key or appends the pair.
    void set(const std::string& key, const std::string& value);
    // Renames key; false when absent.
    bool rename(const char* key, const std::string& new_key);
    // Removes key; false when absent.
    bool remove(const char* key);
    // "key=value;..." with braces around values that need them.
    std::string generate() const;
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

private:
    std::vector<std::pair<std::string, std::string>>::iterator find(const char* key);
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// Case-insensitive equality of two ASCII texts.
bool dal_same_name(const char* a, const char* b);
