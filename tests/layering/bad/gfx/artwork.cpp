#include "gfx/artwork.h"
#include "gfxreader/config.h"
