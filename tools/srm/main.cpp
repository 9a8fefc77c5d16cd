#include "SrmCore.h"

#include <csignal>
#include <iostream>

// srm [-fvrRsEmz] path ...: overwrites and removes files and folders.
// srm [-fvrRsEmz] --batch: the same for operands read from standard input (see srm::runBatch).
// Exit status: 0 when every operand is gone, 1 when any is left, 64 on a usage error (nothing
// touched).
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  srm::Options options;
  std::vector<std::string> operands;
  std::string error;
  if (!srm::parseArguments(args, options, operands, error)) {
    std::cerr << "srm: " << error << "\nusage: srm [-fvrRsEmz] path ...\n       srm [-fvrRsEmz] --batch < records\n";
    return 64;
  }
  if (options.batch) {
    // Answers go to standard output unbuffered, one line per record; everything else to errors.
    ::signal(SIGPIPE, SIG_IGN);
    return srm::runBatch(0, 1, options, std::cerr);
  }
  bool ok = true;
  for (const std::string& path : operands) {
    if (!srm::removeOperand(path, options, std::cout, std::cerr)) ok = false;
    std::cout.flush();
  }
  return ok ? 0 : 1;
}
