// The one error type that the errors of every layer derive from. Its kind tells a handler what
// went wrong without knowing which layer threw it; what() is a message fit for the user.
#pragma once
#include <stdexcept>
#include <string>

namespace krev {

enum class ErrorKind {
  missing,     // a table or file that does not exist
  busy,        // a table held by another user
  damaged,     // a table, index, memo file or archive whose content cannot be trusted
  refused,     // a name refused, such as one that would lead out of its folder
  io,          // a file or a print job that cannot be read or written
  settings,    // a settings file that cannot be read or written
  expression,  // an expression that is not understood or cannot be evaluated
  other,       // anything else
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  ErrorKind kind() const noexcept { return kind_; }

 private:
  ErrorKind kind_;
};

}  // namespace krev
