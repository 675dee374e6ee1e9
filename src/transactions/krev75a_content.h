// The TRAN content filter (C on the TRAN panel): a condition in the condition language, typed on
// row 24, limits the TRANs the screen steps through. Its caption, the number of TRANs it leaves
// and the condition as typed, becomes the screen's title.
//
// Settings: m_par_tr (the rewritten condition, empty when none) and m_par_tr_v (the caption).
#pragma once
#include <string>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// The caption of a filter leaving COUNT TRANs: "1,234 TRANs: " and the condition as typed.
std::string content_caption(long count, const std::string& typed);

// How many records of TR satisfy the rewritten CONDITION (the filter set aside and put back, the
// record pointer too); -1 when it is not a logical condition or fails to evaluate on a record.
long count_satisfying(table::Table& tr, const std::string& condition);

// krev75a: the entry loop; returns with the screen redrawn with the TRAN focus.
void krev75a(TranScreen& s);

}  // namespace krev::transactions
