#include "LineTextFieldCell.h"
