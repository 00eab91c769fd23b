#include "platform/backends/terminal/terminal_screen.h"
#include "platform/machine.h"
#include "platform/backends/window/window_icon.h"
#include <SDL.h>
