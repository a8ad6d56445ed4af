#pragma once
// SHA-256 and Base64 of secrets by OpenSSL's libcrypto. Only the adapter module and the tests
// link it (larchwell_core_loaded).

#include "SecretCodec.h"

namespace larchwell {

class OpenSslSecretCodec final : public SecretCodec {
  public:
    Digest sha256(std::string_view bytes) const override;
    std::size_t base64(std::string_view bytes, char* out) const override;
};

} // namespace larchwell
