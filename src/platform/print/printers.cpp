/*
 * Asks the CUPS server for its destinations, picks the paper a printer is set up for and submits
 * PDF files as jobs. The functions that take a printer name split it into queue and instance,
 * fetch that destination and throw PrintError when there is none. A failed or empty CUPS answer
 * does not say why, so the server is probed afterwards to choose between "no server" and a
 * narrower message.
 */
#include "platform/print/printers.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <memory>

#include "platform/os/env.h"

namespace krev::print {

namespace {

// Whether the print server answers at all.
bool no_server() {
  // A blocking connect that gives up after 5000 ms, so a failure path that probes the server can
  // take that much longer.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              5000, nullptr);
  if (!http) return true;
  httpClose(http);
  return false;
}

std::string no_server_text() {
  return std::string("No print server answers (") + cupsServer() + ").";
}

// Joins queue and instance in the form that find_dest splits again, so a listed name can be passed
// back as it is.
std::string name_of(const cups_dest_t& d) {
  std::string n = d.name;
  if (d.instance) n += std::string("/") + d.instance;
  return n;
}

// Frees one destination with its name and options, which suits the single one that
// cupsGetNamedDest allocates.
struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

// The destination of NAME ("queue" or "queue/instance"), or null.
DestPtr find_dest(const std::string& name) {
  const size_t slash = name.find('/');
  // "office/duplex" gives "office" and "duplex"; without a slash, substr(0, npos) keeps the whole
  // name and the instance stays empty, which is passed on as null.
  const std::string queue = name.substr(0, slash);
  const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
  return DestPtr(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                  instance.empty() ? nullptr : instance.c_str()));
}

// The default PageSize choice of QUEUE's PPD, when it has one.
std::optional<std::string> ppd_default_page_size(const char* queue) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // CUPS hands back the name of a temporary file that the caller must remove, hence the unlink
  // below even when the PPD does not open.
  const char* file = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue);
  if (!file) return std::nullopt;
  std::optional<std::string> size;
  if (ppd_file_t* ppd = ppdOpenFile(file)) {
    ppdMarkDefaults(ppd);
    // The choice text lives inside the PPD, so it is copied into size before ppdClose.
    if (ppd_choice_t* c = ppdFindMarkedChoice(ppd, "PageSize")) size = c->choice;
    ppdClose(ppd);
  }
  os::current().unlink(file);
#pragma GCC diagnostic pop
  return size;
}

}  // namespace

PrinterList list_printers() {
  PrinterList out;
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) {
    Printer p;
    p.name = name_of(dests[i]);
    const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
    p.description = info ? info : "";
    p.is_default = dests[i].is_default != 0;
    out.printers.push_back(std::move(p));
  }
  cupsFreeDests(n, dests);
  // The probe runs only for an empty list, so a normal listing makes no extra connection.
  if (out.printers.empty()) out.reason = no_server() ? no_server_text() : "No printers are set up.";
  return out;
}

std::optional<std::string> default_printer() {
  DestPtr d(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!d) return std::nullopt;
  return name_of(*d);
}

Paper printer_paper(const std::string& printer) {
  DestPtr d = find_dest(printer);
  if (!d)
    throw PrintError(no_server() ? no_server_text() : "There is no printer " + printer + ".");
  for (const char* option : {"media", "PageSize", "media-default"}) {
    if (const char* v = cupsGetOption(option, d->num_options, d->options))
      return paper_from_media(v);
  }
  // The printer's default media as the server reports it.
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.get())) {
    // The value belongs to info, so it is turned into a Paper before info is freed and returned
    // only afterwards.
    std::optional<Paper> paper;
    if (ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.get(), info, "media"))
      if (const char* v = ippGetString(a, 0, nullptr)) paper = paper_from_media(v);
    cupsFreeDestInfo(info);
    if (paper) return *paper;
  }
  // The default page size of the printer's PPD.
  if (auto size = ppd_default_page_size(d->name)) return paper_from_media(*size);
  return Paper::letter;
}

int print_pdf(const std::string& printer, const std::filesystem::path& pdf,
              const std::string& title) {
  DestPtr d = find_dest(printer);
  if (!d)
    throw PrintError(no_server() ? no_server_text() : "There is no printer " + printer + ".");
  cups_option_t* options = nullptr;
  int num = 0;
  // Added first, so the loop below, which skips names already present, cannot replace it with a
  // setting of the printer.
  num = cupsAddOption("document-format", "application/pdf", num, &options);
  // The printer's own settings (an instance's or the user's defaults) go with the job, as the
  // system's print commands send them.
  for (int i = 0; i < d->num_options; ++i)
    if (!cupsGetOption(d->options[i].name, num, options))
      num = cupsAddOption(d->options[i].name, d->options[i].value, num, &options);
  // Takes the bare queue name: for "office/duplex" the job goes to "office", and the instance
  // counts through its copied options.
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, d->name, pdf.c_str(), title.c_str(), num, options);
  cupsFreeOptions(num, options);
  if (job == 0) {
    if (no_server()) throw PrintError(no_server_text());
    // Trailing full stops are cut because the message adds its own.
    std::string why = cupsLastErrorString();
    while (!why.empty() && why.back() == '.') why.pop_back();
    throw PrintError("The printer " + printer + " did not take the job: " + why + ".");
  }
  return job;
}

}  // namespace krev::print
