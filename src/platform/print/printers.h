// The machine's printers: the destinations of its CUPS print server.
//
// Each call asks the server afresh (the server named by CUPS_SERVER, the client settings or the
// local default); nothing is kept between calls. A printer is named as CUPS names it, with
// "/instance" after the queue name for an instance of it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/paper.h"
#include "platform/print/print_error.h"

namespace krev::print {

struct Printer {
  std::string name;         // "office" or "office/duplex"
  std::string description;  // the server's description of it, or "" when it has none
  bool is_default = false;
};

struct PrinterList {
  std::vector<Printer> printers;  // in the server's order
  std::string reason;             // when printers is empty: why, fit for the user
};

// The printers the server offers. When no server answers, or it has no printers, the list is
// empty and reason says which ("No print server answers (localhost)." or "No printers are set
// up."). Never throws.
PrinterList list_printers();

// The default printer's name, or nullopt when there is none or no server answers.
std::optional<std::string> default_printer();

// The paper that PRINTER is set up for, decided by paper_from_media from the first of: its own
// "media" (or "PageSize") option, when the user has set one; the default media that the server
// reports for it; the default page size of its PPD. Letter when none of them is known. Throws
// PrintError when there is no such printer or no server answers.
Paper printer_paper(const std::string& printer);

// Sends the PDF file PDF to PRINTER as one job titled TITLE; returns the server's job number.
// The file may be removed once this returns. Throws PrintError, naming the printer and the
// server's reason, when the job is not accepted.
int print_pdf(const std::string& printer, const std::filesystem::path& pdf,
              const std::string& title);

}  // namespace krev::print
