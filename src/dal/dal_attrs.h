// Kept only for the old backend's includes (src/xero, tests/unit/xero): the
// attribute list now lives in dal/legacy_ops.h and goes with it.
#pragma once

#include "dal/legacy_ops.h"
