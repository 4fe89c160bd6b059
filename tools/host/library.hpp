// Host-side loading of the library, as a simulation host does it: load the
// file through the platform loader, resolve each export by name (or, on
// Windows, by ordinal) and call it through ExternalFunction.
//
// Used by the ext-tuq tool, the tests, the benchmarks and the fuzzer.
#ifndef EXT_TUQ_TOOLS_HOST_LIBRARY_HPP
#define EXT_TUQ_TOOLS_HOST_LIBRARY_HPP

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "ext_tuq.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ext_tuq::host {

// The exports as the header lists them, in ordinal order (ordinal = index
// + 1): name, the lengths of the input and output vectors, and whether the
// export reads the active word and echoes it.
struct ExportShape {
    const char *name;
    int inputs;
    int outputs;
    bool active;
};
inline constexpr std::array<ExportShape, EXT_TUQ_EXPORT_COUNT> kExports = {{
#define EXT_TUQ_HOST_SHAPE(ordinal, name, inputs, outputs, active) \
    {#name, inputs, outputs, active != 0},
    EXT_TUQ_FOR_EACH_EXPORT(EXT_TUQ_HOST_SHAPE)
#undef EXT_TUQ_HOST_SHAPE
}};

// The file name of the library on this platform.
#if defined(_WIN32)
inline constexpr const char *kLibraryFileName = "ext_tuq.dll";
#else
inline constexpr const char *kLibraryFileName = "libext_tuq.so";
#endif

class Library {
  public:
    Library() = default;
    explicit Library(const std::string &path) { open(path); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    Library(Library &&other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}
    Library &operator=(Library &&other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
            error_ = std::move(other.error_);
        }
        return *this;
    }
    ~Library() { close(); }

    // Loads the library file; false (with error()) when the loader refuses.
    bool open(const std::string &path) {
        close();
#if defined(_WIN32)
        handle_ = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
        if (!handle_) error_ = "LoadLibrary failed for " + path + " (error " +
                               std::to_string(GetLastError()) + ")";
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char *e = dlerror();
            error_ = e ? e : ("dlopen failed for " + path);
        }
#endif
        return handle_ != nullptr;
    }

    // Unloads the library; the loader may then drop its image.
    void close() {
        if (!handle_) return;
#if defined(_WIN32)
        FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }

    bool is_open() const { return handle_ != nullptr; }
    const std::string &error() const { return error_; }

    // The export of that name, or null.
    ExternalFunction *function(const char *name) const {
        if (!handle_) return nullptr;
#if defined(_WIN32)
        FARPROC p = GetProcAddress(reinterpret_cast<HMODULE>(handle_), name);
#else
        void *p = dlsym(handle_, name);
#endif
        return reinterpret_cast<ExternalFunction *>(reinterpret_cast<void (*)()>(p));
    }

#if defined(_WIN32)
    // The export of that ordinal (1 .. 11), or null.
    ExternalFunction *function_by_ordinal(unsigned ordinal) const {
        if (!handle_) return nullptr;
        FARPROC p = GetProcAddress(reinterpret_cast<HMODULE>(handle_),
                                   reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
        return reinterpret_cast<ExternalFunction *>(reinterpret_cast<void (*)()>(p));
    }
#endif

  private:
    void *handle_ = nullptr;
    std::string error_;
};

}  // namespace ext_tuq::host

#endif
