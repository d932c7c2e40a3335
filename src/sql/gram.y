/* SQL grammar: SQL-92 entry level, ODBC escape clauses and the desktop
 * extensions (TOP, IIF, #dates#, '!' qualifiers, [names], FIRST/LAST, MEMO
 * and kin). A pure LALR(1) parser: all state is in the ParseState passed in,
 * so parses on different threads never meet. Actions build the parse-tree
 * records of parsenodes.h in the parse handle's pool and perform the
 * rewrites of BETWEEN, IN lists, OVERLAPS and NOT while parsing.
 */
%define api.pure full
%define api.prefix {sql92}
%parse-param {ParseState* ps}
%lex-param {void* scanner}

%code requires {
#include "sql/parse_internal.h"
}

%code {
#include <cstdlib>
#include <cstring>
#include <string>

#include "sql/functions.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define scanner (ps->scanner)

int sql92lex(SQL92STYPE* lvalp, void* yyscanner);
static void sql92error(ParseState* ps, const char* msg) { sql92_error(ps, ps->scan_error ? ps->scan_error : msg); }

#define FAIL_IF(cond) do { if (cond) YYABORT; } while (0)
#define N(T, tag) make_node<T>(ps, tag)
#define E(x) static_cast<Expression*>(x)
#define L(x) static_cast<List*>(x)
#define ID(x) static_cast<Identifier*>(x)
#define TN(x) static_cast<TableName*>(x)
#define QS(x) static_cast<QuerySpecification*>(x)
#define QE(x) static_cast<QueryEx*>(x)
#define V(x) static_cast<Value*>(x)

static Value* null_literal(void* node) {
    if (nodeTag(node) == T_Value && static_cast<Value*>(node)->data_type == VALUE_TYPE_NULL)
        return static_cast<Value*>(node);
    return nullptr;
}
}

%union {
    char* str;
    void* node;
    int ival;
}

%token <str> _UINT APLIT BINLIT BITLIT CHARLIT HASHLIT QIDENT BIDENT DIDENT DQIDENT DBIDENT IDENT
%token CONCAT NE GTE LTE SQUOTE SPACE LEXERROR
%token ODBC_fn_esc ODBC_timestamp_esc ODBC_date_esc ODBC_time_esc ODBC_oj_esc
%token ODBC_interval_esc ODBC_escape_esc ODBC_call_esc ODBC_call_void_esc ODBC_end_esc

%token K_AA_IDENTITY K_ADD K_ALL K_ALTER K_AND K_ANY K_AS K_ASC K_AUTHORIZATION
%token K_AUTO_INCREMENT K_AUTOINCREMENT K_AUTONUMBER K_AVG K_BETWEEN K_BIGINT K_BINARY
%token K_BIT K_BIT_LENGTH K_BOTH K_BY K_BYTE K_CASCADE K_CASE K_CAST K_CHAR K_CHAR_LENGTH
%token K_CHARACTER K_CHARACTER_LENGTH K_CHECK K_COALESCE K_COLUMN K_COMMIT K_CONSTRAINT
%token K_COUNT K_COUNTER K_CREATE K_CURRENT K_CURRENT_DATE K_CURRENT_TIME
%token K_CURRENT_TIMESTAMP K_CURRENT_USER K_DATE K_DATETIME K_DAY K_DEC K_DECIMAL
%token K_DEFAULT K_DELETE K_DESC K_DISTINCT K_DOUBLE K_DROP K_ELSE K_END K_ESCAPE
%token K_EXISTS K_EXPLAIN K_FALSE K_FIRST K_FLOAT K_FOR K_FOREIGN K_FROM K_FULL K_GRANT K_GROUP
%token K_HAVING K_HOUR K_IDENTITY K_IIF K_IMAGE K_IN K_INDEX K_INNER K_INSERT K_INTEGER
%token K_INTERVAL K_INTO K_IS K_JOIN K_KEY K_LAST K_LEADING K_LEFT K_LIKE K_LONG
%token K_LONGBLOB K_LONGCHAR K_LOWER K_MAX K_MEDIUMBLOB K_MEMO K_MIDDLEINT K_MIN
%token K_MINUTE K_MONTH K_NATURAL K_NO K_NOT K_NULL K_NULLIF K_NUMERIC K_OCTET_LENGTH
%token K_OF K_ON K_OPTION K_OR K_ORDER K_OUTER K_OVERLAPS K_POSITION K_PRECISION
%token K_PRIMARY K_PRIVILEGES K_PUBLIC K_REAL K_REFERENCES K_RESTRICT K_REVOKE K_RIGHT
%token K_ROLLBACK K_SECOND K_SELECT K_SET K_SIGNED K_SMALLINT K_SOME K_SUBSTRING K_SUM
%token K_TABLE K_TEXT K_THEN K_TIME K_TIMESTAMP K_TINYBLOB K_TINYINT K_TO K_TOP
%token K_TRAILING K_TRIM K_TRUE K_UNION K_UNIQUE K_UNSIGNED K_UPDATE K_UPPER K_USER
%token K_USING K_VALUE K_VALUES K_VARBINARY K_VARCHAR K_VARYING K_VIEW K_WHEN K_WHERE
%token K_WITH K_WORK K_YEAR K_YES

/* Joins group to the left: after "a NATURAL JOIN b" another join applies to
 * the whole. */
%left K_NATURAL K_JOIN K_INNER K_LEFT K_RIGHT K_FULL

%type <node> statement query_expression query_term query_specification select_prolog
%type <node> select_list select_sublists select_sublist table_reference joined_table
%type <node> table_references table_name qualified_name identifier qualifier
%type <node> search_condition boolean_term boolean_factor boolean_primary predicate
%type <node> value_expression term factor primary literal unsigned_literal
%type <node> value_expression_list column_reference column_reference_list
%type <node> sort_specification sort_specification_list order_by_opt
%type <node> where_opt group_opt having_opt from_opt corr_opt
%type <node> join_type join_spec identifier_list column_list_opt
%type <node> insert_source insert_value_list set_clause set_clause_list
%type <node> table_element table_element_list column_definition column_constraints_opt
%type <node> column_constraints column_constraint table_constraint table_constraint_body
%type <node> data_type default_value as_definition as_definition_list
%type <node> index_column index_column_list privileges privilege_list privilege grantees
%type <node> function_call arguments set_function case_expression when_clause when_list
%type <node> else_opt trim_source pattern_value escape_value like_escape_opt
%type <node> interval_literal interval_string interval_seconds interval_qualifier
%type <node> interval_start interval_end datetime_literal proc_args_opt proc_arg_list proc_arg
%type <node> ref_columns_opt alter_elements alter_element insert_value overlaps_operand
%type <ival> comp_op set_quantifier_opt top_opt asc_desc_opt drop_behaviour_opt join_outer_opt
%type <ival> sign_opt set_function_name quantifier extract_field interval_field_name
%type <ival> on_delete_opt unique_opt key_number_opt int_sign_opt precision_opt
%start statement_list

%%

statement_list
    : statement                       { ps->ph->sql_tree = list_add(ps, ps->ph->sql_tree, $1); }
    | K_EXPLAIN statement             {
          ps->ph->explain = 1;
          ps->ph->sql_tree = list_add(ps, ps->ph->sql_tree, $2);
      }
    | statement_list ';' statement    { ps->ph->sql_tree = list_add(ps, ps->ph->sql_tree, $3); }
    ;

statement
    : query_expression order_by_opt {
          auto* s = N(SelectStmt, T_SelectStmt);
          s->query_expression = QE($1);
          s->order_by_list = L($2);
          $$ = s;
      }
    | select_prolog K_FOR K_UPDATE K_OF {
          auto* s = N(SelectForUpdate, T_SelectForUpdate);
          s->select_prolog = static_cast<SelectProlog*>($1);
          $$ = s;
      }
    | select_prolog K_FOR K_UPDATE K_OF column_reference_list {
          auto* s = N(SelectForUpdate, T_SelectForUpdate);
          s->select_prolog = static_cast<SelectProlog*>($1);
          s->column_list = L($5);
          $$ = s;
      }
    | K_INSERT K_INTO table_name insert_source {
          auto* s = N(Insert, T_Insert);
          s->table_name = TN($3);
          s->insert_source = static_cast<InsertSource*>($4);
          $$ = s;
      }
    | K_UPDATE table_name K_SET set_clause_list where_opt {
          auto* s = N(UpdateSearched, T_UpdateSearched);
          s->table_name = TN($2);
          s->set_column_list = L($4);
          s->where = E($5);
          $$ = s;
      }
    | K_UPDATE table_name K_SET set_clause_list K_WHERE K_CURRENT K_OF identifier {
          auto* s = N(UpdatePositioned, T_UpdatePositioned);
          s->table_name = TN($2);
          s->set_column_list = L($4);
          s->cursor_name = ID($8);
          $$ = s;
      }
    | K_DELETE K_FROM table_name where_opt {
          auto* s = N(DeleteSearched, T_DeleteSearched);
          s->table_name = TN($3);
          s->where = E($4);
          $$ = s;
      }
    | K_DELETE K_FROM table_name K_WHERE K_CURRENT K_OF identifier {
          auto* s = N(DeletePositioned, T_DeletePositioned);
          s->table_name = TN($3);
          s->cursor_name = ID($7);
          $$ = s;
      }
    | K_CREATE K_TABLE table_name '(' table_element_list ')' {
          auto* s = N(CreateTable, T_CreateTable);
          s->table_name = TN($3);
          s->column_list = L($5);
          $$ = s;
      }
    | K_CREATE K_TABLE table_name K_ON identifier '(' table_element_list ')' {
          auto* s = N(CreateTable, T_CreateTable);
          s->table_name = TN($3);
          s->on = ID($5);
          s->column_list = L($7);
          $$ = s;
      }
    | K_CREATE K_TABLE table_name K_ON CHARLIT '(' table_element_list ')' {
          auto* s = N(CreateTable, T_CreateTable);
          s->table_name = TN($3);
          s->file_name = MakeLiteral(SQL_LITERAL_CHARACTER, $5, ps->mem);
          s->column_list = L($7);
          $$ = s;
      }
    | K_CREATE K_TABLE table_name K_AS identifier '(' table_element_list ')' {
          auto* s = N(CreateTable, T_CreateTable);
          s->table_name = TN($3);
          s->as = ID($5);
          s->column_list = L($7);
          $$ = s;
      }
    | K_CREATE unique_opt K_INDEX table_name K_ON table_name '(' index_column_list ')' key_number_opt {
          auto* s = N(CreateIndex, T_CreateIndex);
          s->unique = $2;
          s->index_name = TN($4);
          s->table_name = TN($6);
          s->column_list = L($8);
          s->key_number = $10;
          $$ = s;
      }
    | K_CREATE K_VIEW table_name column_list_opt K_AS query_expression {
          auto* s = N(CreateView, T_CreateView);
          s->table_name = TN($3);
          s->column_list = L($4);
          s->query = QE($6);
          $$ = s;
      }
    | K_CREATE K_VIEW table_name column_list_opt K_AS query_expression K_WITH K_CHECK K_OPTION {
          auto* s = N(CreateView, T_CreateView);
          s->table_name = TN($3);
          s->column_list = L($4);
          s->query = QE($6);
          s->check_option = 1;
          $$ = s;
      }
    | K_CREATE K_USER identifier {
          auto* s = N(CreateUser, T_CreateUser);
          s->user_name = ID($3);
          $$ = s;
      }
    | K_CREATE K_USER identifier K_AUTHORIZATION identifier {
          auto* s = N(CreateUser, T_CreateUser);
          s->user_name = ID($3);
          s->password = ID($5);
          $$ = s;
      }
    | K_CREATE K_USER identifier K_IN identifier {
          auto* s = N(CreateUser, T_CreateUser);
          s->user_name = ID($3);
          s->link = ID($5);
          $$ = s;
      }
    | K_CREATE K_USER identifier K_AUTHORIZATION identifier K_IN identifier {
          auto* s = N(CreateUser, T_CreateUser);
          s->user_name = ID($3);
          s->password = ID($5);
          s->link = ID($7);
          $$ = s;
      }
    | K_DROP K_USER identifier {
          auto* s = N(DropUser, T_DropUser);
          s->user_name = ID($3);
          $$ = s;
      }
    | K_DROP K_USER identifier K_IN identifier {
          auto* s = N(DropUser, T_DropUser);
          s->user_name = ID($3);
          s->link = ID($5);
          $$ = s;
      }
    | K_DROP K_INDEX table_name K_ON table_name {
          auto* s = N(DropIndex, T_DropIndex);
          s->index_name = TN($3);
          s->table_name = TN($5);
          $$ = s;
      }
    | K_DROP K_TABLE table_name drop_behaviour_opt {
          auto* s = N(DropTable, T_DropTable);
          s->table_name = TN($3);
          s->cascade_or_restrict = $4;
          $$ = s;
      }
    | K_DROP K_VIEW table_name drop_behaviour_opt {
          auto* s = N(DropView, T_DropView);
          s->view_name = TN($3);
          s->cascade_or_restrict = $4;
          $$ = s;
      }
    | K_ALTER K_TABLE table_name K_ADD column_opt table_element {
          auto* s = N(AlterTableAdd, T_AlterTableAdd);
          s->table_name = TN($3);
          s->column_definition = list_make(ps, $6);
          $$ = s;
      }
    | K_ALTER K_TABLE table_name K_ADD column_opt '(' alter_elements ')' {
          auto* s = N(AlterTableAdd, T_AlterTableAdd);
          s->table_name = TN($3);
          s->column_definition = L($7);
          $$ = s;
      }
    | K_ALTER K_TABLE table_name K_DROP column_opt identifier drop_behaviour_opt {
          auto* s = N(AlterTableDrop, T_AlterTableDrop);
          s->table_name = TN($3);
          s->column_name = ID($6);
          s->cascade_or_restrict = $7;
          $$ = s;
      }
    | K_GRANT privileges K_ON table_opt table_name K_TO grantees {
          auto* s = N(Grant, T_Grant);
          s->privileges = L($2);
          s->table_name = TN($5);
          s->user_list = L($7);
          $$ = s;
      }
    | K_GRANT privileges K_ON table_opt table_name K_TO grantees K_WITH K_GRANT K_OPTION {
          auto* s = N(Grant, T_Grant);
          s->privileges = L($2);
          s->table_name = TN($5);
          s->user_list = L($7);
          s->grant_option = 1;
          $$ = s;
      }
    | K_REVOKE privileges K_ON table_opt table_name K_FROM grantees drop_behaviour_opt {
          auto* s = N(Revoke, T_Revoke);
          s->privileges = L($2);
          s->table_name = TN($5);
          s->user_list = L($7);
          s->cascade_or_restrict = $8;
          $$ = s;
      }
    | ODBC_call_void_esc table_name proc_args_opt ODBC_end_esc {
          auto* s = N(Procedure, T_Procedure);
          s->name = TN($2);
          s->param = L($3);
          s->isvoid = 1;
          $$ = s;
      }
    | ODBC_call_esc { ps->ph->save_param = ps->ph->param_count++; }
      table_name proc_args_opt ODBC_end_esc {
          auto* s = N(Procedure, T_Procedure);
          s->name = TN($3);
          s->param = L($4);
          s->return_val = MakeDynamic(ps->ph->save_param, ps->mem);
          $$ = s;
      }
    | K_COMMIT work_opt      { $$ = N(Commit, T_Commit); }
    | K_ROLLBACK work_opt    { $$ = N(Rollback, T_Rollback); }
    ;

work_opt : %empty | K_WORK ;
column_opt : %empty | K_COLUMN ;
table_opt : %empty | K_TABLE ;

unique_opt
    : %empty   { $$ = 0; }
    | K_UNIQUE      { $$ = 1; }
    ;

key_number_opt
    : %empty                    { $$ = 0; }
    | K_ON K_KEY '(' _UINT ')'       { $$ = ConvertToInteger($4); }
    ;

drop_behaviour_opt
    : %empty   { $$ = 0; }
    | K_CASCADE     { $$ = SQL_ACTION_CASCADE; }
    | K_RESTRICT    { $$ = SQL_ACTION_RESTRICT; }
    ;

proc_args_opt
    : %empty               { $$ = nullptr; }
    | '(' proc_arg_list ')'     {
          List* l = L($2);
          /* "()" is a call without arguments. */
          if (ListCount(l->list) == 1 && !ListData(ListFirst(l->list))) l = nullptr;
          $$ = l;
      }
    ;

proc_arg_list
    : proc_arg                      { $$ = list_make(ps, $1); }
    | proc_arg_list ',' proc_arg    { $$ = list_add(ps, L($1), $3); }
    ;

proc_arg
    : %empty          { $$ = nullptr; }
    | value_expression     { $$ = $1; }
    ;

privileges
    : K_ALL                   { $$ = nullptr; }
    | K_ALL K_PRIVILEGES      { $$ = nullptr; }
    | privilege_list          { $$ = $1; }
    ;

privilege_list
    : privilege                       { $$ = list_make(ps, $1); }
    | privilege_list ',' privilege    { $$ = list_add(ps, L($1), $3); }
    ;

privilege
    : K_DELETE   { auto* p = N(Privilege, T_Privilege); p->priv = SQL_PRIVILEGE_DELETE; $$ = p; }
    | K_INSERT   { auto* p = N(Privilege, T_Privilege); p->priv = SQL_PRIVILEGE_INSERT; $$ = p; }
    | K_SELECT   { auto* p = N(Privilege, T_Privilege); p->priv = SQL_PRIVILEGE_SELECT; $$ = p; }
    | K_UPDATE column_list_opt {
          auto* p = N(Privilege, T_Privilege);
          p->priv = SQL_PRIVILEGE_UPDATE;
          p->column_name_list = L($2);
          $$ = p;
      }
    | K_REFERENCES column_list_opt {
          auto* p = N(Privilege, T_Privilege);
          p->priv = SQL_PRIVILEGE_REFERENCES;
          p->column_name_list = L($2);
          $$ = p;
      }
    ;

grantees
    : K_PUBLIC           { $$ = nullptr; }
    | identifier_list    { $$ = $1; }
    ;

identifier_list
    : identifier                        { $$ = list_make(ps, $1); }
    | identifier_list ',' identifier    { $$ = list_add(ps, L($1), $3); }
    ;

column_list_opt
    : %empty                 { $$ = nullptr; }
    | '(' identifier_list ')'     { $$ = $2; }
    ;

/* ---- INSERT, UPDATE ---- */

insert_source
    : K_DEFAULT K_VALUES {
          auto* s = N(InsertSource, T_InsertSource);
          s->default_values = 1;
          $$ = s;
      }
    | column_list_opt query_specification {
          auto* s = N(InsertSource, T_InsertSource);
          s->column_list = L($1);
          s->qspec = QS($2);
          $$ = s;
      }
    | column_list_opt K_VALUES '(' insert_value_list ')' {
          auto* s = N(InsertSource, T_InsertSource);
          s->column_list = L($1);
          s->row_list = L($4);
          $$ = s;
      }
    ;

insert_value_list
    : insert_value                          { $$ = list_make(ps, $1); }
    | insert_value_list ',' insert_value    { $$ = list_add(ps, L($1), $3); }
    ;

insert_value
    : value_expression {
          if (null_literal($1)) {
              auto* c = N(ColumnSpec, T_ColumnSpec);
              c->spec_type = SQL_CS_NULL;
              $$ = c;
          } else {
              $$ = $1;
          }
      }
    | K_DEFAULT {
          auto* c = N(ColumnSpec, T_ColumnSpec);
          c->spec_type = SQL_CS_DEFAULT;
          $$ = c;
      }
    ;

set_clause_list
    : set_clause                        { $$ = list_make(ps, $1); }
    | set_clause_list ',' set_clause    { $$ = list_add(ps, L($1), $3); }
    ;

set_clause
    : identifier '=' '(' query_specification ')' {
          auto* s = N(SetColumnIdentifier, T_SetColumnIdentifier);
          s->name = ID($1);
          s->sub_query = QS($4);
          $$ = s;
      }
    | identifier '=' value_expression {
          auto* s = N(SetColumnIdentifier, T_SetColumnIdentifier);
          s->name = ID($1);
          if (null_literal($3))
              s->setnull = 1;
          else
              s->expression = E($3);
          $$ = s;
      }
    | identifier '=' K_DEFAULT K_VALUE {
          auto* s = N(SetColumnIdentifier, T_SetColumnIdentifier);
          s->name = ID($1);
          s->setdefault = 1;
          $$ = s;
      }
    ;

/* ---- Definitions ---- */

/* Each added column is a ColumnElement, as in CREATE TABLE. */
alter_elements
    : alter_element                       { $$ = list_make(ps, $1); }
    | alter_elements ',' alter_element    { $$ = list_add(ps, L($1), $3); }
    ;

alter_element
    : column_definition {
          auto* e = N(ColumnElement, T_ColumnElement);
          e->column_definition = static_cast<ColumnDefinition*>($1);
          $$ = e;
      }
    ;

table_element_list
    : table_element                           { $$ = list_make(ps, $1); }
    | table_element_list ',' table_element    { $$ = list_add(ps, L($1), $3); }
    ;

table_element
    : column_definition {
          auto* e = N(ColumnElement, T_ColumnElement);
          e->column_definition = static_cast<ColumnDefinition*>($1);
          $$ = e;
      }
    | table_constraint {
          auto* e = N(ColumnElement, T_ColumnElement);
          e->table_constraint = static_cast<TableConstraint*>($1);
          $$ = e;
      }
    ;

column_definition
    : identifier data_type column_constraints_opt {
          auto* d = N(ColumnDefinition, T_ColumnDefinition);
          d->column_name = ID($1);
          d->data_type = static_cast<DataType*>($2);
          d->column_constraint_list = L($3);
          $$ = d;
      }
    ;

column_constraints_opt
    : %empty           { $$ = nullptr; }
    | column_constraints    { $$ = $1; }
    ;

column_constraints
    : column_constraint                       { $$ = list_make(ps, $1); }
    | column_constraints column_constraint    { $$ = list_add(ps, L($1), $2); }
    ;

column_constraint
    : K_CHECK '(' search_condition ')' {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_CHECK;
          c->search_condition = E($3);
          $$ = c;
      }
    | autoinc_word {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AUTOINC;
          c->auto_inc = 1;
          $$ = c;
      }
    | autoinc_word '(' _UINT ')' {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AUTOINC;
          c->auto_start = ConvertToInteger($3);
          c->auto_inc = 1;
          $$ = c;
      }
    | autoinc_word '(' _UINT ',' _UINT ')' {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AUTOINC;
          c->auto_start = ConvertToInteger($3);
          c->auto_inc = ConvertToInteger($5);
          $$ = c;
      }
    | K_NOT K_NULL {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_NOT_NULL;
          $$ = c;
      }
    | K_NULL {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_NULLABLE;
          $$ = c;
      }
    | K_PRIMARY K_KEY key_number_opt {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_PRIMARY;
          c->key_number = $3;
          $$ = c;
      }
    | K_REFERENCES table_name {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_REFERENCES;
          c->table_name = TN($2);
          $$ = c;
      }
    | K_REFERENCES table_name '(' identifier ')' {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_REFERENCES;
          c->table_name = TN($2);
          c->column_name = ID($4);
          $$ = c;
      }
    | K_UNIQUE {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_UNIQUE;
          $$ = c;
      }
    | K_DEFAULT default_value {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_DEFAULT;
          c->default_value = V($2);
          $$ = c;
      }
    | K_AS identifier {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AS;
          c->as_definition = ID($2);
          $$ = c;
      }
    | K_AS identifier '(' as_definition_list ')' {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AS;
          c->as_definition = ID($2);
          c->as_definition_list = L($4);
          $$ = c;
      }
    | K_AS CHARLIT {
          auto* c = N(ColConstDef, T_ColConstDef);
          c->constraint_type = SQL_CONSTRAINT_AS;
          c->column_string = MakeLiteral(SQL_LITERAL_CHARACTER, $2, ps->mem);
          $$ = c;
      }
    ;

autoinc_word : K_AUTO_INCREMENT | K_AUTONUMBER | K_IDENTITY ;

default_value
    : K_NULL                     { $$ = MakeNull(ps->mem); }
    | unsigned_literal           { $$ = $1; }
    | '+' unsigned_literal       { $$ = $2; }
    | '-' unsigned_literal       { $$ = make_op(ps, EXPR_OP, OPERATOR_UMINUS, nullptr, $2); }
    ;

as_definition_list
    : as_definition                           { $$ = list_make(ps, $1); }
    | as_definition_list ',' as_definition    { $$ = list_add(ps, L($1), $3); }
    ;

as_definition
    : identifier '=' value_expression {
          auto* d = N(DataDefinition, T_DataDefinition);
          d->value = ID($1);
          d->expr = E($3);
          $$ = d;
      }
    | value_expression {
          auto* d = N(DataDefinition, T_DataDefinition);
          d->expr = E($1);
          $$ = d;
      }
    ;

table_constraint
    : table_constraint_body                           { $$ = $1; }
    | K_CONSTRAINT identifier table_constraint_body   { $$ = $3; }
    ;

table_constraint_body
    : K_UNIQUE '(' identifier_list ')' {
          auto* c = N(TableConstraint, T_TableConstraint);
          c->constraint_type = SQL_CONSTRAINT_UNIQUE;
          c->column_list = L($3);
          $$ = c;
      }
    | K_PRIMARY K_KEY '(' identifier_list ')' key_number_opt {
          auto* c = N(TableConstraint, T_TableConstraint);
          c->constraint_type = SQL_CONSTRAINT_PRIMARY;
          c->column_list = L($4);
          c->key_number = $6;
          $$ = c;
      }
    | K_CHECK '(' search_condition ')' {
          auto* c = N(TableConstraint, T_TableConstraint);
          c->constraint_type = SQL_CONSTRAINT_CHECK;
          c->search_condition = E($3);
          $$ = c;
      }
    | K_FOREIGN K_KEY '(' identifier_list ')' K_REFERENCES table_name ref_columns_opt on_delete_opt {
          auto* c = N(TableConstraint, T_TableConstraint);
          c->constraint_type = SQL_CONSTRAINT_FOREIGN;
          c->column_list = L($4);
          c->table_name = TN($7);
          c->refered_column_list = L($8);
          c->on_delete = $9;
          $$ = c;
      }
    ;

ref_columns_opt
    : %empty                 { $$ = nullptr; }
    | '(' identifier_list ')'     { $$ = $2; }
    ;

on_delete_opt
    : %empty                          { $$ = SQL_ON_DELETE_NO_ACTION; }
    | K_ON K_DELETE K_NO identifier        { $$ = SQL_ON_DELETE_NO_ACTION; }
    | K_ON K_DELETE K_CASCADE              { $$ = SQL_ON_DELETE_CASCADE; }
    | K_ON K_DELETE K_SET K_NULL           { $$ = SQL_ON_DELETE_SET_NULL; }
    | K_ON K_DELETE K_SET K_DEFAULT        { $$ = SQL_ON_DELETE_SET_DEFAULT; }
    ;

index_column_list
    : index_column                          { $$ = list_make(ps, $1); }
    | index_column_list ',' index_column    { $$ = list_add(ps, L($1), $3); }
    ;

index_column
    : identifier asc_desc_opt {
          auto* c = N(IndexColDef, T_IndexColDef);
          c->column_name = ID($1);
          c->direction = $2;
          $$ = c;
      }
    ;

asc_desc_opt
    : %empty   { $$ = 0; }
    | K_ASC         { $$ = SQL_ASCENDING; }
    | K_DESC        { $$ = SQL_DESCENDING; }
    ;

/* ---- Data types ---- */

int_sign_opt
    : %empty   { $$ = 1; }
    | K_SIGNED      { $$ = 1; }
    | K_UNSIGNED    { $$ = 0; }
    ;

precision_opt
    : %empty        { $$ = 0; }
    | '(' _UINT ')'      { $$ = ConvertToInteger($2); }
    ;

data_type
    : K_CHAR precision_opt                          { $$ = make_datatype(ps, SQL_CHAR, $2); }
    | K_CHARACTER precision_opt                     { $$ = make_datatype(ps, SQL_CHAR, $2); }
    | K_CHARACTER K_VARYING '(' _UINT ')'           { $$ = make_datatype(ps, SQL_VARCHAR, ConvertToInteger($4)); }
    | K_CHAR K_VARYING '(' _UINT ')'                { $$ = make_datatype(ps, SQL_VARCHAR, ConvertToInteger($4)); }
    | K_VARCHAR '(' _UINT ')'                       { $$ = make_datatype(ps, SQL_VARCHAR, ConvertToInteger($3)); }
    | K_TEXT '(' _UINT ')'                          { $$ = make_datatype(ps, SQL_VARCHAR, ConvertToInteger($3)); }
    | K_LONG K_VARCHAR                              { $$ = make_datatype(ps, SQL_LONGVARCHAR, 0); }
    | K_TEXT                                        { $$ = make_datatype(ps, SQL_LONGVARCHAR, 0); }
    | K_MEMO                                        { $$ = make_datatype(ps, SQL_LONGVARCHAR, 0); }
    | K_LONGCHAR                                    { $$ = make_datatype(ps, SQL_LONGVARCHAR, 0); }
    | decimal_word {
          $$ = make_datatype(ps, SQL_DECIMAL, 0);
      }
    | decimal_word '(' _UINT ')' {
          DataType* d = make_datatype(ps, SQL_DECIMAL, 0);
          d->precision_scale = N(PrecisionScale, T_PrecisionScale);
          d->precision_scale->precision = ConvertToInteger($3);
          $$ = d;
      }
    | decimal_word '(' _UINT ',' _UINT ')' {
          DataType* d = make_datatype(ps, SQL_DECIMAL, 0);
          d->precision_scale = N(PrecisionScale, T_PrecisionScale);
          d->precision_scale->precision = ConvertToInteger($3);
          d->precision_scale->scale = ConvertToInteger($5);
          $$ = d;
      }
    | K_NUMERIC                                     { $$ = make_datatype(ps, SQL_NUMERIC, 0); }
    | K_NUMERIC '(' _UINT ')' {
          DataType* d = make_datatype(ps, SQL_NUMERIC, 0);
          d->precision_scale = N(PrecisionScale, T_PrecisionScale);
          d->precision_scale->precision = ConvertToInteger($3);
          $$ = d;
      }
    | K_NUMERIC '(' _UINT ',' _UINT ')' {
          DataType* d = make_datatype(ps, SQL_NUMERIC, 0);
          d->precision_scale = N(PrecisionScale, T_PrecisionScale);
          d->precision_scale->precision = ConvertToInteger($3);
          d->precision_scale->scale = ConvertToInteger($5);
          $$ = d;
      }
    | K_SMALLINT int_sign_opt     { DataType* d = make_datatype(ps, SQL_SMALLINT, 0); d->sign = $2; $$ = d; }
    | K_MIDDLEINT int_sign_opt    { DataType* d = make_datatype(ps, SQL_SMALLINT, 0); d->sign = $2; $$ = d; }
    | K_INTEGER int_sign_opt      { DataType* d = make_datatype(ps, SQL_INTEGER, 0); d->sign = $2; $$ = d; }
    | K_AUTOINCREMENT int_sign_opt {
          DataType* d = make_datatype(ps, SQL_INTEGER, 0);
          d->sign = $2;
          d->autonumber = 1;
          $$ = d;
      }
    | K_COUNTER {
          DataType* d = make_datatype(ps, SQL_INTEGER, 0);
          d->autonumber = 1;
          $$ = d;
      }
    | K_TINYINT int_sign_opt      { DataType* d = make_datatype(ps, SQL_TINYINT, 0); d->sign = $2; $$ = d; }
    | K_BYTE int_sign_opt         { DataType* d = make_datatype(ps, SQL_TINYINT, 0); d->sign = $2; $$ = d; }
    | K_BIGINT int_sign_opt       { DataType* d = make_datatype(ps, SQL_BIGINT, 0); d->sign = $2; $$ = d; }
    | K_REAL                      { $$ = make_datatype(ps, SQL_REAL, 0); }
    | K_FLOAT precision_opt       { $$ = make_datatype(ps, SQL_FLOAT, $2); }
    | K_DOUBLE                    { $$ = make_datatype(ps, SQL_DOUBLE, 0); }
    | K_DOUBLE K_PRECISION        { $$ = make_datatype(ps, SQL_DOUBLE, 0); }
    | K_BIT                       { $$ = make_datatype(ps, SQL_BIT, 0); }
    | K_BINARY '(' _UINT ')'      { $$ = make_datatype(ps, SQL_BINARY, ConvertToInteger($3)); }
    | K_VARBINARY '(' _UINT ')'   { $$ = make_datatype(ps, SQL_VARBINARY, ConvertToInteger($3)); }
    | K_LONG K_VARBINARY          { $$ = make_datatype(ps, SQL_LONGVARBINARY, 0); }
    | K_TINYBLOB                  { $$ = make_datatype(ps, SQL_LONGVARBINARY, 0); }
    | K_MEDIUMBLOB                { $$ = make_datatype(ps, SQL_LONGVARBINARY, 0); }
    | K_LONGBLOB                  { $$ = make_datatype(ps, SQL_LONGVARBINARY, 0); }
    | K_IMAGE                     { $$ = make_datatype(ps, SQL_LONGVARBINARY, 0); }
    | K_DATE                      { $$ = make_datatype(ps, SQL_TYPE_DATE, 0); }
    | K_TIME precision_opt        { $$ = make_datatype(ps, SQL_TYPE_TIME, $2); }
    | K_TIMESTAMP precision_opt   { $$ = make_datatype(ps, SQL_TYPE_TIMESTAMP, $2); }
    | K_DATETIME                  { $$ = make_datatype(ps, SQL_TYPE_TIMESTAMP, 0); }
    | K_INTERVAL interval_qualifier {
          DataType* d = interval_datatype(ps, static_cast<IntervalQualifier*>($2));
          FAIL_IF(!d);
          $$ = d;
      }
    ;

decimal_word : K_DECIMAL | K_DEC ;

/* ---- Queries ---- */

query_expression
    : query_term                                  { $$ = $1; }
    | query_term K_UNION query_expression {
          auto* q = N(QueryEx, T_QueryEx);
          q->left_union = QE($1);
          q->right_union = QE($3);
          $$ = q;
      }
    | query_term K_UNION K_ALL query_expression {
          auto* q = N(QueryEx, T_QueryEx);
          q->left_union = QE($1);
          q->right_union = QE($4);
          q->union_all = 1;
          $$ = q;
      }
    ;

query_term
    : query_specification {
          auto* q = N(QueryEx, T_QueryEx);
          q->qspec = QS($1);
          $$ = q;
      }
    | '(' query_expression ')'    { $$ = $2; }
    ;

query_specification
    : select_prolog group_opt having_opt {
          auto* q = N(QuerySpecification, T_QuerySpecification);
          q->prolog = static_cast<SelectProlog*>($1);
          q->group = L($2);
          q->having = E($3);
          $$ = q;
      }
    ;

select_prolog
    : K_SELECT set_quantifier_opt top_opt select_list from_opt {
          auto* p = static_cast<SelectProlog*>($5);
          if (!p) p = N(SelectProlog, T_SelectProlog);
          p->all_distinct = $2;
          p->max_rows = $3;
          p->select_list = L($4);
          $$ = p;
      }
    ;

set_quantifier_opt
    : %empty   { $$ = 0; }
    | K_ALL         { $$ = SQL_ALL; }
    | K_DISTINCT    { $$ = SQL_DISTINCT; }
    ;

top_opt
    : %empty     { $$ = 0; }
    | K_TOP _UINT     { $$ = ConvertToInteger($2); }
    ;

select_list
    : '*'                 { $$ = nullptr; }
    | select_sublists     { $$ = $1; }
    ;

select_sublists
    : sublist_start select_sublist                         { $$ = list_make(ps, $2); }
    | select_sublists ',' sublist_start select_sublist     { $$ = list_add(ps, L($1), $4); }
    ;

sublist_start
    : %empty { ps->allow_wildcard = 1; ps->pending_wildcard = nullptr; }
    ;

select_sublist
    : value_expression {
          auto* s = N(SelectSublist, T_SelectSublist);
          s->expr = E($1);
          FAIL_IF(!finish_select_sublist(ps, s));
          $$ = s;
      }
    | value_expression as_opt identifier {
          auto* s = N(SelectSublist, T_SelectSublist);
          s->expr = E($1);
          s->correlation = ID($3);
          FAIL_IF(!finish_select_sublist(ps, s));
          $$ = s;
      }
    ;

as_opt : %empty | K_AS ;

from_opt
    : %empty                          { $$ = nullptr; }
    | K_FROM table_references where_opt {
          auto* p = N(SelectProlog, T_SelectProlog);
          p->table_list = L($2);
          p->where = E($3);
          $$ = p;
      }
    ;

where_opt
    : %empty                  { $$ = nullptr; }
    | K_WHERE search_condition     { $$ = $2; }
    ;

group_opt
    : %empty                              { $$ = nullptr; }
    | K_GROUP K_BY value_expression_list       { $$ = $3; }
    ;

having_opt
    : %empty                  { $$ = nullptr; }
    | K_HAVING search_condition    { $$ = $2; }
    ;

order_by_opt
    : %empty                                  { $$ = nullptr; }
    | K_ORDER K_BY sort_specification_list         { $$ = $3; }
    ;

sort_specification_list
    : sort_specification                                 { $$ = list_make(ps, $1); }
    | sort_specification_list ',' sort_specification     { $$ = list_add(ps, L($1), $3); }
    ;

sort_specification
    : value_expression asc_desc_opt {
          auto* s = N(SortSpecification, T_SortSpecification);
          s->expr = E($1);
          s->direction = $2;
          $$ = s;
      }
    ;

table_references
    : table_reference                          { $$ = list_make(ps, $1); }
    | table_references ',' table_reference     { $$ = list_add(ps, L($1), $3); }
    ;

table_reference
    : table_name corr_opt {
          auto* t = N(TableReference, T_TableReference);
          t->name = TN($1);
          t->correlation_name = ID($2);
          $$ = t;
      }
    | '(' query_specification ')' corr_opt {
          auto* t = N(TableReference, T_TableReference);
          t->sub_query = QS($2);
          t->correlation_name = ID($4);
          if (t->correlation_name) t->sub_query->alias = t->correlation_name;
          $$ = t;
      }
    | joined_table {
          auto* t = N(TableReference, T_TableReference);
          t->joined_table = $1;
          $$ = t;
      }
    ;

corr_opt
    : %empty            { $$ = nullptr; }
    | as_opt identifier      { $$ = $2; }
    ;

joined_table
    : table_reference K_NATURAL join_type table_reference {
          auto* j = static_cast<QualifiedJoin*>($3);
          j->table_reference = static_cast<TableReference*>($1);
          j->natural = 1;
          j->joined_table_reference = static_cast<TableReference*>($4);
          $$ = j;
      }
    | table_reference join_type table_reference join_spec {
          auto* j = static_cast<QualifiedJoin*>($2);
          auto* spec = static_cast<JoinSpecification*>($4);
          j->table_reference = static_cast<TableReference*>($1);
          j->joined_table_reference = static_cast<TableReference*>($3);
          j->search_condition = spec->search_condition;
          j->column_list = spec->column_list;
          $$ = j;
      }
    | '(' joined_table ')'                      { $$ = $2; }
    | ODBC_oj_esc joined_table ODBC_end_esc     { $$ = $2; }
    ;

join_type
    : K_JOIN {
          auto* j = N(QualifiedJoin, T_QualifiedJoin);
          j->join_type = SQL_JOIN_LEFT;
          j->inner = SQL_JOIN_INNER;
          $$ = j;
      }
    | K_INNER K_JOIN {
          auto* j = N(QualifiedJoin, T_QualifiedJoin);
          j->join_type = SQL_JOIN_LEFT;
          j->inner = SQL_JOIN_INNER;
          $$ = j;
      }
    | K_LEFT join_outer_opt K_JOIN {
          auto* j = N(QualifiedJoin, T_QualifiedJoin);
          j->join_type = SQL_JOIN_LEFT;
          j->inner = SQL_JOIN_OUTER;
          $$ = j;
      }
    | K_RIGHT join_outer_opt K_JOIN {
          auto* j = N(QualifiedJoin, T_QualifiedJoin);
          j->join_type = SQL_JOIN_RIGHT;
          j->inner = SQL_JOIN_OUTER;
          $$ = j;
      }
    | K_FULL join_outer_opt K_JOIN {
          auto* j = N(QualifiedJoin, T_QualifiedJoin);
          j->join_type = SQL_JOIN_FULL;
          j->inner = SQL_JOIN_OUTER;
          $$ = j;
      }
    ;

join_outer_opt : %empty { $$ = 0; } | K_OUTER { $$ = 1; } ;

join_spec
    : K_ON search_condition {
          auto* s = N(JoinSpecification, T_JoinSpecification);
          s->search_condition = E($2);
          $$ = s;
      }
    | K_USING '(' identifier_list ')' {
          auto* s = N(JoinSpecification, T_JoinSpecification);
          s->column_list = L($3);
          $$ = s;
      }
    ;

/* ---- Search conditions ---- */

search_condition
    : boolean_term                          { $$ = $1; }
    | boolean_term K_OR search_condition    { $$ = make_op(ps, BOOL_OR, 0, $1, $3); }
    ;

boolean_term
    : boolean_factor                        { $$ = $1; }
    | boolean_factor K_AND boolean_term     { $$ = make_op(ps, BOOL_AND, 0, $1, $3); }
    ;

boolean_factor
    : boolean_primary            { $$ = $1; }
    | K_NOT boolean_primary      { $$ = negate_condition(ps, $2); }
    ;

boolean_primary
    : predicate                     { $$ = $1; }
    | '(' search_condition ')'      { $$ = $2; }
    ;

comp_op
    : '='    { $$ = OPERATOR_EQ; }
    | '<'    { $$ = OPERATOR_LT; }
    | '>'    { $$ = OPERATOR_GT; }
    | LTE    { $$ = OPERATOR_LTE; }
    | GTE    { $$ = OPERATOR_GTE; }
    | NE     { $$ = OPERATOR_NE; }
    ;

predicate
    : value_expression comp_op value_expression {
          $$ = make_op(ps, EXPR_OP, $2, $1, $3);
      }
    | value_expression comp_op '(' query_specification ')' {
          $$ = make_op(ps, EXPR_OP, $2, $1, $4);
      }
    | value_expression comp_op quantifier '(' query_specification ')' {
          auto* q = N(QuantifiedPredicate, T_QuantifiedPredicate);
          q->expr = E($1);
          q->oper = $2;
          q->all_any_some = $3;
          q->sub_query = QS($5);
          $$ = q;
      }
    | value_expression K_BETWEEN value_expression K_AND value_expression {
          $$ = make_between(ps, $1, $3, $5, 0);
      }
    | value_expression K_NOT K_BETWEEN value_expression K_AND value_expression {
          $$ = make_between(ps, $1, $4, $6, 1);
      }
    | value_expression K_IN '(' value_expression_list ')' {
          $$ = make_in_list(ps, $1, L($4), 0);
      }
    | value_expression K_NOT K_IN '(' value_expression_list ')' {
          $$ = make_in_list(ps, $1, L($5), 1);
      }
    | value_expression K_IN '(' query_specification ')' {
          auto* p = N(InPredicate, T_InPredicate);
          p->expr = E($1);
          p->sub_query = QS($4);
          $$ = p;
      }
    | value_expression K_NOT K_IN '(' query_specification ')' {
          auto* p = N(InPredicate, T_InPredicate);
          p->expr = E($1);
          p->notin = 1;
          p->sub_query = QS($5);
          $$ = p;
      }
    | value_expression K_LIKE pattern_value like_escape_opt {
          auto* p = N(LikePredicate, T_LikePredicate);
          p->expr = E($1);
          p->pattern_value = V($3);
          p->escape_char = V($4);
          $$ = p;
      }
    | value_expression K_NOT K_LIKE pattern_value like_escape_opt {
          auto* p = N(LikePredicate, T_LikePredicate);
          p->expr = E($1);
          p->isnot = 1;
          p->pattern_value = V($4);
          p->escape_char = V($5);
          $$ = p;
      }
    | value_expression K_IS K_NULL {
          auto* p = N(NullPredicate, T_NullPredicate);
          p->expr = E($1);
          $$ = p;
      }
    | value_expression K_IS K_NOT K_NULL {
          auto* p = N(NullPredicate, T_NullPredicate);
          p->expr = E($1);
          p->isnot = 1;
          $$ = p;
      }
    | K_EXISTS '(' query_specification ')' {
          auto* p = N(ExistsPredicate, T_ExistsPredicate);
          p->sub_query = QS($3);
          $$ = p;
      }
    | overlaps_operand K_OVERLAPS overlaps_operand {
          Expression* e = make_overlaps(ps, L($1), L($3));
          FAIL_IF(!e);
          $$ = e;
      }
    ;

overlaps_operand
    : value_expression    { $$ = list_make(ps, $1); }
    | '(' value_expression ',' value_expression_list ')' {
          List* l = list_make(ps, $2);
          for (ListCell* c = ListFirst(L($4)->list); c; c = ListNext(c)) l = list_add(ps, l, ListData(c));
          $$ = l;
      }
    ;

quantifier
    : K_ALL     { $$ = SQL_QUANTIFIED_ALL; }
    | K_ANY     { $$ = SQL_QUANTIFIED_ANY; }
    | K_SOME    { $$ = SQL_QUANTIFIED_SOME; }
    ;

pattern_value
    : CHARLIT    { $$ = MakeLiteral(SQL_LITERAL_CHARACTER, $1, ps->mem); }
    | '?'        { $$ = make_marker(ps); }
    | K_USER     { $$ = MakeLiteral(SQL_LITERAL_USER, "", ps->mem); }
    ;

like_escape_opt
    : %empty                               { $$ = nullptr; }
    | K_ESCAPE escape_value                     { $$ = $2; }
    | ODBC_escape_esc CHARLIT ODBC_end_esc      { $$ = MakeLiteral(SQL_LITERAL_CHARACTER, $2, ps->mem); }
    ;

escape_value
    : CHARLIT    { $$ = MakeLiteral(SQL_LITERAL_CHARACTER, $1, ps->mem); }
    | '?'        { $$ = make_marker(ps); }
    | K_USER     { $$ = MakeLiteral(SQL_LITERAL_USER, "", ps->mem); }
    ;

/* ---- Value expressions ---- */

value_expression_list
    : value_expression                              { $$ = list_make(ps, $1); }
    | value_expression_list ',' value_expression    { $$ = list_add(ps, L($1), $3); }
    ;

value_expression
    : term                               { $$ = $1; }
    | value_expression '+' term          { $$ = make_op(ps, EXPR_OP, OPERATOR_PLUS, $1, $3); }
    | value_expression '-' term          { $$ = make_op(ps, EXPR_OP, OPERATOR_MINUS, $1, $3); }
    | value_expression CONCAT term       { $$ = make_op(ps, EXPR_OP, OPERATOR_CONCAT, $1, $3); }
    ;

term
    : factor                 { $$ = $1; }
    | term '*' factor        { $$ = make_op(ps, EXPR_OP, OPERATOR_MULT, $1, $3); }
    | term '/' factor        { $$ = make_op(ps, EXPR_OP, OPERATOR_DIV, $1, $3); }
    ;

factor
    : primary                { $$ = $1; }
    | '+' primary            { $$ = $2; }
    | '-' primary            { $$ = make_op(ps, EXPR_OP, OPERATOR_UMINUS, nullptr, $2); }
    ;

primary
    : column_reference                  { $$ = $1; }
    | '?'                               { $$ = make_marker(ps); }
    | literal                           { $$ = $1; }
    | function_call                     { $$ = $1; }
    | set_function                      { $$ = $1; }
    | case_expression                   { $$ = $1; }
    | '(' value_expression ')'          { $$ = $2; }
    | K_CAST '(' value_expression K_AS data_type ')' {
          auto* c = N(CastExpression, T_CastExpression);
          c->expr = null_literal($3) ? nullptr : E($3);
          c->data_type = static_cast<DataType*>($5);
          $$ = c;
      }
    | K_NULLIF '(' value_expression ',' value_expression ')' {
          auto* n = N(NullIfExpression, T_NullIfExpression);
          n->v1 = E($3);
          n->v2 = E($5);
          $$ = n;
      }
    | K_COALESCE '(' value_expression_list ')' {
          auto* c = N(CoalesceExpression, T_CoalesceExpression);
          c->expression_list = L($3);
          $$ = c;
      }
    | K_IIF '(' search_condition ',' value_expression ',' value_expression ')' {
          $$ = make_iif(ps, $3, $5, $7, 0);
      }
    | K_IIF '(' value_expression ',' value_expression ',' value_expression ')' {
          $$ = make_iif(ps, $3, $5, $7, 1);
      }
    ;

case_expression
    : K_CASE when_list else_opt K_END {
          auto* c = N(CaseExpression, T_CaseExpression);
          c->when_list = L($2);
          c->else_clause = E($3);
          $$ = c;
      }
    | K_CASE value_expression when_list else_opt K_END {
          auto* c = N(CaseExpression, T_CaseExpression);
          c->operand = E($2);
          c->when_list = L($3);
          c->else_clause = E($4);
          $$ = c;
      }
    ;

when_list
    : when_clause                { $$ = list_make(ps, $1); }
    | when_list when_clause      { $$ = list_add(ps, L($1), $2); }
    ;

when_clause
    : K_WHEN search_condition K_THEN value_expression {
          auto* w = N(WhenClause, T_WhenClause);
          w->operand = E($2);
          w->result = E($4);
          $$ = w;
      }
    | K_WHEN value_expression K_THEN value_expression {
          auto* w = N(WhenClause, T_WhenClause);
          w->operand = E($2);
          w->result = E($4);
          $$ = w;
      }
    ;

else_opt
    : %empty                   { $$ = nullptr; }
    | K_ELSE value_expression       { $$ = $2; }
    ;

set_function
    : set_function_name '(' '*' ')' {
          if ($1 != SQL_SET_FUNC_COUNT) {
              sql92_error(ps, "syntax error");
              YYABORT;
          }
          auto* f = N(SetFunction, T_SetFunction);
          f->function = SQL_SET_COUNT_ASTER;
          $$ = f;
      }
    | set_function_name '(' value_expression ')' {
          auto* f = N(SetFunction, T_SetFunction);
          f->function = $1;
          f->expr = E($3);
          $$ = f;
      }
    | set_function_name '(' K_ALL value_expression ')' {
          auto* f = N(SetFunction, T_SetFunction);
          f->function = $1;
          f->expr = E($4);
          $$ = f;
      }
    | set_function_name '(' K_DISTINCT value_expression ')' {
          auto* f = N(SetFunction, T_SetFunction);
          f->function = $1;
          f->distinct = 1;
          if (nodeTag($4) != T_ColumnName) {
              static const char* const names[] = {"", "COUNT", "MAX", "MIN", "SUM", "AVG"};
              sql92_errorf(ps, "Column name expected in %s( DISTINCT ), expression found", names[$1]);
              YYABORT;
          }
          f->column_name = static_cast<ColumnName*>($4);
          $$ = f;
      }
    | K_FIRST '(' value_expression ')' {
          auto* f = N(SetFunction, T_SetFunction);
          f->function = SQL_SET_FUNC_FIRST;
          f->expr = E($3);
          $$ = f;
      }
    | K_LAST '(' value_expression ')' {
          auto* f = N(SetFunction, T_SetFunction);
          f->function = SQL_SET_FUNC_LAST;
          f->expr = E($3);
          $$ = f;
      }
    ;

set_function_name
    : K_AVG      { $$ = SQL_SET_FUNC_AVG; }
    | K_COUNT    { $$ = SQL_SET_FUNC_COUNT; }
    | K_MAX      { $$ = SQL_SET_FUNC_MAX; }
    | K_MIN      { $$ = SQL_SET_FUNC_MIN; }
    | K_SUM      { $$ = SQL_SET_FUNC_SUM; }
    ;

function_call
    : K_BIT_LENGTH '(' value_expression ')'         { $$ = make_keyword_function(ps, SQL_SCALAR_BIT_LENGTH, $3, nullptr, nullptr); }
    | K_CHAR_LENGTH '(' value_expression ')'        { $$ = make_keyword_function(ps, SQL_SCALAR_CHAR_LENGTH, $3, nullptr, nullptr); }
    | K_CHARACTER_LENGTH '(' value_expression ')'   { $$ = make_keyword_function(ps, SQL_SCALAR_CHAR_LENGTH, $3, nullptr, nullptr); }
    | K_OCTET_LENGTH '(' value_expression ')'       { $$ = make_keyword_function(ps, SQL_SCALAR_OCTET_LENGTH, $3, nullptr, nullptr); }
    | K_LOWER '(' value_expression ')'              { $$ = make_keyword_function(ps, SQL_SCALAR_LOWER, $3, nullptr, nullptr); }
    | K_UPPER '(' value_expression ')'              { $$ = make_keyword_function(ps, SQL_SCALAR_UPPER, $3, nullptr, nullptr); }
    | K_POSITION '(' value_expression K_IN value_expression ')' {
          $$ = make_keyword_function(ps, SQL_SCALAR_POSITION, $3, $5, nullptr);
      }
    | K_SUBSTRING '(' value_expression K_FROM value_expression ')' {
          $$ = make_keyword_function(ps, SQL_SCALAR_SUBSTRING, $3, $5, nullptr);
      }
    | K_SUBSTRING '(' value_expression K_FROM value_expression K_FOR value_expression ')' {
          $$ = make_keyword_function(ps, SQL_SCALAR_SUBSTRING, $3, $5, $7);
      }
    | K_TRIM '(' trim_source ')' {
          $$ = make_keyword_function(ps, SQL_SCALAR_TRIM, $3, nullptr, nullptr);
      }
    | K_CHAR '(' arguments ')'       { $$ = make_function_call(ps, "CHAR", L($3)); FAIL_IF(!$$); }
    | K_YEAR '(' arguments ')'       { $$ = make_function_call(ps, "YEAR", L($3)); FAIL_IF(!$$); }
    | K_MONTH '(' arguments ')'      { $$ = make_function_call(ps, "MONTH", L($3)); FAIL_IF(!$$); }
    | K_HOUR '(' arguments ')'       { $$ = make_function_call(ps, "HOUR", L($3)); FAIL_IF(!$$); }
    | K_MINUTE '(' arguments ')'     { $$ = make_function_call(ps, "MINUTE", L($3)); FAIL_IF(!$$); }
    | K_SECOND '(' arguments ')'     { $$ = make_function_call(ps, "SECOND", L($3)); FAIL_IF(!$$); }
    | K_INSERT '(' arguments ')'     { $$ = make_function_call(ps, "INSERT", L($3)); FAIL_IF(!$$); }
    | K_LEFT '(' arguments ')'       { $$ = make_function_call(ps, "LEFT", L($3)); FAIL_IF(!$$); }
    | K_LEFT '$' '(' arguments ')'   { $$ = make_function_call(ps, "LEFT", L($4)); FAIL_IF(!$$); }
    | K_RIGHT '(' arguments ')'      { $$ = make_function_call(ps, "RIGHT", L($3)); FAIL_IF(!$$); }
    | K_RIGHT '$' '(' arguments ')'  { $$ = make_function_call(ps, "RIGHT", L($4)); FAIL_IF(!$$); }
    | ODBC_fn_esc identifier '(' arguments ')' ODBC_end_esc {
          $$ = make_function_call(ps, ID($2)->value, L($4));
          FAIL_IF(!$$);
      }
    | identifier '(' arguments ')' {
          $$ = make_function_call(ps, ID($1)->value, L($3));
          FAIL_IF(!$$);
      }
    ;

trim_source
    : value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->expression = E($1);
          $$ = t;
      }
    | K_FROM value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->expression = E($2);
          $$ = t;
      }
    | trim_side value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->trim_type = $<ival>1;
          t->expression = E($2);
          $$ = t;
      }
    | trim_side K_FROM value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->trim_type = $<ival>1;
          t->expression = E($3);
          $$ = t;
      }
    | trim_char K_FROM value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->trim_char = V($<node>1);
          t->expression = E($3);
          $$ = t;
      }
    | trim_side trim_char K_FROM value_expression {
          auto* t = N(TrimExpression, T_TrimExpression);
          t->trim_type = $<ival>1;
          t->trim_char = V($<node>2);
          t->expression = E($4);
          $$ = t;
      }
    ;

trim_side
    : K_LEADING     { $<ival>$ = SQL_TRIM_TYPE_LEADING; }
    | K_TRAILING    { $<ival>$ = SQL_TRIM_TYPE_TRAILING; }
    | K_BOTH        { $<ival>$ = SQL_TRIM_TYPE_BOTH; }
    ;

trim_char
    : CHARLIT    { $<node>$ = MakeLiteral(SQL_LITERAL_CHARACTER, $1, ps->mem); }
    | '?'        { $<node>$ = make_marker(ps); }
    ;

arguments
    : %empty                                  { $$ = nullptr; }
    | value_expression_list                        { $$ = $1; }
    | extract_field K_FROM value_expression {
          char digits[2] = {static_cast<char>('0' + $1), 0};
          $$ = list_add(ps, list_make(ps, MakeInteger(digits, ps->mem)), $3);
      }
    | value_expression K_FROM value_expression {
          /* DAY is a keyword only inside intervals: here it arrives as a name. */
          void* field = $1;
          auto* c = static_cast<ColumnName*>(field);
          if (nodeTag(c) == T_ColumnName && !c->table_name && !c->schema && !c->catalog && !c->link &&
              c->column_name && !c->column_name->quoted && strcmp(c->column_name->value, "DAY") == 0)
              field = MakeInteger("2", ps->mem);
          $$ = list_add(ps, list_make(ps, field), $3);
      }
    | value_expression K_IN value_expression       { $$ = list_add(ps, list_make(ps, $1), $3); }
    ;

extract_field
    : K_YEAR      { $$ = 0; }
    | K_MONTH     { $$ = 1; }
    | K_DAY       { $$ = 2; }
    | K_HOUR      { $$ = 3; }
    | K_MINUTE    { $$ = 4; }
    | K_SECOND    { $$ = 5; }
    ;

/* ---- Names ---- */

identifier
    : IDENT     { $$ = make_ident(ps, $1, 0); }
    | QIDENT    { $$ = make_ident(ps, $1, 1); }
    | BIDENT    { $$ = make_ident(ps, $1, 0); }
    ;

qualifier
    : DIDENT     { $$ = make_qualifier(ps, DIDENT, $1); }
    | DQIDENT    { $$ = make_qualifier(ps, DQIDENT, $1); }
    | DBIDENT    { $$ = make_qualifier(ps, DBIDENT, $1); }
    ;

/* A name of one to four parts, read right to left: column, table, schema,
 * catalog. A null last part stands for '*'. */
qualified_name
    : identifier                                 { $$ = make_column_ref(ps, nullptr, nullptr, nullptr, nullptr, ID($1)); }
    | qualifier name_part                        { $$ = make_column_ref(ps, nullptr, nullptr, nullptr, ID($1), ID($<node>2)); }
    | qualifier '.' name_part                    { $$ = make_column_ref(ps, nullptr, ID($1), nullptr, nullptr, ID($<node>3)); }
    | qualifier qualifier name_part              { $$ = make_column_ref(ps, nullptr, nullptr, ID($1), ID($2), ID($<node>3)); }
    | qualifier qualifier qualifier name_part    { $$ = make_column_ref(ps, nullptr, ID($1), ID($2), ID($3), ID($<node>4)); }
    | qualifier '.' qualifier name_part          { $$ = make_column_ref(ps, nullptr, ID($1), nullptr, ID($3), ID($<node>4)); }
    | qualifier qualifier '.' name_part          { $$ = make_column_ref(ps, nullptr, ID($1), ID($2), nullptr, ID($<node>4)); }
    | qualifier '.' '.' name_part                { $$ = make_column_ref(ps, ID($1), nullptr, nullptr, nullptr, ID($<node>4)); }
    ;

name_part
    : identifier    { $<node>$ = $1; }
    | '*'           { $<node>$ = nullptr; }
    ;

column_reference
    : qualified_name {
          auto* c = static_cast<ColumnName*>($1);
          split_column_link(ps, c);
          if (!c->column_name) FAIL_IF(!check_wildcard(ps, c));
          else ps->allow_wildcard = 0;
          $$ = c;
      }
    ;

column_reference_list
    : column_reference                              { $$ = list_make(ps, $1); }
    | column_reference_list ',' column_reference    { $$ = list_add(ps, L($1), $3); }
    ;

table_name
    : qualified_name {
          auto* c = static_cast<ColumnName*>($1);
          if (!c->column_name) {
              sql92_error(ps, "Wildcard not allowed here");
              YYABORT;
          }
          $$ = column_ref_to_table(ps, c);
      }
    ;

/* ---- Literals ---- */

literal
    : unsigned_literal     { $$ = $1; }
    | K_NULL               { $$ = MakeNull(ps->mem); }
    ;

unsigned_literal
    : CHARLIT              { $$ = MakeLiteral(SQL_LITERAL_CHARACTER, $1, ps->mem); }
    | BITLIT {
          Value* v = MakeLiteral(SQL_LITERAL_BIT, $1, ps->mem);
          if (!v) { sql92_error(ps, "syntax error"); YYABORT; }
          $$ = v;
      }
    | BINLIT               { $$ = MakeLiteral(SQL_LITERAL_BINARY, $1, ps->mem); }
    | K_TRUE               { $$ = MakeLiteral(SQL_LITERAL_BOOL, "TRUE", ps->mem); }
    | K_YES                { $$ = MakeLiteral(SQL_LITERAL_BOOL, "YES", ps->mem); }
    | K_FALSE              { $$ = MakeLiteral(SQL_LITERAL_BOOL, "FALSE", ps->mem); }
    | K_NO                 { $$ = MakeLiteral(SQL_LITERAL_BOOL, "NO", ps->mem); }
    | datetime_literal     { $$ = $1; }
    | interval_literal     { $$ = $1; }
    | _UINT                { $$ = MakeInteger($1, ps->mem); }
    | _UINT '.'            { $$ = MakeNumeric($1, "0", ps->mem); }
    | '.' _UINT            { $$ = MakeNumeric("0", $2, ps->mem); }
    | _UINT '.' _UINT      { $$ = MakeNumeric($1, $3, ps->mem); }
    | APLIT                { $$ = MakeFloat($1, ps->mem); }
    | K_CURRENT_DATE       { $$ = MakeLiteral(SQL_LITERAL_CURRENT_DATE, "", ps->mem); }
    | K_CURRENT K_DATE     { $$ = MakeLiteral(SQL_LITERAL_CURRENT_DATE, "", ps->mem); }
    | K_CURRENT_TIME precision_opt       { $$ = MakeLiteralWithPrec(SQL_LITERAL_CURRENT_TIME, "", $2, ps->mem); }
    | K_CURRENT K_TIME precision_opt     { $$ = MakeLiteralWithPrec(SQL_LITERAL_CURRENT_TIME, "", $3, ps->mem); }
    | K_CURRENT_TIMESTAMP precision_opt  { $$ = MakeLiteralWithPrec(SQL_LITERAL_CURRENT_TIMESTAMP, "", $2, ps->mem); }
    | K_CURRENT K_TIMESTAMP precision_opt { $$ = MakeLiteralWithPrec(SQL_LITERAL_CURRENT_TIMESTAMP, "", $3, ps->mem); }
    | K_USER               { $$ = MakeLiteral(SQL_LITERAL_USER, "", ps->mem); }
    | K_CURRENT_USER       { $$ = MakeLiteral(SQL_LITERAL_USER, "", ps->mem); }
    | K_AA_IDENTITY        { $$ = MakeLiteral(SQL_LITERAL_IDENTITY, "", ps->mem); }
    ;

datetime_literal
    : ODBC_date_esc CHARLIT ODBC_end_esc {
          Value* v = MakeLiteral(SQL_LITERAL_DATE, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid DATE literal"); YYABORT; }
          $$ = v;
      }
    | K_DATE CHARLIT {
          Value* v = MakeLiteral(SQL_LITERAL_DATE, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid DATE literal"); YYABORT; }
          $$ = v;
      }
    | ODBC_time_esc CHARLIT ODBC_end_esc {
          Value* v = MakeLiteral(SQL_LITERAL_TIME, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid TIME literal"); YYABORT; }
          $$ = v;
      }
    | K_TIME CHARLIT {
          Value* v = MakeLiteral(SQL_LITERAL_TIME, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid TIME literal"); YYABORT; }
          $$ = v;
      }
    | ODBC_timestamp_esc CHARLIT ODBC_end_esc {
          Value* v = MakeLiteral(SQL_LITERAL_TIMESTAMP, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid TIMESTAMP literal"); YYABORT; }
          $$ = v;
      }
    | K_TIMESTAMP CHARLIT {
          Value* v = MakeLiteral(SQL_LITERAL_TIMESTAMP, $2, ps->mem);
          if (!v) { sql92_error(ps, "Invalid TIMESTAMP literal"); YYABORT; }
          $$ = v;
      }
    | HASHLIT {
          Value* v = MakeLiteral(SQL_LITERAL_HASHTIMESTAMP, $1, ps->mem);
          if (!v) { sql92_error(ps, "Invalid TIMESTAMP literal"); YYABORT; }
          $$ = v;
      }
    ;

interval_literal
    : ODBC_interval_esc sign_opt SQUOTE interval_string SQUOTE interval_qualifier ODBC_end_esc {
          Value* v = MakeInterval($2, static_cast<IntervalValue*>($4), static_cast<IntervalQualifier*>($6), ps->mem);
          if (!v) { sql92_error(ps, "Invalid INTERVAL literal"); YYABORT; }
          $$ = v;
      }
    | K_INTERVAL sign_opt SQUOTE interval_string SQUOTE interval_qualifier {
          Value* v = MakeInterval($2, static_cast<IntervalValue*>($4), static_cast<IntervalQualifier*>($6), ps->mem);
          if (!v) { sql92_error(ps, "Invalid INTERVAL literal"); YYABORT; }
          $$ = v;
      }
    ;

sign_opt
    : %empty   { $$ = ' '; }
    | '+'           { $$ = '+'; }
    | '-'           { $$ = '-'; }
    ;

/* The seconds part is kept as its text; MakeInterval reads its digits. */
interval_seconds
    : _UINT                { $$ = MakeLiteral(SQL_LITERAL_RAWCHARACTER, $1, ps->mem); }
    | _UINT '.' _UINT {
          std::string text = std::string($1) + "." + $3;
          $$ = MakeLiteral(SQL_LITERAL_RAWCHARACTER, text.c_str(), ps->mem);
      }
    | _UINT '.'            { $$ = MakeLiteral(SQL_LITERAL_RAWCHARACTER, $1, ps->mem); }
    ;

interval_string
    : interval_seconds {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->seconds = V($1);
          v->val_count = 1;
          $$ = v;
      }
    | _UINT ':' interval_seconds {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->seconds = V($3);
          v->val_count = 2;
          $$ = v;
      }
    | _UINT ':' _UINT ':' interval_seconds {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->i2 = ConvertToInteger($3);
          v->seconds = V($5);
          v->val_count = 3;
          $$ = v;
      }
    | _UINT SPACE _UINT {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->seconds = MakeLiteral(SQL_LITERAL_RAWCHARACTER, $3, ps->mem);
          v->val_count = 2;
          v->hasspace = 1;
          $$ = v;
      }
    | _UINT SPACE _UINT ':' _UINT {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->i2 = ConvertToInteger($3);
          v->seconds = MakeLiteral(SQL_LITERAL_RAWCHARACTER, $5, ps->mem);
          v->val_count = 3;
          v->hasspace = 1;
          $$ = v;
      }
    | _UINT SPACE _UINT ':' _UINT ':' interval_seconds {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->i2 = ConvertToInteger($3);
          v->i3 = ConvertToInteger($5);
          v->seconds = V($7);
          v->val_count = 4;
          v->hasspace = 1;
          $$ = v;
      }
    | _UINT '-' _UINT {
          auto* v = N(IntervalValue, T_IntervalValue);
          v->i1 = ConvertToInteger($1);
          v->seconds = MakeLiteral(SQL_LITERAL_RAWCHARACTER, $3, ps->mem);
          v->val_count = 2;
          v->hasdash = 1;
          $$ = v;
      }
    ;

interval_field_name
    : K_YEAR      { $$ = SQL_DURATION_YEAR; }
    | K_MONTH     { $$ = SQL_DURATION_MONTH; }
    | K_DAY       { $$ = SQL_DURATION_DAY; }
    | K_HOUR      { $$ = SQL_DURATION_HOUR; }
    | K_MINUTE    { $$ = SQL_DURATION_MINUTE; }
    ;

interval_start
    : interval_field_name precision_opt {
          auto* f = N(IntervalField, T_IntervalField);
          f->duration_type = $1;
          f->precision = $2;
          $$ = f;
      }
    ;

interval_end
    : interval_start    { $$ = $1; }
    | K_SECOND precision_opt {
          auto* f = N(IntervalField, T_IntervalField);
          f->duration_type = SQL_DURATION_SECOND;
          f->precision = $2;
          $$ = f;
      }
    ;

interval_qualifier
    : interval_start K_TO interval_end {
          auto* q = N(IntervalQualifier, T_IntervalQualifier);
          q->start_field = static_cast<IntervalField*>($1);
          q->end_field = static_cast<IntervalField*>($3);
          $$ = q;
      }
    | interval_start {
          auto* q = N(IntervalQualifier, T_IntervalQualifier);
          q->single_field = static_cast<IntervalField*>($1);
          $$ = q;
      }
    | K_SECOND {
          auto* q = N(IntervalQualifier, T_IntervalQualifier);
          q->single_field = N(IntervalField, T_IntervalField);
          q->single_field->duration_type = SQL_DURATION_SECOND;
          $$ = q;
      }
    | K_SECOND '(' _UINT ')' {
          auto* q = N(IntervalQualifier, T_IntervalQualifier);
          q->single_field = N(IntervalField, T_IntervalField);
          q->single_field->duration_type = SQL_DURATION_SECOND_PS;
          q->single_field->precision_scale = N(PrecisionScale, T_PrecisionScale);
          q->single_field->precision_scale->precision = ConvertToInteger($3);
          $$ = q;
      }
    | K_SECOND '(' _UINT ',' _UINT ')' {
          auto* q = N(IntervalQualifier, T_IntervalQualifier);
          q->single_field = N(IntervalField, T_IntervalField);
          q->single_field->duration_type = SQL_DURATION_SECOND_PS;
          q->single_field->precision_scale = N(PrecisionScale, T_PrecisionScale);
          q->single_field->precision_scale->precision = ConvertToInteger($3);
          q->single_field->precision_scale->scale = ConvertToInteger($5);
          $$ = q;
      }
    ;

%%
