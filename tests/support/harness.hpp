// Test access to the shipped library, loaded as a host loads it: by path,
// each export resolved by name and called through ExternalFunction.
//
// The path comes from the environment variable EXT_TUQ_LIBRARY (CTest sets
// it), else from the build tree's default compiled in; on Windows the
// default is the DLL beside the test program, as a host installs it.
#ifndef EXT_TUQ_TESTS_SUPPORT_HARNESS_HPP
#define EXT_TUQ_TESTS_SUPPORT_HARNESS_HPP

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ext_tuq.h"
#include "host/library.hpp"
#include "host/locate.hpp"

namespace ext_tuq::test {

inline std::string library_path() {
    if (const char *p = std::getenv("EXT_TUQ_LIBRARY"); p && *p) return p;
#if defined(_WIN32)
    return host::executable_directory(nullptr) + "\\" + host::kLibraryFileName;
#elif defined(EXT_TUQ_DEFAULT_LIBRARY)
    return EXT_TUQ_DEFAULT_LIBRARY;
#else
    return host::kLibraryFileName;
#endif
}

// The library loaded once for the whole test program.
inline host::Library &shared_library() {
    static host::Library lib(library_path());
    return lib;
}

// The export of that name from the shared library; aborts the test program
// if the library or the export is missing.
inline ExternalFunction *fn(const char *name) {
    ExternalFunction *f = shared_library().function(name);
    if (!f) {
        std::fprintf(stderr, "cannot resolve %s from %s: %s\n", name, library_path().c_str(),
                     shared_library().error().c_str());
        std::abort();
    }
    return f;
}

// Input and output lengths and the active flag of every export, in ordinal
// order, from the header's list.
using Shape = host::ExportShape;
inline constexpr const auto &kShapes = host::kExports;

// One call with the active word given; returns `n_out` outputs. Output
// elements start as `fill` so a test can see what was left untouched.
struct Result {
    std::vector<double> out;
    std::int32_t echo;
};

inline Result call(const char *name, const std::vector<double> &in, std::size_t n_out,
                   std::int32_t active = 1, double fill = -12345.0,
                   std::int32_t echo_fill = 0x5a5a5a5a) {
    Result r{std::vector<double>(n_out, fill), echo_fill};
    fn(name)(nullptr, nullptr, in.empty() ? nullptr : in.data(), &active, r.out.data(), &r.echo);
    return r;
}

// Relative comparison to 12 significant digits, as the reference tables are
// given.
inline bool agrees12(double got, double want) {
    if (want == 0) return got == 0;
    const double rel = (got - want) / want;
    return rel < 5e-12 && rel > -5e-12;
}

}  // namespace ext_tuq::test

#endif
