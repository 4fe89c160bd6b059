// The library as the Windows loader presents it: exports resolved by name
// and by ordinal, a reload that starts a fresh image, and the C runtime's
// rand taken as it is.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/library.hpp"
#include "support/fresh_library.hpp"
#include "support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using ext_tuq::host::Library;
using ext_tuq::test::library_path;
using ext_tuq::test::shared_library;

// The export directory's order: ordinal = index + 1.
constexpr const char *kByOrdinal[] = {
    "TUQ_RADIATOR_CALC", "TUQ_TRANSM_IRRAD_CALC", "BOREHOLE", "EXT_TUQ1",
    "MPUK", "MPUK_", "RANDOM_UNIFORM", "SOLAR_RADIATION",
    "TRANSMRAD_4WALLDISTRIB", "WATER", "WATER2",
};

constexpr double kFirstDraw = 0.05380315429242475;
constexpr double kSecondDraw = 0.13206084963495882;

double draw(ExternalFunction *f, std::int32_t active = 1) {
    double out = -1.0;
    std::int32_t echo = 0x5a5a5a5a;
    f(nullptr, nullptr, nullptr, &active, &out, &echo);
    EXPECT_EQ(echo, active);
    return out;
}

TEST(WindowsExports, ByNameAndByOrdinalAreTheSameFunction) {
    const Library &lib = shared_library();
    ASSERT_TRUE(lib.is_open()) << lib.error();
    for (unsigned i = 0; i < std::size(kByOrdinal); ++i) {
        const unsigned ordinal = i + 1;
        ExternalFunction *by_name = lib.function(kByOrdinal[i]);
        ExternalFunction *by_ordinal = lib.function_by_ordinal(ordinal);
        EXPECT_NE(by_name, nullptr) << kByOrdinal[i];
        EXPECT_EQ(by_name, by_ordinal) << "ordinal " << ordinal << " is not " << kByOrdinal[i];
    }
}

TEST(WindowsExports, NothingElseResolves) {
    const Library &lib = shared_library();
    ASSERT_TRUE(lib.is_open()) << lib.error();
    EXPECT_EQ(lib.function_by_ordinal(12), nullptr) << "an ordinal past the eleventh";
    // The entry routine and the runtime's symbols stay private; names are
    // matched exactly, case included.
    for (const char *name : {"DllMain", "DllMainCRTStartup", "DllEntryPoint", "mpuk_", "Mpuk",
                             "rand", "__cxa_guard_acquire"}) {
        EXPECT_EQ(lib.function(name), nullptr) << name;
    }
}

TEST(WindowsLoader, ReloadRestartsTheGenerator) {
    // Draws from the shared module do not reach a separately loaded copy.
    draw(ext_tuq::test::fn("EXT_TUQ1"));

    // A private copy: the loader maps it as a module of its own, so its
    // generator starts at the seed and unloading it really drops the image.
    ext_tuq::test::FreshLibrary lib;
    const fs::path copy = lib.path();
    ExternalFunction *tuq1 = lib.fn("EXT_TUQ1");
    EXPECT_EQ(draw(tuq1), kFirstDraw);
    EXPECT_EQ(draw(tuq1), kSecondDraw);
    ASSERT_NE(GetModuleHandleW(copy.c_str()), nullptr) << "the copy is not mapped under its path";

    lib.close();  // FreeLibrary: the last reference, so the image goes
    EXPECT_EQ(GetModuleHandleW(copy.c_str()), nullptr) << "image still mapped after FreeLibrary";

    lib.open();
    tuq1 = lib.library().function_by_ordinal(4);
    ASSERT_NE(tuq1, nullptr);
    EXPECT_EQ(draw(tuq1), kFirstDraw) << "a fresh load starts from the seed again";
    EXPECT_EQ(draw(tuq1), kSecondDraw);
}

// The C runtime's rand already gives 0 .. 32767; the library hands its
// result on unchanged. Program and DLL share the runtime's state (one C
// runtime DLL, one thread), so a seed set here fixes what the DLL sees.
TEST(WindowsRuntimeRand, TakenAsItIs) {
    static_assert(RAND_MAX == 32767);
    constexpr unsigned kSeed = 20261222u;
    // The library is loaded first: nothing the loader runs may draw between
    // the seed and the draws compared.
    ExternalFunction *uniform = ext_tuq::test::fn("RANDOM_UNIFORM");
    ExternalFunction *tuq1 = ext_tuq::test::fn("EXT_TUQ1");
    int r[8];
    std::srand(kSeed);
    for (int &x : r) x = std::rand();

    std::srand(kSeed);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(draw(uniform), static_cast<double>(r[i]) / 32767.0) << "RANDOM_UNIFORM, rand " << r[i];
    // Inactive: no call of rand, 1.0 written.
    EXPECT_EQ(draw(uniform, 0), 1.0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(draw(tuq1, 0), 1.0 + static_cast<double>(r[i]) / 32768.0) << "EXT_TUQ1 inactive, rand " << r[i];
}

}  // namespace

#endif  // _WIN32
