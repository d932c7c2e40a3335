// One walk of a record's element tree reads every column's first element and
// count; expected texts are read off the document below by hand.
#include "xero/record_walk.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "xero/catalogue.h"

namespace {

// The record holds near misses on purpose: an Other element between the two tracking categories, a
// namespaced Name ahead of the plain one, and a second InvoiceID. It has no white space between
// elements, so the next sibling of a LineItem is the other LineItem and not a text node.
const char* const kRecord =
    "<Response><Invoices><Invoice>"
    "<InvoiceID>id-1</InvoiceID>"
    "<Contact><ContactID>c-1</ContactID><Name>Ann &amp; Co</Name></Contact>"
    "<Tracking>"
    "<TrackingCategory><Name>Region</Name><Option>North</Option></TrackingCategory>"
    "<Other><Name>not a category</Name></Other>"
    "<TrackingCategory><Name>Dept</Name><Option>Sales</Option></TrackingCategory>"
    "</Tracking>"
    "<LineItems>"
    "<LineItem><Description>first</Description><Quantity>1</Quantity></LineItem>"
    "<LineItem><Description>second</Description></LineItem>"
    "</LineItems>"
    "<x:Name xmlns:x=\"urn:other\">namespaced</x:Name>"
    "<Name>plain</Name>"
    "<InvoiceID>id-2</InvoiceID>"
    "</Invoice></Invoices></Response>";

constexpr ColumnFlags kNone{};

// The tests refer to these rows by index, so a new row belongs just before the null row, with the
// count in kTable raised to match. LineCount carries FLG_LVL1 as Description does, but with
// FLG_COUNT it is read from the record and counts the child elements.
const column_info kColumns[] = {
    {"InvoiceID", SQL_VARCHAR, 36, kNone, "InvoiceID", nullptr},
    {"ContactName", SQL_VARCHAR, 255, kNone, "Contact/Name", nullptr},
    {"Option2", SQL_VARCHAR, 255, kNone, "Tracking/TrackingCategory[2]/Option", nullptr},
    {"Name1", SQL_VARCHAR, 255, kNone, "Tracking/TrackingCategory[1]/Name", nullptr},
    {"LineCount", SQL_INTEGER, 0, ColumnFlag::FLG_COUNT | ColumnFlag::FLG_LVL1,
     "LineItems/LineItem", nullptr},
    {"Missing", SQL_VARCHAR, 10, kNone, "Missing/Path", nullptr},
    {"Wild", SQL_VARCHAR, 10, kNone, "Contact/*", nullptr},
    {"Absolute", SQL_VARCHAR, 10, kNone, "/Response/Invoices/Invoice/InvoiceID", nullptr},
    {"Description", SQL_VARCHAR, 255, ColumnFlag::FLG_LVL1, "Description", nullptr},
    {"Quantity", SQL_VARCHAR, 10, ColumnFlag::FLG_LVL1, "Quantity", nullptr},
    {"Name3", SQL_VARCHAR, 10, kNone, "Tracking/TrackingCategory[3]/Name", nullptr},
    {"Name", SQL_VARCHAR, 10, kNone, "Name", nullptr},
    {"Attribute", SQL_VARCHAR, 10, kNone, "Contact/@id", nullptr},
    {nullptr, 0, 0, kNone, nullptr, nullptr},
};

// The 13 leaves out the closing null row, so index 13 is the first one out of range. The two paths
// lead to the record and, from there, to its child rows.
const table_info kTable = {"WalkTest",          "Invoices", 13,
                           TableFlags{},        kColumns,   "/Response/Invoices/Invoice",
                           "LineItems/LineItem"};

// Frees the whole tree, and with it every node pointer taken from the document.
struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::string text(xmlNodePtr n) {
    // A marker that keeps a missing element apart from one that is present but empty.
    if (!n) return "<null>";
    // Joins the text of all descendants, with entities decoded, into a new string that must be
    // freed here. The first LineItem therefore reads "first1", its Description followed by its
    // Quantity.
    xmlChar* t = xmlNodeGetContent(n);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

// The first element child of n named name.
xmlNodePtr child(xmlNodePtr n, const char* name) {
    // A null n gives a null result, so lookups can be nested and checked once at the end. Only the
    // local name is compared, so a prefixed element would match too.
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) return c;
    return nullptr;
}

class RecordWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        doc_.reset(xmlReadMemory(kRecord, static_cast<int>(strlen(kRecord)), nullptr, nullptr, 0));
        ASSERT_TRUE(doc_);
        record_ = child(child(xmlDocGetRootElement(doc_.get()), "Invoices"), "Invoice");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use record_
        // without checking it.
        ASSERT_TRUE(record_);
    }
    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    // Points into the tree that doc_ owns and is never freed by itself.
    xmlNodePtr record_ = nullptr;
};

TEST_F(RecordWalk, RecordColumnsTakeTheFirstElementInDocumentOrder) {
    xero::TableWalk walk(kTable);
    xero::WalkResult r;
    // False walks the columns of the record, true those of a child element.
    walk.walk(record_, false, &r);
    // Column 2 expects "Sales" because the position in TrackingCategory[2] counts only elements of
    // that name and passes over Other. Column 10 asks for a third category, which does not exist,
    // so it has no element and a count of 0. Column 11 expects "plain" with a count of 1, as the
    // namespaced Name does not match.
    struct Case {
        int col;
        const char* first;
        int count;
    } cases[] = {
        {0, "id-1", 2},   {1, "Ann & Co", 1}, {2, "Sales", 1},   {3, "Region", 1},
        {4, "first1", 2}, {5, "<null>", 0},   {10, "<null>", 0}, {11, "plain", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kColumns[c.col].column_name);
        EXPECT_TRUE(walk.compiled(c.col));
        EXPECT_EQ(text(r.first[static_cast<size_t>(c.col)]), c.first);
        EXPECT_EQ(r.count[static_cast<size_t>(c.col)], c.count);
    }
}

// Such a column is reported as not compiled, so a caller must ask compiled() before it takes a
// null first element to mean that the value is absent.
TEST_F(RecordWalk, PathsOutsideThePlainFormAreLeftToTheCaller) {
    xero::TableWalk walk(kTable);
    EXPECT_FALSE(walk.compiled(6));   // wild card
    EXPECT_FALSE(walk.compiled(7));   // absolute
    EXPECT_FALSE(walk.compiled(12));  // attribute
    EXPECT_FALSE(walk.compiled(13));  // past the last column
}

TEST_F(RecordWalk, ChildColumnsAreReadFromTheChildElement) {
    xero::TableWalk walk(kTable);
    xmlNodePtr items = child(record_, "LineItems");
    xmlNodePtr first = child(items, "LineItem");
    xmlNodePtr second = first ? first->next : nullptr;
    ASSERT_TRUE(second);
    // One result serves both walks, which shows that a walk clears what the last one left.
    xero::WalkResult r;
    walk.walk(first, true, &r);
    EXPECT_EQ(text(r.first[8]), "first");
    EXPECT_EQ(text(r.first[9]), "1");
    EXPECT_EQ(r.first[0], nullptr);  // a record column is not in the child plan
    walk.walk(second, true, &r);
    EXPECT_EQ(text(r.first[8]), "second");
    // The second LineItem has no Quantity. A value of "1" here would be left over from the first
    // item.
    EXPECT_EQ(r.first[9], nullptr);
}

TEST_F(RecordWalk, EveryCatalogueTableCompilesItsPaths) {
    // The catalogue's paths are names with optional positions: all of them
    // are read by the walk.
    for (const table_info* t = &table_names[0]; t->table_name; ++t) {
        if (t->flags.has(TableFlag::FLG_REPORT)) continue;
        const xero::TableWalk& walk = xero::TableWalk::of(t);
        for (int i = 0; i < t->column_count; ++i) {
            const column_info& c = t->column_info[i];
            // Columns with any of these flags are left out of the check, whatever their path
            // holds.
            const bool pseudo =
                static_cast<bool>(c.flags & (ColumnFlag::FLG_OFFSET | ColumnFlag::FLG_JOFFSET |
                                             ColumnFlag::FLG_MAFTER | ColumnFlag::FLG_HIST_EP |
                                             ColumnFlag::FLG_HIST_GUID));
            if (pseudo || !c.column_xpath || !*c.column_xpath) continue;
            // An EXPECT lets the loop go on, so one run lists every path that fails to compile,
            // with its table and column.
            EXPECT_TRUE(walk.compiled(i))
                << t->table_name << "." << c.column_name << " " << c.column_xpath;
        }
    }
}

}  // namespace
