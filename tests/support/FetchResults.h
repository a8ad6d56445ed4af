#pragma once
// Reading a quota client's fetch results in tests.

#include "QuotaClient.h"

#include <optional>
#include <variant>

namespace larchwell::testing {

// Whether a fetch ended, and with this failure.
inline bool failedWith(const std::optional<FetchResult>& result, QuotaError::Kind kind) {
    const auto* error = result ? std::get_if<QuotaError>(&*result) : nullptr;
    return error && error->kind == kind;
}

} // namespace larchwell::testing
