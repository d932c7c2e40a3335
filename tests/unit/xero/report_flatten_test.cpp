// Report flattening and the API table's requests, on hand-made report
// documents whose records are worked out by hand.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

#include "xero/catalogue.h"
#include "xero/report.h"

namespace {

// Builds small report documents as strings, parses them with libxml2 and compares the flattened
// records, character for character, with text worked out by hand. The cell and report helpers
// assemble the input, parse turns it into an owned Doc, and table finds the column layout that
// steers flatten. The last two tests go the other way: the report code writes a document, which is
// parsed again to show that values and response bodies survive the trip. Since the expected
// records are exact text, a change of indent, element order or escaping shows up here.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Dropping blank nodes matters to the tests that walk the tree by first child: with them kept, the
// indentation would turn up as text nodes in front of the elements. Malformed text gives a null
// Doc, which callers must assert on before use.
Doc parse(const std::string& text) {
    return Doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "r.xml", nullptr,
                             XML_PARSE_NOBLANKS));
}

const table_info& table(const char* name) {
    const table_info* t = find_table_info(name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
}

// The value goes in unescaped, so it must already be valid XML text. An empty value still writes a
// Value element, unlike the bare Cell written out by hand for the summary row. The attribute's Id
// is fixed to account, which flatten turns into the AccountId line.
std::string cell(const char* value, const char* attribute = nullptr) {
    std::string c = "<Cell><Value>" + std::string(value) + "</Value>";
    if (attribute) {
        c += "<Attributes><Attribute><Value>" + std::string(attribute) +
             "</Value><Id>account</Id></Attribute></Attributes>";
    }
    return c + "</Cell>";
}

// Two titles are given so that their joining shows: flatten puts them in one ReportTitle with a
// space between, and the ampersand has to be escaped again on output.
std::string report(const std::string& rows) {
    return "<Response><Reports><Report><ReportID>X</ReportID>"
           "<ReportTitles><ReportTitle>Trial Balance</ReportTitle><ReportTitle>Demo &amp; Co"
           "</ReportTitle></ReportTitles><ReportDate>30 June 2025</ReportDate>"
           "<UpdatedDateUTC>2025-07-01T10:00:00</UpdatedDateUTC><Rows>" +
           rows + "</Rows></Report></Reports></Response>";
}

TEST(ReportFlatten, TrialBalanceRowsSectionsAndRequiredCells) {
    const std::string raw = report(
        "<Row><RowType>Header</RowType><Cells>" + cell("Account") + cell("Debit") + cell("Credit") +
        "</Cells></Row>"
        "<Row><RowType>Section</RowType><Title>Revenue</Title><Rows>"
        "<Row><RowType>Row</RowType><Cells>" +
        cell("Sales (200)", "id-1") + cell("", "id-1") + cell("10.00", "id-1") +
        "</Cells></Row></Rows></Row>"
        "<Row><RowType>Section</RowType><Title /><Rows>"
        "<Row><RowType>SummaryRow</RowType><Cells><Cell /><Cell><Value>1</Value></Cell></Cells>"
        "</Row></Rows></Row>");
    Doc doc = parse(raw);
    ASSERT_TRUE(doc);
    // The opening line is repeated at the head of each record, the headings record included.
    const std::string opening = xero::report::element_line("Date", "2025-06-30");
    // By hand: the headings record; the Sales row with its attribute; the
    // summary row has no Account cell value and each section's remainder has
    // no cells: all dropped.
    const std::string expected =
        "  <Report>\n"
        "   <Date>2025-06-30</Date>\n"
        "   <Value1>Account</Value1>\n"
        "   <Value2>Debit</Value2>\n"
        "   <Value3>Credit</Value3>\n"
        "  </Report>\n"
        "  <Report>\n"
        "   <Date>2025-06-30</Date>\n"
        "   <ReportDate>30 June 2025</ReportDate>\n"
        "   <UpdatedDateUTC>2025-07-01T10:00:00</UpdatedDateUTC>\n"
        "   <ReportTitle>Trial Balance Demo &amp; Co</ReportTitle>\n"
        "   <Title>Revenue</Title>\n"
        "   <Value1>Sales (200)</Value1>\n"
        "   <Value2></Value2>\n"
        "   <Value3>10.00</Value3>\n"
        "   <AccountId>id-1</AccountId>\n"
        "  </Report>\n";
    // The Sales row has an empty Debit cell and is still kept, with an empty Value2. A missing
    // Account value drops a row; a missing amount does not.
    EXPECT_EQ(xero::report::flatten(table("TrialBalance"), doc.get(), opening), expected);
}

TEST(ReportFlatten, BankSummaryCellsByHeadingWithoutHeaderRecord) {
    // Headings in another order than the table's columns; no FX Gain.
    const std::string raw = report(
        "<Row><RowType>Header</RowType><Cells>" + cell("Closing Balance") + cell("Bank Accounts") +
        cell("Opening Balance") +
        "</Cells></Row>"
        "<Row><RowType>Section</RowType><Rows><Row><RowType>Row</RowType><Cells>" +
        cell("5.00") + cell("Cheque", "acc-9") + cell("2.00") + "</Cells></Row></Rows></Row>");
    Doc doc = parse(raw);
    ASSERT_TRUE(doc);
    // Columns in table order: the title, date, update, then the cells found
    // by heading (BankAccounts cell 2, OpeningBalance cell 3, ClosingBalance
    // cell 1) and the attribute of the Bank Accounts cell.
    const std::string expected =
        "  <Report>\n"
        "   <ReportTitle>Trial Balance Demo &amp; Co</ReportTitle>\n"
        "   <ReportDate>30 June 2025</ReportDate>\n"
        "   <UpdatedDateUTC>2025-07-01T10:00:00</UpdatedDateUTC>\n"
        "   <BankAccounts>Cheque</BankAccounts>\n"
        "   <OpeningBalance>2.00</OpeningBalance>\n"
        "   <ClosingBalance>5.00</ClosingBalance>\n"
        "   <AccountId>acc-9</AccountId>\n"
        "  </Report>\n";
    // With an empty opening the record starts straight at the table's first column.
    EXPECT_EQ(xero::report::flatten(table("BankSummary"), doc.get(), ""), expected);
}

TEST(ReportFlatten, EscapedTextsKeepTheDocumentWellFormed) {
    EXPECT_EQ(xero::report::pad_xml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // The value contains the closing tag of its own element. Written raw, it would end contactID
    // early and leave a stray tag, and the parse below would fail.
    const std::string records = xero::report::element_line("contactID", "x&</contactID><y>") + "";
    Doc doc = parse(xero::report::wrap_document("  <Report>\n" + records + "  </Report>\n"));
    ASSERT_TRUE(doc);
    // Takes the first child at three levels, which relies on parse having removed the blank nodes.
    xmlNode* value = xmlDocGetRootElement(doc.get())->children->children->children;
    // The content comes back with entities decoded, in a buffer the caller must release with
    // xmlFree.
    xmlChar* text = xmlNodeGetContent(value);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "x&</contactID><y>");
    xmlFree(text);
}

TEST(ReportFlatten, ApiDocumentCarriesTheBodyAsText) {
    xero::report::ApiRequest rq;
    rq.url = "Organisation";
    rq.method = "get";
    // A parser turns a literal CR LF into a single LF, so this body compares equal only if the
    // carriage return is written as a character reference. Its &amp; must likewise come back as
    // five characters, not as a bare ampersand.
    const std::string body = "<Response>\r\n <A>&amp;</A></Response>";
    Doc doc = parse(xero::report::api_document(rq, 200, "OK", body, true));
    ASSERT_TRUE(doc);
    xmlNode* rec = xmlDocGetRootElement(doc.get())->children->children;
    std::string names;
    // Joins the element names in document order, each followed by a space, so that one comparison
    // checks both presence and order.
    for (xmlNode* n = rec->children; n; n = n->next) {
        names += reinterpret_cast<const char*>(n->name);
        names += ' ';
        if (std::string(reinterpret_cast<const char*>(n->name)) == "XMLResponseBody") {
            xmlChar* text = xmlNodeGetContent(n);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), body);
            xmlFree(text);
        }
    }
    EXPECT_EQ(names, "URL Method Code Response XMLResponseBody ");
    // A body no XML document can carry travels as base64.
    const std::string binary("\x01\x02PNG", 5);
    // Assigning to doc frees the first document and leaves rec dangling, so rec is fetched again
    // from the new tree. The bytes 1 and 2 are not legal XML 1.0 characters even when escaped.
    doc = parse(xero::report::api_document(rq, 200, "OK", binary, true));
    ASSERT_TRUE(doc);
    rec = xmlDocGetRootElement(doc.get())->children->children;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec->last->name), "RAWResponseBody");
}

}  // namespace
