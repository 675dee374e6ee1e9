// The installer: build/krev-install DIR lays out a fresh home folder at DIR, whose last path
// element must be krev02. It never overwrites an existing home folder's data.
#include <iostream>
#include <string>

#include "shell/install.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: krev-install DIR   (DIR's last element must be krev02)\n";
    return 2;
  }
  std::string message;
  int rc = krev::shell::install_home(argv[1], KREV_DATA_DIR, message);
  (rc == 0 ? std::cout : std::cerr) << message << "\n";
  return rc;
}
