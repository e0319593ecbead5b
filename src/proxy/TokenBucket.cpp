/*
 * Keeps a byte balance that time fills at the link's rate and sending draws down, below zero if
 * need be. Spend and Wait on a limited link first call Refill to bring the balance up to `now`,
 * and SetRate does so before it switches rates.
 */
#include "proxy/TokenBucket.h"

#include <algorithm>
#include <cmath>

namespace proxy {

namespace {

constexpr std::size_t kLeastPiece = 512;
constexpr std::size_t kMostPiece = 16 * 1024;
constexpr std::size_t kUnlimitedPiece = 64 * 1024;

}  // namespace

TokenBucket::TokenBucket(std::uint64_t bytes_per_second, Clock::time_point now) : last_(now) {
  SetRate(bytes_per_second, now);
}

void TokenBucket::SetRate(std::uint64_t bytes_per_second, Clock::time_point now) {
  const bool was_unlimited = Unlimited();
  // Credits the time up to `now` at the old rate, so it must run before rate_ changes.
  Refill(now);
  rate_ = bytes_per_second;
  if (Unlimited()) {
    balance_ = 0;
  } else if (was_unlimited) {
    balance_ = static_cast<double>(Piece());
  } else {
    balance_ = std::min(balance_, static_cast<double>(Piece()));
  }
}

std::size_t TokenBucket::Piece() const {
  if (Unlimited()) return kUnlimitedPiece;
  return std::clamp<std::size_t>(rate_ / 50, kLeastPiece, kMostPiece);
}

void TokenBucket::Refill(Clock::time_point now) {
  if (now > last_ && !Unlimited()) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    balance_ =
        std::min(balance_ + seconds * static_cast<double>(rate_), static_cast<double>(Piece()));
  }
  last_ = std::max(last_, now);
}

void TokenBucket::Spend(std::size_t bytes, Clock::time_point now) {
  if (Unlimited()) return;
  Refill(now);
  balance_ -= static_cast<double>(bytes);
}

TokenBucket::Clock::duration TokenBucket::Wait(Clock::time_point now) {
  if (Unlimited()) return {};
  Refill(now);
  if (balance_ >= 0) return {};
  // A debt of 500 bytes at 1000 bytes a second gives 0.5 s; rounding up to a whole tick keeps the
  // wait from ending early.
  const double seconds = -balance_ / static_cast<double>(rate_);
  return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace proxy
