// The typed errors of the table store. what() is a single line fit for the user, naming the file.
#pragma once
#include <string>

#include "platform/value/error.h"

namespace krev::table {

// A table or index that cannot be read or written: damaged or truncated files, a field that
// does not exist, a value that does not fit its field, a failed write.
struct TableError : Error {
  explicit TableError(const std::string& what) : Error(ErrorKind::damaged, what) {}

 protected:
  TableError(ErrorKind kind, const std::string& what) : Error(kind, what) {}
};

// The table is held by another user (opened exclusively, or opened at all when exclusive use is
// wanted). Reported at once, never waited on.
struct TableBusy : TableError {
  explicit TableBusy(const std::string& what) : TableError(ErrorKind::busy, what) {}
};

// The table (or a named index file whose key is not known) does not exist.
struct TableMissing : TableError {
  explicit TableMissing(const std::string& what) : TableError(ErrorKind::missing, what) {}
};

}  // namespace krev::table
