// The library's eleven exports as this extension holds them: the library's
// own code compiled in (the frame, the physics, the batch kernels and the
// generator's state), so a process that imports the package has one copy
// of the physics and one generator. The package also ships the library file
// itself, for hosts and ctypes; the extension does not load it.
#ifndef EXT_TUQ_PYTHON_LIBRARY_HPP
#define EXT_TUQ_PYTHON_LIBRARY_HPP

#include <array>
#include <stdexcept>
#include <string>

#include "ext_tuq.h"

namespace ext_tuq::python {

struct Library {
    std::string path;  // the shipped library file beside the package
    // Indexed by ordinal - 1, as in the export table.
    std::array<ExternalFunction *, 11> exports{};
};

// The compiled-in exports, with `path` as the shipped file's path. Throws
// std::runtime_error when the metadata table names an export this build
// does not hold.
Library compiled_in(const std::string &path);

}  // namespace ext_tuq::python

#endif
