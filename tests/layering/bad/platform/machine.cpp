#include "platform/render.h"
#include "platform/backends/headless/headless.h"
#include <termkey.h>
