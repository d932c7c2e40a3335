// Feeds arbitrary bytes, as the body of the token endpoint's and the
// connections endpoint's replies, to the JSON field readers in the order the
// OAuth 2 exchange uses them (tokens, expiry, error code; then the tenants
// listed one object at a time). Nothing may crash or leak, whatever the
// input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);

    // Token reply.
    std::string error = extract_json_string(body, "\"error\"");
    std::string access = extract_json_string(body, "\"access_token\"");
    std::string refresh = extract_json_string(body, "\"refresh_token\"");
    std::string type = extract_json_string(body, "\"token_type\"");
    long expires = extract_json_number(body, "\"expires_in\"");
    (void)expires;
    std::string described = json_unescape(extract_json_string(body, "\"error_description\""));

    // Connections reply: one object at a time.
    size_t pos = 0;
    while ((pos = body.find('{', pos)) != std::string::npos) {
        size_t end = body.find('}', pos);
        if (end == std::string::npos) break;
        std::string obj = body.substr(pos, end - pos + 1);
        pos = end + 1;
        std::string tenant_type = extract_json_string(obj, "\"tenantType\"");
        std::string id = extract_json_string(obj, "\"tenantId\"");
        std::string name = json_unescape(extract_json_string(obj, "\"tenantName\""));
    }
    return 0;
}
