#include "tools/bm14pack/kinds.h"
#include "tools/artwork/artwork.h"
#include <png.h>
