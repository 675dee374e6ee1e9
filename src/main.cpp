// The program: the start-up in the current folder, on the terminal.
#include "shell/startup.h"

int main() { return krev::shell::run_on_terminal(); }
