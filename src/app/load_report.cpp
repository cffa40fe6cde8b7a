#include "app/load_report.h"

const char* why_not_whole(Load::Status status) {
  switch (status) {
    case Load::unreadable: return "无法读取";
    case Load::misfit: return "中有不符合格式的内容";
    case Load::too_many: return "中的记录超过 40 条";
    case Load::cut_short: return "的最后一条记录不完整，缺少的文字项以“-”补上";
    default: return "中有过长的文字项，已截短";
  }
}
