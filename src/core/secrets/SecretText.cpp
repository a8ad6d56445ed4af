#include "SecretText.h"

#include <openssl/crypto.h>

namespace larchwell {

void cleanse(std::string& text) {
    // The buffer holds capacity() characters and the terminator; a short string's lies inside
    // the object itself.
    OPENSSL_cleanse(text.data(), text.capacity() + 1);
    text.clear();
}

// Never inlined, so that its frame lies below the caller's; OPENSSL_cleanse cannot be removed as
// a dead store.
[[gnu::noinline]] void cleanseStack() {
    unsigned char below[cleansedStackBytes];
    OPENSSL_cleanse(below, sizeof below);
}

} // namespace larchwell
