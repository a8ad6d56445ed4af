#pragma once
// A clock for tests that moves only when told to.

#include "Clock.h"

namespace larchwell::testing {

class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(double start = 1'700'000'000) : now_(start) {}
    double now() const override { return now_; }
    void advance(double seconds) { now_ += seconds; }

  private:
    double now_;
};

} // namespace larchwell::testing
