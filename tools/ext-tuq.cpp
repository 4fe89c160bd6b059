// ext-tuq: calls one export of the library as a host does.
//
//   ext-tuq [--lib PATH] [--active N | --inactive] [--by-ordinal] NAME x0 x1 ...
//
// Loads the library (by default the one beside this program), resolves NAME,
// passes the numbers as the input vector and prints every output. With
// --by-ordinal (Windows) NAME is resolved through its ordinal in the export
// directory instead of its name.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/library.hpp"
#include "host/locate.hpp"

namespace {

struct Shape {
    const char *name;
    int inputs;
    int outputs;
    bool active;
};

constexpr Shape kShapes[] = {
    {"TUQ_RADIATOR_CALC", 5, 3, true},       {"TUQ_TRANSM_IRRAD_CALC", 9, 5, true},
    {"BOREHOLE", 11, 4, false},              {"EXT_TUQ1", 0, 1, true},
    {"MPUK", 5, 5, false},                   {"MPUK_", 5, 2, false},
    {"RANDOM_UNIFORM", 0, 1, true},          {"SOLAR_RADIATION", 3, 5, true},
    {"TRANSMRAD_4WALLDISTRIB", 10, 5, true}, {"WATER", 4, 3, false},
    {"WATER2", 5, 3, false},
};

int usage() {
    std::fprintf(stderr,
                 "usage: ext-tuq [--lib PATH] [--active N | --inactive] [--by-ordinal] NAME x0 x1 ...\n"
                 "exports:");
    for (const Shape &s : kShapes) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\n");
    return 2;
}

bool parse_double(const char *text, double &out) {
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char **argv) {
    std::string lib_path;
    std::int32_t active = 1;
    bool by_ordinal = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc) {
            lib_path = argv[++i];
        } else if (std::strcmp(argv[i], "--active") == 0 && i + 1 < argc) {
            active = static_cast<std::int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--inactive") == 0) {
            active = 0;
        } else if (std::strcmp(argv[i], "--by-ordinal") == 0) {
            by_ordinal = true;
        } else {
            return usage();
        }
    }
    if (i >= argc) return usage();
    const char *name = argv[i++];
    const Shape *shape = nullptr;
    for (const Shape &s : kShapes)
        if (std::strcmp(s.name, name) == 0) shape = &s;
    if (!shape) {
        std::fprintf(stderr, "ext-tuq: unknown export '%s'\n", name);
        return usage();
    }
    const int given = argc - i;
    if (given != shape->inputs) {
        std::fprintf(stderr, "ext-tuq: %s takes %d inputs, %d given\n", name, shape->inputs, given);
        return 2;
    }
    std::vector<double> in(static_cast<std::size_t>(shape->inputs) + 1, 0.0);
    for (int k = 0; k < given; ++k) {
        if (!parse_double(argv[i + k], in[static_cast<std::size_t>(k)])) {
            std::fprintf(stderr, "ext-tuq: input %d ('%s') is not a number\n", k, argv[i + k]);
            return 2;
        }
    }

    if (lib_path.empty()) lib_path = ext_tuq::host::default_library_path(argv[0]);
    ext_tuq::host::Library lib;
    if (!lib.open(lib_path)) {
        std::fprintf(stderr, "ext-tuq: %s\n", lib.error().c_str());
        return 1;
    }
    ExternalFunction *fn = nullptr;
    if (by_ordinal) {
#if defined(_WIN32)
        unsigned ordinal = 0;
        for (std::size_t k = 0; k < ext_tuq::host::kExportNames.size(); ++k)
            if (ext_tuq::host::kExportNames[k] == name) ordinal = static_cast<unsigned>(k) + 1;
        fn = lib.function_by_ordinal(ordinal);
        if (!fn) {
            std::fprintf(stderr, "ext-tuq: %s does not export ordinal %u (%s)\n", lib_path.c_str(),
                         ordinal, name);
            return 1;
        }
#else
        std::fprintf(stderr, "ext-tuq: --by-ordinal needs the Windows loader\n");
        return 2;
#endif
    } else {
        fn = lib.function(name);
    }
    if (!fn) {
        std::fprintf(stderr, "ext-tuq: %s does not export %s\n", lib_path.c_str(), name);
        return 1;
    }
    std::vector<double> out(static_cast<std::size_t>(shape->outputs), 0.0);
    std::int32_t echo = 0;
    fn(nullptr, nullptr, in.data(), &active, out.data(), &echo);
    for (int k = 0; k < shape->outputs; ++k)
        std::printf("outputs[%d] = %.17g\n", k, out[static_cast<std::size_t>(k)]);
    if (shape->active) std::printf("active_echo = %" PRId32 "\n", echo);
    return 0;
}
