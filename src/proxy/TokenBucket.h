// One direction of a link of a given rate: senders spend what they send and wait while the
// bucket is in debt, so that everything sent through it together keeps to the rate. A sender
// reads a piece at a time; the bucket holds at most a piece while the link is idle, so a burst
// is never more than one piece ahead of the rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace proxy {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // `bytes_per_second` 0: unlimited.
  explicit TokenBucket(std::uint64_t bytes_per_second = 0, Clock::time_point now = {});

  // From `now` on; what was spent before stays spent.
  void SetRate(std::uint64_t bytes_per_second, Clock::time_point now);
  bool Unlimited() const { return rate_ == 0; }
  // What a sender reads at a time: about 20 ms of the link, between 512 bytes and 16 KiB.
  std::size_t Piece() const;
  // `bytes` sent at `now`; the bucket may go into debt.
  void Spend(std::size_t bytes, Clock::time_point now);
  // How long from `now` until the debt is paid and the next piece may go: zero when there is
  // none.
  Clock::duration Wait(Clock::time_point now);

 private:
  void Refill(Clock::time_point now);

  std::uint64_t rate_ = 0;
  double balance_ = 0;  // bytes; negative is debt
  Clock::time_point last_;
};

}  // namespace proxy
