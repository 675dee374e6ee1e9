// The TRAN table krevtr and the P&R table krevpa: their layouts in field order, their index keys,
// the codes the lines carry (effect, payment kind, period), the category names of m_cats, the
// status text and the states a TRAN is shown in.
//
// Everything here is pure: no table is opened and no setting is read; the callers pass the texts
// they hold (m_cats, the freeze date). Amounts are whole cents throughout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/table/field.h"

namespace krev::transactions {

using Cents = std::int64_t;

inline constexpr const char* kTranTableName = "krevtr";
inline constexpr const char* kPaTableName = "krevpa";
// The index keys of krevtr.idx and krevpa.idx. The TRAN index is not unique: the screens keep
// one TRAN per member code and category.
inline constexpr const char* kTranIndexKey = "mcode+cat";
inline constexpr const char* kPaIndexKey = "mcode+cat+yymd+eff+ind+sub+via";
// The table-open texts of the two tables in the current folder.
inline constexpr const char* kTranOpenText = "krevtr index krevtr alias Tr";
inline constexpr const char* kPaOpenText = "krevpa index krevpa alias Pa";

// krevtr in record order: mcode, cat, copies, patron, rate, per, from_yymd, pd_to_yymd, tot_due,
// stat, tot_amt, cc_dd, aok, ccode, state, pcode, pdiv, comms, flags, cen (state directly after
// ccode, cc_dd directly after tot_amt).
table::Structure tran_structure();
// krevpa in record order: mcode, cat, amt, yymd, dmy, eff, ind, sub, via.
table::Structure pa_structure();

// The largest amounts the fields hold: rate, tot_due and amt are N(10,2) (7 digits before the
// point; a negative value has one digit fewer), tot_amt N(11,2).
inline constexpr Cents kMaxAmount10 = 999999999;   // 9999999.99
inline constexpr Cents kMinAmount10 = -99999999;   // -999999.99
inline constexpr Cents kMaxAmount11 = 9999999999;  // 99999999.99
inline constexpr Cents kMinAmount11 = -999999999;  // -9999999.99

// ---- Categories -----------------------------------------------------------------------------

// The nine category letters in their fixed order.
inline constexpr std::string_view kCategories = "ABFLMNPRS";
bool is_category(char letter);
// krevcat: the name m_cats gives the letter (from the letter to the next "*"), cut or padded to
// 13 characters; 13 blanks when m_cats has no entry for it (a blank, a letter not among the
// nine, a letter m_cats leaves out).
std::string category_name(std::string_view m_cats, char letter);

// ---- Effect codes and payment kinds ---------------------------------------------------------

inline constexpr char kRateEffect = '/';
inline constexpr char kRateKind = '/';
// The legend name of an effect code: "Regular", "Low-Effect", "No-Effect", "Rate"; "" for any
// other character.
std::string effect_name(char eff);
// The name of a payment kind ("Cash", "cHeque" ...); a rate line's "/" has no name (""); any
// other character is shown as itself.
std::string kind_name(char ind);

// ---- Periods --------------------------------------------------------------------------------

// Months of a period name or letter: its first character (either case) in "M.Q..H.....Y":
// M 1, Q 3, H 6, Y 12; anything else, "A" and blank included, 0.
int period_months(std::string_view text);
// The letter of a period: A, M, Q, H, Y for 0, 1, 3, 6, 12; '.' for any other number of months.
char period_letter(int months);
// krev79c: the five-character name "AdHoc", "Month", "Qyear", "Hyear" or "Year " of a number of
// months (0, 1, 3, 6, 12) or of a text whose first non-blank character is A, M, Q, H or Y in
// either case. Anything else gives five blanks.
std::string period_name(int months);
std::string period_name(std::string_view text);

// ---- Payment text ---------------------------------------------------------------------------

// The text stored for a payment typed on the entry line: blank (5 blanks) when the typed text,
// padded to five characters, is a run of "AdHocMonthQyearHyearYear " in any letter case (so a
// payment never carries a period name, "MONTH" included); otherwise the text left-aligned and cut or padded to five characters.
std::string payment_text(std::string_view typed);
// The centre or flag code a payment's text names: the text after its first ":", or without a
// ":" its last three characters; colons removed, blanks trimmed, right-aligned in three.
std::string text_centre_code(std::string_view sub);

// ---- Status and states ----------------------------------------------------------------------

// The status of a whole number of months ahead (positive) or behind: limited to -9 .. +9 and
// written "-9" .. "-1", "+0", "+1" .. "+9".
std::string status_text(long long months);

enum class TranState { Status, DeletedOwing, DeletedOverpaid, Deleted };
// The state of a TRAN from its status and bill: a non-blank status is shown as itself; a blank
// one as "DELETED owing" (bill above 0), "DELETED overpaid" (below 0) or "DELETED" (0).
TranState tran_state(std::string_view stat, Cents tot_due);
// The text of a state other than Status ("" for Status: the screens show the status itself).
std::string state_text(TranState s);
// Whether a TRAN is live: its status is not blank or its bill is not 0. Only a live TRAN keeps
// its N&A alive.
bool is_live(std::string_view stat, Cents tot_due);

// ---- Freeze date ----------------------------------------------------------------------------

// Whether a line dated YYMD is frozen by the P&R-freeze-date PRF_YYMD (both yyyymmdd): it lies on
// or before it. A blank freeze date freezes nothing.
bool is_frozen(std::string_view yymd, std::string_view prf_yymd);

}  // namespace krev::transactions
