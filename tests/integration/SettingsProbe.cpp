// A second process on the user's settings file, for the settings tests:
//   larchwell_settings_probe read KEY         prints the value; exit 3 when none
//   larchwell_settings_probe write KEY VALUE  exit 4 when the write failed
#include "QtUserDefaults.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    larchwell::QtUserDefaults store;
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "read" && argc == 3) {
        const auto value = store.string(argv[2]);
        if (!value)
            return 3;
        std::fwrite(value->data(), 1, value->size(), stdout);
        return 0;
    }
    if (command == "write" && argc == 4)
        return store.setString(argv[2], argv[3]) ? 0 : 4;
    std::fputs("usage: larchwell_settings_probe read KEY | write KEY VALUE\n", stderr);
    return 2;
}
