#include "WipeDiskProViewController.h"
