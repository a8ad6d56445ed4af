#pragma once
// Secrets held in strings (a password, a Basic header) are overwritten before their memory goes
// back to the allocator, so that no freed block, and no core dump, keeps a copy.

#include <cstddef>
#include <string>

namespace larchwell {

// Overwrites every byte of `text`'s buffer, spare capacity included, and leaves it empty.
void cleanse(std::string& text);

// How deep below its caller's frame cleanseStack() overwrites the thread's stack: the frames of
// a request's building and sending, and the vector registers a symbol resolution or a signal
// saved there (a few KiB each).
inline constexpr std::size_t cleansedStackBytes = std::size_t{32} << 10;

// Overwrites the stack below the caller's frame, where copies of a secret outlive the calls
// that made them: spilled registers and the locals of returned frames. Called after each step
// that handled a secret, from a frame above that step.
void cleanseStack();

} // namespace larchwell
