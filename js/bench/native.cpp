// The native side of js/bench/bench.mjs: each export of the library at
// LIBPATH called through its function pointer on the rows of ROWS (one JSON
// object of name -> inputs; read plainly below), the best of five runs of
// CALLS calls; prints "NAME ns-per-call" lines.
//   native LIBPATH ROWS [CALLS]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ext_tuq.h"

int main(int argc, char **argv) {
    if (argc < 3) return std::fprintf(stderr, "usage: native LIBPATH ROWS [CALLS]\n"), 2;
    void *lib = dlopen(argv[1], RTLD_NOW);
    if (!lib) return std::fprintf(stderr, "%s\n", dlerror()), 1;
    const long calls = argc > 3 ? std::atol(argv[3]) : 2000000;
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // "NAME": [x, ...] pairs, in file order.
    for (std::size_t at = 0; (at = s.find('"', at)) != std::string::npos;) {
        const std::size_t end = s.find('"', at + 1);
        const std::string name = s.substr(at + 1, end - at - 1);
        const std::size_t open = s.find('[', end), close = s.find(']', open);
        std::vector<double> x;
        std::stringstream list(s.substr(open + 1, close - open - 1));
        for (std::string item; std::getline(list, item, ',');)
            if (item.find_first_not_of(" \n") != std::string::npos) x.push_back(std::strtod(item.c_str(), nullptr));
        at = close;
        auto *f = reinterpret_cast<ExternalFunction *>(dlsym(lib, name.c_str()));
        if (!f) return std::fprintf(stderr, "no %s\n", name.c_str()), 1;
        x.resize(x.size() + 1);
        double out[16];
        std::int32_t active = 1, echo = 0;
        double best = 1e300;
        for (int rep = 0; rep < 5; ++rep) {
            const auto t0 = std::chrono::steady_clock::now();
            for (long i = 0; i < calls; ++i) {
                f(nullptr, nullptr, x.data(), &active, out, &echo);
                asm volatile("" : : "r"(out) : "memory");
            }
            const std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
            best = std::min(best, d.count() / static_cast<double>(calls));
        }
        std::printf("%s %.3f\n", name.c_str(), best);
    }
    return 0;
}
