// The portable level: plain code of the build's baseline instruction set,
// one row at a time in the batch kernels. Runs everywhere.
#ifndef EXT_TUQ_SIMD_PORTABLE_HPP
#define EXT_TUQ_SIMD_PORTABLE_HPP

#define EXT_TUQ_TARGET_Portable

namespace ext_tuq::simd::level {

struct Portable {
    static constexpr int doubles = 1;
    static constexpr int words = 4;
    static constexpr const char *name = "portable";
    static constexpr bool mask_registers = false;
    static bool available() noexcept { return true; }
};

}  // namespace ext_tuq::simd::level

#endif
