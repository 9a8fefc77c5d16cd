#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The secure-remove tool's work, kept free of Qt so that the tool starts fast and the tests can
// drive it in-process.
namespace srm {

// One overwrite pass: random bytes, or a byte pattern of one or three bytes repeated from offset 0.
struct Pass {
  bool random = false;
  unsigned char pattern[3] = {0, 0, 0};
  int patternLength = 0;
  bool operator==(const Pass& o) const;
};
Pass randomPass();
Pass bytePass(unsigned char b);
Pass triplePass(unsigned char a, unsigned char b, unsigned char c);

// Overwrite level: 's' one random pass, 'E' three passes, 'm' seven passes, 0 the 35-pass sequence.
std::vector<Pass> passPlan(char level, bool zeroLast);

struct Options {
  bool force = false;      // f: a missing operand is not an error
  bool recursive = false;  // r, R: folders, contents first
  bool verbose = false;    // v: one line per removed object
  bool zero = false;       // z: a last pass of zeros
  char level = 0;          // s, E, m or 0
  // --same=DEV:INO (one operand only): the operand is removed only while it is that object, the
  // one the caller chose; anything else in its place is left alone.
  bool checkIdentity = false;
  uint64_t dev = 0;
  uint64_t ino = 0;
  // --batch: no operands; they come on standard input instead (see runBatch).
  bool batch = false;
  // -h, --help: only the help is asked for.
  bool help = false;
};

// What srm prints for --help, and after a usage error: how it is called and what every option does.
const char* helpText();

// Parses "-fsvrz"-style clusters, "--same=DEV:INO", "--batch", "--help" (and "--") ahead of the operands. False on a usage
// error, with the reason in error.
bool parseArguments(const std::vector<std::string>& args, Options& options,
                    std::vector<std::string>& operands, std::string& error);

// A fast generator for the random passes: four interleaved xoshiro256+ streams seeded from the
// kernel. Its bytes only have to be unrelated to the data they cover, not secret.
class Prng {
 public:
  Prng();
  void fill(unsigned char* out, size_t bytes);  // bytes: a multiple of 32

 private:
  uint64_t s_[4][4];
};

// Writes every pass over the first length bytes of fd, each flushed to the device with fdatasync
// before the next. A file of less than one block goes through the page cache in one write per
// pass; a larger one is written directly, by several threads each making and writing its own
// blocks, all of a pass done before its flush. afterPass (tests) sees each finished pass.
bool overwrite(int fd, uint64_t length, const std::vector<Pass>& plan, std::string& error,
               const std::function<void(size_t pass)>& afterPass = {});

// Removes one operand: regular files are overwritten, truncated, renamed to a random name of the
// same length, unlinked and their folder synced; links, FIFOs, sockets and devices are unlinked
// without being opened; folders (with recursive) are emptied first, never crossing into another
// file system. The operand's folder is reached without following a link in any component, and
// everything below it relative to descriptors held (SafeFs). Returns true when the operand is gone. Messages go to out (verbose) and err.
// A file with other hard links loses only its name (overwriting would destroy the others' data):
// *leftDataBehind then says that something named was gone without being overwritten.
bool removeOperand(const std::string& path, const Options& options, std::ostream& out,
                   std::ostream& err, const std::function<void(size_t pass)>& afterPass = {},
                   bool* leftDataBehind = nullptr);

// Tests only: runs with a regular file's path between the look at it and its opening for the
// overwrite, where another program could put something else in its place or link it elsewhere.
// Nothing runs unless a test sets it.
void setBeforeOpenForTesting(std::function<void(const std::string& path)> hook);

// Removes many operands in one process, one after the other, each only while it is the object its
// caller chose. Each record read from inFd is "DEV:INO<TAB>PATH" ended by a NUL byte; for each, in
// order, one line goes to outFd as soon as it is done: "ok" when the operand is gone, "fail" when
// not (the reason goes to log, with the verbose lines). Folders touched are synced once, when the
// input ends, rather than after every file. Returns the exit status: 0 when every operand is gone
// and everything synced, 1 otherwise, 64 for a malformed record (the ones before it are done).
int runBatch(int inFd, int outFd, const Options& options, std::ostream& log);

}  // namespace srm
