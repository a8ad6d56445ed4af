#include "SecretText.h"

#include <string.h>

namespace larchwell {

void cleanse(std::string& text) {
    // The buffer holds capacity() characters and the terminator; a short string's lies inside
    // the object itself.
    explicit_bzero(text.data(), text.capacity() + 1);
    text.clear();
}

// Never inlined, so that its frame lies below the caller's; explicit_bzero cannot be removed as
// a dead store.
[[gnu::noinline]] void cleanseStack() {
    unsigned char below[cleansedStackBytes];
    explicit_bzero(below, sizeof below);
}

} // namespace larchwell
