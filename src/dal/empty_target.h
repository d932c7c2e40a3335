// A target that holds no tables: every description look-up answers "not
// found", every catalog result is empty, every change is refused. The views
// and information-schema targets start from it until their own tables exist.
#pragma once

#include "dal/dal.h"

// Fills slots 0-3 and 6-37 (no GetInfo, no SetInfo) with the empty target's
// operations.
void dal_fill_empty_target(DalOps* ops);
