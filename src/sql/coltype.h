// Type description of a column or of an expression: the data access layer's
// ColumnDataType.
#pragma once

#include "dal/dal.h"
