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

// The value a share q (0 to 1) of v lies at or below, between the two
// nearest runs: the quartiles (0.25, 0.75) give the spread of a row's pairs.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

// The pairs' ratios num[i] / den[i].
inline std::vector<double> PairRatios(const std::vector<double>& num, const std::vector<double>& den) {
  std::vector<double> ratios;
  for (size_t i = 0; i < num.size() && i < den.size(); ++i)
    if (den[i] > 0) ratios.push_back(num[i] / den[i]);
  return ratios;
}

// The median of the pairs' ratios num[i] / den[i].
inline double MedianRatio(const std::vector<double>& num, const std::vector<double>& den) {
  return Median(PairRatios(num, den));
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
