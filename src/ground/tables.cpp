// The ground constants of tables.hpp, checked at compile time.
#include "ground/tables.hpp"

namespace ext_tuq::ground {

static_assert(SIGMA == -0.9668100799016596);
static_assert(TWO_SIGMA == -1.9336201598033191);
static_assert(KG == 0.033749999999999995);
static_assert(TWO_H == 1.2192 && FOUR_H == 2.4384);

}  // namespace ext_tuq::ground
