// Lists of pointers. A null list is an empty list; ListAppend returns the list
// to keep (it creates the list on the first append). Cells live in the pool
// given at the first append. Walk with ListFirst/ListNext (null at the end).
#pragma once

#include "support/mem.h"

struct ListCell;
struct CvList;
using LIST = CvList*;

LIST ListAppend(void* data, LIST list, MemHandle pool);
LIST ListPrepend(void* data, LIST list, MemHandle pool);
ListCell* ListFirst(LIST list);
ListCell* ListLast(LIST list);
ListCell* ListNext(ListCell* cell);
ListCell* ListPrior(ListCell* cell);
void* ListData(ListCell* cell);
int ListCount(LIST list);
// Removes the cell; returns the list to keep (null once empty).
LIST ListDelete(LIST list, ListCell* cell);
// The n-th element (0-based) or null.
void* ListEnumerate(LIST list, int n);
// Appends the elements of b to a; b's cells are moved. Returns the list to keep.
LIST ListMerge(LIST a, LIST b);
// Replaces the data of a cell.
void ListRewrite(ListCell* cell, void* data);
