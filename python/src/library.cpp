/*
 * Pairs each metadata entry with the compiled function of the same name and stores it under the
 * entry's ordinal, where module.cpp's run() finds it.
 */
#include "library.hpp"

#include "metadata.hpp"

namespace ext_tuq::python {

namespace {

// The library's eleven exports, compiled into this extension, by name.
struct Named {
    const char *name;
    ExternalFunction *f;
};
// Order here is free: rows are matched by name, and the slot comes from the metadata.
constexpr Named kCompiledIn[] = {
    {"TUQ_RADIATOR_CALC", TUQ_RADIATOR_CALC},
    {"TUQ_TRANSM_IRRAD_CALC", TUQ_TRANSM_IRRAD_CALC},
    {"BOREHOLE", BOREHOLE},
    {"EXT_TUQ1", EXT_TUQ1},
    {"MPUK", MPUK},
    {"MPUK_", MPUK_},
    {"RANDOM_UNIFORM", RANDOM_UNIFORM},
    {"SOLAR_RADIATION", SOLAR_RADIATION},
    {"TRANSMRAD_4WALLDISTRIB", TRANSMRAD_4WALLDISTRIB},
    {"WATER", WATER},
    {"WATER2", WATER2},
};

}  // namespace

Library compiled_in(const std::string &path) {
    Library lib;
    lib.path = path;
    for (const meta::ExportInfo &e : meta::exports()) {
        for (const Named &n : kCompiledIn)
            if (std::string_view(n.name) == e.name)
                lib.exports[static_cast<std::size_t>(e.ordinal - 1)] = n.f;
        // Slots start null, so null here means no name matched.
        if (!lib.exports[static_cast<std::size_t>(e.ordinal - 1)])
            throw std::runtime_error(std::string("no compiled-in export ") + e.name);
    }
    return lib;
}

}  // namespace ext_tuq::python
