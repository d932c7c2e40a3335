// Generic enumeration of the child records of any parse-tree record, in
// source order. Null children are skipped. Lists are children themselves
// (their elements are the list's children).
#pragma once

#include "sql/parsenodes.h"

// Calls fn(child) for each direct child record of node.
template <typename F>
void for_each_child(const void* node, F&& fn) {
    // Every child pointer goes through this one test, so fn may read its argument's tag without a
    // null check, and a null element inside a list is skipped just like an unset field.
    auto visit = [&](const void* child) {
        if (child) fn(child);
    };
    // The node itself is not tested for null. Each case casts from void, so the compiler checks
    // nothing: the record must really have the type that its tag announces.
    switch (nodeTag(node)) {
        // A list held by a record reaches fn as one child, so a caller that wants the elements
        // calls for_each_child again on the list. The link to the next cell is read after fn
        // returns, so fn must not free the cell it was reached through.
        case T_List:
            for (ListCell* c = ListFirst(static_cast<const List*>(node)->list); c; c = ListNext(c))
                visit(ListData(c));
            break;
        case T_SelectStmt: {
            auto* n = static_cast<const SelectStmt*>(node);
            visit(n->query_expression);
            visit(n->order_by_list);
            break;
        }
        // One case serves both shapes of a query: whichever of the two union sides and the single
        // specification are set are visited, the left side before the right.
        case T_QueryEx: {
            auto* n = static_cast<const QueryEx*>(node);
            visit(n->left_union);
            visit(n->right_union);
            visit(n->qspec);
            break;
        }
        // The prolog carries the select list, the tables and the WHERE condition, so GROUP BY and
        // HAVING are met after all of those.
        case T_QuerySpecification: {
            auto* n = static_cast<const QuerySpecification*>(node);
            visit(n->prolog);
            visit(n->group);
            visit(n->having);
            break;
        }
        // The select list comes before the tables, as in the text. A walk that needs the tables
        // known before it meets column references can't rely on this order and has to visit
        // table_list itself first.
        case T_SelectProlog: {
            auto* n = static_cast<const SelectProlog*>(node);
            visit(n->select_list);
            visit(n->table_list);
            visit(n->where);
            break;
        }
        case T_SelectSublist: {
            auto* n = static_cast<const SelectSublist*>(node);
            visit(n->expr);
            visit(n->correlation);
            visit(n->wildcard);
            break;
        }
        case T_SelectForUpdate: {
            auto* n = static_cast<const SelectForUpdate*>(node);
            visit(n->select_prolog);
            visit(n->column_list);
            break;
        }
        // This record has no select list to visit, so a walk meets just its tables and its
        // condition.
        case T_SelectFrom: {
            auto* n = static_cast<const SelectFrom*>(node);
            visit(n->table_list);
            visit(n->where);
            break;
        }
        case T_Insert: {
            auto* n = static_cast<const Insert*>(node);
            visit(n->table_name);
            visit(n->insert_source);
            break;
        }
        // The column list and the source of the rows are siblings here. Fields left null are
        // skipped, so fn can't conclude from its first call that a column list was given.
        case T_InsertSource: {
            auto* n = static_cast<const InsertSource*>(node);
            visit(n->column_list);
            visit(n->qspec);
            visit(n->row_list);
            break;
        }
        case T_UpdateSearched: {
            auto* n = static_cast<const UpdateSearched*>(node);
            visit(n->table_name);
            visit(n->set_column_list);
            visit(n->where);
            break;
        }
        // The cursor name takes the place that the condition has in the searched form, and it is
        // passed to fn as an ordinary child.
        case T_UpdatePositioned: {
            auto* n = static_cast<const UpdatePositioned*>(node);
            visit(n->table_name);
            visit(n->set_column_list);
            visit(n->cursor_name);
            break;
        }
        // The assigned column is a child just like the value. For SET a = b + 1 fn gets the name a
        // first and then the expression b + 1, so a walk that collects the columns being read must
        // tell the two apart itself.
        case T_SetColumnIdentifier: {
            auto* n = static_cast<const SetColumnIdentifier*>(node);
            visit(n->name);
            visit(n->expression);
            visit(n->sub_query);
            break;
        }
        case T_DeleteSearched: {
            auto* n = static_cast<const DeleteSearched*>(node);
            visit(n->table_name);
            visit(n->where);
            break;
        }
        case T_DeletePositioned: {
            auto* n = static_cast<const DeletePositioned*>(node);
            visit(n->table_name);
            visit(n->cursor_name);
            break;
        }
        case T_CreateTable: {
            auto* n = static_cast<const CreateTable*>(node);
            visit(n->table_name);
            visit(n->column_list);
            visit(n->as);
            visit(n->on);
            visit(n->file_name);
            break;
        }
        // An element may be a column or a constraint on the table; the null test in visit picks
        // out whichever is set.
        case T_ColumnElement: {
            auto* n = static_cast<const ColumnElement*>(node);
            visit(n->column_definition);
            visit(n->table_constraint);
            break;
        }
        case T_ColumnDefinition: {
            auto* n = static_cast<const ColumnDefinition*>(node);
            visit(n->column_name);
            visit(n->data_type);
            visit(n->column_constraint_list);
            break;
        }
        // One record type serves the different kinds of column constraint, so all the fields that
        // can hold a child are tried and the unset ones drop out.
        case T_ColConstDef: {
            auto* n = static_cast<const ColConstDef*>(node);
            visit(n->table_name);
            visit(n->column_name);
            visit(n->search_condition);
            visit(n->default_value);
            visit(n->as_definition);
            visit(n->as_definition_list);
            visit(n->column_string);
            break;
        }
        case T_DataDefinition: {
            auto* n = static_cast<const DataDefinition*>(node);
            visit(n->value);
            visit(n->expr);
            break;
        }
        // The constraint's own columns come first, and the referenced table comes before the
        // columns listed for it. Both column lists arrive as plain lists, so a caller that must
        // know which table a column belongs to has to read the fields.
        case T_TableConstraint: {
            auto* n = static_cast<const TableConstraint*>(node);
            visit(n->column_list);
            visit(n->search_condition);
            visit(n->table_name);
            visit(n->refered_column_list);
            break;
        }
        case T_AlterTableAdd: {
            auto* n = static_cast<const AlterTableAdd*>(node);
            visit(n->table_name);
            visit(n->column_definition);
            break;
        }
        case T_AlterTableDrop: {
            auto* n = static_cast<const AlterTableDrop*>(node);
            visit(n->table_name);
            visit(n->column_name);
            break;
        }
        case T_CreateIndex: {
            auto* n = static_cast<const CreateIndex*>(node);
            visit(n->index_name);
            visit(n->table_name);
            visit(n->column_list);
            break;
        }
        case T_IndexColDef:
            visit(static_cast<const IndexColDef*>(node)->column_name);
            break;
        case T_DropIndex: {
            auto* n = static_cast<const DropIndex*>(node);
            visit(n->index_name);
            visit(n->table_name);
            break;
        }
        case T_DropTable:
            visit(static_cast<const DropTable*>(node)->table_name);
            break;
        case T_CreateView: {
            auto* n = static_cast<const CreateView*>(node);
            visit(n->table_name);
            visit(n->column_list);
            visit(n->query);
            break;
        }
        case T_DropView:
            visit(static_cast<const DropView*>(node)->view_name);
            break;
        case T_Grant: {
            auto* n = static_cast<const Grant*>(node);
            visit(n->privileges);
            visit(n->table_name);
            visit(n->user_list);
            break;
        }
        case T_Revoke: {
            auto* n = static_cast<const Revoke*>(node);
            visit(n->table_name);
            visit(n->user_list);
            visit(n->privileges);
            break;
        }
        case T_Privilege:
            visit(static_cast<const Privilege*>(node)->column_name_list);
            break;
        case T_CreateUser: {
            auto* n = static_cast<const CreateUser*>(node);
            visit(n->user_name);
            visit(n->password);
            visit(n->link);
            break;
        }
        case T_DropUser: {
            auto* n = static_cast<const DropUser*>(node);
            visit(n->user_name);
            visit(n->link);
            break;
        }
        case T_Procedure: {
            auto* n = static_cast<const Procedure*>(node);
            visit(n->name);
            visit(n->param);
            visit(n->return_val);
            break;
        }
        // fn receives a part of the name without its role, and absent parts are skipped. With one
        // qualifier present, fn can't tell from the position whether it is a link, a schema or a
        // catalog; code that needs the role must read the record's fields.
        case T_TableName: {
            auto* n = static_cast<const TableName*>(node);
            visit(n->link);
            visit(n->schema);
            visit(n->catalog);
            visit(n->name);
            break;
        }
        // A derived table's query hangs below its reference, so a recursive walk passes from the
        // outer query into the inner one. A walk meant for a single query level must stop at
        // sub_query itself.
        case T_TableReference: {
            auto* n = static_cast<const TableReference*>(node);
            visit(n->name);
            visit(n->correlation_name);
            visit(n->joined_table);
            visit(n->sub_query);
            break;
        }
        // Both sides are visited before the join condition, so the tables that the condition can
        // name have been met by then. A side that is itself a join is reached by recursing through
        // its table reference.
        case T_QualifiedJoin: {
            auto* n = static_cast<const QualifiedJoin*>(node);
            visit(n->table_reference);
            visit(n->joined_table_reference);
            visit(n->search_condition);
            visit(n->column_list);
            break;
        }
        case T_SortSpecification:
            visit(static_cast<const SortSpecification*>(node)->expr);
            break;
        // As with a table name, the parts come without their roles and the missing ones are
        // skipped. A walk looking for column references should act on this record as a whole
        // rather than on its parts.
        case T_ColumnName: {
            auto* n = static_cast<const ColumnName*>(node);
            visit(n->link);
            visit(n->schema);
            visit(n->catalog);
            visit(n->table_name);
            visit(n->column_name);
            break;
        }
        // The operator is not a child; fn sees the operands only, left before right. For a + b * 2
        // that is a, then the nested expression b * 2, and an operand that is null gives no call.
        case T_Expression: {
            auto* n = static_cast<const Expression*>(node);
            visit(n->lexpr);
            visit(n->rexpr);
            break;
        }
        case T_CastExpression: {
            auto* n = static_cast<const CastExpression*>(node);
            visit(n->expr);
            visit(n->data_type);
            break;
        }
        // Arguments may sit in the list or in the three separate fields, and both places are
        // tried, so a caller need not know which one a given function uses.
        case T_ScalarFunction: {
            auto* n = static_cast<const ScalarFunction*>(node);
            visit(n->expr_list);
            visit(n->expr1);
            visit(n->expr2);
            visit(n->expr3);
            break;
        }
        case T_SetFunction: {
            auto* n = static_cast<const SetFunction*>(node);
            visit(n->column_name);
            visit(n->expr);
            break;
        }
        case T_TrimExpression: {
            auto* n = static_cast<const TrimExpression*>(node);
            visit(n->trim_char);
            visit(n->expression);
            break;
        }
        // The branches are two levels down: for CASE a WHEN 1 THEN b ELSE c END fn gets a, the
        // list and c, and the WHEN clause appears only when the list is walked. A CASE without an
        // operand starts with the list.
        case T_CaseExpression: {
            auto* n = static_cast<const CaseExpression*>(node);
            visit(n->operand);
            visit(n->when_list);
            visit(n->else_clause);
            break;
        }
        case T_WhenClause: {
            auto* n = static_cast<const WhenClause*>(node);
            visit(n->operand);
            visit(n->result);
            break;
        }
        case T_NullIfExpression: {
            auto* n = static_cast<const NullIfExpression*>(node);
            visit(n->v1);
            visit(n->v2);
            break;
        }
        case T_CoalesceExpression:
            visit(static_cast<const CoalesceExpression*>(node)->expression_list);
            break;
        case T_DataType:
            visit(static_cast<const DataType*>(node)->precision_scale);
            break;
        // Here too a recursive walk crosses into a nested query, as it does for the IN and
        // quantified predicates below.
        case T_ExistsPredicate:
            visit(static_cast<const ExistsPredicate*>(node)->sub_query);
            break;
        case T_LikePredicate: {
            auto* n = static_cast<const LikePredicate*>(node);
            visit(n->expr);
            visit(n->pattern_value);
            visit(n->escape_char);
            break;
        }
        case T_NullPredicate:
            visit(static_cast<const NullPredicate*>(node)->expr);
            break;
        // The right side is either a query or a list of values; the null test passes on the one
        // that is set.
        case T_InPredicate: {
            auto* n = static_cast<const InPredicate*>(node);
            visit(n->expr);
            visit(n->sub_query);
            visit(n->in_list);
            break;
        }
        case T_QuantifiedPredicate: {
            auto* n = static_cast<const QuantifiedPredicate*>(node);
            visit(n->expr);
            visit(n->sub_query);
            break;
        }
        // A tag without a case yields no children and no error, which is right for leaves. A new
        // record type that has children needs its own case here, or everything below it silently
        // drops out of each walk built on this function.
        default:
            break;
    }
}
