// Trim (T on either panel): P&R lines with the deletion mark, of every member, removed for good
// (P&R focus); or deleted TRANs whose live lines all lie in the frozen period removed for good
// with all their lines (TRAN focus). Both ask first, and say that trimming is not reversible.
//
// When every TRAN would go, the first in index order stays with its lines as they were: lines
// the user had marked keep their marks (and go with the P&R pack), and the engine runs on it.
#pragma once
#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// The TRAN trim's choice without its screen: marks each qualifying TRAN and its lines (see the
// header's note for the last TRAN); returns the number of TRANs marked. The tables are not
// packed.
long mark_trimmed_trans(TranScreen& s);

// krev78a: by the current focus.
void krev78a(TranScreen& s);

}  // namespace krev::transactions
