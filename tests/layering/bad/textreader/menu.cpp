#include "gfx/pcx.h"
#include "menu.h"
#include <unistd.h>
#include "magazine/keys.h"
