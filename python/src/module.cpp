// _ext_tuq: the compiled half of the Python package: the library's own code
// compiled in (library.hpp). It runs an export over many rows in a C++ loop
// (without the GIL for the exports that keep no state), reports the rows
// whose inputs leave the meaningful range, and hands out the metadata table.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.hpp"
#include "library.hpp"
#include "metadata.hpp"
#include "row_loops.hpp"

namespace py = pybind11;
namespace meta = ext_tuq::meta;
using ext_tuq::python::Batch;
using ext_tuq::python::InColumn;
using ext_tuq::python::Library;
using ext_tuq::python::OutColumn;

namespace {

std::unique_ptr<Library> g_library;

const Library &library() {
    if (!g_library) throw std::runtime_error("the library is not loaded");
    return *g_library;
}

// The exports that draw from a state of the process: the library's generator
// (EXT_TUQ1 active, WATER, WATER2) or the runtime's rand (RANDOM_UNIFORM,
// EXT_TUQ1 inactive). Their loops keep the GIL, so the rows of one call are
// consecutive draws even when several Python threads draw.
bool draws(std::string_view name) {
    return name == "EXT_TUQ1" || name == "RANDOM_UNIFORM" || name == "WATER" ||
           name == "WATER2";
}

const meta::ExportInfo &by_ordinal(int ordinal) {
    for (const meta::ExportInfo &e : meta::exports())
        if (e.ordinal == ordinal) return e;
    throw py::value_error("no export has ordinal " + std::to_string(ordinal));
}

// The step of a 1-D array of exactly T, in elements. The package converts
// before it calls: nothing is converted (or copied) here.
template <class T>
std::ptrdiff_t element_step(const py::array &a, const char *what) {
    if (a.ndim() != 1 || !a.dtype().is(py::dtype::of<T>()))
        throw py::value_error(std::string(what) + ": expected a 1-D array of " +
                              std::string(py::str(py::dtype::of<T>())));
    const std::ptrdiff_t s = a.strides(0);
    if (s % static_cast<std::ptrdiff_t>(sizeof(T)) != 0 ||
        reinterpret_cast<std::uintptr_t>(a.data()) % alignof(T) != 0)
        throw py::value_error(std::string(what) + ": misaligned array");
    return s / static_cast<std::ptrdiff_t>(sizeof(T));
}

// Rows whose inputs leave the meaningful range: how many, the first of them
// and its messages (the checks of the metadata table, as the tool's).
struct DomainReport {
    std::size_t rows = 0;
    std::size_t first = 0;
    std::vector<std::string> messages;
};

// The rows a block at a time: the loop on a block, then the checks on it
// while its inputs are in the cache, so they stream from memory once. The
// texts of the first warned row only.
void run_checked(const ext_tuq::python::RowLoop &loop, const meta::ExportInfo &e,
                 const Batch &b, bool check, DomainReport &rep) {
    if (!check || b.n_in == 0) {
        loop(b);
        return;
    }
    constexpr std::size_t kGroup = 4096;
    InColumn in[64];
    OutColumn out[64];
    meta::WarnedRows w;
    for (std::size_t start = 0; start < b.rows; start += kGroup) {
        const Batch s = b.slice(start, kGroup, in, out);
        loop(s);
        const meta::WarnedRows g = meta::warned_rows(e, s.rows, s.in, s.active, s.active_step);
        if (g.count > 0 && w.count == 0) w.first = start + g.first;
        w.count += g.count;
    }
    if (w.count == 0) return;
    double row[64] = {};
    for (std::size_t k = 0; k < b.n_in && k < 64; ++k) row[k] = b.in[k][w.first];
    const std::int32_t word =
        b.active ? b.active[static_cast<std::ptrdiff_t>(w.first) * b.active_step] : 1;
    rep.rows = w.count;
    rep.first = w.first;
    rep.messages = meta::domain_warnings(e, row, word);
}

// run(ordinal, inputs, outputs, active, echo, check): one call of the export
// per row. inputs: n_in 1-D float64 arrays of one length (any stride, 0
// included); outputs: n_out writable 1-D float64 arrays of that length;
// active: None or a 1-D int32 array of that length or of length 1; echo:
// None or a writable 1-D int32 array of that length. Returns the number of
// rows with domain warnings, the first such row and its messages.
py::tuple run(int ordinal, const std::vector<py::array> &inputs,
              std::vector<py::array> outputs, const std::optional<py::array> &active,
              std::optional<py::array> echo, bool check) {
    const meta::ExportInfo &e = by_ordinal(ordinal);
    const Library &lib = library();
    if (inputs.size() != e.inputs.size() || outputs.size() != e.outputs.size() ||
        e.inputs.size() > 64 || e.outputs.size() > 64)
        throw py::value_error(std::string(e.name) + ": wrong number of columns");
    std::size_t rows = outputs.empty() ? 0 : static_cast<std::size_t>(outputs[0].shape(0));
    std::vector<InColumn> in;
    std::vector<OutColumn> out;
    for (auto &a : outputs) {
        const std::ptrdiff_t step = element_step<double>(a, "outputs");
        if (static_cast<std::size_t>(a.shape(0)) != rows || !a.writeable())
            throw py::value_error("outputs: columns of different lengths or read-only");
        out.push_back({static_cast<double *>(a.mutable_data()), step});
    }
    for (const auto &a : inputs) {
        const std::ptrdiff_t step = element_step<double>(a, "inputs");
        if (static_cast<std::size_t>(a.shape(0)) != rows)
            throw py::value_error("inputs: columns of different lengths");
        in.push_back({static_cast<const double *>(a.data()), step});
    }
    Batch b{rows, in.size(), out.size(), in.data(), out.data(), nullptr, 0, nullptr, false};
    std::int32_t one = 1;
    if (e.active) {
        b.active = &one;
        if (active) {
            const std::ptrdiff_t step = element_step<std::int32_t>(*active, "active");
            const std::size_t n = static_cast<std::size_t>(active->shape(0));
            if (n != rows && n != 1) throw py::value_error("active: wrong length");
            b.active = static_cast<const std::int32_t *>(active->data());
            b.active_step = n == 1 ? 0 : step;
        }
        if (echo) {
            if (element_step<std::int32_t>(*echo, "echo") != 1 ||
                static_cast<std::size_t>(echo->shape(0)) != rows || !echo->writeable())
                throw py::value_error("echo: wrong length or layout");
            b.echo = static_cast<std::int32_t *>(echo->mutable_data());
        }
        const std::uint32_t all =
            e.outputs.size() >= 32 ? 0xffffffffu : (1u << e.outputs.size()) - 1u;
        b.prefill_nan = (e.inactive_writes & all) != all;
    }
    ExternalFunction *f = lib.exports[static_cast<std::size_t>(e.ordinal - 1)];
    const auto loop = ext_tuq::python::row_loop(f, e.name, b.n_in, b.n_out);
    DomainReport rep;
    if (draws(e.name)) {
        run_checked(loop, e, b, check, rep);
    } else {
        py::gil_scoped_release unlocked;
        run_checked(loop, e, b, check, rep);
    }
    return py::make_tuple(rep.rows, rep.first, rep.messages);
}

// For the benchmarks only (not part of the package's interface): the batch
// kernel of export `name` over every row of `inputs` (C-ordered (rows, n_in)
// float64) into `outputs` (C-ordered (rows, n_out), writable, apart), in one
// call without the GIL, no checks, no echo: call() set beside the kernel on
// the very same arrays (python/bench/numpy_rows.py --kernel).
void kernel_rows(const std::string &name, const py::array &inputs, py::array outputs) {
    const ext_tuq::batch::Kernel *k = ext_tuq::batch::find(name);
    if (!k) throw py::value_error("name: " + name + " has no batch kernel");
    const auto rows_of = [](const py::array &a, int n, const char *what) {
        if (a.ndim() != 2 || !a.dtype().is(py::dtype::of<double>()) ||
            !(a.flags() & py::array::c_style) || a.shape(1) != n)
            throw py::value_error(std::string(what) + ": expected a C-ordered (rows, " +
                                  std::to_string(n) + ") float64 array");
        return static_cast<std::size_t>(a.shape(0));
    };
    const std::size_t rows = rows_of(inputs, k->inputs, "inputs");
    if (rows_of(outputs, k->outputs, "outputs") != rows || !outputs.writeable())
        throw py::value_error("outputs: read-only or not one row per input row");
    const auto *in = static_cast<const double *>(inputs.data());
    auto *out = static_cast<double *>(outputs.mutable_data());
    if (rows > 0 && in < out + rows * std::size_t(k->outputs) &&
        out < in + rows * std::size_t(k->inputs))
        throw py::value_error("outputs: overlap the inputs");
    InColumn ic[64];
    OutColumn oc[64];
    for (int j = 0; j < k->inputs; ++j) ic[j] = {in + j, k->inputs};
    for (int j = 0; j < k->outputs; ++j) oc[j] = {out + j, k->outputs};
    py::gil_scoped_release unlocked;
    k->run(ic, rows, oc);
}

py::list slots(std::span<const meta::Slot> s) {
    py::list l;
    for (const meta::Slot &x : s) {
        const meta::Limits &m = x.limits;
        l.append(py::make_tuple(x.symbol, x.meaning, x.unit, x.range,
                                py::make_tuple(m.lo, m.hi, m.lo_open, m.hi_open, m.count),
                                x.caveat));
    }
    return l;
}

// The metadata table as plain Python values; the package wraps them.
py::list exports() {
    py::list l;
    for (const meta::ExportInfo &e : meta::exports()) {
        py::dict d;
        d["name"] = e.name;
        d["function"] = e.function;
        d["ordinal"] = e.ordinal;
        d["purpose"] = e.purpose;
        d["inputs"] = slots(e.inputs);
        py::list unread;
        for (std::size_t k = 0; k < e.inputs.size(); ++k)
            if (e.inputs[k].unread) unread.append(k);
        d["unread"] = unread;
        d["outputs"] = slots(e.outputs);
        py::list columns;
        for (std::size_t k = 0; k < e.outputs.size(); ++k) columns.append(meta::output_column(e, k));
        d["columns"] = columns;
        d["active"] = e.active;
        d["when_inactive"] = e.when_inactive;
        py::list written;
        for (std::size_t k = 0; k < e.outputs.size() && k < 32; ++k)
            if (e.active && (e.inactive_writes >> k & 1u)) written.append(k);
        d["inactive_writes"] = written;
        py::list notes;
        for (const char *n : e.notes) notes.append(n);
        d["notes"] = notes;
        d["draws"] = draws(e.name);
        l.append(d);
    }
    return l;
}

}  // namespace

PYBIND11_MODULE(_ext_tuq, m) {
    m.doc() = "Compiled half of the ext_tuq package: the library's code and loops over its exports";
    m.attr("__version__") = EXT_TUQ_VERSION_FULL;
    m.def(
        "load",
        [](const std::string &path) {
            if (g_library) {
                if (g_library->path != path)
                    throw py::value_error("already loaded from " + g_library->path);
                return;
            }
            g_library = std::make_unique<Library>(ext_tuq::python::compiled_in(path));
        },
        py::arg("path"),
        "Record the shipped library's path; the exports are the compiled-in ones.");
    m.def("library_path", [] { return library().path; });
    m.def("exports", &exports, "The metadata table of the eleven exports.");
    m.def("closest_export", [](const std::string &name) { return meta::closest_export(name); });
    m.def(
        "domain_warnings",
        [](const std::string &name, const std::vector<double> &row, std::int32_t active) {
            const meta::ExportInfo *e = meta::find_export(name);
            if (!e) throw py::value_error("name: no export " + name);
            if (row.size() != e->inputs.size())
                throw py::value_error("inputs: " + std::string(e->name) + " takes " +
                                      std::to_string(e->inputs.size()) + " inputs");
            return meta::domain_warnings(*e, row.data(), active);
        },
        py::arg("name"), py::arg("inputs"), py::arg("active") = 1);
    m.def("run", &run, py::arg("ordinal"), py::arg("inputs"), py::arg("outputs"),
          py::arg("active"), py::arg("echo"), py::arg("check"));
    { void register_generator(py::module_ &); register_generator(m); }  // generator.cpp
    m.def("_kernel", &kernel_rows, py::arg("name"), py::arg("inputs"),
          py::arg("outputs"), "Benchmarks only, not part of the interface.");
}
