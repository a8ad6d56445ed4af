#pragma once
// Values fixed when the program is built (see the CMake cache variables).

#include <string_view>

namespace larchwell {

// Reverse-DNS name of the program: settings file, keyring service, queue labels.
std::string_view applicationIdentifier();
// The organisation's quota service, used while the user has stored none.
std::string_view defaultServiceURL();
// The organisation's file server, used while the user has stored none.
std::string_view defaultShareHost();
// The project's version, as --version prints it.
std::string_view projectVersion();
// Name of the directory that holds the strings tables.
std::string_view bundleName();

} // namespace larchwell
