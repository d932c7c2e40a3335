// OAuth 1.0a request signing (HMAC-SHA1), the fallback of the senders when a
// request has neither an access token nor Basic credentials.
#pragma once

#include <ctime>
#include <string>

#include "net/http.h"

// Nonce: the seconds as 16 lower-case hex digits and a per-second counter as
// 8; the counter restarts at 0 in each new second.
std::string generate_nonce(time_t* when);

// Adds the protocol parameters of req->auth.oauth1 to req (auth flag 1) and
// returns the "OAuth ..." Authorization value for method over req's URI and
// parameters.
std::string xero_oauth1_sign_request(REQUEST req, const char* method);

// Authorization value for a GET of uri (the plain GET sender).
std::string create_oauth_info(const Oauth1Credentials& credentials, const char* uri);

std::string parameter_string(const char* callback, const char* consumer_key, const char* nonce,
                             const char* timestamp, const char* token, const char* verifier,
                             const char* signature);
std::string header_string(const char* callback, const char* consumer_key, const char* nonce,
                          const char* timestamp, const char* token, const char* verifier,
                          const char* signature);

// HMAC-SHA1 of base under key, base64.
std::string xero_hmac_sha1_b64(const std::string& key, const std::string& base);
