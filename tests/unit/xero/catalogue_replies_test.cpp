// Reads replies shaped as the accounting API sends them through the
// catalogue's paths: every column that finds an element must hold text its
// type can carry (ids within their VARCHAR, decimals in NUMERIC columns of
// enough scale, ...), counts must count child elements, and the elements the
// replies carry must be found.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <sqlext.h>

#include <memory>
#include <regex>
#include <set>
#include <string>

#include "xero/catalogue.h"

namespace {

// Replies trimmed from captures of the API (ids shortened nowhere: a GUID is
// always 36 characters).
const char* const PREPAYMENTS = R"(<Response><Prepayments><Prepayment>
  <Contact><ContactID>e1826204-cc0a-42a5-a6d0-4b352d9d5953</ContactID><ContactStatus>ACTIVE</ContactStatus>
    <Name>Carlton Technical Books</Name></Contact>
  <Date>2015-04-15T00:00:00</Date><Status>AUTHORISED</Status><LineAmountTypes>Inclusive</LineAmountTypes>
  <LineItems>
    <LineItem><Description>Technical Book</Description><UnitAmount>64.00</UnitAmount><TaxType>OUTPUT</TaxType>
      <TaxAmount>17.45</TaxAmount><LineAmount>192.00</LineAmount><AccountCode>200</AccountCode>
      <Quantity>3.0000</Quantity><LineItemID>5f7a612b-fdcc-4d33-90fa-a9f6bc6db32f</LineItemID></LineItem>
    <LineItem><Description>Stickers</Description><UnitAmount>2.00</UnitAmount><TaxType>OUTPUT</TaxType>
      <TaxAmount>11.64</TaxAmount><LineAmount>128.00</LineAmount><AccountCode>260</AccountCode>
      <Quantity>64.5000</Quantity><LineItemID>0e0a9e6b-6f43-4d3c-8b37-4c3d3e0f2b11</LineItemID></LineItem>
  </LineItems>
  <SubTotal>363.64</SubTotal><TotalTax>36.36</TotalTax><Total>400.00</Total>
  <UpdatedDateUTC>2015-04-23T05:28:06.653</UpdatedDateUTC><CurrencyCode>AUD</CurrencyCode>
  <CurrencyRate>1.000000</CurrencyRate><Type>RECEIVE-PREPAYMENT</Type><Reference>ORC1040</Reference>
  <RemainingCredit>400.00</RemainingCredit>
  <Allocations><Allocation><Amount>100.00</Amount><Date>2015-04-20T00:00:00</Date>
    <Invoice><InvoiceID>0032f627-3156-4d30-9b1c-4d3b994dc921</InvoiceID><InvoiceNumber>INV-0042</InvoiceNumber></Invoice>
  </Allocation></Allocations>
  <HasAttachments>false</HasAttachments><PrepaymentID>7d3619b1-82cc-405b-8f44-9d4f9a787a8a</PrepaymentID>
</Prepayment></Prepayments></Response>)";

// One line item carries one tracking category, so a path through TrackingCategory[1] finds text
// while one through TrackingCategory[2] finds nothing and is passed over. The single payment gives
// the invoice a second child list, which the payment tables read.
const char* const INVOICES = R"(<Response><Invoices><Invoice>
  <Contact><ContactID>860b99a9-0958-4c8d-a98f-bb1f092b16bb</ContactID>
    <Name>DIISR - Small Business Services</Name></Contact>
  <Date>2011-05-18T00:00:00</Date><DueDate>2011-06-07T00:00:00</DueDate><Status>AUTHORISED</Status>
  <LineAmountTypes>Exclusive</LineAmountTypes>
  <LineItems><LineItem><Description>Feedback sessions with your stakeholders</Description>
    <UnitAmount>150.00</UnitAmount><TaxType>OUTPUT</TaxType><TaxAmount>75.00</TaxAmount>
    <LineAmount>750.00</LineAmount><AccountCode>200</AccountCode>
    <Tracking><TrackingCategory><Name>Consultant</Name><Option>Odette Garrison</Option>
      <TrackingCategoryID>093af706-c2aa-4d97-a4ce-2d205a017eac</TrackingCategoryID></TrackingCategory></Tracking>
    <Quantity>5.0000</Quantity><LineItemID>52208ff9-528a-4985-a9ad-b2b1d4210e38</LineItemID></LineItem></LineItems>
  <SubTotal>750.00</SubTotal><TotalTax>75.00</TotalTax><Total>825.00</Total>
  <UpdatedDateUTC>2011-05-31T01:31:51.363</UpdatedDateUTC><CurrencyCode>AUD</CurrencyCode>
  <Type>ACCREC</Type><InvoiceID>0e64a623-c2a1-446a-93ed-eb897f118cbc</InvoiceID>
  <InvoiceNumber>INV-0001</InvoiceNumber>
  <Payments><Payment><PaymentID>0d666415-cf77-43fa-80c7-56775591d426</PaymentID><Date>2011-05-20T00:00:00</Date>
    <Amount>500.00</Amount></Payment></Payments>
  <AmountDue>325.00</AmountDue><AmountPaid>500.00</AmountPaid><SentToContact>true</SentToContact>
  <CurrencyRate>1.000000</CurrencyRate><HasAttachments>false</HasAttachments>
</Invoice></Invoices></Response>)";

// CountsCountChildren depends on this reply holding two LineItem elements and one Allocation, so
// adding or removing one here means changing the numbers there. Neither line has a LineItemID and
// the second has no tax elements, which shows that an absent element is accepted as long as the
// column is not in the required list.
const char* const CREDIT_NOTES = R"(<Response><CreditNotes><CreditNote>
  <Contact><ContactID>d6a384fb-f46f-41a3-8ac7-b7bc9e0b5efa</ContactID><Name>Ridgeway University</Name></Contact>
  <Date>2011-05-30T00:00:00</Date><Status>PAID</Status><LineAmountTypes>Exclusive</LineAmountTypes>
  <LineItems><LineItem><Description>Returned course books</Description><UnitAmount>20.00</UnitAmount>
    <TaxType>OUTPUT</TaxType><TaxAmount>4.00</TaxAmount><LineAmount>40.00</LineAmount>
    <AccountCode>200</AccountCode><Quantity>2.0000</Quantity></LineItem>
    <LineItem><Description>Freight</Description><UnitAmount>5.00</UnitAmount><LineAmount>5.00</LineAmount>
    <AccountCode>200</AccountCode><Quantity>1.0000</Quantity></LineItem></LineItems>
  <SubTotal>45.00</SubTotal><TotalTax>4.00</TotalTax><Total>49.00</Total>
  <UpdatedDateUTC>2011-05-30T05:30:20.657</UpdatedDateUTC><CurrencyCode>AUD</CurrencyCode>
  <FullyPaidOnDate>2011-05-31T00:00:00</FullyPaidOnDate><Type>ACCRECCREDIT</Type>
  <CreditNoteID>371cd138-1e5c-4ec1-a8c6-a1c10e8bdab1</CreditNoteID><CreditNoteNumber>CN-0002</CreditNoteNumber>
  <Reference>Books</Reference><SentToContact>false</SentToContact><CurrencyRate>1.000000</CurrencyRate>
  <RemainingCredit>0.00</RemainingCredit>
  <Allocations><Allocation><Amount>49.00</Amount><Date>2011-05-31T00:00:00</Date>
    <Invoice><InvoiceID>0e64a623-c2a1-446a-93ed-eb897f118cbc</InvoiceID><InvoiceNumber>INV-0001</InvoiceNumber></Invoice>
  </Allocation></Allocations>
  <BrandingThemeID>5d4dd402-c851-497e-aae1-9ff265c0d15a</BrandingThemeID><HasAttachments>false</HasAttachments>
</CreditNote></CreditNotes></Response>)";

// The negative amounts go through the optional minus sign of the decimal pattern in misfit:
// -108.50 has one significant fraction digit, -1085.00 has none.
const char* const MANUAL_JOURNALS = R"(<Response><ManualJournals><ManualJournal>
  <Date>2010-10-30T00:00:00</Date><Status>DRAFT</Status><LineAmountTypes>Exclusive</LineAmountTypes>
  <ManualJournalID>f00a355b-7374-445c-886b-0437bea4095c</ManualJournalID>
  <Narration>Computer expenses incorrectly coded</Narration>
  <JournalLines><JournalLine><Description>Laptop to wrong expense account</Description><TaxType>INPUT</TaxType>
    <TaxAmount>-108.50</TaxAmount><LineAmount>-1085.00</LineAmount><AccountCode>453</AccountCode>
    <Tracking><TrackingCategory><Name>Consultant</Name><Option>Oliver Gray</Option>
      <TrackingCategoryID>093af706-c2aa-4d97-a4ce-2d205a017eac</TrackingCategoryID></TrackingCategory></Tracking>
  </JournalLine></JournalLines>
  <UpdatedDateUTC>2010-10-30T04:11:07.707</UpdatedDateUTC>
</ManualJournal></ManualJournals></Response>)";

// DAYSAFTERINVOICEMONTH has 21 characters, so this reply fails a column held to 16. DueDate inside
// Schedule is the plain number 10, not a date as in an invoice, and has to fit an integer column.
const char* const REPEATING_INVOICES = R"(<Response><RepeatingInvoices><RepeatingInvoice>
  <Contact><ContactID>9b9ba9e5-e907-4b4e-8210-54d82b0aa479</ContactID><Name>PowerDirect</Name></Contact>
  <Status>AUTHORISED</Status><LineAmountTypes>Inclusive</LineAmountTypes>
  <LineItems><LineItem><Description>Monthly electricity</Description><UnitAmount>78.26</UnitAmount>
    <TaxType>INPUT2</TaxType><TaxAmount>11.74</TaxAmount><LineAmount>78.26</LineAmount>
    <AccountCode>445</AccountCode><Quantity>1.0000</Quantity>
    <LineItemID>7a0e5f8c-1b74-4d60-9f5e-3a8b2c4d6e10</LineItemID></LineItem></LineItems>
  <SubTotal>78.26</SubTotal><TotalTax>11.74</TotalTax><Total>90.00</Total><CurrencyCode>NZD</CurrencyCode>
  <Schedule><Period>1</Period><Unit>MONTHLY</Unit><DueDate>10</DueDate>
    <DueDateType>DAYSAFTERINVOICEMONTH</DueDateType><StartDate>2013-01-21T00:00:00</StartDate>
    <NextScheduledDate>2014-03-23T00:00:00</NextScheduledDate><EndDate>2015-01-21T00:00:00</EndDate></Schedule>
  <RepeatingInvoiceID>ad3550bc-1ae0-45c0-a782-48c6d2061127</RepeatingInvoiceID><Type>ACCPAY</Type>
  <Reference>RPT445-1</Reference><HasAttachments>false</HasAttachments>
  <BrandingThemeID>5d4dd402-c851-497e-aae1-9ff265c0d15a</BrandingThemeID>
</RepeatingInvoice></RepeatingInvoices></Response>)";

// Terms and Summary are both longer than 64 characters on purpose of the length check, and the
// quantity 1.5000 needs a column that keeps at least one decimal.
const char* const QUOTES = R"(<Response><Quotes><Quote>
  <QuoteID>be59b0a4-a3d0-4e3b-b8ff-0b2e0b5f9c11</QuoteID><QuoteNumber>QU-0001</QuoteNumber>
  <Reference>Website redesign, phase one</Reference>
  <Terms>Payment of 50% on acceptance of this quote and the balance on completion. Prices are valid for thirty days from the date of issue.</Terms>
  <Contact><ContactID>860b99a9-0958-4c8d-a98f-bb1f092b16bb</ContactID><Name>DIISR - Small Business Services</Name></Contact>
  <LineItems><LineItem><Description>Design</Description><UnitAmount>120.00</UnitAmount>
    <LineAmount>180.00</LineAmount><AccountCode>200</AccountCode><Quantity>1.5000</Quantity>
    <LineItemID>3c5e0a2d-9f61-4b0e-8d7a-0b6e1f2a3c44</LineItemID></LineItem></LineItems>
  <Date>2020-01-10T00:00:00</Date><ExpiryDate>2020-02-10T00:00:00</ExpiryDate><Status>SENT</Status>
  <CurrencyCode>AUD</CurrencyCode><CurrencyRate>1.000000</CurrencyRate><SubTotal>180.00</SubTotal>
  <TotalTax>18.00</TotalTax><Total>198.00</Total><TotalDiscount>0.00</TotalDiscount>
  <Title>Quote for a website redesign</Title>
  <Summary>Redesign of the public website with a new look, a content review and accessibility checks</Summary>
  <BrandingThemeID>5d4dd402-c851-497e-aae1-9ff265c0d15a</BrandingThemeID>
  <UpdatedDateUTC>2020-01-10T03:01:02.123</UpdatedDateUTC><LineAmountTypes>EXCLUSIVE</LineAmountTypes>
</Quote></Quotes></Response>)";

// There is no LineItems element here, so a count column over line items takes the branch where the
// container is absent and nothing is expected of it. The only timestamp is CreatedDateUTC.
const char* const BANK_TRANSFERS = R"(<Response><BankTransfers><BankTransfer>
  <BankTransferID>6221a6f0-0dc0-4a43-a66b-d2e5b2a0f5a1</BankTransferID>
  <FromBankAccount><AccountID>ac993f75-035b-433c-82e0-7b7a2d40802c</AccountID><Code>090</Code>
    <Name>Business Bank Account</Name></FromBankAccount>
  <ToBankAccount><AccountID>ebd06280-af70-4bed-97c6-7451a454ad85</AccountID><Code>091</Code>
    <Name>Business Savings Account</Name></ToBankAccount>
  <Amount>20.00</Amount><Date>2020-01-15T00:00:00</Date><CurrencyRate>1.000000</CurrencyRate>
  <FromBankTransactionID>15c7c8c4-34c7-4b23-9a9a-4e7e8b5b7d01</FromBankTransactionID>
  <ToBankTransactionID>2f5a7e3b-6c1d-4e8f-9a0b-1c2d3e4f5a6b</ToBankTransactionID>
  <HasAttachments>false</HasAttachments><CreatedDateUTC>2020-01-15T22:30:08.123</CreatedDateUTC>
</BankTransfer></BankTransfers></Response>)";

// Pairs a reply with the catalogue tables that read it. Both pointers refer to string literals, so
// nothing here is owned or freed.
struct Reply {
    // Compared with strcmp against the xml member of each table, so the spelling and case must
    // match exactly; a name that matches no table would leave its reply unread.
    const char* collection;
    // Null-terminated, because Reader takes its length with strlen.
    const char* xml;
};
// Each entry is parsed once and then read through every table with the same collection, so the
// Invoices reply serves the invoice table as well as its line item and payment tables.
const Reply REPLIES[] = {
    {"Prepayments", PREPAYMENTS},
    {"Invoices", INVOICES},
    {"CreditNotes", CREDIT_NOTES},
    {"ManualJournals", MANUAL_JOURNALS},
    {"RepeatingInvoices", REPEATING_INVOICES},
    {"Quotes", QUOTES},
    {"BankTransfers", BANK_TRANSFERS},
};

// Columns that read no element of the reply: pseudo-columns and positions.
constexpr ColumnFlags NOT_FROM_REPLY = ColumnFlag::FLG_MAFTER | ColumnFlag::FLG_JOFFSET |
                                       ColumnFlag::FLG_OFFSET | ColumnFlag::FLG_HIST_EP |
                                       ColumnFlag::FLG_HIST_GUID;

// Lets unique_ptr release a libxml2 document with the library's own function; the tree is a linked
// structure that plain delete would not free.
struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
// Frees the XPath context but not the document it was created for, which has its own owner.
struct ContextDeleter {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
// Frees an XPath result and its node set. The nodes themselves belong to the document and stay
// valid afterwards.
struct ObjectDeleter {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

// Holds one parsed reply and answers XPath questions about it. Callers check ok() before count()
// or text(), since both evaluate against the context without testing it.
class Reader {
  public:
    // The document is parsed first and the context is made from it only when parsing succeeded.
    // XML_PARSE_NONET keeps the parser off the network, so the result depends on the literal
    // alone.
    explicit Reader(const char* xml)
        : doc_(xmlReadMemory(xml, static_cast<int>(strlen(xml)), "reply.xml", nullptr,
                             XML_PARSE_NONET)),
          ctx_(doc_ ? xmlXPathNewContext(doc_.get()) : nullptr) {}
    bool ok() const { return doc_ && ctx_; }

    // The nodes at an XPath.
    int count(const std::string& path) {
        // A path that fails to evaluate, one that yields no node set and one that matches nothing
        // all come out as 0, so callers cannot tell a malformed path from an absent element.
        auto o = eval(path);
        return o && o->nodesetval ? o->nodesetval->nodeNr : 0;
    }
    // The text of the first node at an XPath; false when there is none.
    bool text(const std::string& path, std::string* out) {
        // The result object must stay alive while its node table is read, hence the local owner.
        auto o = eval(path);
        // Leaves *out untouched on this path, so an absent element differs from an empty one,
        // which returns true with an empty string.
        if (!o || !o->nodesetval || o->nodesetval->nodeNr == 0) return false;
        // Returns a newly allocated string with the text of the node and all its descendants
        // joined together, so for an element with children it is not one plain value.
        xmlChar* s = xmlNodeGetContent(o->nodesetval->nodeTab[0]);
        *out = s ? reinterpret_cast<const char*>(s) : "";
        // The string came from libxml2's allocator and must go back through xmlFree after the copy
        // into *out.
        xmlFree(s);
        return true;
    }

  private:
    // The caller owns the result, which may be null when the expression is invalid. Catalogue
    // paths are used as absolute paths from the root, so no context node has to be set.
    std::unique_ptr<xmlXPathObject, ObjectDeleter> eval(const std::string& path) {
        return std::unique_ptr<xmlXPathObject, ObjectDeleter>(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), ctx_.get()));
    }
    // Declared before ctx_ so that it is built first, as the constructor needs, and destroyed
    // last: the context points into the document and must be freed before it.
    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    std::unique_ptr<xmlXPathContext, ContextDeleter> ctx_;
};

// Counts characters rather than bytes, the unit in which the VARCHAR lengths are compared.
size_t utf8_length(const std::string& s) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and add 0; every other byte adds 1. For the
    // two bytes C3 A9, C3 masks to C0 and counts, A9 masks to 80 and does not, giving 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Whether text can be held by the column's type, with the reason when not.
std::string misfit(const column_info& c, const std::string& text) {
    // The patterns are static so that they are built once and not for every column. regex_match
    // has to cover the whole text, so stray characters before or after a value are a misfit.
    static const std::regex integer(R"(-?\d+)");
    // Group 2 is lazy and leaves trailing zeros to the final 0*, so it holds only the significant
    // fraction digits: 64.5000 gives "5", 17.45 gives "45" and 3.0000 gives an empty group.
    static const std::regex decimal(R"(-?\d+(\.(\d*?))?0*)");
    // Midnight is required, so a value with a real time of day is reported when its column is a
    // DATE, which could not keep the time.
    static const std::regex date(R"(\d{4}-\d\d-\d\dT00:00:00)");
    static const std::regex timestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?)");
    std::smatch m;
    switch (c.type) {
        case SQL_VARCHAR:
            // For VARCHAR the length is the number of characters the column can carry; text of
            // exactly that length still fits.
            return utf8_length(text) <= static_cast<size_t>(c.length) ? "" : "too long";
        case SQL_INTEGER:
            return std::regex_match(text, integer) ? "" : "not an integer";
        case SQL_NUMERIC:
            if (!std::regex_match(text, m, decimal)) return "not a decimal";
            // For NUMERIC the length is the scale. 64.5000 needs one digit, so scale 0 fails while
            // scale 2 or 4 passes; 3.0000 needs none and fits any scale.
            return m[2].length() <= c.length ? "" : "scale too small";
        case SQL_TINYINT:
            return text == "true" || text == "false" ? "" : "not a boolean";
        case SQL_TYPE_DATE:
            return std::regex_match(text, date) ? "" : "not a date";
        case SQL_TYPE_TIMESTAMP:
            return std::regex_match(text, timestamp) ? "" : "not a timestamp";
        // Types without a pattern here, such as LONGVARCHAR and DOUBLE, are taken to fit whatever
        // the text is.
        default:
            return "";
    }
}

// Walks reply, table and column in turn, checks each text found against its column, and notes the
// column in a set. The list at the end then names columns that must have been found, since an
// absent element on its own raises no failure in the walk.
TEST(CatalogueReplies, EveryColumnReadsWhatTheRepliesCarry) {
    std::set<std::string> read;  // table.column pairs that found an element
    for (const auto& reply : REPLIES) {
        Reader r(reply.xml);
        // Fatal, because evaluating a path without a document and context is not possible.
        ASSERT_TRUE(r.ok()) << reply.collection;
        for (const table_info* t = table_names; t->table_name; ++t) {
            if (strcmp(t->xml, reply.collection) != 0) continue;
            SCOPED_TRACE(t->table_name);
            // The predicate limits every later path to the first record, e.g.
            // /Response/Prepayments/Prepayment[1], so values of separate records would not be
            // mixed.
            const std::string record = std::string(t->row_xpath) + "[1]";
            // Without a record every column would merely find nothing, so a wrong record path has
            // to stop the test here.
            ASSERT_EQ(r.count(record), 1);
            // Number of rows a child table makes from this record: 2 for the credit note line
            // items, and 0 when the record has no such child list.
            const int children = t->level_1_xpath ? r.count(record + "/" + t->level_1_xpath) : 0;
            for (int i = 0; i < t->column_count; ++i) {
                const column_info& c = t->column_info[i];
                if (c.flags & NOT_FROM_REPLY) continue;
                if (c.flags & ColumnFlag::FLG_COUNT) {
                    // A count of child elements, never of their single container.
                    const int n = r.count(record + "/" + c.column_xpath);
                    // The text before the first slash: LineItems/LineItem gives LineItems. A path
                    // without a slash gives an empty string, which the next check reports, because
                    // such a path would count the container itself.
                    const std::string container(c.column_xpath,
                                                strchr(c.column_xpath, '/')
                                                    ? strchr(c.column_xpath, '/') - c.column_xpath
                                                    : 0);
                    EXPECT_FALSE(container.empty()) << c.column_name;
                    // Only a container that is present must have children counted; a reply without
                    // the list says nothing about the path.
                    if (r.count(record + "/" + container) > 0) {
                        EXPECT_GT(n, 0) << c.column_name;
                        read.insert(std::string(t->table_name) + "." + c.column_name);
                    }
                    // A count is worked out from nodes, so there is no element text to hold
                    // against the column type.
                    continue;
                }
                // Columns of the child level are read relative to each child. In a child table the
                // remaining columns still come from the parent record and are read once.
                const bool from_child = (c.flags & ColumnFlag::FLG_LVL1) && t->level_1_xpath;
                // XPath positions start at 1, so k does too. With no children the loop body never
                // runs for a child column.
                for (int k = 1; k <= (from_child ? children : 1); ++k) {
                    const std::string path = from_child
                                                 ? record + "/" + t->level_1_xpath + "[" +
                                                       std::to_string(k) + "]/" + c.column_xpath
                                                 : record + "/" + c.column_xpath;
                    std::string text;
                    if (!r.text(path, &text)) continue;
                    // Recorded before the type check, so a text that does not fit is reported as a
                    // misfit and not also as an element that was never found.
                    read.insert(std::string(t->table_name) + "." + c.column_name);
                    // Such a column carries a whole subtree, for which the joined text of the
                    // descendants is no meaningful value to check.
                    if (c.flags & ColumnFlag::FLG_XML) continue;
                    EXPECT_EQ(misfit(c, text), "") << c.column_name << " = \"" << text << "\"";
                }
            }
        }
    }
    // Elements these replies carry under the names the API uses today.
    for (const char* column : {"Invoices.DateDue",
                               "InvoiceLineItems.Quantity",
                               "InvoiceLineItems.TrackingCategory1",
                               "InvoiceLineItemsAll.DateDue",
                               "Prepayments.ContactID",
                               "Prepayments.ContactName",
                               "Prepayments.Reference",
                               "Prepayments.Type",
                               "PrepaymentAllocations.AppliedAmount",
                               "PrepaymentLineItems.Quantity",
                               "CreditNotes.LineItemsCount",
                               "CreditNotes.AllocationsCount",
                               "CreditNoteAllocations.AppliedAmount",
                               "CreditNoteAllocations.InvoiceID",
                               "ManualJournalLines.TrackingCategory1",
                               "ManualJournalLines.TrackingOption1",
                               "RepeatingInvoices.ScheduleEndDate",
                               "RepeatingInvoices.ScheduleDueDateType",
                               "RepeatingInvoices.Reference",
                               "RepeatingInvoiceLineItems.Quantity",
                               "Quotes.ExpiryDue",
                               "Quotes.Terms",
                               "Quotes.Summary",
                               "Quotes.Reference",
                               "QuoteLineItems.Quantity",
                               "BankTransfers.UpdatedDateUTC",
                               "BankTransfers.FromBankAccountID"})
        EXPECT_TRUE(read.count(column)) << column << " found nothing";
}

// Pins the two counts to exact numbers, where the walk above asks only for more than zero.
TEST(CatalogueReplies, CountsCountChildren) {
    Reader r(CREDIT_NOTES);
    ASSERT_TRUE(r.ok());
    const table_info* t = find_table_info("CreditNotes");
    const column_info* lines = find_column_info(t, "LineItemsCount");
    const column_info* allocations = find_column_info(t, "AllocationsCount");
    ASSERT_TRUE(lines && allocations);
    const std::string record = std::string(t->row_xpath) + "[1]/";
    // Two line items sit in one LineItems element, so a path that stops at the container would
    // give 1 here and fail.
    EXPECT_EQ(r.count(record + lines->column_xpath), 2);
    EXPECT_EQ(r.count(record + allocations->column_xpath), 1);
}

}  // namespace
