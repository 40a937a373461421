// Stand-in until line-in sampling exists: it never runs, so there is nothing to stop.
#include "engine/line_in.h"

bool lineInMode = false;

void StopLineIn() {
  lineInMode = false;
}
