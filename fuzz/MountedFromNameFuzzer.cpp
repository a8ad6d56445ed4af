// The classification of mounted-from names on arbitrary mount-table text, one name a line:
// a server found is a non-empty part of the name, and a URI of a share gives a two-slash name.

#include "FuzzCheck.h"
#include "ShareWatcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks each result of the classifier against the text of the name it came from, so no table of
// expected answers is needed.
void classify(std::string_view name) {
    using larchwell::fuzzCheck;
    if (const auto server = larchwell::mountedServer(name)) {
        fuzzCheck(!server->empty(), "a server part is never empty");
        fuzzCheck(name.find(*server) != std::string_view::npos, "a server is part of the name");
        if (name.starts_with("//")) {
            // For "//user@host/share" only "host" may remain: neither the share path nor the user
            // part.
            fuzzCheck(server->find('/') == std::string::npos, "the share path is cut off");
            fuzzCheck(server->find('@') == std::string::npos, "the user part is cut off");
        } else {
            // Names in the "host:/export" form end their server at the colon.
            fuzzCheck(server->find(':') == std::string::npos, "the export path is cut off");
        }
    } else {
        // Finding no server is acceptable for a two-slash name only if it is all slashes, like
        // "//", or holds an "@", which can leave the host empty, as in "//user@/share".
        fuzzCheck(!name.starts_with("//") || name.find_first_not_of('/') == std::string::npos ||
                      name.find('@') != std::string::npos,
                  "a two-slash name with a server part yields it");
    }
    if (name.starts_with('/') && !name.starts_with("//"))
        fuzzCheck(!larchwell::mountedServer(name), "a local device has no server");
    if (const auto fromURI = larchwell::mountedFromNameOfURI(name)) {
        fuzzCheck(fromURI->starts_with("//"), "a share URI becomes a two-slash name");
        fuzzCheck(name.ends_with(*fromURI), "only the scheme is dropped");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    std::size_t start = 0;
    // With "<=", empty input and a final line break still yield one empty name; start then becomes
    // size + 1 and ends the loop.
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        names.emplace_back(input.substr(start, end - start));
        classify(names.back());
        start = end + 1;
    }
    // The whole list goes through at once here, after each name was tried alone.
    larchwell::fuzzCheck(larchwell::mountedServerHosts(names).size() <= names.size(),
                         "at most one host a name");
    return 0;
}
