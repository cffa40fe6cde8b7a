/*
 * Sorts the runs' figures, reads the quartiles off them by linear interpolation and lays them out
 * as text.
 */
#include "stats.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value at fraction p of the sorted values, between neighbours where it falls between them.
double quantile(const std::vector<double>& sorted, double p) {
  // With four values and p = 0.25, `at` is 0.75: three quarters of the way from the first value to
  // the second.
  double at = p * (sorted.size() - 1);
  size_t below = static_cast<size_t>(at);
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + (at - below) * (sorted[below + 1] - sorted[below]);
}

}  // namespace

Spread spread(std::vector<double> values) {
  // An empty list must stop here, since in quantile the unsigned size minus 1 would wrap.
  if (values.empty()) return {0, 0, 0};
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

std::vector<double> Paired::ratios() const {
  std::vector<double> result;
  for (size_t i = 0; i < program.size(); ++i) result.push_back(program[i] / floor[i]);
  return result;
}

std::string format(const Spread& s, int digits) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f–%.*f)", digits, s.median, digits, s.q1, digits, s.q3);
  return text;
}
