// Format 6 of the website files: KR_W2K3.CSV, the payments the website took, one per line in
// ten columns: x1, unq_id, yymd, amt, x2, x3, cat, x4, x5, proc_ref (the x columns are read and
// ignored). Each payment's member is found by its unique id among the live N&As (status Y or N)
// and the payment is added as a P&R line of that member and category: effect R, kind O
// (On-line), the run's SUB as its text, the member as payer, the date also in ddmmmyy form.
// The dues engine then recomputes the member's TRAN of the category (rate, paid-to date, bill,
// status, and the status in the N&A), and a payment with a processor reference leaves the note
// "Proc_ref for CAT <cat> is <reference>" (cut to the note's 80 characters) on its date.
//
// Nothing is asked: each line's outcome goes into its errors column for the report, in member
// code and category order, the lines without a member first. Outcomes:
//   "OK."                                a payment line added
//   "Duplicate payment."                 the member already has an R/O line of that category
//                                        and date (one added by an earlier line included)
//   "No TRANs for this mcode+cat."       the member has no P&R line in the category: a payment
//                                        never opens a category
//   "Cannot find unq_id on N&A file."    no live N&A holds the unique id
// and the refusals of lines that cannot be a payment, nothing added for any of them:
//   "No unq_id on this line."            the unique id is empty
//   "unq_id held by more than one N&A."  several live N&As hold it: no member is guessed
//   "Payment date is not a real date."   yymd is not an existing yyyymmdd date
//   "Amount is not a number."            amt is not a number of at most two decimals
//   "Amount is not above 0."             a zero or negative amount
//   "Category must be a capital letter." a category given as a lower-case letter
#pragma once
#include <string>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "ui/app.h"

namespace krev::interchange {

inline constexpr const char* kPaymentsFile = "KR_W2K3.CSV";

// The lines of the payments file TEXT as report lines: the ten columns by name (trimmed, the
// unique id in capitals), every line that holds anything kept; a first line whose unique id
// column reads "unq_id" is a heading and left out.
std::vector<WebLine> payment_lines(const std::string& text);

// The refusal of a line whose own values cannot make a payment ("" when they can): an empty
// unique id, then the date, the amount and the category, in that order. The reader looks the
// unique id up between the first test and the others.
std::string payment_refusal(const WebLine& line);

// kr_w6_a: reads KR_W2K3.CSV of the data folder and applies it; RUN.lines receives the report
// lines in report order.
void kr_w6_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
