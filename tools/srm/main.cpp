#include "SrmCore.h"

#include <csignal>
#include <iostream>

// srm [-fvrRsEmz] path ...: overwrites and removes files and folders (srm --help says what each does).
// srm [-fvrRsEmz] --batch: the same for operands read from standard input (see srm::runBatch).
// Exit status: 0 when every operand is gone and every file overwritten; 1 when any is left, or
// was removed without being overwritten (other hard links keep its data), so that a script does
// not take it for erased; 64 on a usage error (nothing touched). --batch answers per record.
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  srm::Options options;
  std::vector<std::string> operands;
  std::string error;
  if (!srm::parseArguments(args, options, operands, error)) {
    std::cerr << "srm: " << error << "\n" << srm::helpText();
    return 64;
  }
  if (options.help) {
    std::cout << srm::helpText();
    return 0;
  }
  if (options.batch) {
    // Answers go to standard output unbuffered, one line per record; everything else to errors.
    ::signal(SIGPIPE, SIG_IGN);
    return srm::runBatch(0, 1, options, std::cerr);
  }
  bool ok = true, leftDataBehind = false;
  for (const std::string& path : operands) {
    bool linked = false;
    if (!srm::removeOperand(path, options, std::cout, std::cerr, {}, &linked)) ok = false;
    leftDataBehind = leftDataBehind || linked;
    std::cout.flush();
  }
  if (leftDataBehind)
    std::cerr << "srm: not everything was overwritten: data of files with other hard links is still on the disk\n";
  return ok && !leftDataBehind ? 0 : 1;
}
