#include "SecretText.h"

#include <openssl/crypto.h>

namespace larchwell {

void cleanse(std::string& text) {
    // The buffer holds capacity() characters and the terminator; a short string's lies inside
    // the object itself.
    OPENSSL_cleanse(text.data(), text.capacity() + 1);
    text.clear();
}

} // namespace larchwell
