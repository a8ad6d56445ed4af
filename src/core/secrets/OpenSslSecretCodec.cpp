#include "OpenSslSecretCodec.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace larchwell {

// SHA256 wipes its context before it returns; neither call copies the input.
SecretCodec::Digest OpenSslSecretCodec::sha256(std::string_view bytes) const {
    Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::size_t OpenSslSecretCodec::base64(std::string_view bytes, char* out) const {
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    return static_cast<std::size_t>(written);
}

} // namespace larchwell
