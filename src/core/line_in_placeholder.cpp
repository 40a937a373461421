// Stand-in until line-in sampling exists: it never runs, so there is nothing to stop.
#include "core/line_in_link.h"

bool lineInMode = false;

void StopLineIn() {
  lineInMode = false;
}
