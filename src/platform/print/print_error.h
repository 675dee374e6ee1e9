// The one error type of the print layer.
#pragma once
#include <stdexcept>

namespace krev::print {

// A print job that could not be written or sent; what() is a message fit for the user.
struct PrintError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace krev::print
