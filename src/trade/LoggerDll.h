// The trade log binds the logger library through the network utilities' loader.
#pragma once

#include "net/LoggerDll.h"
