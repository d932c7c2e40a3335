// Stored views on the engine's side: the view service the views target runs
// a view's query through, and the execution of CREATE VIEW and DROP VIEW.
//
// A view's query is parsed and validated afresh each time the view is
// described or read (so it sees the tables as they are), then run by an
// engine statement of its own whose rows the views target hands out.
#pragma once

#include <memory>

#include "dal/view_service.h"

namespace dal {
class DataAccess;
}

namespace engine {

class Statement;

// The service of one connection's data access (which must outlive it).
std::unique_ptr<dal::ViewService> make_view_service(dal::DataAccess& data_access);

// Executes the current exec node of statement when it is CREATE VIEW or DROP
// VIEW: 0, or -1 with the diagnostic posted. exec is the node.
int execute_view_definition(Statement& statement, void* exec);

}  // namespace engine
