#pragma once
// Rounds of ours against a peer on the same work: each round runs both, the order alternating from
// round to round so that a slow spell of a shared machine falls on either side alike, and keeps
// the ratio ours ÷ peer (below 1.0: we are faster). The ratios line sums the rounds up per key.
// A round that fails fails the benchmark: a side ends the process with its reason (fail()), and a
// time that is not above zero is taken for a failed run, never for a win.
#include "BenchVolume.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Side {
  std::string name;
  std::function<double()> run;  // seconds of one run
};

// Ends the benchmark for a failed round, with its reason on standard error and status 1.
[[noreturn]] inline void fail(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
  std::exit(1);
}

// One run of a side: its seconds, or the benchmark's end when it gave none.
inline double timedRun(const std::string& key, int round, const Side& side) {
  const double s = side.run();
  if (!(s > 0))
    fail(key + " round " + std::to_string(round + 1) + ": " + side.name + " gave no time (" + std::to_string(s) + " s)");
  return s;
}

// One key's rounds. prepare (optional) makes the round's fresh data before either side runs.
inline std::vector<double> interleave(const std::string& key, int rounds, const Side& ours, const Side& peer,
                                      const std::function<void(int round)>& prepare = {}) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    if (prepare) prepare(r);
    const bool oursFirst = r % 2 == 0;
    double a = 0, b = 0;
    if (oursFirst) {
      a = timedRun(key, r, ours);
      b = timedRun(key, r, peer);
    } else {
      b = timedRun(key, r, peer);
      a = timedRun(key, r, ours);
    }
    const double ratio = a / b;
    ratios.push_back(ratio);
    std::printf("%s round %d (%s first): %s %.3f s  %s %.3f s  ratio %.2f\n", key.c_str(), r + 1,
                (oursFirst ? ours : peer).name.c_str(), ours.name.c_str(), a, peer.name.c_str(), b, ratio);
    std::fflush(stdout);
  }
  return ratios;
}

// "ratios KEY=MIN/MEDIAN/MAX ..." for the keys that were measured.
class RatiosLine {
 public:
  void add(const std::string& key, const std::vector<double>& ratios) {
    if (!ratios.empty()) line_ += " " + key + "=" + ratioSpread(ratios);
  }
  // A peer that is not installed: said on its own line, and its key left out.
  void skip(const std::string& key, const std::string& why) {
    std::printf("skipped %s: %s\n", key.c_str(), why.c_str());
  }
  bool empty() const { return line_.empty(); }
  // Prints the line; exit status 0, or 77 (skipped) when nothing was measured.
  int print() const {
    if (line_.empty()) {
      std::printf("no peer to measure against\n");
      return 77;
    }
    std::printf("ratios%s\n", line_.c_str());
    return 0;
  }

 private:
  std::string line_;
};

}  // namespace bench
