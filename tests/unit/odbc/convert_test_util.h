// Helpers of the conversion tests: a statement to post diagnostics on, a
// value in its pool, and one call of the conversion with its outcome.
#pragma once

#include <cstring>
#include <string>

#include "odbc/convert.h"
#include "odbc_test_util.h"
#include "support/longbuf.h"
#include "support/value.h"

struct Outcome {
    int rc;
    std::string state;  // first diagnostic's SQLSTATE, "none" without one
    SQLLEN length;
};

class ConvertFixture : public ::testing::Test {
  protected:
    Handles h;
    Value* v = nullptr;

    void SetUp() override { v = NewValue(h.s()->root_mem_handle); }

    // Converts v to c_type into buf; the length goes to `length`, which is
    // also the indicator.
    Outcome convert(int c_type, void* buf, SQLLEN buffer_length, int sql_type = 0,
                    int precision = 0, int scale = 0, int interval_code = 0) {
        SetupErrorHeader(h.s()->error_header, 0);
        SQLLEN length = -12345;
        ConvertColumn column{v, sql_type, precision, scale};
        int rc = extract_value(h.s(), column, c_type, interval_code, buf, buffer_length, &length,
                               &length, 0);
        return {rc, first_state(SQL_HANDLE_STMT, h.stmt), length};
    }

    void set_text(const std::string& text) {
        ASSERT_EQ(set_value_to_string(v, text.data(), static_cast<int>(text.size())), 0);
    }
    void set_binary(const std::string& bytes) {
        ASSERT_EQ(set_value_to_binary(v, bytes.data(), static_cast<int>(bytes.size())), 0);
    }
    // A long text or binary value held in a long-data buffer.
    void set_long(const std::string& data, bool binary) {
        set_value_to_null(v);
        LongBuffer* lb = allocate_long_buffer(
            h.s()->root_mem_handle, binary ? LONG_BUFFER_BINARY : LONG_BUFFER_CHAR, nullptr);
        ASSERT_NE(lb, nullptr);
        ASSERT_EQ(append_to_long_buffer(lb, data.data(), static_cast<int>(data.size())), 0);
        (void)rewind_long_buffer(lb);
        v->data_type = binary ? VALUE_TYPE_LONGBINARY : VALUE_TYPE_LONGSTRING;
        v->isnull = 0;
        v->long_buffer = lb;
    }
};
