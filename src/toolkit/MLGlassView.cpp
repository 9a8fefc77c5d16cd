#include "MLGlassView.h"
