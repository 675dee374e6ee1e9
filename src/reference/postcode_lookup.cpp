// The postcode and address look-up lu_pc1 (see krevlu.h).
#include "reference/krevlu.h"

namespace krev::reference {

void lu_pc1(ui::App& app) {}

}  // namespace krev::reference
