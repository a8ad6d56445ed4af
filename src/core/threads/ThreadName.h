#pragma once
// Names the calling thread, as tools such as top, gdb and /proc show it.

#include <string_view>

namespace larchwell {

// The kernel keeps at most 15 characters of a thread name: a longer label keeps its end, which
// tells the queues apart ("...Keychain", "...NetMon").
void nameThisThread(std::string_view label);

} // namespace larchwell
