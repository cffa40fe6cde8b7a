// The benchmark: what an operator waits for, against the least that a program can do for the same work.
// Every figure is a ratio of runs made side by side, in pairs whose order alternates.
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "machine.h"
#include "process.h"
#include "session.h"
#include "stats.h"
#include "support/files.h"
#include "syscalls.h"

namespace {

constexpr char kMenuPrompt[] = "请输入您的选择: ";  // where the program waits at the main menu
constexpr int kStartupPairs = 100;
constexpr int kSessionPairs = 30;
constexpr double kStartupTarget = 1.5, kWallTarget = 1.25, kCpuTarget = 1.5;
constexpr long kMemoryTargetKib = 4096;

constexpr char kBegin[] = "<!-- figures of make bench: begin -->";
constexpr char kEnd[] = "<!-- figures of make bench: end -->";

struct Figure {
  std::string name;
  Paired pairs;
  double target = 0;     // the most that the median ratio may be; 0 for none
  bool compared = true;  // false where the floor's figure is too small for a ratio to mean anything
};

using Runner = std::function<Run()>;

// Runs `count` pairs, the program first in every other pair, and hands each pair to `take`.
void pairs(int count, const Runner& program, const Runner& floor,
           const std::function<void(const Run&, const Run&)>& take) {
  for (int i = 0; i < count; ++i) {
    Run p, f;
    if (i % 2 == 0) {
      p = program();
      f = floor();
    } else {
      f = floor();
      p = program();
    }
    take(p, f);
  }
}

void expect_success(const Run& r, const std::string& what) {
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
    throw std::runtime_error(what + " failed with status " + std::to_string(r.status));
}

std::string verdict(bool met) { return met ? "met" : "**not met**"; }

std::string figure_rows(const std::vector<Figure>& figures) {
  std::string rows;
  for (const Figure& f : figures) {
    Spread ratio = spread(f.compared ? f.pairs.ratios() : std::vector<double>{});
    char target[32] = "—";
    if (f.target > 0)
      std::snprintf(target, sizeof target, "≤ %.2f: %s", f.target, verdict(ratio.median <= f.target).c_str());
    rows += "| " + f.name + " | " + format(spread(f.pairs.program), 2) + " | " +
            format(spread(f.pairs.floor), 2) + " | " + (f.compared ? format(ratio, 2) : "—") + " | " +
            target + " |\n";
  }
  return rows;
}

class Bench {
 public:
  Bench(std::string root, std::string program) : root_(std::move(root)), program_(std::move(program)) {}

  // Measures everything and returns the report, a markdown section.
  std::string measure() {
    session_ = heavy_session();
    store_ = full_store();
    record_screen();
    std::vector<Figure> startup = measure_startup();
    std::vector<Figure> heavy = measure_session();
    std::string memory = measure_memory();
    std::string syscalls = measure_syscalls();
    std::string report = "## Benchmark\n\n";
    report += "Machine: " + describe_machine(root_) + ".\n\n";
    report +=
        "Each cell is a median over paired runs, with the quartiles in brackets; the ratio is the median "
        "of the ratios of the pairs, qingtong over its floor. Times are in milliseconds, from just before "
        "the process starts; the input comes through a pipe and the screen goes to one, in a fresh "
        "directory.\n\n";
    report += "| figure | qingtong | floor | ratio | target |\n| --- | --- | --- | --- | --- |\n";
    report += figure_rows(startup) + figure_rows(heavy) + "\n";
    report +=
        "The heavy session adds 40 records one at a time, searches each by number and by name, changes "
        "two fields of each (age and address), sorts and lists the table, deletes every record (by number "
        "and by name in turn) and ends with \"0\". "
        "The start-up floor shows the same menu, waits for an answer and then writes a snapshot of the "
        "same size, the same safe way. The replay floor reads the heavy session's input (" +
        std::to_string(session_.input.size()) + " bytes), writes the program's recorded screen (" +
        std::to_string(screen_.size()) + " bytes) and makes the same " +
        std::to_string(session_.saves.size()) +
        " saves with files of the same sizes (temporary file, write, fsync, rename, fsync of the "
        "folder). The floors are compiled and linked as the program is.\n\n";
    return report + memory + syscalls;
  }

  // This build against `other`, another build of the program, in the same pairs: the start-up to the
  // menu and the heavy session. Separate runs of the benchmark differ by more than most changes do.
  std::string compare(const std::string& other) {
    session_ = heavy_session();
    store_ = full_store();
    std::vector<Figure> figures;
    for (bool full : {false, true}) {
      Figure menu{
          std::string("start-up to the menu's prompt, ") + (full ? "40 records" : "empty store"), {}, 0};
      std::cerr << "start-up against " << other << ": " << kStartupPairs << " pairs\n";
      pairs(
          kStartupPairs, [&] { return run_in_fresh_dir({program_}, "0\n", kMenuPrompt, full); },
          [&] { return run_in_fresh_dir({other}, "0\n", kMenuPrompt, full); },
          [&](const Run& p, const Run& o) { menu.pairs.add(p.until_marker_ms, o.until_marker_ms); });
      figures.push_back(menu);
    }
    Figure wall{"heavy session, wall", {}, 0};
    Figure cpu{"heavy session, CPU (user + system)", {}, 0};
    std::cerr << "heavy session against " << other << ": " << kSessionPairs << " pairs\n";
    pairs(
        kSessionPairs, [&] { return run_in_fresh_dir({program_}, session_.input, {}); },
        [&] { return run_in_fresh_dir({other}, session_.input, {}); },
        [&](const Run& p, const Run& o) {
          wall.pairs.add(p.wall_ms, o.wall_ms);
          cpu.pairs.add(p.user_ms + p.system_ms, o.user_ms + o.system_ms);
        });
    figures.push_back(wall);
    figures.push_back(cpu);
    return "## " + program_ + " against " + other + "\n\nMachine: " + describe_machine(root_) +
           ".\n\nMedians over paired runs in milliseconds, quartiles in brackets; the ratio is the median of "
           "the pairs' ratios, this build over the other.\n\n"
           "| figure | this build | the other | ratio | target |\n| --- | --- | --- | --- | --- |\n" +
           figure_rows(figures);
  }

 private:
  std::string root_, program_, screen_file_, plan_file_, screen_, menu_;
  Session session_;
  std::string store_;

  // A fresh working directory, holding the full store when `full`.
  std::string dir(bool full = false) {
    std::string path = fresh_dir(root_);
    if (full) write_file(path + "/xsxxk.txt", store_);
    return path;
  }

  // Runs `argv` in a fresh directory, which is removed afterwards.
  Run run_in_fresh_dir(std::vector<std::string> argv, const std::string& input, const std::string& marker,
                       bool full = false) {
    std::string where = dir(full);
    Run result = run({argv, where}, input, marker);
    remove_tree(where);
    expect_success(result, argv[0]);
    return result;
  }

  // The program's screen bytes for the heavy session, for the replay floor, with the first main menu for
  // the start-up floor; and the files the session leaves.
  void record_screen() {
    std::string where = dir();
    Run r = run({{program_}, where}, session_.input);
    expect_success(r, "the heavy session");
    screen_ = r.out;
    size_t prompt = screen_.find(kMenuPrompt);
    if (prompt == std::string::npos) throw std::runtime_error("the heavy session shows no main menu");
    menu_ = screen_.substr(0, prompt + sizeof kMenuPrompt - 1);
    for (const char* name : {"xsxxk.txt", "newstudk.txt"})
      if (read_file(where + "/" + name).size() != 0)
        throw std::runtime_error(std::string(name) + " is not empty after every record was deleted");
    remove_tree(where);
    screen_file_ = root_ + "/screen.txt";
    plan_file_ = root_ + "/plan.txt";
    write_file(screen_file_, screen_);
    std::string plan;
    for (const Save& save : session_.saves) plan += save.file + " " + std::to_string(save.size) + "\n";
    write_file(plan_file_, plan);
  }

  std::vector<Figure> measure_startup() {
    std::vector<Figure> figures;
    for (bool full : {false, true}) {
      std::string store = full ? "40 records" : "empty store";
      Figure menu{"start-up to the menu's prompt, " + store, {}, kStartupTarget};
      Figure end{"\"0\" typed to the end, snapshot written, " + store, {}, 0};
      std::string snapshot_size = std::to_string(full ? store_.size() : 0);
      std::cerr << "start-up, " << store << ": " << kStartupPairs << " pairs\n";
      pairs(
          kStartupPairs, [&] { return run_in_fresh_dir({program_}, "0\n", kMenuPrompt, full); },
          [&] {
            return run_in_fresh_dir({STARTUP_FLOOR, menu_, snapshot_size}, "0\n", kMenuPrompt, full);
          },
          [&](const Run& p, const Run& f) {
            menu.pairs.add(p.until_marker_ms, f.until_marker_ms);
            end.pairs.add(p.after_marker_ms, f.after_marker_ms);
          });
      figures.push_back(menu);
      figures.push_back(end);
    }
    return figures;
  }

  std::vector<Figure> measure_session() {
    Figure wall{"heavy session, wall", {}, kWallTarget};
    Figure cpu{"heavy session, CPU (user + system)", {}, kCpuTarget};
    // The floor spends almost no time in user mode: only the sum makes a ratio.
    Figure user{"heavy session, CPU user", {}, 0, false};
    Figure system{"heavy session, CPU system", {}, 0, false};
    std::cerr << "heavy session: " << kSessionPairs << " pairs\n";
    pairs(
        kSessionPairs,
        [&] {
          Run r = run_in_fresh_dir({program_}, session_.input, {});
          if (r.out != screen_) throw std::runtime_error("the heavy session's screen changed between runs");
          return r;
        },
        [&] {
          return run_in_fresh_dir({REPLAY_FLOOR, screen_file_, plan_file_}, session_.input, {});
        },
        [&](const Run& p, const Run& f) {
          wall.pairs.add(p.wall_ms, f.wall_ms);
          cpu.pairs.add(p.user_ms + p.system_ms, f.user_ms + f.system_ms);
          user.pairs.add(p.user_ms, f.user_ms);
          system.pairs.add(p.system_ms, f.system_ms);
        });
    return {wall, cpu, user, system};
  }

  // Peak resident memory through the small launcher, in KiB: the run's and the launcher's own.
  std::pair<long, long> peak(std::vector<std::string> argv, const std::string& input, bool full) {
    std::string result = root_ + "/peak.txt";
    argv.insert(argv.begin(), {LAUNCHER, result});
    run_in_fresh_dir(argv, input, {}, full);
    long child = 0, own = 0;
    std::sscanf(read_file(result).c_str(), "%ld %ld", &child, &own);
    return {child, own};
  }

  std::string measure_memory() {
    std::cerr << "peak memory\n";
    auto [heavy, launcher] = peak({program_}, session_.input, false);
    long startup = peak({program_}, "0\n", true).first;
    long replay = peak({REPLAY_FLOOR, screen_file_, plan_file_}, session_.input, false).first;
    long menu_floor = peak({STARTUP_FLOOR, menu_, std::to_string(store_.size())}, "0\n", true).first;
    auto row = [](const std::string& what, long kib, bool target) {
      char line[256];
      std::snprintf(line, sizeof line, "| %s | %ld KiB (%.2f MiB) | %s |\n", what.c_str(), kib, kib / 1024.0,
                    target ? ("< 4 MiB: " + verdict(kib < kMemoryTargetKib)).c_str() : "—");
      return std::string(line);
    };
    return "Peak resident memory (the system's count for the process, ru_maxrss, taken by a small launcher "
           "that "
           "forks and executes it, so that no large parent's pages are counted):\n\n"
           "| process | peak resident | target |\n| --- | --- | --- |\n" +
           row("qingtong, heavy session", heavy, true) +
           row("qingtong, start-up with 40 records and exit", startup, true) +
           row("replay floor", replay, false) + row("start-up floor", menu_floor, false) +
           row("the launcher itself (the least measurable)", launcher, false) + "\n";
  }

  std::string measure_syscalls() {
    std::string strace = find_strace();
    if (strace.empty())
      return "System calls: strace is not installed (`scripts/setup.sh bench` installs it); the save plan of "
             "the replay floor is unchecked.\n";
    std::cerr << "system calls\n";
    std::string where = dir();
    std::vector<SyscallCount> counts =
        count_syscalls(strace, {{program_}, where}, session_.input, root_ + "/counts.txt");
    remove_tree(where);
    where = dir();
    std::vector<TracedSave> saves =
        trace_saves(strace, {{program_}, where}, session_.input, root_ + "/trace.txt");
    remove_tree(where);
    double per_save = saves.empty() ? 0 : 1.0 / saves.size();
    std::string table = "| system call | calls | errors | per save |\n| --- | --- | --- | --- |\n";
    long started = 0, executed = 0;
    for (const SyscallCount& c : counts) {
      char line[128];
      std::snprintf(line, sizeof line, "| %s | %ld | %ld | %.2f |\n", c.name.c_str(), c.calls, c.errors,
                    c.calls * per_save);
      table += line;
      if (c.name == "clone" || c.name == "clone3" || c.name == "fork" || c.name == "vfork")
        started += c.calls;
      if (c.name == "execve" || c.name == "execveat") executed += c.calls;
    }
    bool safe = saves.size() == session_.saves.size();
    bool same_plan = safe;
    for (size_t i = 0; i < saves.size() && safe; ++i) {
      const TracedSave& t = saves[i];
      safe = t.writes == (t.size > 0 ? 1 : 0) && t.temp_fsyncs == 1 && t.renames == 1 && t.folder_fsyncs == 1;
      same_plan = same_plan && t.file == session_.saves[i].file && t.size == session_.saves[i].size;
    }
    return "System calls of the heavy session (`strace -c -f`; " + std::to_string(saves.size()) +
           " saves, seen one by one in a second run under `strace -f -y`):\n\n" + table + "\n" +
           "- processes started: " + std::to_string(started) + " clone or fork, " + std::to_string(executed) +
           " execve (the program's own): " + verdict(started == 0 && executed == 1) + "\n" +
           "- every save: one temporary file written in one write (none when empty), one fsync of it, one "
           "rename, one fsync of the folder: " +
           verdict(safe) + "\n" +
           "- the saves' files and sizes are the replay floor's plan: " + verdict(same_plan) + "\n";
  }
};

// Puts `section` into a file between its markers, keeping what stands around them.
void write_results(const std::string& path, const std::string& section) {
  std::string old;
  try {
    old = read_file(path);
  } catch (const std::runtime_error&) {
  }
  std::string marked = std::string(kBegin) + "\n" + section + kEnd + "\n";
  size_t begin = old.find(kBegin), end = old.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos)
    old += marked;
  else
    old.replace(begin, end + sizeof kEnd - begin, marked);
  write_file(path, old);
}

}  // namespace

// The figures go to standard output and into a report under the build folder; with --publish they go into
// RESULTS.md and the README as well. Two options serve comparisons made by hand:
//   qingtong_bench --program PATH    measures another build of the program; no file is written
//   qingtong_bench --against PATH    measures this build against another one in the same pairs
//   qingtong_bench --print-session   prints the heavy session's input, e.g. for
//       qingtong_bench --print-session | valgrind --tool=callgrind build-bench/qingtong
int main(int argc, char** argv) {
  std::string_view option = argc > 1 ? argv[1] : "";
  if (argc == 2 && option == "--print-session") {
    std::cout << heavy_session().input;
    return 0;
  }
  bool other_program = argc == 3 && option == "--program";
  bool against = argc == 3 && option == "--against";
  bool publish = argc == 2 && option == "--publish";
  if (argc > 1 && !other_program && !against && !publish) {
    std::cerr << "usage: qingtong_bench [--publish | --program PATH | --against PATH | --print-session]\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends before it has read all its input fails its run
  try {
    mkdir(BENCH_RUNS, 0755);
    std::string root = fresh_dir(BENCH_RUNS);
    Bench bench(root, other_program ? argv[2] : QINGTONG_BINARY);
    std::string report = against ? bench.compare(argv[2]) : bench.measure();
    remove_tree(root);
    std::cout << report;
    if (other_program || against) return 0;
    write_file(REPORT_FILE, report);
    std::cerr << "written to " << REPORT_FILE << "\n";
    if (!publish) return 0;
    for (const char* path : {RESULTS_FILE, README_FILE}) {
      write_results(path, report);
      std::cerr << "written to " << path << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "bench: " << e.what() << "\n";
    return 1;
  }
}
