#include "gfx/artwork.h"
#include "gfxreader/config.h"
#include "platform/vpc.h"
#include "platform/machine.h"
