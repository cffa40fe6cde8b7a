/*
 * Waits on its own thread for an inotify event with a wanted name in one folder, then acts once
 * and ends; the destructor stops the wait and joins the thread.
 */
#include "support/second_hand.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

SecondHand::SecondHand(const std::string& folder, uint32_t events,
                       std::function<bool(const std::string&)> wanted, std::function<void()> act)
    : watch_(inotify_init1(IN_CLOEXEC)) {
  // Added before the thread starts, so events after construction are already queued for it.
  inotify_add_watch(watch_, folder.c_str(), events);
  thread_ = std::thread([this, wanted = std::move(wanted), act = std::move(act)] {
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // a guard, never a wait
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      bool stopping = stop_;  // what came before the stop is still acted on
      pollfd ready{watch_, POLLIN, 0};
      if (poll(&ready, 1, stopping ? 0 : 50) <= 0) {
        if (stopping) return;
        continue;
      }
      ssize_t n = read(watch_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event on the folder itself carries no name and has a len of 0.
        if (event->len > 0 && wanted(event->name)) {
          act();
          return;
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  });
}

SecondHand::~SecondHand() {
  stop_ = true;
  // The thread still reads watch_ and stop_, so it must end before the descriptor is closed.
  thread_.join();
  close(watch_);
}
