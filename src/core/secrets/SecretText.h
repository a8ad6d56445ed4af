#pragma once
// Secrets held in strings (a password, a Basic header) are overwritten before their memory goes
// back to the allocator, so that no freed block, and no core dump, keeps a copy.

#include <string>

namespace larchwell {

// Overwrites every byte of `text`'s buffer, spare capacity included, and leaves it empty.
void cleanse(std::string& text);

} // namespace larchwell
