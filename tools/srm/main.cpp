#include "SrmCore.h"

#include <iostream>

// srm [-fvrRsEmz] path ...: overwrites and removes files and folders.
// Exit status: 0 when every operand is gone, 1 when any is left, 64 on a usage error (nothing
// touched).
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  srm::Options options;
  std::vector<std::string> operands;
  std::string error;
  if (!srm::parseArguments(args, options, operands, error)) {
    std::cerr << "srm: " << error << "\nusage: srm [-fvrRsEmz] path ...\n";
    return 64;
  }
  bool ok = true;
  for (const std::string& path : operands) {
    if (!srm::removeOperand(path, options, std::cout, std::cerr)) ok = false;
    std::cout.flush();
  }
  return ok ? 0 : 1;
}
