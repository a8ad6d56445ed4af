/*
 * Names the calling thread by the last bytes of its label.
 */
#include "ThreadName.h"

#include <pthread.h>
#include <string>

namespace larchwell {

void nameThisThread(std::string_view label) {
    // glibc refuses a longer name with ERANGE instead of cutting it.
    constexpr std::size_t kept = 15;
    const std::string name(label.size() > kept ? label.substr(label.size() - kept) : label);
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace larchwell
