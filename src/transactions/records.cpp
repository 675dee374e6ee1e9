/*
 * Translates the codes, month counts, statuses and dates of the two tables into the texts shown
 * for them, and some of them back. Apart from the two layouts, which are taken from the query
 * module, the functions work from their arguments and constant strings alone, so they share no
 * state and need no order of calls. An unknown code gives a neutral answer such as blanks, 0, '.'
 * or the character itself, never an error; a caller that must tell bad input from a real value has
 * to test for that answer. Liveness is derived from the displayed state, so the two cannot
 * disagree.
 */
#include "transactions/records.h"

#include <algorithm>
#include <cctype>

#include "platform/value/text.h"
#include "query/condition.h"

namespace krev::transactions {

table::Structure tran_structure() {
  return table::checked_structure(query::table_structure(query::TableKind::tran), kTranTableName);
}

table::Structure pa_structure() {
  return table::checked_structure(query::table_structure(query::TableKind::pr), kPaTableName);
}

bool is_category(char letter) {
  return letter != '\0' && kCategories.find(letter) != std::string_view::npos;
}

std::string category_name(std::string_view m_cats, char letter) {
  if (!is_category(letter)) return std::string(13, ' ');
  // Only a letter directly after a star starts an entry, so the same letter inside a name is
  // passed over. In "*AAdults*BBooks and more*", B is found after the second star and its entry,
  // letter included, is cut to "BBooks and mo". The first entry wins if a letter occurs twice.
  for (size_t star = m_cats.find('*'); star != std::string_view::npos;
       star = m_cats.find('*', star + 1)) {
    if (star + 1 < m_cats.size() && m_cats[star + 1] == letter) {
      size_t end = m_cats.find('*', star + 1);
      std::string_view name = m_cats.substr(star + 1, end == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : end - star - 1);
      return fit(name, 13);
    }
  }
  return std::string(13, ' ');
}

std::string effect_name(char eff) {
  switch (eff) {
    case 'R': return "Regular";
    case 'L': return "Low-Effect";
    case 'N': return "No-Effect";
    case '/': return "Rate";
    default: return "";
  }
}

std::string kind_name(char ind) {
  switch (ind) {
    case 'C': return "Cash";
    case 'D': return "D-Debit";
    case 'F': return "Free";
    case 'G': return "Goods";
    case 'H': return "cHeque";
    case 'K': return "banK";
    case 'O': return "On-line";
    case 'P': return "Plastic";
    case 'R': return "contRa";
    case 'T': return "Trust";
    case 'W': return "Website";
    case 'X': return "X-calc";
    case '/': return "";
    default: return std::string(1, ind);
  }
}

int period_months(std::string_view text) {
  // A letter's index plus one is its number of months: H at index 5 gives 6, Y at index 11 gives
  // 12.
  static constexpr std::string_view kPositions = "M.Q..H.....Y";
  if (text.empty()) return 0;
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // The dots are filler; without this test a typed "." would be found at index 1 and count as 2
  // months.
  if (first == '.') return 0;
  size_t at = kPositions.find(first);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

char period_letter(int months) {
  // The leading A shifts the letters by one, so here the index is the number of months itself.
  static constexpr std::string_view kLetters = "AM.Q..H.....Y";
  if (months < 0 || months >= static_cast<int>(kLetters.size())) return '.';
  return kLetters[static_cast<size_t>(months)];
}

std::string period_name(int months) {
  switch (months) {
    case 0: return "AdHoc";
    case 1: return "Month";
    case 3: return "Qyear";
    case 6: return "Hyear";
    case 12: return "Year ";
    default: return "     ";
  }
}

std::string period_name(std::string_view text) {
  // Leading blanks are dropped here but not in period_months: " q" is named "Qyear" yet counts as
  // 0 months there.
  const std::string t = trim(text);
  if (t.empty()) return "     ";
  char first = ascii_upper(t[0]);
  switch (first) {
    case 'A': return period_name(0);
    case 'M': return period_name(1);
    case 'Q': return period_name(3);
    case 'H': return period_name(6);
    case 'Y': return period_name(12);
    default: return "     ";
  }
}

std::string payment_text(std::string_view typed) {
  // Compared case-blind: the entry line types capitals, so "MONTH" is a period name too.
  static constexpr std::string_view kRuns = "ADHOCMONTHQYEARHYEARYEAR ";
  // Cutting to five comes before the search, so "Monthly" is blanked as "Month"; padding lets
  // "Year" match the final "YEAR ".
  std::string padded = fit(ltrim(typed), 5);
  if (kRuns.find(ascii_upper(padded)) != std::string_view::npos) return std::string(5, ' ');
  return padded;
}

std::string text_centre_code(std::string_view sub) {
  std::string_view part;
  size_t colon = sub.find(':');
  if (colon != std::string_view::npos) {
    part = sub.substr(colon + 1);
  } else {
    part = sub.size() > 3 ? sub.substr(sub.size() - 3) : sub;
  }
  std::string code;
  for (char ch : part)
    if (ch != ':') code += ch;
  const std::string t = trim(code);
  std::string out(t);
  // The cut must precede the padding: the sizes are unsigned, so a longer code would make 3 - size
  // wrap to a huge count.
  if (out.size() > 3) out = out.substr(0, 3);
  return std::string(3 - out.size(), ' ') + out;
}

std::string status_text(long long months) {
  // Limiting first leaves one digit to write and keeps the negation below from overflowing.
  months = std::clamp(months, -9LL, 9LL);
  std::string s(1, months < 0 ? '-' : '+');
  s += static_cast<char>('0' + (months < 0 ? -months : months));
  return s;
}

TranState tran_state(std::string_view stat, Cents tot_due) {
  if (!trim(stat).empty()) return TranState::Status;
  if (tot_due > 0) return TranState::DeletedOwing;
  if (tot_due < 0) return TranState::DeletedOverpaid;
  return TranState::Deleted;
}

std::string state_text(TranState s) {
  switch (s) {
    case TranState::DeletedOwing: return "DELETED owing";
    case TranState::DeletedOverpaid: return "DELETED overpaid";
    case TranState::Deleted: return "DELETED";
    case TranState::Status: break;
  }
  return "";
}

bool is_live(std::string_view stat, Cents tot_due) {
  return tran_state(stat, tot_due) != TranState::Deleted;
}

bool is_frozen(std::string_view yymd, std::string_view prf_yymd) {
  if (trim(prf_yymd).empty()) return false;
  // Texts of the form yyyymmdd sort in date order, so no date parsing is needed. A blank yymd
  // sorts before every date and therefore counts as frozen once a freeze date is set.
  return yymd <= prf_yymd;
}

}  // namespace krev::transactions
