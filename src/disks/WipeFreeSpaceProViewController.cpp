#include "WipeFreeSpaceProViewController.h"
