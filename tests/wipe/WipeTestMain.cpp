/*
 * Entry point of the wipe test program; runWipeTests does all the work.
 */
#include "WipeTestSupport.h"

int main(int argc, char** argv) { return runWipeTests(argc, argv); }
