// Writes without a server: the refusals made before anything is sent, the
// LastId record and the Idempotency-Key form. (Writes against the sandbox
// are tested through the driver manager: tests/integration.)
#include "xero/write.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "backend_test_util.h"
#include "support/mem.h"
#include "support/value.h"
#include "xero/session.h"

namespace {

// Fields other than the name stay zero. snprintf cuts a name too long for the field and still
// terminates it.
BKETABLEINFO table(const char* name) {
    BKETABLEINFO t{};
    snprintf(t.name, sizeof t.name, "%s", name);
    return t;
}

// The tests store the address of the result in a QueryQualifier, so keep it in a named local that
// outlives the write call.
DALCOLUMNINFO column(const char* name) {
    DALCOLUMNINFO c{};
    snprintf(c.column, sizeof c.column, "%s", name);
    return c;
}

// Owns the memory handle that the test values are allocated on. The tests don't free values one by
// one, so use the pointers only while the Pool lives; declaring it first in a test makes it the
// last local destroyed.
class Pool {
  public:
    Pool() : h_(cv_mem_alloc_handle(nullptr)) {}
    ~Pool() { cv_mem_release_handle(h_); }
    // A copy would hold the same handle, and both destructors would release it.
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    // EXPECT_EQ is used because gtest's ASSERT macros need a function returning void; a failed
    // conversion is recorded and the value is returned anyway.
    Value* text(const char* s) {
        Value* v = NewValue(h_);
        EXPECT_EQ(set_value_to_string(v, s, SQL_NTS), 0);
        return v;
    }

    Value* binary(const char* s) {
        Value* v = NewValue(h_);
        // The length leaves out the terminating zero, so "Hi" is stored as two bytes.
        EXPECT_EQ(set_value_to_binary(v, s, static_cast<int>(strlen(s))), 0);
        return v;
    }

  private:
    MemHandle h_;
};

TEST(XeroWrite, RefusalsBeforeAnythingIsSent) {
    Pool pool;
    DALCOLUMNINFO ref = column("Reference");
    QueryQualifier q{};
    q.column_info = &ref;
    q.value = pool.text("x");
    struct Case {
        const char* table;
        int op;  // 0 insert, 1 update, 2 delete
        const char* text;
    } cases[] = {
        {"InvoiceLineItems", 0,
         "Driver only has read only access on VIEWS, insert via parent table"},
        {"InvoiceLineItems", 1,
         "Driver only has read only access on VIEWS, update via parent table"},
        {"InvoiceLineItems", 2,
         "Driver only has read only access on VIEWS, delete via parent table"},
        {"TrialBalance", 0, "Insert not available with this table"},
        {"Journals", 1, "Update not available with this table"},
        {"Invoices", 2, "Delete not available with this table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.op));
        // A new session and sink for each case, so the count of posted diagnostics below belongs
        // to this case alone.
        bke_info s;
        RecordingSink sink;
        BKETABLEINFO t = table(c.table);
        int count = 0;
        // The update takes two qualifier lists, and the same one-element list serves for both. The
        // refusals tested here depend on the table and the operation, so the column's value does
        // not matter.
        int rc = c.op == 0   ? xero::write_insert(s, sink, t, 1, &q, &count)
                 : c.op == 1 ? xero::write_update(s, sink, t, 1, &q, 1, &q, &count)
                             : xero::write_delete(s, sink, t, 1, &q, &count);
        EXPECT_EQ(rc, DAL_ERROR);
        // ASSERT leaves the test here if nothing was posted; otherwise posted[0] would be read
        // from an empty container.
        ASSERT_EQ(sink.posted.size(), 1u);
        EXPECT_EQ(sink.posted[0].text, c.text);
        EXPECT_EQ(sink.posted[0].sqlstate, "HY000");
        EXPECT_EQ(count, 0);
    }
}

TEST(XeroWrite, UnknownTableIsNotFoundWithoutDiagnostic) {
    bke_info s;
    RecordingSink sink;
    BKETABLEINFO t = table("NoSuchTable");
    int count = 0;
    // With no columns and a null list, the table name alone decides the result. The return code is
    // the only signal, as the sink must stay empty.
    EXPECT_EQ(xero::write_insert(s, sink, t, 0, nullptr, &count), DAL_TABLE_NOT_FOUND);
    EXPECT_TRUE(sink.posted.empty());
}

TEST(XeroWrite, XmlColumnThatDoesNotParseStopsTheInsert) {
    Pool pool;
    bke_info s;  // not connected: anything sent would fail differently
    RecordingSink sink;
    DALCOLUMNINFO type = column("Type"), lines = column("LineItems");
    QueryQualifier q[2]{};
    q[0].column_info = &type;
    q[0].value = pool.text("ACCREC");
    q[1].column_info = &lines;
    // Both elements are opened and neither is closed, so the text is not well-formed XML.
    q[1].value = pool.text("<LineItems><LineItem>");
    BKETABLEINFO t = table("Invoices");
    int count = 0;
    EXPECT_EQ(xero::write_insert(s, sink, t, 2, q, &count), DAL_ERROR);
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].text, "Invalid XML detected");
    EXPECT_EQ(count, 0);
}

// Each row breaks one rule and keeps the other inputs acceptable, so the message can be tied to
// that rule. For example, the GET row still has a URL and a binary body.
TEST(XeroWrite, ApiInsertChecks) {
    Pool pool;
    bke_info s;
    DALCOLUMNINFO url = column("URL"), method = column("Method"), raw = column("RAWRequestBody"),
                  xml = column("XMLRequestBody");
    Value* bytes = pool.binary("Hi");
    struct Case {
        const char* url;
        const char* method;
        Value* body;
        bool xml_body;
        const char* text;
    } cases[] = {
        {nullptr, "PUT", bytes, false, "URL Must be specified for API Insert"},
        {"Invoices", nullptr, bytes, false, "Method Must be specified for API Isert"},
        {"Invoices", "PUT", nullptr, false, "RAWRequestBody Must be specified for API Insert"},
        {"Invoices", "GET", bytes, false, "Invalid Method, can be either PUT or POST"},
        {"Invoices", "PUT", pool.text("Hi"), false,
         "Only BINARY/LONGVARBINARY Attachment may be inserted"},
        {"Invoices", "PUT", bytes, true, "Only RAWRequestBody Attachment may be inserted"},
        {"https://elsewhere.example/upload", "PUT", bytes, false,
         "URL must be a path relative to the API base, without a scheme or host"},
        {"/connections", "POST", bytes, false,
         "URL must be a path relative to the API base, without a scheme or host"},
        {"Invoices/../../connect/token", "POST", bytes, false,
         "URL must not leave the API base (\".\" or \"..\" segments)"},
    };
    // All four columns are passed every time; a missing input is a null value pointer, not a
    // shorter list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QueryQualifier q[4]{};
        q[0].column_info = &url;
        q[0].value = c.url ? pool.text(c.url) : nullptr;
        q[1].column_info = &method;
        q[1].value = c.method ? pool.text(c.method) : nullptr;
        q[2].column_info = &raw;
        q[2].value = c.body;
        q[3].column_info = &xml;
        // The raw body stays set in the XML case, so the refusal comes from the extra column and
        // not from a missing body.
        q[3].value = c.xml_body ? pool.text("<a/>") : nullptr;
        RecordingSink sink;
        int count = 0;
        BKETABLEINFO t = table("API");
        EXPECT_EQ(xero::write_insert(s, sink, t, 4, q, &count), DAL_ERROR);
        // Compares just the latest message; the number posted is not checked here.
        EXPECT_EQ(sink.last(), c.text);
        EXPECT_EQ(count, 0);
    }
}

TEST(XeroWrite, LastIdRecord) {
    bke_info s;
    // A session that has written nothing gives code 0 and an empty LastId element, while Status
    // and LastMessage are left out altogether.
    EXPECT_EQ(xero::last_write_document(s),
              "<Response><Reports><Report><Code>0</Code><LastId></LastId>"
              "</Report></Reports></Response>");
    s.last_write.code = 400;
    // The id and message contain characters special to XML, which must come out as entities or the
    // record would not parse.
    s.last_write.id = "a<b&c";
    s.last_write.status = "DRAFT";
    s.last_write.message = "Bad \"Request\"";
    EXPECT_EQ(xero::last_write_document(s),
              "<Response><Reports><Report><Code>400</Code><LastId>a&lt;b&amp;c</LastId>"
              "<Status>DRAFT</Status><LastMessage>Bad &quot;Request&quot;</LastMessage>"
              "</Report></Reports></Response>");
}

TEST(XeroWrite, IdempotencyKeysAreGuidsAndDiffer) {
    std::set<std::string> keys;
    for (int i = 0; i < 200; ++i) {
        std::string k = xero::new_idempotency_key();
        ASSERT_EQ(k.size(), 36u);
        for (size_t j = 0; j < k.size(); ++j) {
            // A key is 32 hex digits and 4 hyphens, in groups of 8, 4, 4, 4 and 12, which puts the
            // hyphens at indexes 8, 13, 18 and 23. Either letter case passes.
            if (j == 8 || j == 13 || j == 18 || j == 23)
                EXPECT_EQ(k[j], '-');
            else
                EXPECT_TRUE(isxdigit(static_cast<unsigned char>(k[j]))) << k;
        }
        keys.insert(k);
    }
    // The set drops duplicates, so one repeated key would leave 199.
    EXPECT_EQ(keys.size(), 200u);
}

}  // namespace
