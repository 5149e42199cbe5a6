// Figures the benchmarks print beside their times: the median of a row's
// runs and the machine's load while they ran.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The one-minute load average, or -1 where the system does not tell it.
inline double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}
