// Another program in a folder, acting the moment the program does something there: woken by inotify, it
// runs its act once, on a thread of its own, as soon as an event of `events` (IN_CLOSE_NOWRITE: a read
// ended; IN_CREATE: a file made) comes for a name that `wanted` picks. Free of any test framework.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class SecondHand {
 public:
  SecondHand(const std::string& folder, uint32_t events, std::function<bool(const std::string&)> wanted,
             std::function<void()> act);
  ~SecondHand();  // acts on what came before, then stops
  SecondHand(const SecondHand&) = delete;
  SecondHand& operator=(const SecondHand&) = delete;

 private:
  int watch_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
