// Parse-tree shapes the printed form cannot show, the parser's limits and the
// preparation of the text.
#include <gtest/gtest.h>

#include <string>

#include "dal/records.h"
#include "sql/sql92.h"

namespace {

// One parse with its own pool; the tree lives as long as the object.
class Parsed {
  public:
    // The result is kept in rc rather than checked, so tests can also build texts that must fail.
    // The parser writes into text_, hence the member copy.
    explicit Parsed(std::string sql) : text_(std::move(sql)) {
        root_ = cv_mem_alloc_handle(nullptr);
        handle_ = sql92_alloc_handle(root_);
        rc = sql92_parse(handle_, text_.data(), 0, nullptr);
    }
    // The parse handle was allocated from the pool, so it is released first.
    ~Parsed() {
        sql92_free_handle(handle_);
        cv_mem_release_handle(root_);
    }
    // A copy would release the same handle and pool a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // Reads through the tree without a check, so call it only after a successful parse.
    int statements() const { return ListCount(handle_->sql_tree->list); }
    // The cast is unchecked: T must match the kind of statement parsed. The index counts from 0.
    template <typename T>
    T* stmt(int i = 0) const {
        return static_cast<T*>(ListEnumerate(handle_->sql_tree->list, i));
    }
    // Fits a plain SELECT only: at the top of a UNION, qspec is null.
    SelectProlog* prolog() const { return stmt<SelectStmt>()->query_expression->qspec->prolog; }
    // Not for a bare "*", where select_list is null; for "s.t.*" the entry exists but its expr is
    // null.
    template <typename T>
    T* item(int i) const {
        return reinterpret_cast<T*>(
            static_cast<SelectSublist*>(ListEnumerate(prolog()->select_list->list, i))->expr);
    }
    std::string error() const { return sql92_geterror(handle_); }
    // The string keeps its original size, since the parser sees only a char pointer and ends the
    // prepared text with a terminator. Go through c_str() to see where it was cut.
    const std::string& text() const { return text_; }
    PARSEHANDLE handle() const { return handle_; }

    int rc;

  private:
    std::string text_;
    MemHandle root_;
    PARSEHANDLE handle_;
};

TEST(Parser, LengthLimitIsExactlyOneMebibyte) {
    std::string head = "SELECT a FROM t WHERE b = '";
    // The head's 27 characters, the x's and the closing quote add up to exactly the limit; the
    // extra 1 subtracted makes room for that quote.
    std::string sql = head + std::string(SQL92_MAX_STATEMENT_LENGTH - head.size() - 1, 'x') + "'";
    ASSERT_EQ(sql.size(), static_cast<size_t>(SQL92_MAX_STATEMENT_LENGTH));
    Parsed ok(sql);
    EXPECT_EQ(ok.rc, SQL92_OK) << ok.error();

    // One trailing blank is enough to fail, although trailing blanks are cut later: the limit
    // applies to the text as given.
    Parsed too_long(sql + " ");
    EXPECT_EQ(too_long.rc, SQL92_ERROR);
    EXPECT_EQ(too_long.error(), "Parser limit exceeded (length)");
}

TEST(Parser, ControlCharactersActAsSpaces) {
    Parsed p("SELECT\ta,\r\nb FROM t WHERE c = 'x\ty\rz'\n;\n");
    ASSERT_EQ(p.rc, SQL92_OK) << p.error();
    auto* where = static_cast<Expression*>(p.prolog()->where);
    auto* lit = reinterpret_cast<Value*>(where->rexpr);
    // Each control character is replaced by one blank, inside literals too. That is why the "\r\n"
    // after the comma leaves two blanks in the prepared text below.
    EXPECT_STREQ(lit->x.sval, "x y z");
    // The text is prepared in place: trailing blanks and ';' are cut.
    EXPECT_EQ(std::string(p.text().c_str()), "SELECT a,  b FROM t WHERE c = 'x y z'");
}

TEST(Parser, EmptyTextIsASyntaxError) {
    // A text with nothing but blanks and a semicolon is refused, rather than giving a tree with no
    // statements.
    Parsed p("  ; ");
    EXPECT_EQ(p.rc, SQL92_ERROR);
    EXPECT_EQ(p.error(), "syntax error near ';'");
}

TEST(Parser, StatementsSeparatedBySemicolons) {
    // The second semicolon adds no empty statement to the list.
    EXPECT_EQ(Parsed("SELECT 1;;").statements(), 1);
    EXPECT_EQ(Parsed("SELECT 1; SELECT 2").statements(), 2);
}

TEST(Parser, MarkersNumberedInOrderIncludingSubqueries) {
    Parsed p("SELECT ? FROM t WHERE a = ? AND b IN (SELECT c FROM u WHERE d = ?)");
    ASSERT_EQ(p.rc, SQL92_OK);
    // The ids run from 0 in text order: 0 in the select list, 1 in the outer WHERE, 2 inside the
    // subquery. The count on the handle covers all three.
    EXPECT_EQ(p.handle()->param_count, 3);
    EXPECT_EQ(p.item<Parameter>(0)->id, 0);
    auto* where = p.prolog()->where;
    EXPECT_EQ(reinterpret_cast<Parameter*>(where->lexpr->rexpr)->id, 1);
    auto* in = reinterpret_cast<InPredicate*>(where->rexpr);
    // The cast before this proves nothing, so the node's tag is checked before sub_query is read.
    ASSERT_EQ(in->type, T_InPredicate);
    EXPECT_EQ(reinterpret_cast<Parameter*>(in->sub_query->prolog->where->rexpr)->id, 2);
}

TEST(Parser, ReturnValueMarkerOfCallEscape) {
    Parsed p("{?= call proc(?)}");
    ASSERT_EQ(p.rc, SQL92_OK);
    auto* proc = p.stmt<Procedure>();
    EXPECT_EQ(proc->isvoid, 0);
    ASSERT_NE(proc->return_val, nullptr);
    // The return marker is numbered like any other and comes first in the text, so the first
    // argument of the call has id 1, not 0.
    EXPECT_EQ(proc->return_val->id, 0);
    EXPECT_EQ(reinterpret_cast<Parameter*>(ListEnumerate(proc->param->list, 0))->id, 1);
}

TEST(Parser, NumberLiteralKinds) {
    // Size as well as form decides the kind: 12.5 becomes a double but 1234567.5 a numeric, 123 an
    // integer but 1234567 a numeric, while an exponent gives a double.
    Parsed p("SELECT 12.5, 1234567.5, 123, 1234567, 1.5E3 FROM t");
    ASSERT_EQ(p.rc, SQL92_OK);
    EXPECT_EQ(p.item<Value>(0)->data_type, VALUE_TYPE_DOUBLE);
    EXPECT_DOUBLE_EQ(p.item<Value>(0)->x.dval, 12.5);
    Value* big = p.item<Value>(1);
    EXPECT_EQ(big->data_type, VALUE_TYPE_NUMERIC);
    EXPECT_EQ(big->precision, 10);
    EXPECT_EQ(big->scale, 1);
    EXPECT_EQ(p.item<Value>(2)->data_type, VALUE_TYPE_INTEGER);
    EXPECT_EQ(p.item<Value>(2)->x.ival, 123);
    EXPECT_EQ(p.item<Value>(3)->data_type, VALUE_TYPE_NUMERIC);
    EXPECT_EQ(p.item<Value>(3)->precision, 7);
    EXPECT_EQ(p.item<Value>(3)->scale, 0);
    EXPECT_EQ(p.item<Value>(4)->data_type, VALUE_TYPE_DOUBLE);
}

TEST(Parser, BinaryLiteralBytes) {
    Parsed p("SELECT X'ABC', 0x0102ff FROM t");
    ASSERT_EQ(p.rc, SQL92_OK);
    Value* odd = p.item<Value>(0);
    // Three hex digits make two bytes because an odd count is filled with a zero on the left: ABC
    // is read as 0A BC, not AB C0.
    ASSERT_EQ(odd->length, 2);
    // Plain char may be signed, in which case 0xbc would compare as a negative number without the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(odd->x.sval[0]), 0x0a);
    EXPECT_EQ(static_cast<unsigned char>(odd->x.sval[1]), 0xbc);
    EXPECT_EQ(p.item<Value>(1)->length, 3);
}

TEST(Parser, IntervalLiteralValue) {
    Parsed p("SELECT {INTERVAL -'3 04:05:06.5' DAY TO SECOND} FROM t");
    ASSERT_EQ(p.rc, SQL92_OK) << p.error();
    Value* v = p.item<Value>(0);
    EXPECT_EQ(v->data_type, VALUE_TYPE_INTERVAL_DAY);
    EXPECT_EQ(v->x.interval.interval_type, SQL_IS_DAY_TO_SECOND);
    // The sign has a field of its own, so the day, hour, minute and second below stay positive.
    EXPECT_EQ(v->x.interval.interval_sign, SQL_TRUE);
    const auto& ds = v->x.interval.intval.day_second;
    EXPECT_EQ(ds.day, 3u);
    EXPECT_EQ(ds.hour, 4u);
    EXPECT_EQ(ds.minute, 5u);
    EXPECT_EQ(ds.second, 6u);
    // Fractions are counted in billionths of a second: .5 is 500000000.
    EXPECT_EQ(ds.fraction, 500000000u);
    // The literal states neither precision, so these are the defaults: 2 digits for the leading
    // field and 6 for the seconds.
    EXPECT_EQ(v->interval_leading_precision, 2);
    EXPECT_EQ(v->interval_seconds_precision, 6);
}

TEST(Parser, TimestampLiteralKeepsItsFraction) {
    // The digits are scaled by their position: .123 gives 123000000, and nine digits ending in 1
    // give 1.
    struct Case {
        const char* literal;
        unsigned second, fraction;
    } cases[] = {{"{ts '2024-02-29 23:59:01'}", 1, 0},
                 {"{ts '2024-02-29 23:59:01.5'}", 1, 500000000u},
                 {"{ts '2024-02-29 23:59:01.123'}", 1, 123000000u},
                 {"TIMESTAMP '2024-02-29 23:59:01.000000001'", 1, 1u}};
    for (const Case& c : cases) {
        Parsed p(std::string("SELECT ") + c.literal + " FROM t");
        ASSERT_EQ(p.rc, SQL92_OK) << c.literal << ": " << p.error();
        Value* v = p.item<Value>(0);
        ASSERT_EQ(v->data_type, VALUE_TYPE_TIMESTAMP) << c.literal;
        EXPECT_EQ(v->x.timestamp.day, 29u);
        EXPECT_EQ(v->x.timestamp.second, c.second) << c.literal;
        EXPECT_EQ(v->x.timestamp.fraction, c.fraction) << c.literal;
    }
    // More digits than nanoseconds, or a dot without digits: not a time stamp.
    for (const char* bad :
         {"{ts '2024-02-29 23:59:01.1234567891'}", "{ts '2024-02-29 23:59:01.'}"}) {
        Parsed p(std::string("SELECT ") + bad + " FROM t");
        EXPECT_EQ(p.rc, SQL92_ERROR) << bad;
    }
}

TEST(Parser, SelectListShapes) {
    Parsed star("SELECT * FROM t");
    ASSERT_EQ(star.rc, SQL92_OK);
    // A bare star is stored as no list at all, so code walking the select list must allow for
    // null.
    EXPECT_EQ(star.prolog()->select_list, nullptr);

    Parsed wild("SELECT s.t.*, TOP FROM t");
    EXPECT_EQ(wild.rc, SQL92_ERROR);  // TOP is a keyword

    Parsed q("SELECT TOP 7 s.t.* FROM s.t");
    ASSERT_EQ(q.rc, SQL92_OK) << q.error();
    EXPECT_EQ(q.prolog()->max_rows, 7);
    auto* sub = static_cast<SelectSublist*>(ListEnumerate(q.prolog()->select_list->list, 0));
    // A qualified star does make a list entry, with wildcard set in place of expr. Its unquoted
    // names are folded to upper case.
    EXPECT_EQ(sub->expr, nullptr);
    ASSERT_NE(sub->wildcard, nullptr);
    EXPECT_STREQ(sub->wildcard->name->value, "T");
    EXPECT_STREQ(sub->wildcard->schema->value, "S");
}

TEST(Parser, UnionGroupsToTheRight) {
    Parsed p("SELECT a FROM A UNION SELECT b FROM B UNION ALL SELECT c FROM C");
    ASSERT_EQ(p.rc, SQL92_OK);
    QueryEx* top = p.stmt<SelectStmt>()->query_expression;
    // A null qspec marks a union node. The tree here is A UNION (B UNION ALL C), and each
    // union_all flag belongs to its own node: 0 at the top, 1 on the right.
    EXPECT_EQ(top->qspec, nullptr);
    EXPECT_EQ(top->union_all, 0);
    ASSERT_NE(top->left_union->qspec, nullptr);
    QueryEx* right = top->right_union;
    EXPECT_EQ(right->qspec, nullptr);
    EXPECT_EQ(right->union_all, 1);
}

TEST(Parser, NameQuotingAndFolding) {
    Parsed p("SELECT abc, \"Abc\", [Abc] FROM t");
    ASSERT_EQ(p.rc, SQL92_OK);
    auto name = [&](int i) { return p.item<ColumnName>(i)->column_name; };
    EXPECT_STREQ(name(0)->value, "ABC");
    EXPECT_EQ(name(0)->quoted, 0);
    EXPECT_STREQ(name(1)->value, "Abc");
    EXPECT_EQ(name(1)->quoted, 1);
    EXPECT_STREQ(name(2)->value, "Abc");
    // Brackets keep the case like double quotes but leave the flag at 0, so quoted == 0 does not
    // mean that the name was folded.
    EXPECT_EQ(name(2)->quoted, 0);
}

TEST(Parser, BetweenSharesItsOperand) {
    Parsed p("SELECT a FROM t WHERE x BETWEEN 1 AND 2");
    ASSERT_EQ(p.rc, SQL92_OK);
    Expression* w = p.prolog()->where;
    // No BETWEEN node exists: the condition becomes x >= 1 AND x <= 2.
    EXPECT_EQ(w->oper, BOOL_AND);
    EXPECT_EQ(w->lexpr->oper_type, OPERATOR_GTE);
    EXPECT_EQ(w->rexpr->oper_type, OPERATOR_LTE);
    // Both comparisons point to the very same operand node, not to equal copies. A change made
    // through one side shows in the other, and a walk over the tree meets it twice.
    EXPECT_EQ(w->lexpr->lexpr, w->rexpr->lexpr);
}

TEST(Parser, JoinRecords) {
    Parsed p("SELECT * FROM {oj a LEFT OUTER JOIN b ON a.x = b.x} , c NATURAL FULL JOIN d");
    ASSERT_EQ(p.rc, SQL92_OK) << p.error();
    // The comma separates two list entries, each holding its own join; the {oj ...} wrapper does
    // not add a level here.
    auto* first = static_cast<TableReference*>(ListEnumerate(p.prolog()->table_list->list, 0));
    auto* j = static_cast<QualifiedJoin*>(first->joined_table);
    ASSERT_EQ(j->type, T_QualifiedJoin);
    EXPECT_EQ(j->join_type, SQL_JOIN_LEFT);
    EXPECT_EQ(j->inner, SQL_JOIN_OUTER);
    EXPECT_NE(j->search_condition, nullptr);
    auto* second = static_cast<TableReference*>(ListEnumerate(p.prolog()->table_list->list, 1));
    auto* n = static_cast<QualifiedJoin*>(second->joined_table);
    EXPECT_EQ(n->natural, 1);
    EXPECT_EQ(n->join_type, SQL_JOIN_FULL);
}

TEST(Parser, SetDefaultAndNull) {
    Parsed p("UPDATE t SET a = DEFAULT VALUE, b = NULL");
    ASSERT_EQ(p.rc, SQL92_OK);
    auto* u = p.stmt<UpdateSearched>();
    auto* a = static_cast<SetColumnIdentifier*>(ListEnumerate(u->set_column_list->list, 0));
    auto* b = static_cast<SetColumnIdentifier*>(ListEnumerate(u->set_column_list->list, 1));
    EXPECT_EQ(a->setdefault, 1);
    EXPECT_EQ(b->setnull, 1);
    // NULL is recorded by its flag alone and leaves no expression, so setnull has to be looked at
    // before expression is followed.
    EXPECT_EQ(b->expression, nullptr);
}

// Trees the recursive walkers could not handle are refused, not crashed on.
TEST(Parser, DeepAndHugeTreesAreRefused) {
    // A flat IN list of 6000 values still runs into the depth limit, so a long list counts as
    // nesting.
    std::string chain = "SELECT a FROM t WHERE x IN (1";
    for (int i = 2; i <= 6000; i++) {
        chain += ',';
        chain += std::to_string(i);
    }
    chain += ")";
    Parsed deep(chain);
    EXPECT_EQ(deep.rc, SQL92_ERROR);
    EXPECT_EQ(deep.error(), "Parser limit exceeded (depth)");

    std::string nested(20000, '(');
    Parsed stack("SELECT " + nested + "1" + std::string(20000, ')'));
    // Nested parentheses run out of parser stack while the text is still being read, which has a
    // return code of its own. Only the start of the message is compared.
    EXPECT_EQ(stack.rc, SQL92_STACK_EXHAUSTED);
    EXPECT_EQ(stack.error().rfind("memory exhausted near ", 0), 0u) << stack.error();

    // Each BETWEEN uses its operand twice; nesting them doubles the printed
    // size at each level.
    std::string e = "a";
    // Thirty levels take only some 1100 characters of text, but doubling at each level gives 2^30,
    // over a billion, copies of the innermost operand when printed.
    for (int i = 0; i < 30; i++) e = "CASE WHEN " + e + " BETWEEN 1 AND 2 THEN 1 END";
    Parsed huge("SELECT " + e + " FROM t");
    EXPECT_EQ(huge.rc, SQL92_ERROR);
    EXPECT_EQ(huge.error(), "Parser limit exceeded (size)");
}

TEST(Parser, ErrorMessageIsCutTo255Characters) {
    std::string name(400, 'Q');
    Parsed p("SELECT " + name + "(1) FROM t");
    EXPECT_EQ(p.rc, SQL92_ERROR);
    // The name is shortened on its own, to 99 of its 400 characters; the whole message is then
    // just 130 long, well within 255.
    EXPECT_EQ(p.error(), "unknown function name " + std::string(99, 'Q') + " near ')'");
    Parsed q("SELECT a FROM t WHERE b = 'x' '" + std::string(400, 'y') + "'");
    EXPECT_EQ(q.rc, SQL92_ERROR);
    EXPECT_LE(q.error().size(), 255u);
}

}  // namespace

namespace {

// Output callback for sql92_dump: arg is the string that collects the pieces.
void append_text(const char* text, void* arg) {
    static_cast<std::string*>(arg)->append(text);
}

// The view target hands its conditions to the parse of the view's query:
// every SELECT (subqueries too) gets them, named after the select list.
TEST(Parser, ViewQualifiersJoinEveryPrologsWhere) {
    MemHandle root = cv_mem_alloc_handle(nullptr);
    PARSEHANDLE p = sql92_alloc_handle(root);
    DALCOLUMNINFO second{};
    snprintf(second.column, sizeof second.column, "Status");
    // The qualifiers hold plain pointers to these locals, which therefore stay in scope until the
    // dump is done.
    Value literal{};
    literal.type = T_Value;
    literal.data_type = VALUE_TYPE_INTEGER;
    literal.x.ival = 5;
    QueryQualifier a{};
    // Column ids count from 1 in the select list. Id 1 is "t.Total AS amount" and is printed by
    // its alias, giving AMOUNT > 5.
    a.column_id = 1;
    // The field has another enum type, so the cast relies on both enums using the same numbers for
    // an operator.
    a.operation = static_cast<CompareOp>(OPERATOR_GT);
    a.value = &literal;
    QueryQualifier b{};
    b.column_id = 2;
    // This qualifier compares with a second column instead of a value. The name is taken from the
    // column record as it stands, so it prints quoted, as "Status".
    b.column_info2 = &second;
    b.column_id2 = 3;
    b.operation = static_cast<CompareOp>(OPERATOR_EQ);
    QueryQualifier* vqq[] = {&a, &b};
    std::string sql = "SELECT t.Total AS amount, Name, 1 FROM t WHERE x = 1";
    ASSERT_EQ(sql92_parse(p, sql.data(), 2, vqq), SQL92_OK) << sql92_geterror(p);
    std::string out;
    sql92_dump(p, append_text, &out);
    // The query's own condition is kept on the left and the qualifiers are joined to it with AND,
    // so they can only narrow the result.
    EXPECT_EQ(out,
              " SELECT T.TOTAL AS AMOUNT, NAME, 1  FROM T WHERE ( ( X = 1  ) AND ( ( AMOUNT > 5  ) "
              "AND ( NAME = \"Status\" )))");
    sql92_free_handle(p);
    cv_mem_release_handle(root);
}

}  // namespace

namespace {

TEST(Parser, HandleWithoutParentAndReparse) {
    // With no parent pool given, sql92_free_handle is the only clean-up needed.
    PARSEHANDLE p = sql92_alloc_handle(nullptr);
    ASSERT_NE(p, nullptr);
    std::string a = "SELECT 1; SELECT 2";
    ASSERT_EQ(sql92_parse(p, a.data(), 0, nullptr), SQL92_OK);
    EXPECT_EQ(ListCount(p->sql_tree->list), 2);
    std::string b = "SELECT 3";
    ASSERT_EQ(sql92_parse(p, b.data(), 0, nullptr), SQL92_OK);
    // A new parse replaces the earlier tree: the count is 1, not 3.
    EXPECT_EQ(ListCount(p->sql_tree->list), 1);
    std::string c = "SELECT";
    EXPECT_EQ(sql92_parse(p, c.data(), 0, nullptr), SQL92_ERROR);
    // The text ends where more was expected, so the quoted token is empty. The handle must still
    // be freed after a failed parse.
    EXPECT_STREQ(sql92_geterror(p), "syntax error near ''");
    sql92_free_handle(p);
}

}  // namespace
