// Where a lower layer reports a failure: the statement or connection that
// made the call. The caller hands its sink down with each call (or when it
// opens a cursor); the callee never guesses the handle behind it.
//
// post() records one diagnostic in the sink owner's list and sets its return
// code (warning for class "01", error otherwise); component is the name that
// appears as the third bracket of the message ("Data Access Multiplexor",
// the backend's driver name).
#pragma once

#include "support/diag.h"

class DiagSink {
  public:
    virtual ~DiagSink() = default;

    virtual void post(const char* component, int native, const char* sqlstate,
                      const char* text) = 0;

    // A diagnostic of the driver itself (engine, evaluator), with its class
    // origin ("ISO 9075", "ODBC 3.0", "ODBC3.0") and the text as is. The
    // default posts it as a component diagnostic without a component.
    virtual void post_origin(const char* /*class_origin*/, const char* sqlstate, int native,
                             const char* text) {
        post(nullptr, native, sqlstate, text);
    }

    // True once the caller's deadline has passed; the sink has then posted
    // HYT00 itself. Callers without a deadline never time out.
    virtual bool deadline_passed() { return false; }

    // The caller's SQL_ATTR_METADATA_ID (catalog arguments are identifiers,
    // not patterns).
    virtual bool metadata_id() const { return false; }
};

// A sink over a diagnostics list, as a handle owns one.
class ErrorHeaderSink : public DiagSink {
  public:
    explicit ErrorHeaderSink(ErrorHeader* header) : header_(header) {}
    void post(const char* component, int native, const char* sqlstate, const char* text) override {
        if (!header_) return;
        // A warning never hides an error posted earlier in the same call.
        const bool warning = sqlstate && sqlstate[0] == '0' && sqlstate[1] == '1';
        if (!warning) {
            SetReturnCode(header_, -1);
        } else if (GetReturnCode(header_) != -1) {
            SetReturnCode(header_, 1);
        }
        PostDalError(header_, component, native, sqlstate ? sqlstate : "HY000", text ? text : "");
    }
    void post_origin(const char* class_origin, const char* sqlstate, int native,
                     const char* text) override {
        if (!header_) return;
        const bool warning = sqlstate && sqlstate[0] == '0' && sqlstate[1] == '1';
        if (!warning) {
            SetReturnCode(header_, -1);
        } else if (GetReturnCode(header_) != -1) {
            SetReturnCode(header_, 1);
        }
        PostError(header_, SQL_ERROR_CLASS_XOPEN, 0, 0, native, 0, class_origin,
                  sqlstate ? sqlstate : "HY000", "%s", text ? text : "");
    }
    ErrorHeader* header() const { return header_; }

  private:
    ErrorHeader* header_;
};

// A sink that drops everything (internal look-ups whose failure the caller
// reports in its own words).
class NullDiagSink : public DiagSink {
  public:
    void post(const char*, int, const char*, const char*) override {}
};
