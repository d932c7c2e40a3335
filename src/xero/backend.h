// The Xero backend as a data source of the data access layer: the session
// (connect, disconnect, descriptions from the table catalogue) and its
// cursors (catalog listings and scans of Xero tables).
#pragma once

#include <memory>

#include "dal/source.h"

namespace xero {

// The component name of every diagnostic the backend posts.
inline constexpr const char* DRIVER_NAME = "Corvane Ledgerlink Driver";

// A backend source for the data source named dsn (may be empty): not yet
// connected; connect() reads the settings and obtains the first token.
// Null when the TLS library cannot be set up.
std::unique_ptr<dal::DataSource> make_backend_source(const char* dsn);

}  // namespace xero
