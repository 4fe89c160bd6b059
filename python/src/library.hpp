// The shipped library, loaded once by path, and its eleven exports resolved
// by name through the one function type of include/ext_tuq.h.
#ifndef EXT_TUQ_PYTHON_LIBRARY_HPP
#define EXT_TUQ_PYTHON_LIBRARY_HPP

#include <array>
#include <string>

#include "ext_tuq.h"

namespace ext_tuq::python {

struct Library {
    std::string path;
    // Indexed by ordinal - 1, as in the export table.
    std::array<ExternalFunction *, 11> exports{};
};

// Loads the library at `path` (dlopen on POSIX, LoadLibraryW on Windows) and
// resolves every export named in the metadata table. The library stays loaded
// for the life of the process: unloading would restart the generator, and a
// ctypes handle to the same file shares this one's image and state.
// Throws std::runtime_error with the loader's message.
Library load_library(const std::string &path);

}  // namespace ext_tuq::python

#endif
