// Medians and spreads of paired runs, and their layout in the tables of the report.
#pragma once

#include <string>
#include <vector>

struct Spread {
  double median, q1, q3;  // q1 and q3: the quartiles, between which half of the runs lie
};

Spread spread(std::vector<double> values);

// The figures of one thing measured, the program's and its floor's, run by run in pairs.
struct Paired {
  std::vector<double> program, floor;
  void add(double program_value, double floor_value) {
    program.push_back(program_value);
    floor.push_back(floor_value);
  }
  // The ratio of each pair, program over floor.
  std::vector<double> ratios() const;
};

// "1.23 (1.10–1.40)": a median and its quartiles, with `digits` decimals.
std::string format(const Spread& s, int digits);
