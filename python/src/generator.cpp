// _ext_tuq.Generator: a private state of the library's Lehmer generator,
// drawn from by the library's own code (src/stochastic, linked into the
// extension), so that a sequence can be started from any state and drawn
// again. It never touches the shared state of the loaded library: that
// state lives in the library's image, this one in the object.
//
// The draws of each method are those of the export it stands for, made from
// this state: uniform is the active EXT_TUQ1's draw_uniform, water and
// water2 are the WATER and WATER2 exports' calls of stochastic::water and
// stochastic::water2 on the trial counts converted as the exports convert
// them. The GIL is kept: one object is one sequence, drawn in call order.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "frame/convert.hpp"
#include "stochastic/stochastic.hpp"

namespace py = pybind11;
namespace stochastic = ext_tuq::stochastic;

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;
// Outputs: written in place, so never converted.
using OutColumn = py::array_t<double, py::array::c_style>;

bool valid_state(std::int64_t s) {
    return s >= 1 && s <= static_cast<std::int64_t>(stochastic::MODULUS) - 1;
}

std::int32_t checked_state(std::int64_t s) {
    if (!valid_state(s))
        throw py::value_error("state: a state of the generator is an integer from 1 to " +
                              std::to_string(stochastic::MODULUS - 1) + ", got " +
                              std::to_string(s));
    return static_cast<std::int32_t>(s);
}

// The length shared by every column, or an error naming the first that
// differs.
py::ssize_t rows_of(std::initializer_list<const py::array *> columns) {
    const py::ssize_t n = (*columns.begin())->shape(0);
    for (const py::array *c : columns)
        if (c->ndim() != 1 || c->shape(0) != n)
            throw py::value_error("columns: 1-D arrays of one length expected");
    return n;
}

class Generator {
  public:
    explicit Generator(std::int64_t state) : draws_(checked_state(state)) {}

    std::int32_t state() const { return draws_.state(); }
    void set_state(std::int64_t s) { draws_.set_state(checked_state(s)); }

    void uniform(OutColumn out) {
        auto o = out.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < o.shape(0); ++i) o(i) = draws_.draw_uniform();
    }

    // Row i: one WATER call with N[i], p1[i], p2[i].
    void water(const Column &N, const Column &p1, const Column &p2, OutColumn N_out,
               OutColumn c1, OutColumn c2) {
        const py::ssize_t n = rows_of({&N, &p1, &p2, &N_out, &c1, &c2});
        auto in_N = N.unchecked<1>(), in_p1 = p1.unchecked<1>(), in_p2 = p2.unchecked<1>();
        auto o_N = N_out.mutable_unchecked<1>(), o_1 = c1.mutable_unchecked<1>(),
             o_2 = c2.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const std::int32_t trials = ext_tuq::frame::to_count(in_N(i));
            const stochastic::WaterCounts c = stochastic::water(draws_, trials, in_p1(i), in_p2(i));
            o_N(i) = static_cast<double>(trials);
            o_1(i) = static_cast<double>(c.c1);
            o_2(i) = static_cast<double>(c.c2);
        }
    }

    // Row i: one WATER2 call with N[i], p1[i], p2[i], k1[i], k2[i].
    void water2(const Column &N, const Column &p1, const Column &p2, const Column &k1,
                const Column &k2, OutColumn N_out, OutColumn c1, OutColumn c2) {
        const py::ssize_t n = rows_of({&N, &p1, &p2, &k1, &k2, &N_out, &c1, &c2});
        auto in_N = N.unchecked<1>(), in_p1 = p1.unchecked<1>(), in_p2 = p2.unchecked<1>(),
             in_k1 = k1.unchecked<1>(), in_k2 = k2.unchecked<1>();
        auto o_N = N_out.mutable_unchecked<1>(), o_1 = c1.mutable_unchecked<1>(),
             o_2 = c2.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const std::int32_t trials = ext_tuq::frame::to_count(in_N(i));
            const stochastic::WaterCounts c = stochastic::water2(
                draws_, trials, in_p1(i), in_p2(i), ext_tuq::frame::to_count(in_k1(i)),
                ext_tuq::frame::to_count(in_k2(i)));
            o_N(i) = static_cast<double>(trials);
            o_1(i) = static_cast<double>(c.c1);
            o_2(i) = static_cast<double>(c.c2);
        }
    }

  private:
    stochastic::Draws draws_;
};

}  // namespace

// Called once from the module's initialisation.
void register_generator(py::module_ &m) {
    m.attr("SEED") = stochastic::SEED;
    py::class_<Generator>(m, "Generator")
        .def(py::init<std::int64_t>(), py::arg("state"))
        .def_property("state", &Generator::state, &Generator::set_state)
        .def("uniform", &Generator::uniform, py::arg("out"))
        .def("water", &Generator::water, py::arg("N"), py::arg("p1"), py::arg("p2"),
             py::arg("N_out"), py::arg("c1"), py::arg("c2"))
        .def("water2", &Generator::water2, py::arg("N"), py::arg("p1"), py::arg("p2"),
             py::arg("k1"), py::arg("k2"), py::arg("N_out"), py::arg("c1"), py::arg("c2"));
}
