/*
 * Defines the one shared set of main-program flags, all initially clear.
 */
#include "foundation/core_state.h"

CoreState coreState;
