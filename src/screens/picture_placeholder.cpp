// Stand-in until the picture mode exists: the screen is left as it is.
#include "screens/picture_link.h"

void LoadPicture() {}
