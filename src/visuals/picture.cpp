// Stand-in until the picture mode exists: the screen is left as it is.
#include "visuals/picture.h"

void LoadPicture() {}
