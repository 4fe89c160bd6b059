// Reproducibility corpus: a fixed, seeded sequence of calls of every export
// of the library at LIBPATH, loaded by path as a host loads it, and one hash
// per export of what the calls wrote.
//
//   corpus LIBPATH [--calls N] [--dump FILE] [--values]
//                                              hashes; optionally every row
//   corpus --compare DUMP_A DUMP_B              rows that differ, per export
//
// --compare counts, per export, the rows whose outputs or echo differ at all
// ("differ") and those that differ in a value rather than only in the sign or
// payload of a NaN ("values"); it exits 1 when any value differs.
//
// Inputs: per export its own splitmix64 stream (seeded from the export's
// name), ordinary values drawn uniformly over each input's meaningful range,
// and in about one slot in twenty an edge value instead (signed zeros, NaN,
// infinities, subnormals, the largest doubles, the guards 1e-7 and 1e-13);
// selectors mostly inside their tables, else outside them or not integers;
// the active word mostly 1, sometimes 0 or another nonzero value. Every
// output slot starts as the sentinel 0x7ff4dead0000beef (a signalling NaN
// that no export computes), the echo word as 0x5a5a5a5a, so a slot left
// alone counts too.
//
// The drawing exports run in ordinal order from the fresh load the process
// makes (EXT_TUQ1, then RANDOM_UNIFORM, WATER, WATER2), so their rows follow
// the library's generator from its seed and the C runtime's unseeded rand.
//
// Hash: 64-bit FNV-1a over the bytes (little-endian) of every output slot and
// the echo word, row after row. With --values every NaN output enters the
// hash as 0x7ff8000000000000 (the sentinel of a slot left alone stays as it
// is): which NaN an operation on two NaNs passes on is left open by IEEE 754
// (compilers order the operands of a + b as they like, emulators make their
// own default NaN), so these hashes compare values across compilers and
// emulators. Dump: one line per call,
// "NAME ROW OUT0 OUT1 ... ECHO", 16 hex digits per double, 8 per word.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ext_tuq.h"
#include "host/library.hpp"

namespace {

constexpr std::uint64_t kSentinel = 0x7ff4dead0000beefull;
constexpr std::int32_t kEchoFill = 0x5a5a5a5a;

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

std::uint64_t fnv1a(const char *text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 0x100000001b3ull;
    return h;
}

double from_bits(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}
std::uint64_t to_bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kEdges[] = {0.0,     -0.0,   kNaN,    -kNaN,   kInf,  -kInf,   4.9e-324, -1e-310,
                         1.7976931348623157e308, -1.7976931348623157e308, 1.0, -1.0, 1e-7,
                         1e-13,   1e300,  -1e300};
const double kBadSelectors[] = {-1, 17, 18, 0, 5, 2.5, 0.999, -0.0, kNaN, 1e10, -1e10,
                                2147483648.0, -2147483649.0, kInf, -kInf};

// One input slot: uniform over [lo, hi), or an integer selector in [lo, hi].
struct Slot {
    double lo, hi;
    bool selector = false;
};

double draw(Rng &r, const Slot &s) {
    if (s.selector) {
        if (r.below(8) == 0) return kBadSelectors[r.below(std::size(kBadSelectors))];
        const auto n = static_cast<std::uint64_t>(s.hi - s.lo) + 1;
        return s.lo + static_cast<double>(r.below(n));
    }
    if (r.below(20) == 0) return kEdges[r.below(std::size(kEdges))];
    return r.range(s.lo, s.hi);
}

struct Export {
    const char *name;
    std::vector<Slot> in;
    std::size_t n_out;
    bool active;
};

// Ordinal order; the ranges are each input's meaningful range.
const Slot kTemp{-20, 130}, kIrr{0, 1000}, kArea{0, 30}, kUnit{0, 1};
const std::vector<Export> kExports = {
    {"TUQ_RADIATOR_CALC", {{20, 90}, {10, 25}, {100, 3000}, {0, 60}, {1.1, 1.5}}, 3, true},
    {"TUQ_TRANSM_IRRAD_CALC", {kIrr, kIrr, kIrr, kIrr, kArea, kArea, kArea, kArea, kUnit}, 5,
     true},
    {"BOREHOLE",
     {{-5, 20}, {-5, 30}, {-5, 30}, {0.2, 0.5}, {0.5, 3}, {0.5, 4}, {0.02, 0.035},
      {0.035, 0.045}, {0.1, 0.2}, {0.045, 0.08}, {100, 3000}},
     4, false},
    {"EXT_TUQ1", {}, 1, true},
    {"MPUK", {{0, 16, true}, {3, 4, true}, kTemp, kTemp, {-10, 25}}, 5, false},
    {"MPUK_", {{0, 16, true}, {1, 4, true}, kTemp, kTemp, {-10, 25}}, 2, false},
    {"RANDOM_UNIFORM", {}, 1, true},
    {"SOLAR_RADIATION", {{1, 366}, {-24, 48}, {-90, 90}}, 5, true},
    {"TRANSMRAD_4WALLDISTRIB",
     {{0, 5000}, {0, 5000}, {0, 5000}, {0, 5000}, kArea, kArea, kArea, kArea, {0, 50}, kUnit},
     5, true},
    {"WATER", {{0, 1000, true}, {-1, 1}, kUnit, kUnit}, 3, false},
    {"WATER2", {{0, 1000, true}, kUnit, kUnit, {0, 1000, true}, {0, 1000, true}}, 3, false},
};

// The inputs and active word of one row.
std::int32_t make_row(const Export &e, Rng &r, std::vector<double> &in) {
    in.resize(e.in.size());
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = draw(r, e.in[i]);
    const bool water = e.name[0] == 'W';
    if (water && r.below(500) == 0) in[0] = r.range(1e3, 1e5);  // a few long runs
    if (!e.active) return 1;
    switch (r.below(20)) {
        case 0: case 1: return 0;
        case 2: return -1;
        case 3: return 0x40000000;
        default: return 1;
    }
}

bool g_values = false;

int run(const std::string &path, long calls, const char *dump_path) {
    ext_tuq::host::Library lib;
    if (!lib.open(path)) {
        std::fprintf(stderr, "corpus: %s\n", lib.error().c_str());
        return 2;
    }
    std::FILE *dump = nullptr;
    if (dump_path && !(dump = std::fopen(dump_path, "wb"))) {
        std::fprintf(stderr, "corpus: cannot write %s\n", dump_path);
        return 2;
    }
    std::vector<double> in, out;
    for (const Export &e : kExports) {
        ExternalFunction *f = lib.function(e.name);
        if (!f) {
            std::fprintf(stderr, "corpus: %s not found in %s\n", e.name, path.c_str());
            return 2;
        }
        Rng r{fnv1a(e.name)};
        std::uint64_t h = 0xcbf29ce484222325ull;
        auto mix = [&h](std::uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ull;
        };
        for (long row = 0; row < calls; ++row) {
            std::int32_t active = make_row(e, r, in);
            out.assign(e.n_out, from_bits(kSentinel));
            std::int32_t echo = kEchoFill;
            f(nullptr, nullptr, in.empty() ? nullptr : in.data(), &active, out.data(), &echo);
            const auto echo_bits = static_cast<std::uint32_t>(echo);
            for (double o : out) {
                const std::uint64_t b = to_bits(o);
                mix(g_values && std::isnan(o) && b != kSentinel ? 0x7ff8000000000000ull : b, 8);
            }
            mix(echo_bits, 4);
            if (dump) {
                std::fprintf(dump, "%s %ld", e.name, row);
                for (double o : out) std::fprintf(dump, " %016" PRIx64, to_bits(o));
                std::fprintf(dump, " %08" PRIx32 "\n", echo_bits);
            }
        }
        std::printf("%-24s %016" PRIx64 " %ld\n", e.name, h, calls);
    }
    if (dump && std::fclose(dump) != 0) {
        std::fprintf(stderr, "corpus: error writing %s\n", dump_path);
        return 2;
    }
    return 0;
}

// Whether two dump lines differ only in which NaN a slot holds (its sign or
// payload: IEEE 754 leaves open which NaN operand an operation passes on).
bool nan_bits_only(const char *a, const char *b) {
    for (;;) {
        char *ea = nullptr, *eb = nullptr;
        const unsigned long long x = std::strtoull(a, &ea, 16);
        const unsigned long long y = std::strtoull(b, &eb, 16);
        if (ea == a || eb == b) return *a == *b;
        if (x != y && !(std::isnan(from_bits(x)) && std::isnan(from_bits(y)))) return false;
        a = ea;
        b = eb;
    }
}

// Per export: rows compared, rows whose outputs or echo differ, and of those
// the rows that differ only in NaN bits.
int compare(const char *a_path, const char *b_path) {
    std::FILE *a = std::fopen(a_path, "r");
    std::FILE *b = std::fopen(b_path, "r");
    if (!a || !b) {
        std::fprintf(stderr, "corpus: cannot read %s\n", a ? b_path : a_path);
        return 2;
    }
    struct Count {
        long rows = 0, differ = 0, nan_only = 0;
        std::string first;
    };
    std::map<std::string, Count> counts;
    char la[512], lb[512];
    for (;;) {
        const bool ga = std::fgets(la, sizeof la, a) != nullptr;
        const bool gb = std::fgets(lb, sizeof lb, b) != nullptr;
        if (ga != gb) {
            std::fprintf(stderr, "corpus: the dumps have different lengths\n");
            return 2;
        }
        if (!ga) break;
        const char *sp = std::strchr(la, ' ');
        const std::string name(la, sp ? static_cast<std::size_t>(sp - la) : std::strlen(la));
        const char *ra = la + name.size();
        const char *rb = lb + name.size();
        if (std::strncmp(la, lb, name.size() + 1) != 0) {
            std::fprintf(stderr, "corpus: the dumps list different calls\n");
            return 2;
        }
        // Skip the row number: the fields after it are outputs and echo.
        std::strtol(ra, const_cast<char **>(&ra), 10);
        std::strtol(rb, const_cast<char **>(&rb), 10);
        Count &c = counts[name];
        ++c.rows;
        if (std::strcmp(ra, rb) != 0) {
            ++c.differ;
            if (nan_bits_only(ra, rb)) {
                ++c.nan_only;
            } else if (c.first.empty()) {
                c.first = std::string(la) + std::string(lb);
            }
        }
    }
    std::fclose(a);
    std::fclose(b);
    int status = 0;
    std::printf("%-24s %8s %8s %8s %9s\n", "export", "rows", "differ", "values", "values %");
    for (const Export &e : kExports) {
        const Count &c = counts[e.name];
        const long values = c.differ - c.nan_only;
        std::printf("%-24s %8ld %8ld %8ld %9.4f\n", e.name, c.rows, c.differ, values,
                    c.rows ? 100.0 * static_cast<double>(values) / static_cast<double>(c.rows)
                           : 0.0);
        if (values) status = 1;
    }
    for (const Export &e : kExports) {
        const Count &c = counts[e.name];
        if (!c.first.empty()) std::printf("first difference of %s:\n%s", e.name, c.first.c_str());
    }
    return status;
}

int usage() {
    std::fprintf(stderr,
                 "usage: corpus LIBPATH [--calls N] [--dump FILE] [--values]\n"
                 "       corpus --compare DUMP_A DUMP_B\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return compare(argv[2], argv[3]);
    if (argc < 2 || argv[1][0] == '-') return usage();
    long calls = 100000;
    const char *dump = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            dump = argv[++i];
        } else if (std::strcmp(argv[i], "--values") == 0) {
            g_values = true;
        } else if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
            calls = std::strtol(argv[++i], nullptr, 10);
            if (calls <= 0) return usage();
        } else {
            return usage();
        }
    }
    return run(argv[1], calls, dump);
}
