/*
 * Defines the program-wide settings, holding their defaults, and two empty paths.
 */
#include "foundation/settings.h"

Settings settings;
ShortString programBase;
ShortString configFileName;
