#pragma once
// Port: the current time, so token lifetimes can be tested with virtual time.

namespace larchwell {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double now() const = 0;
};

// The system's wall clock.
class SystemClock final : public Clock {
  public:
    double now() const override;
};

} // namespace larchwell
