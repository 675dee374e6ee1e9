// The typed errors of the table store. what() is a single line fit for the user, naming the file.
#pragma once
#include <stdexcept>
#include <string>

namespace krev::table {

// A table or index that cannot be read or written: damaged or truncated files, a field that
// does not exist, a value that does not fit its field, a failed write.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The table is held by another user (opened exclusively, or opened at all when exclusive use is
// wanted). Reported at once, never waited on.
struct TableBusy : TableError {
  using TableError::TableError;
};

// The table (or a named index file whose key is not known) does not exist.
struct TableMissing : TableError {
  using TableError::TableError;
};

}  // namespace krev::table
