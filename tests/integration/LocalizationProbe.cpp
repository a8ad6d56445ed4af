// Prints the text of each key given, one a line, after looking them all up from several
// threads at once, so that the first lookups race for the one-time set-up.
#include "Localization.h"

#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([argc, argv] {
            for (int i = 1; i < argc; ++i)
                larchwell::L(argv[i]);
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", larchwell::L(argv[i]).c_str());
}
