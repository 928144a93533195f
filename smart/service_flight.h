// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// One exchange with the SMART service out on a worker thread, for a caller
// that must not wait for it. The exchange touches only what it was given; its
// reply is taken on the caller's thread once the worker has been joined.
// Every call comes from the owner's thread; only `arrived` runs on the worker.
template <typename Reply>
class ServiceFlight {
 public:
  ServiceFlight() = default;
  ServiceFlight(const ServiceFlight&) = delete;
  ServiceFlight& operator=(const ServiceFlight&) = delete;
  ~ServiceFlight() { Join(); }

  // Runs exchange on a worker, then arrived there. False, starting nothing,
  // while one is out or when no thread can be had.
  bool Begin(std::function<Reply()> exchange, std::function<void()> arrived) {
    if (inFlight_) return false;
    Join();
    reply_ = Reply{};
    try {
      worker_ = std::thread([this, exchange = std::move(exchange), arrived = std::move(arrived)] {
        reply_ = exchange();
        if (arrived) arrived();
      });
    } catch (const std::system_error&) {
      return false;
    }
    inFlight_ = true;
    return true;
  }

  // Begun and neither taken nor dropped yet.
  bool InFlight() const { return inFlight_; }

  // The reply, waiting for the worker if it is still out; none when nothing
  // is in flight. Moved out first: whatever the caller does with it (an error
  // box's own event loop) may begin the next exchange.
  std::optional<Reply> Take() {
    if (!inFlight_) return std::nullopt;
    Join();
    inFlight_ = false;
    return std::optional<Reply>(std::move(reply_));
  }

  // Waits for the worker of an exchange in flight and forgets its reply.
  void Drop() {
    Join();
    inFlight_ = false;
    reply_ = Reply{};
  }

 private:
  void Join() {
    if (worker_.joinable()) worker_.join();
  }

  std::thread worker_;
  bool inFlight_ = false;
  Reply reply_{};  // written by the worker, read once it has been joined
};
