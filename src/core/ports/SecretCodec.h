#pragma once
// Port: SHA-256 and Base64 of secrets, written where the caller says so that no copy of the
// secret is left behind. Its adapter (OpenSslSecretCodec) comes with the adapter module, so
// that libcrypto costs the program's start nothing.

#include <array>
#include <cstddef>
#include <string_view>

namespace larchwell {

class SecretCodec {
  public:
    using Digest = std::array<unsigned char, 32>;

    // The characters the Base64 form of `size` bytes takes, without its terminator.
    static constexpr std::size_t base64Size(std::size_t size) { return 4 * ((size + 2) / 3); }

    virtual ~SecretCodec() = default;
    virtual Digest sha256(std::string_view bytes) const = 0;
    // Writes the Base64 form of `bytes` and a NUL at `out`, which holds base64Size(bytes.size())
    // characters and one more; returns the characters written before the NUL.
    virtual std::size_t base64(std::string_view bytes, char* out) const = 0;
};

} // namespace larchwell
