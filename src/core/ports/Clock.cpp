/*
 * Reads wall time as fractional seconds.
 */
#include "Clock.h"

#include <chrono>

namespace larchwell {

double SystemClock::now() const {
    using namespace std::chrono;
    // Can jump backwards when system time is adjusted.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace larchwell
