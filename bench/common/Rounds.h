#pragma once
// Rounds of ours against a peer on the same work: each round runs both, the order alternating from
// round to round so that a slow spell of a shared machine falls on either side alike, and keeps
// the ratio ours ÷ peer (below 1.0: we are faster). The ratios line sums the rounds up per key.
#include "BenchVolume.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Side {
  std::string name;
  std::function<double()> run;  // seconds of one run
};

// One key's rounds. prepare (optional) makes the round's fresh data before either side runs.
inline std::vector<double> interleave(const std::string& key, int rounds, const Side& ours, const Side& peer,
                                      const std::function<void(int round)>& prepare = {}) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    if (prepare) prepare(r);
    const bool oursFirst = r % 2 == 0;
    double a = 0, b = 0;
    if (oursFirst) {
      a = ours.run();
      b = peer.run();
    } else {
      b = peer.run();
      a = ours.run();
    }
    const double ratio = b > 0 ? a / b : 0;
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
