// Connecting and connection attributes.
//
// SQLConnect, SQLDriverConnect and the iterative SQLBrowseConnect gather the
// connection's attribute list (con_str: the input connection string completed
// from the data source's settings) and hand it to the data access layer
// (DataAccess::connect), which connects the Xero backend; SQLDisconnect undoes it;
// SQLEndTran/SQLTransact end transactions through the state machine. The
// attribute calls keep the connection's attributes and the connection-level
// defaults of statement attributes (the default statement). The setup entry
// ODBCINSTGetProperties adds the driver's data-source properties to the
// driver manager's editor.
//
// Order of a connect: state check -> list from the input string -> keys
// completed from the data source -> completion (the platform has no dialog:
// a call that would have to ask the user returns SQL_NO_DATA; completion
// with nothing missing connects) -> DataAccess::connect -> connection flags
// -> output connection string -> state transition.
#include "odbc/connect.h"

#include <odbcinst.h>
#include <odbcinstext.h>

#include <cstring>
#include <string>
#include <vector>

#include "dal/records.h"
#include "odbc/dal_calls.h"
#include "odbc/frame.h"
#include "odbc/handles.h"
#include "odbc/wide.h"
#include "support/connstr.h"
#include "support/settings.h"
#include "support/strbuf.h"
#include "support/threads.h"
#include "support/trace.h"

namespace {

// Counts bytes without the terminating NUL, so output_string allocates one more, 4096, for its
// buffer.
constexpr int MAX_CONNECT_TEXT = 4095;
// The size includes a terminating NUL, which is why name_argument cuts at NAME_BUFFER - 1.
constexpr int NAME_BUFFER = 128;
// The limit includes the NUL and applies to each setting read, both data-source values and backend
// names.
constexpr int PROFILE_BUFFER = 1024;

// The list is a member of the connection, so the pointer stays valid as long as the handle does.
// Later look-ups and the rounds of a browse work on this same list.
ConStr* attribute_list(Handle_Dbc* dbc) {
    return &dbc->con_str;
}

// A pool for the work of one call, released when the call ends.
class ScratchPool {
  public:
    // A failed allocation throws, so code holding a ScratchPool can use get() without a null test.
    // The destructor does not run for an object whose constructor threw, so a null handle is never
    // released.
    explicit ScratchPool(MemHandle parent) : pool_(cv_mem_alloc_handle(parent)) {
        if (!pool_) throw std::bad_alloc();
    }
    ~ScratchPool() { cv_mem_release_handle(pool_); }
    // A copy would release the same pool a second time, so copying is ruled out.
    ScratchPool(const ScratchPool&) = delete;
    ScratchPool& operator=(const ScratchPool&) = delete;
    MemHandle get() const { return pool_; }

  private:
    // Owned by this object. Anything allocated from it is gone once the object leaves scope, so
    // results must be copied out first.
    MemHandle pool_;
};

// Opens the settings on first use and keeps the handle in the environment, so connections of one
// environment share it. If opening gives null, the null is returned and the next call tries again.
RegHandle registry(Handle_Dbc* dbc) {
    Handle_Env* env = dbc->env;
    if (!env->reghandle) env->reghandle = open_registry();
    return static_cast<RegHandle>(env->reghandle);
}

// Reads one setting of the data source, or dflt when there is none. The result is a copy, because
// the buffer it was read into ends with this call.
std::string profile(Handle_Dbc* dbc, const char* dsn, const char* name, const char* dflt) {
    char buf[PROFILE_BUFFER];
    get_profile_string(registry(dbc), REG_SECTION_DSN, dsn, name, dflt, buf, sizeof buf);
    return buf;
}

SQLRETURN post(Handle_Dbc* dbc, const char* origin, const char* state, const char* text) {
    // The text goes in as an argument of "%s", so a percent sign in it is not taken for a format.
    // The return code is then read back from the header, which keeps the two in agreement.
    PostStandard(dbc->error_header, origin, state, "%s", text);
    return static_cast<SQLRETURN>(GetReturnCode(dbc->error_header));
}

// A value for a connection string: braced when it holds a character that
// would end or open a pair ("}" doubled inside braces).
std::string quoted(const std::string& v) {
    // A leading or trailing space also forces braces, and an empty value stays as it is. Example:
    // a;b} holds both a semicolon and a brace, so it becomes {a;b}}}, where the first two closing
    // braces are the doubled one and the third ends the value.
    if (v.find_first_of(";{}=") == std::string::npos &&
        (v.empty() || (v.front() != ' ' && v.back() != ' '))) {
        return v;
    }
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// Text argument of SQLConnect: a positive length copies that many bytes,
// otherwise up to the NUL; at most 127 bytes are kept.
std::string name_argument(const SQLCHAR* text, SQLSMALLINT length) {
    // Null and empty text give the same result, so callers need only test empty().
    if (!text) return {};
    std::string v = length > 0 ? std::string(reinterpret_cast<const char*>(text), size_t(length))
                               : std::string(reinterpret_cast<const char*>(text));
    // A positive length may run past a NUL inside the text. The value is cut there, because it
    // later travels as a C string: length 5 over "ab", NUL, "cd" gives "ab".
    size_t nul = v.find('\0');
    if (nul != std::string::npos) v.resize(nul);
    if (v.size() > NAME_BUFFER - 1) v.resize(NAME_BUFFER - 1);
    return v;
}

// An absent key and exactly "0" are off. Other text is on, including an empty value and "00".
bool on(const char* v) {
    return v && strcmp(v, "0") != 0;
}

// Completes the list from the data source's settings (keys absent from the
// connection string), in the documented order.
void complete_from_dsn(Handle_Dbc* dbc, ConStr* cs, const char* dsn) {
    // A failed append ends the whole completion by exception, so no connect goes ahead with half
    // of the settings.
    auto add = [&](const char* key, const std::string& value) {
        if (append_pair(cs, key, value.c_str()) != 0) throw std::bad_alloc();
    };
    // Tests presence, not content: a key that is in the list with an empty value counts as given,
    // and the data source does not replace it.
    auto absent = [&](const char* key) { return get_attribute_value(cs, key) == nullptr; };
    // These three are appended even when the data source has no such setting, and then carry the
    // default "0". Note the different names: the list keys uid and pwd are read from the settings
    // user and password.
    if (absent("Description")) add("Description", profile(dbc, dsn, "Description", "0"));
    if (absent("uid")) add("uid", profile(dbc, dsn, "user", "0"));
    if (absent("pwd")) add("pwd", profile(dbc, dsn, "password", "0"));
    // Only the first character decides here, so "0" and "01" alike are not added. Leaving the key
    // out has the same effect as off, since on() treats an absent key that way.
    for (const char* key : {"relational_opt", "in_expansion"}) {
        if (!absent(key)) continue;
        std::string v = profile(dbc, dsn, key, "0");
        if (!v.empty() && v[0] != '0') add(key, v);
    }
    // There is no default to add: without a setting the key stays out of the list.
    if (absent("work_dir_path")) {
        std::string v = profile(dbc, dsn, "work_dir_path", "");
        if (!v.empty()) add("work_dir_path", v);
    }
    // Unlike the switches above, the default "0" is itself added. The key is left out only when
    // the setting exists but is empty.
    for (const char* key : {"work_mem_size", "work_dir_size"}) {
        if (!absent(key)) continue;
        std::string v = profile(dbc, dsn, key, "0");
        if (!v.empty()) add(key, v);
    }
    // Compares the whole text, not the first character: "01" is added here, and on() then counts
    // it as on.
    if (absent("catalog_schema_check")) {
        std::string v = profile(dbc, dsn, "catalog_schema_check", "0");
        if (!v.empty() && v != "0") add("catalog_schema_check", v);
    }
    // The default is empty, so a missing setting stays missing. With a default such as "0"
    // complete_for_connect would take an absent client or token for a real one.
    for (const char* key : {"refresh_token", "client_id", "client_secret", "OAuthTokenLocation",
                            "filter_local", "call_info"}) {
        if (!absent(key)) continue;
        std::string v = profile(dbc, dsn, key, "");
        if (!v.empty()) add(key, v);
    }
}

// Whether the list holds everything a connection needs without asking the
// user: the OAuth client and a refresh token (or a token file to read it
// from). The API address has a default.
bool complete_for_connect(ConStr* cs) {
    // Stricter than the presence test in complete_from_dsn: an empty value counts as missing here.
    auto given = [&](const char* key) {
        const char* v = get_attribute_value(cs, key);
        return v && *v;
    };
    // Example: client_id, client_secret and OAuthTokenLocation are enough without a refresh_token.
    // The two client values without a token or a token file are not.
    return given("client_id") && given("client_secret") &&
           (given("refresh_token") || given("OAuthTokenLocation"));
}

// Whether the call must ask the user, which this platform cannot do (no
// completion dialog): SQL_DRIVER_PROMPT with a window always asks;
// SQL_DRIVER_COMPLETE and SQL_DRIVER_COMPLETE_REQUIRED ask only when
// something is missing, and otherwise connect as ODBC says.
bool must_prompt(SQLHWND hwnd, SQLUSMALLINT completion, ConStr* cs) {
    // Without a window there is nobody to ask, whatever the completion says. The connect then goes
    // on, and any missing value is left for the data access layer to deal with.
    if (completion == SQL_DRIVER_NOPROMPT || hwnd == nullptr) return false;
    if (completion == SQL_DRIVER_COMPLETE || completion == SQL_DRIVER_COMPLETE_REQUIRED)
        return !complete_for_connect(cs);
    // Reached by SQL_DRIVER_PROMPT and also by completion values that none of the tests above
    // name.
    return true;
}

// Runs after a successful dal_connect, on the completed list, so settings from the data source
// count as much as those in the input string. Each flag is written on every connect, and an absent
// key resets it to 0, so nothing carries over from an earlier connection on the same handle.
void set_connection_flags(Handle_Dbc* dbc, ConStr* cs) {
    dbc->relational_optimisation = on(get_attribute_value(cs, "relational_opt")) ? 1 : 0;
    dbc->in_expansion_optimisation = on(get_attribute_value(cs, "in_expansion")) ? 1 : 0;
    dbc->force_catalog_schema_check = on(get_attribute_value(cs, "catalog_schema_check")) ? 1 : 0;
}

// Secrets that may be completed from the data source.
constexpr const char* SECRET_KEYS[] = {"pwd", "refresh_token", "client_secret"};

bool hidden_key(const std::vector<std::string>& hidden, const char* key) {
    // A plain scan is enough, as the list holds at most the three names of SECRET_KEYS.
    for (const auto& h : hidden) {
        if (string_compare(h.c_str(), key) == 0) return true;
    }
    return false;
}

// The output connection string: the list, with the backend's own output
// (recorded by the layer under "BKETarget1") folded in. Secrets that came
// from the data source rather than from the application (hidden) stay out of
// the list's part: the application did not have them and may keep the string
// in the clear. What the backend reports is what the application must keep
// (a rotated refresh token that nothing else holds), so it is always given.
std::string output_string(ConStr* cs, MemHandle parent, const std::vector<std::string>& hidden) {
    // Both temporary lists live in this pool. The result is a std::string of its own, so nothing
    // returned points into the pool after its release.
    ScratchPool scratch(parent);
    MemHandle pool = scratch.get();
    ConStr out;
    init_con_str(&out, pool);
    const char* backend = get_attribute_value(cs, "BKETarget1");
    for (ListCell* c = ListFirst(cs->list); c; c = ListNext(c)) {
        // BKETarget1 is skipped as a pair because its value is itself a connection string, whose
        // pairs are folded in one by one below.
        auto* a = static_cast<ConnAttr*>(ListData(c));
        if (string_compare(a->attribute, "BKETarget1") == 0 || hidden_key(hidden, a->attribute))
            continue;
        if (append_pair(&out, a->attribute, a->value) != 0) throw std::bad_alloc();
    }
    // The hidden names are deliberately not tested in this part. A refresh_token that was withheld
    // above still appears in the output when the backend reports one.
    if (backend && *backend) {
        ConStr reported;
        init_con_str(&reported, pool);
        // When the backend's text cannot be parsed, its part is left out and the list's own part
        // is still returned. The connection is already open by then, so this does not fail the
        // call.
        if (parse_connection_string(&reported, pool, backend, SQL_NTS, 0) == 0) {
            for (ListCell* c = ListFirst(reported.list); c; c = ListNext(c)) {
                auto* a = static_cast<ConnAttr*>(ListData(c));
                if (modify_connection_string(&out, a->attribute, a->value) != 0)
                    throw std::bad_alloc();
            }
        }
    }
    // The buffer has room for 4095 bytes and the NUL, and the string is then cut to the length
    // reported. A negative count gives an empty string, and a count of 5000 is held to 4095, so
    // the string never grows past the buffer.
    std::string text(MAX_CONNECT_TEXT + 1, '\0');
    int n = generate_connection_string(&out, text.data(), MAX_CONNECT_TEXT + 1);
    text.resize(n < 0 ? 0 : std::min(n, MAX_CONNECT_TEXT));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Connecting.

SQLRETURN odbc::SQLDriverConnect_(Handle_Dbc* dbc, SQLHWND hwnd, const SQLCHAR* in,
                                  SQLSMALLINT in_len, SQLCHAR* out, SQLSMALLINT out_len,
                                  SQLSMALLINT* out_len_ptr, SQLUSMALLINT completion) {
    // The state machine is asked twice: with 0 before any work, to see whether the call is allowed
    // in the present state, and with 1 after success, to move on. Error returns in between leave
    // out the second call.
    if (dbc_state_transition(0, dbc, SQL_API_SQLDRIVERCONNECT) != 0) return SQL_ERROR;
    if (!in) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
    // SQL_NTS is itself negative, so it has to be excepted from the test for bad lengths.
    if (in_len < 0 && in_len != SQL_NTS) return POST_ERROR(dbc->error_header, SQL_ERROR_HY090);
    ConStr* cs = attribute_list(dbc);
    if (!cs) return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    // Pairs left from an earlier attempt must go first. As the first occurrence of a key wins, an
    // old value would otherwise hide the new one.
    clear_con_str(cs);
    // The pairs are parsed into the connection's root pool, not a scratch pool, because the list
    // is still read after this call, for instance by connection_attribute.
    if (parse_connection_string(cs, dbc->root_mem_handle, reinterpret_cast<const char*>(in), in_len,
                                0) != 0) {
        return post(dbc, "ISO 9075", "HY000", "General error: invalid connection string");
    }
    // SAVEFILE is accepted only together with DRIVER or FILEDSN. A string with just SAVEFILE and
    // DSN is refused here, before any setting is read.
    if (get_attribute_value(cs, "SAVEFILE") && !get_attribute_value(cs, "DRIVER") &&
        !get_attribute_value(cs, "FILEDSN")) {
        // Class 01, but here the call fails.
        PostError(dbc->error_header, SQL_ERROR_CLASS_XOPEN, 0, 0, 0, 0, SQL_ERROR_01S09);
        // The return code is set explicitly, so that the header reports the failure although the
        // posted state belongs to a warning class.
        SetReturnCode(dbc->error_header, SQL_ERROR);
        return SQL_ERROR;
    }
    std::vector<std::string> hidden;
    if (const char* dsn = get_attribute_value(cs, "DSN")) {
        std::string name = dsn;  // the list may move as it grows
        // This must run before complete_from_dsn. Afterwards the list no longer shows whether a
        // secret came from the application or from the data source. Example: with
        // "DSN=Books;PWD=x" the names refresh_token and client_secret are noted as hidden, but pwd
        // is not.
        for (const char* key : SECRET_KEYS) {
            if (!get_attribute_value(cs, key)) hidden.emplace_back(key);
        }
        complete_from_dsn(dbc, cs, name.c_str());
        // Asked only after completion, since the data source may supply just what the input
        // lacked. When the answer is SQL_NO_DATA, set_dsn, the connect and the second transition
        // are all skipped.
        if (must_prompt(hwnd, completion, cs)) return SQL_NO_DATA;
        set_dsn(registry(dbc), name.c_str());
    } else if (must_prompt(hwnd, completion, cs)) {
        return SQL_NO_DATA;
    }

    int rc = dal_connect(dbc, cs);
    // Only these two results count as connected. On failure the list keeps its pairs until the
    // next connect clears it.
    if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) {
        SetReturnCode(dbc->error_header, SQL_ERROR);
        return SQL_ERROR;
    }
    set_connection_flags(dbc, cs);
    SQLRETURN ret = rc == DAL_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    // The text is built only when the caller wants it or its length. With a null buffer the copy
    // runs with size 0 and just reports the length, and no truncation warning is posted, since
    // nothing was meant to be stored.
    if (out || out_len_ptr) {
        std::string text = output_string(cs, dbc->root_mem_handle, hidden);
        if (copy_str_buffer(reinterpret_cast<char*>(out), out ? out_len : 0, out_len_ptr,
                            text.c_str()) &&
            out) {
            // Truncation does not undo the connection. It only turns the result into success with
            // information.
            PostStandard(dbc->error_header, SQL_ERROR_01004);
            ret = SQL_SUCCESS_WITH_INFO;
        }
    }
    if (dbc_state_transition(1, dbc, SQL_API_SQLDRIVERCONNECT, 1) != 0) return SQL_ERROR;
    // Set after the transition, so that the header ends with the same code as the one returned,
    // whether the information came from the layer below or from truncation.
    if (ret == SQL_SUCCESS_WITH_INFO) SetReturnCode(dbc->error_header, SQL_SUCCESS_WITH_INFO);
    return ret;
}

// Builds a connection string from the three arguments and hands it to SQLDriverConnect_, which
// does the state check, the completion and the connect. Example: server Books and user a;b give
// "DSN=Books;UID={a;b};", where the braces keep the semicolon from ending the pair.
SQLRETURN odbc::SQLConnect_(Handle_Dbc* dbc, const SQLCHAR* server, SQLSMALLINT server_len,
                            const SQLCHAR* user, SQLSMALLINT user_len, const SQLCHAR* auth,
                            SQLSMALLINT auth_len) {
    std::string dsn = name_argument(server, server_len);
    // The data source is the one argument that must be there. Null and empty text fail alike,
    // before the state machine is asked.
    if (dsn.empty()) return POST_ERROR(dbc->error_header, SQL_ERROR_IM002);
    std::string text = "DSN=" + quoted(dsn) + ";";
    std::string uid = name_argument(user, user_len);
    std::string pwd = name_argument(auth, auth_len);
    // An empty user or password is left out altogether. Written as an empty pair it would count as
    // given, and the data source's own value would not be used.
    if (!uid.empty()) text += "UID=" + quoted(uid) + ";";
    if (!pwd.empty()) text += "PWD=" + quoted(pwd) + ";";
    // The null window and SQL_DRIVER_NOPROMPT each make must_prompt false, so this path does not
    // end in SQL_NO_DATA. No output string is asked for either.
    return odbc::SQLDriverConnect_(dbc, nullptr, reinterpret_cast<const SQLCHAR*>(text.c_str()),
                                   SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
}

// Gathers the answers of several calls in the connection's list and connects once PWD, UID and BKE
// are all there. Until then it returns SQL_NEED_DATA and names what is missing. Example:
// "DSN=Books" is answered with requests for PWD, UID and BKE; a second call with
// "PWD=x;UID=y;BKE=z" then connects. Settings of the data source are not added to the list on this
// path.
SQLRETURN odbc::SQLBrowseConnect_(Handle_Dbc* dbc, const SQLCHAR* in, SQLSMALLINT in_len,
                                  SQLCHAR* out, SQLSMALLINT out_len, SQLSMALLINT* out_len_ptr) {
    if (dbc_state_transition(0, dbc, SQL_API_SQLBROWSECONNECT, 0) != 0) return SQL_ERROR;
    if (!in) return POST_ERROR(dbc->error_header, SQL_ERROR_HY009);
    if (in_len < 0 && in_len != SQL_NTS) return POST_ERROR(dbc->error_header, SQL_ERROR_HY090);
    ConStr* acc = attribute_list(dbc);
    if (!acc) return POST_ERROR(dbc->error_header, SQL_ERROR_HY001);
    // In STATE_C3 the list holds the answers of the earlier rounds, and clearing it would make the
    // browse ask for them again.
    if (dbc->state != STATE_C3) clear_con_str(acc);  // a browse starts afresh

    ScratchPool scratch(dbc->root_mem_handle);
    ConStr input;
    // This round's input is parsed into a list of its own, because only selected keys of it may
    // enter the accumulated one.
    init_con_str(&input, scratch.get());
    if (parse_connection_string(&input, scratch.get(), reinterpret_cast<const char*>(in), in_len,
                                0) != 0) {
        return post(dbc, "ISO 9075", "HY000", "General error: invalid connection string");
    }
    // Moves one key into the accumulated list if this round supplies it and no earlier round did.
    // The first answer stays: a different UID in a later round is ignored.
    auto take = [&](const char* key) {
        const char* v = get_attribute_value(&input, key);
        if (v && !get_attribute_value(acc, key) && append_pair(acc, key, v) != 0)
            throw std::bad_alloc();
    };
    // The list gets one of the two keys, with DSN preferred when the input holds both. Once either
    // is there, later rounds need not repeat it. A first round with neither fails.
    if (!get_attribute_value(acc, "DSN") && !get_attribute_value(acc, "DRIVER")) {
        if (get_attribute_value(&input, "DSN")) {
            take("DSN");
        } else if (get_attribute_value(&input, "DRIVER")) {
            take("DRIVER");
        } else {
            SetReturnCode(dbc->error_header, SQL_ERROR);
            return SQL_ERROR;
        }
    }
    take("BKE");
    take("PWD");
    take("UID");

    std::string requests;
    // Presence alone counts, so an empty password that is in the list is an answer and is not
    // asked for again.
    const bool has_pwd = get_attribute_value(acc, "PWD") != nullptr;
    const bool has_uid = get_attribute_value(acc, "UID") != nullptr;
    const bool has_bke = get_attribute_value(acc, "BKE") != nullptr;
    // Requests follow the ODBC browse form: the keyword, a colon, the label to show the user, and
    // a question mark for a value that may be typed freely.
    if (!has_pwd) requests += "PWD:Password=?;";
    if (!has_uid) requests += "UID:UserID=?;";

    // The last argument of the closing transition tells the state machine how the round ended: -1
    // for a failed connect, 0 for a connection, and 1 further down when more answers are needed.
    if (has_pwd && has_uid && has_bke) {
        int rc = dal_connect(dbc, acc);
        if (rc != DAL_SUCCESS && rc != DAL_SUCCESS_WITH_INFO) {
            (void)dbc_state_transition(1, dbc, SQL_API_SQLBROWSECONNECT, -1);
            SetReturnCode(dbc->error_header, SQL_ERROR);
            return SQL_ERROR;
        }
        set_connection_flags(dbc, acc);
        // Nothing is left to ask, so the caller gets an empty string of length 0. The terminator
        // is written only if the buffer has room for at least one byte.
        if (out_len_ptr) *out_len_ptr = 0;
        if (out && out_len > 0) out[0] = '\0';
        if (dbc_state_transition(1, dbc, SQL_API_SQLBROWSECONNECT, 0) != 0) return SQL_ERROR;
        if (rc == DAL_SUCCESS_WITH_INFO) {
            SetReturnCode(dbc->error_header, SQL_SUCCESS_WITH_INFO);
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    }
    if (!has_bke) {
        // The backends on offer: the "bke" section of the system settings
        // (odbcinst.ini), "count" entries named bke1, bke2, ...
        char count[32];
        get_profile_string(registry(dbc), REG_SECTION_DRV, "bke", "count", "0", count,
                           sizeof count);
        // The count is stored as text. A missing or non-numeric entry gives 0, and the backend is
        // then asked for as free text.
        int n = atoi(count);
        if (n < 1) {
            requests += "BKE:BKETarget=?;";
        } else {
            std::string choices;
            for (int i = 1; i <= n; ++i) {
                char key[32];
                char value[PROFILE_BUFFER];
                snprintf(key, sizeof key, "bke%d", i);
                get_profile_string(registry(dbc), REG_SECTION_DRV, "bke", key, "", value,
                                   sizeof value);
                // Gaps in the numbering are allowed. With a count of 3 and no entry bke2, the
                // names a and c give "BKE:BKEtarget={a,c};". The comma is added only once a name
                // is there, so none leads the list.
                if (!*value) continue;
                if (!choices.empty()) choices += ",";
                choices += value;
            }
            requests += "BKE:BKEtarget={" + choices + "};";
        }
    }
    // A truncated request list still returns SQL_NEED_DATA. The 01004 record is the only sign of
    // the cut, apart from the length reported.
    SQLRETURN ret = SQL_NEED_DATA;
    if (copy_str_buffer(reinterpret_cast<char*>(out), out ? out_len : 0, out_len_ptr,
                        requests.c_str()) &&
        out) {
        PostStandard(dbc->error_header, SQL_ERROR_01004);
    }
    if (dbc_state_transition(1, dbc, SQL_API_SQLBROWSECONNECT, 1) != 0) return SQL_ERROR;
    return ret;
}

SQLRETURN odbc::SQLDisconnect_(Handle_Dbc* dbc) {
    if (dbc_state_transition(0, dbc, SQL_API_SQLDISCONNECT) != 0) return SQL_ERROR;
    // The loop takes the head of the list each time and relies on SQLFreeHandle_ unlinking it. If
    // a free fails, the same head would come round forever, so the loop stops there.
    while (dbc->stmt_list) {
        if (odbc::SQLFreeHandle_(SQL_HANDLE_STMT, dbc->stmt_list) != SQL_SUCCESS) break;
    }
    // Comes after the loop, so that statements are freed while the connection below them is still
    // open.
    dal_disconnect(dbc);
    if (dbc_state_transition(1, dbc, SQL_API_SQLDISCONNECT) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

// Checks and guards its handle itself, because the exported functions call it without on_dbc, the
// handle being either an environment or a connection. For an environment only the error header is
// reset; transactions are ended through a connection handle.
SQLRETURN odbc::SQLEndTran_(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT completion) {
    if (handle_type == SQL_HANDLE_ENV) {
        Handle_Env* env = as_env(handle);
        if (!env) return SQL_INVALID_HANDLE;
        SetupErrorHeader(env->error_header, SQL_SUCCESS);
        return SQL_SUCCESS;
    }
    if (handle_type != SQL_HANDLE_DBC) return SQL_ERROR;
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&]() -> SQLRETURN {
        begin_call(dbc->error_header);
        // Tested before the state machine is asked, so an unknown completion value cannot reach
        // it.
        if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
            return POST_ERROR(dbc->error_header, SQL_ERROR_HY012);
        }
        // The two phases follow each other directly, with no call to the data access layer between
        // them: the state machine receives the completion type and does the work itself.
        if (dbc_state_transition(0, dbc, SQL_API_SQLENDTRAN, completion) != 0) return SQL_ERROR;
        if (dbc_state_transition(1, dbc, SQL_API_SQLENDTRAN, completion) != 0) return SQL_ERROR;
        return static_cast<SQLRETURN>(GetReturnCode(dbc->error_header));
    });
}

// ---------------------------------------------------------------------------
// Connection attributes.

SQLRETURN odbc::SQLSetConnectAttr_(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER length) {
    if (dbc_state_transition(0, dbc, SQL_API_SQLSETCONNECTATTR, attribute) != 0) return SQL_ERROR;
    Handle_Stmt* def = dbc->default_stmt;
    // Integer attributes arrive in the pointer argument itself, not behind it. Going through
    // intptr_t makes the narrowing to 32 bits explicit.
    const auto ival = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value));
    // Replaces a text field with a copy owned by the connection, so the caller's buffer may go
    // away after the call. The field is set to null once the old text is freed. A null value
    // therefore clears it, and a failed copy leaves null rather than a freed pointer.
    auto copy_text = [&](char** field) {
        if (*field) cv_mem_free(*field);
        *field = nullptr;
        if (!value) return;
        const char* text = static_cast<const char*>(value);
        *field = length == SQL_NTS || length < 0
                     ? cv_mem_strdup(dbc->root_mem_handle, text)
                     : cv_mem_strndup(dbc->root_mem_handle, text, size_t(length));
        if (!*field) throw std::bad_alloc();
    };
    switch (attribute) {
        case SQL_QUERY_TIMEOUT:
            def->query_timeout = ival;
            break;
        case SQL_MAX_ROWS:
            def->set_max_rows = ival;
            break;
        case SQL_NOSCAN:
            def->noscan = ival;
            break;
        case SQL_MAX_LENGTH:
            def->max_length = ival;
            break;
        case SQL_CONCURRENCY:
            def->concurrency = ival;
            break;
        case SQL_KEYSET_SIZE:
            def->keyset_size = ival;
            break;
        case SQL_SIMULATE_CURSOR:
            def->simulate_cursor = ival;
            break;
        case SQL_RETRIEVE_DATA:
            def->retrieve_data = ival;
            break;
        case SQL_USE_BOOKMARKS:
            def->use_bookmarks = ival;
            break;
        case SQL_ATTR_FETCH_BOOKMARK_PTR:
            // The pointer itself is kept, not what it points to, so the caller's memory must stay
            // valid for as long as it is used.
            def->current_bookmark = value;
            break;
        case SQL_ATTR_CURSOR_SCROLLABLE:
            def->scrollable = ival;
            break;
        case SQL_ATTR_CURSOR_SENSITIVITY:
            def->sensitivity = ival;
            break;
        case SQL_CURSOR_TYPE:
            def->cursor_type = ival;
            // The type pulls the dependent settings with it, so order matters: a concurrency set
            // before SQL_CURSOR_STATIC is replaced by read-only, while one set after it stays. The
            // keyset type leaves the concurrency alone, and a dynamic cursor gets the same
            // settings as a forward-only one.
            if (ival == SQL_CURSOR_FORWARD_ONLY || ival == SQL_CURSOR_DYNAMIC) {
                def->concurrency = SQL_CONCUR_READ_ONLY;
                def->scrollable = SQL_NONSCROLLABLE;
                def->sensitivity = SQL_INSENSITIVE;
            } else if (ival == SQL_CURSOR_KEYSET_DRIVEN) {
                def->scrollable = SQL_SCROLLABLE;
                def->sensitivity = SQL_SENSITIVE;
            } else if (ival == SQL_CURSOR_STATIC) {
                def->concurrency = SQL_CONCUR_READ_ONLY;
                def->scrollable = SQL_SCROLLABLE;
                def->sensitivity = SQL_INSENSITIVE;
            }
            break;
        case SQL_ATTR_ASYNC_ENABLE:
            // Stored first and taken back if asynchronous work is not possible. A refused request
            // therefore leaves the attribute off, even if it was on before.
            dbc->async_enable = ival;
            if (ival == SQL_ASYNC_ENABLE_ON && !can_connect_async()) {
                dbc->async_enable = SQL_ASYNC_ENABLE_OFF;
                return POST_ERROR(dbc->error_header, SQL_ERROR_IM001);
            }
            break;
        // Accepted without being stored: the call succeeds and the default statement is unchanged.
        case SQL_ROWSET_SIZE:
        case SQL_ATTR_ROW_ARRAY_SIZE:
        case SQL_ATTR_ENABLE_AUTO_IPD:
            break;
        case SQL_ATTR_ACCESS_MODE:
            dbc->access_mode = ival;
            break;
        case SQL_ATTR_LOGIN_TIMEOUT:
            dbc->login_timeout = ival;
            break;
        case SQL_ATTR_TRACE:
            dbc->trace = ival;
            break;
        case SQL_ATTR_TRANSLATE_OPTION:
            dbc->translate_option = ival;
            break;
        case SQL_ATTR_ODBC_CURSORS:
            dbc->odbc_cursors = ival;
            break;
        case SQL_ATTR_QUIET_MODE:
            // Kept as a full pointer rather than as ival, which would cut a 64-bit handle to 32
            // bits.
            dbc->quiet_mode = value;
            break;
        case SQL_ATTR_PACKET_SIZE:
            dbc->packet_size = ival;
            break;
        case SQL_ATTR_CONNECTION_TIMEOUT:
            dbc->connection_timeout = ival;
            break;
        case SQL_ATTR_AUTOCOMMIT:
            dbc->autocommit = ival;
            break;
        case SQL_ATTR_TRACEFILE:
            copy_text(&dbc->tracefile);
            break;
        case SQL_ATTR_TRANSLATE_LIB:
            copy_text(&dbc->translate_lib);
            break;
        case SQL_ATTR_TXN_ISOLATION:
            // When isolation_options is 1, the requested level is replaced by 1 without an error,
            // and SQLGetConnectAttr_ then reports 1.
            dbc->txn_isolation = dbc->isolation_options == 1 ? 1 : ival;
            break;
        case SQL_ATTR_CURRENT_CATALOG:
            copy_text(&dbc->current_catalog);
            break;
        // Accepted without effect, so that setting them does not end in the HY024 of the default
        // case.
        case 1041:
        case 1042:
            break;
        case SQL_ATTR_METADATA_ID:
            // Kept twice: SQLGetConnectAttr_ answers from the connection, while the default
            // statement carries it as a statement default.
            dbc->metadata_id = ival;
            def->metadata_id = ival;
            break;
        default:
            return POST_ERROR(dbc->error_header, SQL_ERROR_HY024);
    }
    if (dbc_state_transition(1, dbc, SQL_API_SQLSETCONNECTATTR, attribute) != 0) return SQL_ERROR;
    // Switching autocommit on also commits the work still open, as ODBC requires. This happens
    // after the new value is stored and the transition is done.
    if (attribute == SQL_ATTR_AUTOCOMMIT && ival == SQL_AUTOCOMMIT_ON) {
        (void)odbc::SQLEndTran_(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
        SetupErrorHeader(dbc->error_header, SQL_SUCCESS);  // its result is not reported
    }
    return static_cast<SQLRETURN>(GetReturnCode(dbc->error_header));
}

SQLRETURN odbc::SQLGetConnectAttr_(Handle_Dbc* dbc, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER buffer_length, SQLINTEGER* length, int* is_string) {
    // Cleared before anything can fail. The wide entry point reads it afterwards and must not
    // widen a buffer that was never filled with text.
    if (is_string) *is_string = 0;
    if (dbc_state_transition(0, dbc, SQL_API_SQLGETCONNECTATTR, attribute) != 0) return SQL_ERROR;
    // Either pointer may be null. The length is reported even when no value is wanted.
    auto integer = [&](SQLINTEGER v) {
        if (value) *static_cast<SQLINTEGER*>(value) = v;
        if (length) *length = sizeof(SQLINTEGER);
        return SQL_SUCCESS;
    };
    // An unset field is reported as an empty string. The flag is raised before the copy, so
    // truncated text is still widened by the wide caller. With a null buffer only the length is
    // given, without a truncation warning.
    auto text = [&](const char* t) -> SQLRETURN {
        if (is_string) *is_string = 1;
        if (copy_str_bufferi(static_cast<char*>(value), buffer_length, length, t ? t : "") &&
            value) {
            return POST_ERROR(dbc->error_header, SQL_ERROR_01004);
        }
        return SQL_SUCCESS;
    };
    switch (attribute) {
        case SQL_ATTR_ASYNC_ENABLE:
            return integer(dbc->async_enable);
        case SQL_ATTR_ACCESS_MODE:
            return integer(dbc->access_mode);
        case SQL_ATTR_AUTOCOMMIT:
            return integer(dbc->autocommit);
        case SQL_ATTR_LOGIN_TIMEOUT:
            return integer(dbc->login_timeout);
        case SQL_ATTR_TRACE:
            return integer(dbc->trace);
        case SQL_ATTR_TRANSLATE_OPTION:
            return integer(dbc->translate_option);
        case SQL_ATTR_TXN_ISOLATION:
            return integer(dbc->txn_isolation);
        case SQL_ATTR_ODBC_CURSORS:
            return integer(dbc->odbc_cursors);
        case SQL_ATTR_PACKET_SIZE:
            return integer(dbc->packet_size);
        case SQL_ATTR_CONNECTION_TIMEOUT:
            return integer(dbc->connection_timeout);
        case SQL_ATTR_METADATA_ID:
            return integer(dbc->metadata_id);
        case SQL_ATTR_TRACEFILE:
            return text(dbc->tracefile);
        case SQL_ATTR_TRANSLATE_LIB:
            return text(dbc->translate_lib);
        // A fixed name: the text stored through SQL_ATTR_CURRENT_CATALOG in SQLSetConnectAttr_ is
        // not consulted.
        case SQL_ATTR_CURRENT_CATALOG:
            return text("XERO");
        case SQL_ATTR_QUIET_MODE:
            // The one pointer-sized answer here. The caller's buffer must hold a void*, which is 8
            // bytes on a 64-bit platform.
            if (value) *static_cast<void**>(value) = dbc->quiet_mode;
            if (length) *length = sizeof(void*);
            return SQL_SUCCESS;
        case SQL_ATTR_CONNECTION_DEAD:
            // A constant answer, given without asking the backend whether the connection still
            // works.
            return integer(0);
        case SQL_ATTR_AUTO_IPD:
            return integer(1);
        default:
            // Statement options that SQLSetConnectAttr_ accepts as defaults, such as
            // SQL_QUERY_TIMEOUT, end here: they can be set through the connection but not read
            // back through it.
            return POST_ERROR(dbc->error_header, SQL_ERROR_HY024);
    }
}

// ODBC 2 options: connect_attr_map.
namespace {

// What an option's value is. The callers below test only for SEND_STRING; SEND_OTHER marks an
// option that is not in the table.
enum { SEND_INTEGER, SEND_STRING, SEND_OTHER };

// One row per known option. The option and the attribute have the same number in every row, which
// SQLGetConnectOptionW relies on when it uses the option directly as an attribute.
struct ConnectOptionMap {
    SQLUSMALLINT option;
    SQLINTEGER attribute;
    const char* name;
};
const ConnectOptionMap connect_attr_map[] = {
    {109, 109, nullptr}, {105, 105, nullptr}, {106, 106, nullptr}, {101, 101, nullptr},
    {102, 102, nullptr}, {103, 103, nullptr}, {110, 110, nullptr}, {104, 104, nullptr},
    {112, 112, nullptr}, {111, 111, nullptr}, {107, 107, nullptr}, {108, 108, nullptr},
};
// Has to change together with the table, or the assertion below stops the build.
constexpr int CONNECT_OPTION_MAPPINGS = 12;
static_assert(sizeof connect_attr_map / sizeof connect_attr_map[0] == CONNECT_OPTION_MAPPINGS);

// Gives the attribute number and the kind of value. An option outside the table keeps its number,
// so statement options still reach the defaults in SQLSetConnectAttr_, and unknown ones are
// refused there.
int option_kind(SQLUSMALLINT option, SQLINTEGER* attribute) {
    for (const auto& m : connect_attr_map) {
        if (m.option == option) {
            *attribute = m.attribute;
            return option == SQL_OPT_TRACEFILE || option == SQL_TRANSLATE_DLL ||
                           option == SQL_CURRENT_QUALIFIER
                       ? SEND_STRING
                       : SEND_INTEGER;
        }
    }
    *attribute = option;
    return SEND_OTHER;
}

}  // namespace

SQLRETURN odbc::SQLSetConnectOption_(Handle_Dbc* dbc, SQLUSMALLINT option, SQLULEN value) {
    SQLINTEGER attribute;
    int kind = option_kind(option, &attribute);
    // The integer holds either a number or the address of a text. The old call has no length
    // argument, so a text must end with a NUL.
    return odbc::SQLSetConnectAttr_(dbc, attribute, reinterpret_cast<SQLPOINTER>(value),
                                    kind == SEND_STRING ? SQL_NTS : 0);
}

SQLRETURN odbc::SQLGetConnectOption_(Handle_Dbc* dbc, SQLUSMALLINT option, SQLPOINTER value) {
    SQLINTEGER attribute;
    int kind = option_kind(option, &attribute);
    // The old call cannot say how large the buffer is. For text options 256 bytes are assumed,
    // which the caller must provide; integer answers do not look at the size.
    return odbc::SQLGetConnectAttr_(dbc, attribute, value, kind == SEND_STRING ? 256 : 0, nullptr,
                                    nullptr);
}

// ---------------------------------------------------------------------------
// Exported entry points.

namespace {

// A connection string for the trace, its secrets masked.
std::string masked(const SQLCHAR* text, SQLSMALLINT length) {
    if (!text) return "(null)";
    // Tracing comes before the arguments are checked, so a bad length can arrive here. Zero and
    // negative values other than SQL_NTS give an empty text instead of a read.
    std::string plain = length == SQL_NTS ? std::string(reinterpret_cast<const char*>(text))
                        : length > 0
                            ? std::string(reinterpret_cast<const char*>(text), size_t(length))
                            : std::string();
    return mask_secrets(plain);
}

// The common frame of the entry points on a connection: check the handle, start a fresh call on
// its error header, and run the body under guarded. An invalid handle has no header to post to, so
// only the code is returned. The inner functions call each other directly rather than through this
// frame, so records posted on the way are not reset.
template <typename Body>
SQLRETURN on_dbc(SQLHDBC handle, Body&& body) {
    Handle_Dbc* dbc = as_dbc(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    return guarded(dbc->error_header, [&]() -> SQLRETURN {
        begin_call(dbc->error_header);
        return body(dbc);
    });
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                             SQLSMALLINT NameLength3) {
    if (trace_enabled(LOG_LEVEL_ENTRY)) {
        // In the format, each %S takes two arguments, a text and its length. The password shows
        // only as stars or as null, which still tells whether one was passed.
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLConnect( %h, %S, %S, %S )", hdbc,
                    reinterpret_cast<const char*>(ServerName), int(NameLength1),
                    reinterpret_cast<const char*>(UserName), int(NameLength2),
                    Authentication ? "****" : nullptr, int(SQL_NTS));
    }
    SQLRETURN rc = on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        return odbc::SQLConnect_(dbc, ServerName, NameLength1, UserName, NameLength2,
                                 Authentication, NameLength3);
    });
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLConnect() returns %e", int(rc));
    return rc;
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc, SQLWCHAR* ServerName, SQLSMALLINT NameLength1,
                              SQLWCHAR* UserName, SQLSMALLINT NameLength2, SQLWCHAR* Authentication,
                              SQLSMALLINT NameLength3) {
    // The narrow copies live until the body returns, which covers the whole connect. They end with
    // a NUL, so SQL_NTS replaces the caller's lengths. A text without a copy is passed as null,
    // and SQLConnect_ treats that like an empty one.
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        auto s = to_c_string_s(ServerName, &NameLength1);
        auto u = to_c_string_s(UserName, &NameLength2);
        auto a = to_c_string_s(Authentication, &NameLength3);
        return odbc::SQLConnect_(
            dbc, s ? reinterpret_cast<const SQLCHAR*>(s->c_str()) : nullptr, SQL_NTS,
            u ? reinterpret_cast<const SQLCHAR*>(u->c_str()) : nullptr, SQL_NTS,
            a ? reinterpret_cast<const SQLCHAR*>(a->c_str()) : nullptr, SQL_NTS);
    });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND WindowHandle, SQLCHAR* InConnectionString,
                                   SQLSMALLINT StringLength1, SQLCHAR* OutConnectionString,
                                   SQLSMALLINT BufferLength, SQLSMALLINT* StringLength2Ptr,
                                   SQLUSMALLINT DriverCompletion) {
    if (trace_enabled(LOG_LEVEL_ENTRY)) {
        // Masked before it reaches the log, since the string may hold the password, the client
        // secret or the token.
        std::string in = masked(InConnectionString, StringLength1);
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY,
                    "SQLDriverConnect( %h, %h, %S, %p, %i, %p, %u )", hdbc,
                    static_cast<void*>(WindowHandle), in.c_str(), int(SQL_NTS),
                    static_cast<void*>(OutConnectionString), int(BufferLength),
                    static_cast<void*>(StringLength2Ptr), unsigned(DriverCompletion));
    }
    SQLRETURN rc = on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        return odbc::SQLDriverConnect_(dbc, WindowHandle, InConnectionString, StringLength1,
                                       OutConnectionString, BufferLength, StringLength2Ptr,
                                       DriverCompletion);
    });
    // The output is traced only after success, because a failed connect may leave the buffer
    // unwritten. It is masked as well, since it can carry a token reported by the backend.
    if (SQL_SUCCEEDED(rc) && OutConnectionString && trace_enabled(LOG_LEVEL_ENTRY)) {
        std::string out = masked(OutConnectionString, SQL_NTS);
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY,
                    "SQLDriverConnect() returns %e, OutConnectionStr = %S", int(rc), out.c_str(),
                    int(SQL_NTS));
    } else {
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLDriverConnect() returns %e", int(rc));
    }
    return rc;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND WindowHandle,
                                    SQLWCHAR* InConnectionString, SQLSMALLINT StringLength1,
                                    SQLWCHAR* OutConnectionString, SQLSMALLINT BufferLength,
                                    SQLSMALLINT* StringLength2Ptr, SQLUSMALLINT DriverCompletion) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) -> SQLRETURN {
        auto in = to_c_string_s(InConnectionString, &StringLength1);
        // The narrow output is written into the caller's wide buffer and then widened in place.
        // BufferLength counts characters here, so narrow text of that many bytes fits. Without
        // converted input a null goes down, which SQLDriverConnect_ answers with HY009.
        SQLRETURN ret = odbc::SQLDriverConnect_(
            dbc, WindowHandle, in ? reinterpret_cast<const SQLCHAR*>(in->c_str()) : nullptr,
            in ? SQLSMALLINT(SQL_NTS) : StringLength1,
            reinterpret_cast<SQLCHAR*>(OutConnectionString), BufferLength, StringLength2Ptr,
            DriverCompletion);
        return from_c_string_s(OutConnectionString, BufferLength, StringLength2Ptr, ret, 1);
    });
}

SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* InConnectionString,
                                   SQLSMALLINT StringLength1, SQLCHAR* OutConnectionString,
                                   SQLSMALLINT BufferLength, SQLSMALLINT* StringLength2Ptr) {
    if (trace_enabled(LOG_LEVEL_ENTRY)) {
        // The answers of a browse include PWD, so this input is masked like that of
        // SQLDriverConnect.
        std::string in = masked(InConnectionString, StringLength1);
        log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBrowseConnect( %h, %S, %*p, %i, %p )",
                    hdbc, in.c_str(), int(SQL_NTS), reinterpret_cast<void**>(&OutConnectionString),
                    int(BufferLength), static_cast<void*>(StringLength2Ptr));
    }
    SQLRETURN rc = on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        return odbc::SQLBrowseConnect_(dbc, InConnectionString, StringLength1, OutConnectionString,
                                       BufferLength, StringLength2Ptr);
    });
    log_message(__FILE__, __LINE__, LOG_LEVEL_ENTRY, "SQLBrowseConnect() returns %e", int(rc));
    return rc;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) { return odbc::SQLDisconnect_(dbc); });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
    return odbc::SQLEndTran_(HandleType, Handle, CompletionType);
}

SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle,
                              SQLUSMALLINT CompletionType) {
    // The connection takes precedence when both handles are given, so only its transaction is
    // ended. With neither there is no header to post to, and only SQL_ERROR is returned.
    if (ConnectionHandle) {
        return odbc::SQLEndTran_(SQL_HANDLE_DBC, ConnectionHandle, SQLSMALLINT(CompletionType));
    }
    if (EnvironmentHandle) {
        return odbc::SQLEndTran_(SQL_HANDLE_ENV, EnvironmentHandle, SQLSMALLINT(CompletionType));
    }
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER StringLength) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        return odbc::SQLSetConnectAttr_(dbc, Attribute, Value, StringLength);
    });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER Attribute, SQLPOINTER Value,
                                     SQLINTEGER StringLength) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) -> SQLRETURN {
        // These three attributes are text and need converting. The others carry a number or a
        // pointer in Value and go through untouched.
        if (Attribute == SQL_ATTR_TRACEFILE || Attribute == SQL_ATTR_TRANSLATE_LIB ||
            Attribute == SQL_ATTR_CURRENT_CATALOG) {
            SQLINTEGER len = StringLength;
            // The wide call gives the length in bytes, while the conversion takes characters: 10
            // bytes are 5 characters with a two-byte SQLWCHAR. Negative values such as SQL_NTS
            // must not be divided.
            if (len > 0) len /= SQLINTEGER(sizeof(SQLWCHAR));
            auto text = to_c_string_i(static_cast<SQLWCHAR*>(Value), &len);
            // The converted text lasts only for this call, which is enough because copy_text keeps
            // its own copy. Without a converted text, null is passed and the field is cleared.
            return odbc::SQLSetConnectAttr_(dbc, Attribute, text ? text->data() : nullptr, SQL_NTS);
        }
        return odbc::SQLSetConnectAttr_(dbc, Attribute, Value, StringLength);
    });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) {
        return odbc::SQLGetConnectAttr_(dbc, Attribute, Value, BufferLength, StringLength, nullptr);
    });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER Attribute, SQLPOINTER Value,
                                     SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) -> SQLRETURN {
        // Text is produced narrow into the first half of the caller's buffer
        // and widened in place; BufferLength counts bytes.
        int is_string = 0;
        // Halving leaves room for the widening: a buffer of 40 bytes takes at most 20 narrow
        // bytes, which become 40 wide ones. Integer and pointer answers ignore the size.
        SQLRETURN ret = odbc::SQLGetConnectAttr_(dbc, Attribute, Value, BufferLength / 2,
                                                 StringLength, &is_string);
        // Numbers and pointers are already in their final form. A call that failed before
        // producing text also leaves here, with the buffer untouched.
        if (!is_string) return ret;
        return from_c_string_i(Value, BufferLength, StringLength, ret, 0);
    });
}

SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT Option, SQLULEN Value) {
    return on_dbc(hdbc,
                  [&](Handle_Dbc* dbc) { return odbc::SQLSetConnectOption_(dbc, Option, Value); });
}

SQLRETURN SQL_API SQLSetConnectOptionW(SQLHDBC hdbc, SQLUSMALLINT Option, SQLULEN Value) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) -> SQLRETURN {
        // For these options the integer is the address of a wide text. It is replaced by the
        // address of a narrow copy, which lives until the inner call has returned.
        if (Option == SQL_OPT_TRACEFILE || Option == SQL_TRANSLATE_DLL ||
            Option == SQL_CURRENT_QUALIFIER) {
            SQLINTEGER len = SQL_NTS;
            auto text = to_c_string_i(reinterpret_cast<SQLWCHAR*>(Value), &len);
            return odbc::SQLSetConnectOption_(
                dbc, Option, reinterpret_cast<SQLULEN>(text ? text->data() : nullptr));
        }
        return odbc::SQLSetConnectOption_(dbc, Option, Value);
    });
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT Option, SQLPOINTER Value) {
    return on_dbc(hdbc,
                  [&](Handle_Dbc* dbc) { return odbc::SQLGetConnectOption_(dbc, Option, Value); });
}

SQLRETURN SQL_API SQLGetConnectOptionW(SQLHDBC hdbc, SQLUSMALLINT Option, SQLPOINTER Value) {
    return on_dbc(hdbc, [&](Handle_Dbc* dbc) -> SQLRETURN {
        if (Option == SQL_OPT_TRACEFILE || Option == SQL_TRANSLATE_DLL ||
            Option == SQL_CURRENT_QUALIFIER) {
            // A string option's buffer holds 256 bytes: half for the narrow
            // text, widened in place.
            SQLINTEGER len = 0;
            // Calls SQLGetConnectAttr_ directly, because SQLGetConnectOption_ would allow the
            // narrow text all 256 bytes and leave no room to widen it. The length is kept in a
            // local, as the old call has no place to return it.
            int is_string = 0;
            SQLRETURN ret =
                odbc::SQLGetConnectAttr_(dbc, SQLINTEGER(Option), Value, 128, &len, &is_string);
            return from_c_string_i(Value, 256, &len, ret, 0);
        }
        return odbc::SQLGetConnectOption_(dbc, Option, Value);
    });
}

// The driver's own setup properties for the driver manager's data-source
// editor: one text field for the API address.
int INSTAPI ODBCINSTGetProperties(HODBCINSTPROPERTY last) {
    // The new property is hung behind last, which must be the tail of the editor's list, since its
    // pNext is overwritten. Returns 1 when the field was added and 0 when it was not.
    if (!last) return 0;
    static const char HELP[] = "URL of XERO .";
    // Zeroed memory leaves pNext null, so the new property ends the list, and keeps szName
    // terminated after strncpy. On success the block belongs to the list and is not freed here.
    auto* p = static_cast<HODBCINSTPROPERTY>(calloc(1, sizeof(ODBCINSTPROPERTY)));
    if (!p) return 0;
    p->nPromptType = ODBCINST_PROMPTTYPE_TEXTEDIT;
    strncpy(p->szName, "URI", INI_MAX_PROPERTY_NAME);
    p->szValue[0] = '\0';
    // The help text is copied to the heap because the property list is freed by its owner, and a
    // static array must not be passed to free. If this allocation fails, the field is still added,
    // only without help.
    p->pszHelp = static_cast<char*>(malloc(sizeof HELP));
    if (p->pszHelp) memcpy(p->pszHelp, HELP, sizeof HELP);
    // Linked last, when the property is filled in, so the early return above leaves the caller's
    // list as it was.
    last->pNext = p;
    return 1;
}

}  // extern "C"
