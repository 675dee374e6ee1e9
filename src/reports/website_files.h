// The two write files for the website, from the N&A extract: the subscribers file krevK2W1
// (kr_k2w1, one row per paying subscription of a live member) and the e-mail list file krevK2W2
// (kr_k2w2, one row per e-mail line of a live member, with the member's place on the three
// e-mail lists). The website sends the subscribers file back as KR_W2K1.CSV and the list file as
// KR_W2K2.CSV in the same columns, so the two column lists below are an exchange format: their
// order and names never change on one side alone.
//
// A live member is an N&A of the extract whose aok is not "D" and whose comms holds an "E".
//
// The subscribers file carries full card and bank account numbers, because the website bills
// with them. Every file that its writing creates (the work table, krevK2W1.dbf, .xls and .txt
// and the scratch files beside them) is created readable and writable by its owner only (mode
// 0600), the rows are never shown on a screen (no browse is offered), and its catalogue row says
// that the file holds them (kSubscribersDescription).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "names/na_record.h"
#include "names/state_postcode.h"
#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::reports {

inline constexpr const char* kSubscribersFile = "krevK2W1";
inline constexpr const char* kEmailListFile = "krevK2W2";
inline constexpr const char* kSubscribersDescription = "Krev2Web \"subscribers\" file (holds card/bank nos)";
inline constexpr const char* kEmailListDescription = "Krev2Web \"email 123\" file";

// The 36 fields of krevK2W1 and the 11 of krevK2W2, in their exchange order.
table::Structure subscribers_layout();
table::Structure email_list_layout();

// A direct-debit note ("DD_" branch "_" account "_" name: exactly three underscores) or a card
// note ("CC_" type "_" number "_" MMYY "_" holder: exactly four); nullopt for any other note.
// Parts are trimmed of blanks at both ends.
struct DebitNote {
  std::string branch, account, name;
};
struct CardNote {
  std::string type, number, expiry, holder;
};
std::optional<DebitNote> debit_note(const std::string& note);
std::optional<CardNote> card_note(const std::string& note);
// The card expiry of the file: the MMYY's first two characters, "/20" and its last two
// ("0925" gives "09/2025"); empty for an empty expiry.
std::string card_expiry(const std::string& mmyy);

// The organisation and street lines of the subscribers file, from the member's address lines.
// The city line is the line the "@" parse read (AT.line), or the one above it when the town was
// taken from there; the lines before it, from addr1 (addr2 when the full name took in addr1),
// are free: the first of them is the organisation when there are three, or when it holds no
// digit; the next two are the street lines. Lines are copied as stored (trailing blanks off).
struct WebAddress {
  std::string orgz, addr1, addr2;
};
WebAddress web_address(const names::NaRecord& rec, bool name_took_addr1, const names::AtLine& at);

// Whether a TRAN qualifies for a subscription row: a period above 0 and a rate above 1.00 or a
// bill above 5.00.
bool qualifying_tran(int per, long long rate_cents, long long tot_due_cents);

// The columns that come from the TRAN: plan, biller, sub_amt, fqucy, bal_os, next_ymd and
// pmt_method. DD_BSB and CC_NUM are the member's note values (the method is "DD" or "CC" only
// when the note behind it gives a branch or a card number; "CQ" otherwise).
struct TranColumns {
  std::string plan, biller, next_ymd, pmt_method;
  long long sub_amt_cents = 0, bal_os_cents = 0;
  int fqucy = 0;
};
TranColumns tran_columns(char cat, const std::string& cc_dd, int per, long long rate_cents,
                         long long tot_due_cents, const std::string& pd_to_yymd,
                         const std::string& dd_bsb, const std::string& cc_num);

// "YES" when FLAGS hold the code CODE (":1:"), else "NO".
std::string list_member(const std::string& flags, char code);

// kr_k2w1: writes krevK2W1 from the N&A extract open in work area 1, with the notes (krevnt)
// and the TRANs (krevtr) of the folder, by the write-file steps without editing.
void kr_k2w1(ui::App& app);

// kr_k2w2: writes krevK2W2 from the N&A extract open in work area 1.
void kr_k2w2(ui::App& app);

}  // namespace krev::reports
