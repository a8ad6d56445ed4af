// Build step: refuses a default service URL that the program itself would refuse,
// so an organisation's package cannot ship a default that fails on first run.

#include "ServiceURL.h"

#include <iostream>
#include <string>
#include <string_view>

using larchwell::ServiceURL::Check;

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: larchwell_check_default_url SERVICE_URL\n";
    // No URL begins with a dash, so every such argument is an option.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::cout << usage;
        return 0;
    }
    if (first.starts_with('-')) {
        std::cerr << "unknown option " << first << "\n" << usage;
        return 2;
    }
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string value = argv[1];
    const std::string prefix = "LARCHWELL_DEFAULT_SERVICE_URL '" + value + "' ";
    const std::string base = larchwell::ServiceURL::normalize(value);
    switch (larchwell::ServiceURL::check(base).verdict) {
    case Check::Verdict::ok:
        break;
    case Check::Verdict::insecure:
        std::cerr << prefix
                  << "is not an acceptable service URL: it must be HTTPS (plain HTTP only for "
                     "loopback hosts)\n";
        return 1;
    case Check::Verdict::invalid:
        std::cerr << prefix
                  << "is not an acceptable service URL: it must be a valid URL with a host, and "
                     "without user name, query or fragment\n";
        return 1;
    }
    // The preferences window shows the default unchanged and saves the tidied form;
    // they must agree, or saving an untouched window would change the setting.
    if (base != value) {
        std::cerr << prefix << "is not in its normal form: use '" << base << "'\n";
        return 1;
    }
    return 0;
}
