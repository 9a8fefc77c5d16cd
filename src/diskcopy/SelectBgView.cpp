#include "SelectBgView.h"
