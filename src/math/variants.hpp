// The two builds of the portable functions: with the exact products of
// math/dd.hpp by Dekker's split, and by a fused multiply-subtract. Both are
// correctly rounded and give the same bits (dd.hpp says why); the fused one
// is faster. Internal to the library.
//
// On x86-64 (GCC, Clang) the sources of src/math are compiled twice, the
// second time with the FMA instruction set and every name moved to the
// namespace ext_tuq_fused (src/CMakeLists.txt), and ext_tuq::math::portable
// calls the one this processor runs, chosen on the first call. On aarch64
// the one build has the fused product (base instruction set); elsewhere the
// one build has the split.
#ifndef EXT_TUQ_MATH_VARIANTS_HPP
#define EXT_TUQ_MATH_VARIANTS_HPP

namespace ext_tuq::math {

enum class Product { Split, Fused };

struct Functions {
    double (*log)(double) noexcept;
    double (*pow)(double, double) noexcept;
    double (*sin)(double) noexcept;
    double (*cos)(double) noexcept;
    double (*tan)(double) noexcept;
    double (*acos)(double) noexcept;
    double (*fmod)(double, double) noexcept;
    void (*sincostan)(double, double &, double &, double &) noexcept;
};

// The build with that product, or nullptr where this library has none or
// the processor cannot run it: for tests, which call both.
const Functions *functions_with(Product p) noexcept;

// The build ext_tuq::math::portable's functions call.
Product product_in_use() noexcept;

}  // namespace ext_tuq::math

#endif
