// Where the host tool finds the library by default: beside its own
// executable (the build tree, and Windows installs where the DLL sits in
// bin), else in the install prefix's library directory seen from the
// executable's directory (EXT_TUQ_BINDIR_TO_LIBDIR, e.g. "../lib" or
// "../lib/x86_64-linux-gnu", set by the build from GNUInstallDirs), else
// ../lib. The path is relative to the executable, so an install prefix can
// be moved or chosen at install time.
#ifndef EXT_TUQ_TOOLS_HOST_LOCATE_HPP
#define EXT_TUQ_TOOLS_HOST_LOCATE_HPP

#include <string>

#include "host/library.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ext_tuq::host {

inline std::string executable_directory(const char *argv0) {
    std::string self;
#if defined(_WIN32)
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) self.assign(buf, n);
#else
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) self.assign(buf, static_cast<std::size_t>(n));
#endif
    if (self.empty() && argv0) self = argv0;
    const std::size_t slash = self.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

inline std::string default_library_path(const char *argv0) {
    const std::string dir = executable_directory(argv0);
    const std::string beside = dir + "/" + kLibraryFileName;
#if defined(_WIN32)
    return beside;
#else
    struct stat st;
    if (stat(beside.c_str(), &st) == 0) return beside;
#if defined(EXT_TUQ_BINDIR_TO_LIBDIR)
    const std::string libdir = dir + "/" EXT_TUQ_BINDIR_TO_LIBDIR "/" + kLibraryFileName;
    if (stat(libdir.c_str(), &st) == 0) return libdir;
#endif
    const std::string lib = dir + "/../lib/" + kLibraryFileName;
    if (stat(lib.c_str(), &st) == 0) return lib;
    return beside;
#endif
}

}  // namespace ext_tuq::host

#endif
