#include <utility>

#include "console/terminal.h"
#include "ops/notice.h"
#include "ops/screens.h"

void paixu() {
  set_colors(0x30);
  // An exchange sort on the strict comparison: equal numbers are never swapped with each other directly,
  // though exchanges with other records may still reorder them.
  for (int i = 0; i < N - 1; ++i)
    for (int j = i + 1; j < N; ++j)
      if (s[i].num > s[j].num) std::swap(s[i], s[j]);
  save_table(N);
}
