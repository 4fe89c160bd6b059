/*
 * Opens a shared library and turns its exports into a table of callable pointers. Two
 * platform-specific helpers, open and symbol, hide the Windows and POSIX loaders, so load_library
 * is written once against both. It opens the file, then looks up each name in the metadata table;
 * a failure at either step throws, so a returned table has every listed export resolved.
 */
#include "library.hpp"

#include <cstring>
#include <stdexcept>

#include "metadata.hpp"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace ext_tuq::python {

namespace {

#if defined(_WIN32)
using Handle = HMODULE;

std::wstring widen(const std::string &utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // The length n includes the terminating nul. If conversion fails, the result is a single nul,
    // which the loader reads as an empty path.
    std::wstring w(n > 0 ? static_cast<std::size_t>(n) : 1u, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
    return w;
}

Handle open(const std::string &path, std::string &error) {
    // Dependencies are searched beside the library, not in the current directory.
    Handle h = LoadLibraryExW(widen(path).c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!h) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return h;
}

void *symbol(Handle h, const char *name) {
    FARPROC p = GetProcAddress(h, name);
    void *v = nullptr;
    static_assert(sizeof p == sizeof v);
    std::memcpy(&v, &p, sizeof v);
    return v;
}
#else
using Handle = void *;

Handle open(const std::string &path, std::string &error) {
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    Handle h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        error = e ? e : "dlopen failed";
    }
    return h;
}

void *symbol(Handle h, const char *name) { return dlsym(h, name); }
#endif

}  // namespace

Library load_library(const std::string &path) {
    std::string error;
    Handle h = open(path, error);
    if (!h) throw std::runtime_error("cannot load " + path + ": " + error);
    Library lib;
    lib.path = path;
    for (const tool::ExportInfo &e : tool::exports()) {
        void *p = symbol(h, e.name);
        // The ordinal is checked because it indexes the eleven-entry array below.
        if (!p || e.ordinal < 1 || e.ordinal > 11)
            throw std::runtime_error(path + " has no export " + e.name);
        ExternalFunction *f = nullptr;
        static_assert(sizeof f == sizeof p);
        // Copies the bits because C++ does not guarantee a cast from an object pointer to a
        // function pointer.
        std::memcpy(&f, &p, sizeof f);
        lib.exports[static_cast<std::size_t>(e.ordinal - 1)] = f;
    }
    return lib;
}

}  // namespace ext_tuq::python
