#include <png.h>
#include <gtest/gtest.h>
#include "gfxreader/menu.h"
