// The one error type of the print layer.
#pragma once
#include <string>

#include "platform/value/error.h"

namespace krev::print {

// A print job that could not be written or sent; what() is a message fit for the user.
struct PrintError : Error {
  explicit PrintError(const std::string& what) : Error(ErrorKind::io, what) {}
};

}  // namespace krev::print
