// A private, freshly loaded image of the library.
//
// The loader keeps one image per file while any handle to it is open, so a
// second load of the same path shares the generator state of the first. A
// test that needs a fresh image (the generator at its seed, the factor
// tables empty) copies the library file to a name of its own and loads that
// copy. The name holds the process id and a counter, so tests running at the
// same time, in one build tree or several, never share or overwrite a copy;
// it lies beside the original, where loading code is allowed. The copy is
// unloaded and removed when the object goes.
#ifndef EXT_TUQ_TESTS_SUPPORT_FRESH_LIBRARY_HPP
#define EXT_TUQ_TESTS_SUPPORT_FRESH_LIBRARY_HPP

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ext_tuq.h"
#include "host/library.hpp"
#include "support/harness.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace ext_tuq::test {

class FreshLibrary {
  public:
    FreshLibrary() {
        namespace fs = std::filesystem;
        static std::atomic<unsigned> counter{0};
        const fs::path original = library_path();
#if defined(_WIN32)
        const unsigned long pid = GetCurrentProcessId();
#else
        const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
        copy_ = original.parent_path() /
                ("fresh-" + std::to_string(pid) + "-" + std::to_string(counter++) + "-" +
                 original.filename().string());
        std::error_code ec;
        fs::copy_file(original, copy_, fs::copy_options::overwrite_existing, ec);
        if (ec) die("cannot copy " + original.string() + " to " + copy_.string() + ": " +
                    ec.message());
        open();
    }
    FreshLibrary(const FreshLibrary &) = delete;
    FreshLibrary &operator=(const FreshLibrary &) = delete;
    ~FreshLibrary() {
        lib_.close();
        std::error_code ec;
        std::filesystem::remove(copy_, ec);
    }

    // Unloads the private image and loads the same file again.
    void reload() {
        lib_.close();
        open();
    }
    void close() { lib_.close(); }
    void open() {
        if (!lib_.open(copy_.string())) die(lib_.error());
    }
    const std::filesystem::path &path() const { return copy_; }
    const host::Library &library() const { return lib_; }

    // The export of that name, or null.
    ExternalFunction *function(const char *name) const { return lib_.function(name); }
    // The export of that name; aborts when it is missing.
    ExternalFunction *fn(const char *name) const {
        ExternalFunction *f = lib_.function(name);
        if (!f) die(std::string("cannot resolve ") + name + " from " + copy_.string());
        return f;
    }

    // One call, as harness.hpp's call() but on this image.
    Result call(const char *name, const std::vector<double> &in, std::size_t n_out,
                std::int32_t active = 1, double fill = -12345.0,
                std::int32_t echo_fill = 0x5a5a5a5a) const {
        Result r{std::vector<double>(n_out, fill), echo_fill};
        fn(name)(nullptr, nullptr, in.empty() ? nullptr : in.data(), &active, r.out.data(),
                 &r.echo);
        return r;
    }

  private:
    [[noreturn]] static void die(const std::string &why) {
        std::fprintf(stderr, "fresh library: %s\n", why.c_str());
        std::abort();
    }

    std::filesystem::path copy_;
    host::Library lib_;
};

}  // namespace ext_tuq::test

#endif
