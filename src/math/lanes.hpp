// The portable elementary functions over lanes of doubles (simd/vec.hpp):
// every lane is the double function's result, bit for bit.
//
// Method: the double function's first pass (log_first_of, sincos_fast_of,
// ...) in lanes, the same operations in the same order; its rounding test
// becomes a mask. Where the test fails in a lane, sin, cos, tan and acos
// run their second pass in lanes too (the double function's, generic in
// the number type, with its rounding test; lanes that fail that one take
// the double function's last pass); log and pow lanes whose test fails, and lanes whose
// argument is special (for log zero, negative, subnormal; for sin beyond
// 2^23; for acos |x| > 1; infinite, NaN), take the double function, which
// repeats the first pass on it and decides. For the library's own functions only
// (EXT_TUQ_MATH=portable); the platform's have no lane form with their
// bits.
// All of it is always inlined (EXT_TUQ_LANES_INLINE, simd/vec.hpp).
#ifndef EXT_TUQ_MATH_LANES_HPP
#define EXT_TUQ_MATH_LANES_HPP

#include <type_traits>

#include "math/acos_fast.hpp"
#include "math/log_dd.hpp"
#include "math/log_fast.hpp"
#include "math/math.hpp"
#include "math/portable.hpp"
#include "math/pow_fast.hpp"
#include "math/trig.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math {

// Where `sure` is false, lane i of r becomes f(x[i]).
template <class V, class M, class F>
EXT_TUQ_LANES_INLINE V fill_lanes(V r, M sure, const V &x, F f) noexcept {
    if (!simd::all(sure)) {
        for (int i = 0; i < simd::lanes<V>; ++i) {
            if (!sure[i]) r[i] = f(x[i]);
        }
    }
    return r;
}

// log over lanes: log.cpp's first pass and first test for normal positive x
// (the reduced argument formed in doubles, the double function's exactly:
// log_fast.hpp).
template <class V>
EXT_TUQ_LANES_INLINE V log_lanes(const V &x) noexcept {
    const auto normal = (x >= 0x1p-1022) & (x <= 0x1.fffffffffffffp1023);
    const detail::LogFirstOf<V> b = detail::log_first_of<V>(simd::to_bits(x));
    const V u = b.hi + (b.lo + detail::LOG_FAST_MARGIN);
    const V v = b.hi + (b.lo - detail::LOG_FAST_MARGIN);
    return fill_lanes(u, (u == v) & normal, x, [](double a) { return portable::log(a); });
}

// pow over lanes: pow.cpp's first pass on its window (x positive normal,
// 2^-65 <= |y| < 2^65); y = 2 is x * x as there.
template <class V>
EXT_TUQ_LANES_INLINE V pow_lanes(const V &x, const V &y) noexcept {
    const V ay = simd::select(y < 0.0, -y, y);
    const auto plain = (x >= 0x1p-1022) & (x <= 0x1.fffffffffffffp1023) & (ay >= 0x1p-65) &
                       (ay < 0x1p65);
    V out;
    const auto sure = detail::pow_fast_of(x, y, false, out);
    const auto square = y == 2.0;
    out = simd::select(square, x * x, out);
    const auto done = plain & (sure | square);
    if (!simd::all(done)) {
        for (int i = 0; i < simd::lanes<V>; ++i) {
            if (!done[i]) out[i] = portable::pow(x[i], y[i]);
        }
    }
    return out;
}

// sin, cos, tan over lanes: the first pass of trig.hpp with its wide
// Cody-Waite reduction for 2^-27 <= |x| < 2^23, and where a lane's test
// fails there, the full kernel in lanes from the same reduction, as the
// double functions do (they reduce below 2^10 with two parts, which gives
// the same correctly rounded results). Tiny lanes (|x| < 2^-27, zeros
// included) give x (sin, tan) or 1 (cos), as there; the others (larger,
// infinite and NaN, the few whose reduction is not accurate and those the
// full kernel cannot decide) take the double function. Lanes outside the
// range are reduced from 0, so that no value there reaches the passes.
template <class V>
struct TrigLanes {
    simd::MaskOf<V> wide;
    simd::MaskOf<V> tiny;
    V x;
    V xw;
    detail::FastOf<V> f;
};

template <class V>
EXT_TUQ_LANES_INLINE TrigLanes<V> trig_lanes(const V &x) noexcept {
    const simd::Bits<V> ax = simd::to_bits(x) & 0x7fffffffffffffffu;
    const auto tiny = ax < detail::bits(0x1p-27);
    const auto wide = simd::lane_and(simd::lane_not(tiny), ax < detail::bits(0x1p23));
    const V xw = simd::select(wide, x, V{});
    return {wide, tiny, x, xw, detail::sincos_fast_of(detail::reduce_wide_of(xw))};
}

// The full kernel of trig_lanes' lanes, reduced again (rarely needed: the
// reduction is not kept live for it), once; `medium`: the wide lanes whose
// reduction is accurate.
template <class V>
struct FullKernel {
    const TrigLanes<V> &t;
    bool made = false;
    simd::MaskOf<V> medium{};
    detail::SinCosOf<V> k{};
    EXT_TUQ_LANES_INLINE const detail::SinCosOf<V> &operator()() noexcept {
        if (!made) {
            const detail::FastReducedOf<V> red = detail::reduce_wide_of(t.xw);
            medium = simd::lane_and(t.wide, red.accurate);
            k = detail::sincos_dd_of(detail::ReducedOf<V>{red.k, red.r});
            made = true;
        }
        return k;
    }
};

// One of sin, cos, tan from trig_lanes: the first pass's value where its
// test holds, the full kernel's (made once by `full`) where it fails,
// `small` on tiny lanes, f on the others.
template <class V, class M, class Pick, class F>
EXT_TUQ_LANES_INLINE V trig_pick(const TrigLanes<V> &t, const V &y, M sure, FullKernel<V> &full,
                                 Pick pick, const V &small, F f) noexcept {
    auto done = simd::lane_and(t.wide, sure);
    V r = y;
    if (!simd::all(simd::lane_not(simd::lane_and(t.wide, simd::lane_not(sure))))) {
        // The full kernel decides where it rounds surely within 2^-66
        // (its error is below 2^-67.4 with this reduction); elsewhere the
        // double function does.
        V z;
        const auto full_sure = detail::rounds_within(pick(full()), 0x1p-66, z);
        r = simd::select(done, y, z);
        done = simd::lane_or(done, simd::lane_and(full.medium, full_sure));
    }
    r = simd::select(t.tiny, small, r);
    return fill_lanes(r, simd::lane_or(done, t.tiny), t.x, f);
}

template <class V>
EXT_TUQ_LANES_INLINE V sin_lanes(const V &x) noexcept {
    const TrigLanes<V> t = trig_lanes(x);
    FullKernel<V> full{t};
    V y;
    const auto sure = detail::sin_fast_of(t.f, y);
    return trig_pick(
        t, y, sure, full, [](const detail::SinCosOf<V> &k) { return k.s; }, x,
        [](double a) { return portable::sin(a); });
}

template <class V>
EXT_TUQ_LANES_INLINE V cos_lanes(const V &x) noexcept {
    const TrigLanes<V> t = trig_lanes(x);
    FullKernel<V> full{t};
    V y;
    const auto sure = detail::cos_fast_of(t.f, y);
    return trig_pick(
        t, y, sure, full, [](const detail::SinCosOf<V> &k) { return k.c; }, V{} + 1.0,
        [](double a) { return portable::cos(a); });
}

template <class V>
EXT_TUQ_LANES_INLINE V tan_lanes(const V &x) noexcept {
    const TrigLanes<V> t = trig_lanes(x);
    FullKernel<V> full{t};
    V y;
    const auto sure = detail::tan_fast_of(t.f, y);
    return trig_pick(
        t, y, sure, full,
        [](const detail::SinCosOf<V> &k) { return detail::quotient_of(k); }, x,
        [](double a) { return portable::tan(a); });
}

// acos over lanes: acos.cpp's first pass for |x| < 1, and where a lane's
// test fails, its second pass in lanes; +-1 give +0 and pi rounded as
// there; lanes with |x| > 1 or NaN (set to 0 for the passes) take the
// double function.
template <class V>
EXT_TUQ_LANES_INLINE V acos_lanes(const V &x) noexcept {
    const simd::Bits<V> ax = simd::to_bits(x) & 0x7fffffffffffffffu;
    const auto inside = ax < 0x3ff0000000000000u;
    const auto large = ax >= 0x3fe0000000000000u;
    const V xi = simd::select(inside, x, V{});
    // Outside lanes are 0 here, and so in none of the regions: the table is
    // read at the entries of |u| <= 15/16 only.
    const auto beyond = simd::lane_and(inside, ax > 0x3fee000000000000u);
    auto below = simd::lane_and(inside, simd::lane_not(beyond));
    const auto rim = simd::lane_and(below, ax > 0x3fec000000000000u);
    below = simd::lane_and(below, simd::lane_not(rim));
    const auto outer = simd::lane_and(below, ax > 0x3fe8000000000000u);
    below = simd::lane_and(below, simd::lane_not(outer));
    const auto wide = simd::lane_and(below, ax > 0x3fe0000000000000u);
    const detail::AcosFastOf<V> r = detail::acos_fast_of(xi, wide, outer, rim, beyond);
    V u = r.hi + (r.lo + r.err);
    auto sure = u == r.hi + (r.lo - r.err);
    if (!simd::all(simd::lane_not(simd::lane_and(inside, simd::lane_not(sure))))) {
        const detail::Pair<V> a = detail::acos_pair_of(
            xi, large, [](const V &t) { return detail::asin_dd_of(t); });
        V w;
        const auto dd_sure = detail::rounds_within(a, 0x1p-68, w);
        u = simd::select(sure, u, w);
        sure = simd::lane_or(sure, dd_sure);
    }
    const auto one = x == 1.0;
    const auto minus_one = x == -1.0;
    u = simd::select(one, V{}, u);
    u = simd::select(minus_one, V{} + (detail::PI_HI + detail::PI_LO), u);
    return fill_lanes(u, simd::lane_or(simd::lane_or(simd::lane_and(inside, sure), one), minus_one), x,
                      [](double a) { return portable::acos(a); });
}

// math::log for double (the build's choice) or lanes (portable only).
template <class V>
EXT_TUQ_LANES_INLINE V log_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::log(x);
    } else {
        return log_lanes(x);
    }
}

// math::pow for double (the build's choice) or lanes (portable only).
template <class V>
EXT_TUQ_LANES_INLINE V pow_of(const V &x, const V &y) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::pow(x, y);
    } else {
        return pow_lanes(x, y);
    }
}

// math::sin, cos, tan for double (the build's choice) or lanes (portable
// only).
template <class V>
EXT_TUQ_LANES_INLINE V sin_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::sin(x);
    } else {
        return sin_lanes(x);
    }
}
template <class V>
EXT_TUQ_LANES_INLINE V cos_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::cos(x);
    } else {
        return cos_lanes(x);
    }
}
template <class V>
EXT_TUQ_LANES_INLINE V tan_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::tan(x);
    } else {
        return tan_lanes(x);
    }
}

template <class V>
EXT_TUQ_LANES_INLINE V acos_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::acos(x);
    } else {
        return acos_lanes(x);
    }
}

// fmod(x, y) for a constant y: where |x| < |y| (never for y zero or NaN,
// x infinite or NaN) it is x; where |y| <= |x| < 2 |y| it is |x| - |y|
// (exact: Sterbenz) with the sign of x, zero included; other lanes take
// the double function.
template <class V>
EXT_TUQ_LANES_INLINE V fmod_of(const V &x, double y) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::fmod(x, y);
    } else {
        const auto negative = x < 0.0;
        const V ax = simd::select(negative, -x, x);
        const double ay = y < 0.0 ? -y : y;
        const V d = ax - ay;
        const auto once = simd::lane_and(ax >= ay, ax < ay * 2.0);
        const V r = simd::select(once, simd::select(negative, -d, d), x);
        return fill_lanes(r, simd::lane_or(ax < ay, once), x,
                          [y](double a) { return portable::fmod(a, y); });
    }
}

// sin, cos and tan of one angle from one reduction, first pass and (where
// a test fails) full kernel, for double (math::sincostan: the C library's
// three functions in the system build) and for lanes: the double
// functions' values, as both take the same steps.
template <class V>
struct TrigOf {
    V sin;
    V cos;
    V tan;
};
template <class V>
EXT_TUQ_LANES_INLINE TrigOf<V> trig_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
#ifdef EXT_TUQ_MATH_PORTABLE
        TrigOf<V> v;
        math::sincostan(x, v.sin, v.cos, v.tan);
        return v;
#else
        // The three calls as they stand, so that the compiled physics (down
        // to which NaN a product of two NaNs keeps) is the C library's
        // build unchanged.
        return {math::sin(x), math::cos(x), math::tan(x)};
#endif
    } else {
        const TrigLanes<V> t = trig_lanes(x);
        FullKernel<V> full{t};
        V s, c, q;
        const auto ss = detail::sin_fast_of(t.f, s);
        const auto cs = detail::cos_fast_of(t.f, c);
        const auto qs = detail::tan_fast_of(t.f, q);
        using K = detail::SinCosOf<V>;
        return {trig_pick(
                    t, s, ss, full, [](const K &k) { return k.s; }, x,
                    [](double a) { return portable::sin(a); }),
                trig_pick(
                    t, c, cs, full, [](const K &k) { return k.c; }, V{} + 1.0,
                    [](double a) { return portable::cos(a); }),
                trig_pick(
                    t, q, qs, full, [](const K &k) { return detail::quotient_of(k); }, x,
                    [](double a) { return portable::tan(a); })};
    }
}

// Where m: pow_of(x, y), elsewhere x. For double pow runs only where m;
// for lanes it runs on 2 where m is false, so that lanes which keep x do
// not take the double function.
template <class V, class M>
EXT_TUQ_LANES_INLINE V pow_where(M m, const V &x, const V &y) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return m ? math::pow(x, y) : x;
    } else {
        return simd::select(m, pow_lanes(simd::select(m, x, V{} + 2.0), y), x);
    }
}

// The functions above as one object, for physics that takes its elementary
// functions as a parameter (a batch loop may keep recent values in front of
// them).
struct Elementary {
    template <class V>
    EXT_TUQ_LANES_INLINE static V sin(const V &x) noexcept { return sin_of(x); }
    template <class V>
    EXT_TUQ_LANES_INLINE static V cos(const V &x) noexcept { return cos_of(x); }
    template <class V>
    EXT_TUQ_LANES_INLINE static TrigOf<V> trig(const V &x) noexcept { return trig_of(x); }
    template <class V>
    EXT_TUQ_LANES_INLINE static V acos(const V &x) noexcept { return acos_of(x); }
    template <class V>
    EXT_TUQ_LANES_INLINE static V fmod(const V &x, double y) noexcept { return fmod_of(x, y); }
};

}  // namespace ext_tuq::math

#endif
