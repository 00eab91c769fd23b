#pragma once
#include "platform/vpc.h"
#include <cstdint>
