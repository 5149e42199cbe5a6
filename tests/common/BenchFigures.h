// Figures the benchmarks print beside their times: the median of a row's
// runs and the machine's load while they ran, and the order of a pair's two
// sides.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The median of the pairs' ratios num[i] / den[i].
inline double MedianRatio(const std::vector<double>& num, const std::vector<double>& den) {
  std::vector<double> ratios;
  for (size_t i = 0; i < num.size() && i < den.size(); ++i)
    if (den[i] > 0) ratios.push_back(num[i] / den[i]);
  return Median(ratios);
}

// The one-minute load average, or -1 where the system does not tell it.
inline double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs the two sides of pair number `pair` in turn: the program's first in
// even pairs, the anchor's first in odd ones, so that neither side always
// meets the warmer cache or the cooler core. Each side returns false when
// it failed; so does the pair, then without running the other side.
template <class Program, class Anchor>
bool RunPairInTurn(size_t pair, Program&& program, Anchor&& anchor) {
  if (pair % 2 == 0) return program() && anchor();
  return anchor() && program();
}
