// ext-tuq sweep NAME --vary K=FROM:TO:STEPS [--each K=V1,V2,...]
//                    [--plot FILE.png|FILE.svg] [--plot-outputs LIST]
//                    [--output FILE.csv] x0 x1 ...
//
// K is an input's symbol (as `describe` lists it) or its position. STEPS is
// the number of points, both ends included: point i is
// FROM + ((TO - FROM) * i) / (STEPS - 1), so integer grids stay exact. The
// inputs x0 ... give every position; at the varied ones their value is
// replaced and may be written "_". The CSV has one column per input and per
// output; the plot has one panel per output (or per output of LIST), with the
// varied input on the x axis and one curve per --each value.
#include "sweep.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(_WIN32)
#include <io.h>
#define popen _popen
#define pclose _pclose
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ext_tuq::tool {

namespace {

int bad(const std::string &message) {
    std::fprintf(stderr, "ext-tuq: sweep: %s\n", message.c_str());
    return kExitBadInput;
}

std::string symbols_of(std::span<const Slot> slots) {
    std::string s;
    for (const Slot &slot : slots) (s += s.empty() ? "" : " ") += slot.symbol;
    return s;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::string axis_label(const Slot &s) {
    return std::string(s.symbol) + ": " + short_meaning(s) + " [" + s.unit + "]";
}

// A string literal for gnuplot.
std::string quoted(const std::string &s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

std::string gnuplot_number(double v) {
    // gnuplot reads NaN as an undefined point (a gap in the curve).
    return v == v && v - v == 0 ? format_number(v) : std::string("NaN");
}

struct Sweep {
    const ExportInfo *e = nullptr;
    int vary = -1;
    double from = 0, to = 0;
    long steps = 0;
    int each = -1;
    std::vector<double> each_values;
    std::vector<double> base;
    std::vector<int> plotted;
    std::string plot_file, csv_file;
};

struct Row {
    std::vector<double> in;
    CallResult r;
};

int draw(const Sweep &s, const std::vector<Row> &rows, const std::string &gnuplot) {
    const ExportInfo &e = *s.e;
    const bool svg = s.plot_file.size() >= 4 &&
                     s.plot_file.compare(s.plot_file.size() - 4, 4, ".svg") == 0;
    const int panels = static_cast<int>(s.plotted.size());
    const int height = 60 + 280 * panels;

    std::string script = "set encoding utf8\n";
    script += svg ? "set terminal svg noenhanced dynamic font \"sans,11\" size 900,"
                  : "set terminal pngcairo noenhanced font \"sans,10\" size 900,";
    script += std::to_string(height) + "\nset output " + quoted(s.plot_file) + "\n";

    // One data block per curve: the varied input, then every output.
    const std::size_t curves = s.each_values.empty() ? 1 : s.each_values.size();
    const std::size_t per_curve = static_cast<std::size_t>(s.steps);
    for (std::size_t c = 0; c < curves; ++c) {
        script += "$d" + std::to_string(c) + " << EOD\n";
        for (std::size_t i = 0; i < per_curve; ++i) {
            const Row &row = rows[c * per_curve + i];
            script += format_shortest(row.in[static_cast<std::size_t>(s.vary)]);
            for (std::size_t k = 0; k < e.outputs.size(); ++k)
                script += ' ' + (row.r.written[k] ? gnuplot_number(row.r.out[k]) : "NaN");
            script += '\n';
        }
        script += "EOD\n";
    }

    std::string fixed;
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        if (static_cast<int>(k) == s.vary || static_cast<int>(k) == s.each) continue;
        fixed += fixed.empty() ? "" : ", ";
        fixed += std::string(e.inputs[k].symbol) + " = " + format_shortest(s.base[k]);
        if (std::string_view(e.inputs[k].unit) != "-") fixed += std::string(" ") + e.inputs[k].unit;
    }
    std::string title = std::string(e.name) + ": " + e.purpose;
    if (!fixed.empty()) title += "\\n" + fixed;
    script += "set multiplot layout " + std::to_string(panels) + ",1 title \"" + title + "\"\n";
    script += "set grid\nset autoscale xfix\nset key outside right top\nset datafile missing \"NaN\"\n";
    script += "set xlabel " + quoted(axis_label(e.inputs[static_cast<std::size_t>(s.vary)])) + "\n";
    const char *style = s.steps <= 25 ? "linespoints pointtype 7 pointsize 0.6" : "lines";
    for (int out : s.plotted) {
        const Slot &o = e.outputs[static_cast<std::size_t>(out)];
        script += "set ylabel " + quoted(std::string(o.symbol) + " [" + o.unit + "]") + "\n";
        script += "set title " + quoted(std::string(o.symbol) + ": " + short_meaning(o)) + "\n";
        script += "plot";
        for (std::size_t c = 0; c < curves; ++c) {
            std::string key = s.each_values.empty()
                                  ? std::string(o.symbol)
                                  : std::string(e.inputs[static_cast<std::size_t>(s.each)].symbol) +
                                        " = " + format_shortest(s.each_values[c]);
            script += (c ? ", " : " ") + std::string("$d") + std::to_string(c) + " using 1:" +
                      std::to_string(out + 2) + " with " + style + " linewidth 2 title " +
                      quoted(key);
        }
        script += "\n";
    }
    script += "unset multiplot\nset output\n";

    const std::string command = "\"" + gnuplot + "\"";
    std::FILE *pipe = popen(command.c_str(), "w");
    if (!pipe) {
        std::fprintf(stderr, "ext-tuq: sweep: cannot run %s\n", gnuplot.c_str());
        return kExitFailure;
    }
    std::fwrite(script.data(), 1, script.size(), pipe);
    const int status = pclose(pipe);
    if (status != 0) {
        std::fprintf(stderr, "ext-tuq: sweep: gnuplot failed (status %d); no plot written to %s\n",
                     status, s.plot_file.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

std::string find_gnuplot() {
    const char *path = std::getenv("PATH");
    if (!path) return "";
#if defined(_WIN32)
    const char sep = ';';
    const char *exe = "gnuplot.exe";
#else
    const char sep = ':';
    const char *exe = "gnuplot";
#endif
    for (std::string_view dir : split(path, sep)) {
        if (dir.empty()) continue;
        const std::string candidate = std::string(dir) + "/" + exe;
#if defined(_WIN32)
        if (_access(candidate.c_str(), 0) == 0) return candidate;
#else
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
#endif
    }
    return "";
}

int run_sweep(const std::vector<std::string> &args, const Options &options, const char *argv0) {
    Sweep s;
    std::string vary_arg, each_arg, plot_outputs_arg;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&](std::string &into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--vary") ok = value(vary_arg);
        else if (a == "--each") ok = value(each_arg);
        else if (a == "--plot") ok = value(s.plot_file);
        else if (a == "--plot-outputs") ok = value(plot_outputs_arg);
        else if (a == "--output" || a == "-o") ok = value(s.csv_file);
        else if (a.size() > 2 && a[0] == '-' && a[1] == '-') return bad("unknown option " + a);
        else positional.push_back(a);
        if (!ok) return bad(a + " needs a value");
    }
    if (positional.empty()) return bad("no export named; usage: ext-tuq sweep NAME --vary K=FROM:TO:STEPS x0 x1 ...");
    s.e = find_export(positional[0]);
    if (!s.e)
        return bad("unknown export '" + positional[0] + "'; did you mean '" +
                   closest_export(positional[0]) + "'?");
    const ExportInfo &e = *s.e;
    if (e.inputs.empty()) return bad(std::string(e.name) + " has no inputs to vary");
    if (vary_arg.empty()) return bad("--vary K=FROM:TO:STEPS is required");

    // --vary K=FROM:TO:STEPS
    const std::size_t eq = vary_arg.find('=');
    if (eq == std::string::npos) return bad("--vary " + vary_arg + ": expected K=FROM:TO:STEPS");
    s.vary = input_index(e, std::string_view(vary_arg).substr(0, eq));
    if (s.vary < 0)
        return bad("--vary: " + std::string(e.name) + " has no input '" + vary_arg.substr(0, eq) +
                   "'; inputs: " + symbols_of(e.inputs));
    const auto range = split(std::string_view(vary_arg).substr(eq + 1), ':');
    double steps = 0;
    if (range.size() != 3 || !parse_number(range[0], s.from) || !parse_number(range[1], s.to) ||
        !parse_number(range[2], steps))
        return bad("--vary " + vary_arg + ": expected K=FROM:TO:STEPS with three numbers");
    if (!(steps >= 1 && steps <= 1e6) || steps != static_cast<double>(static_cast<long>(steps)))
        return bad("--vary " + vary_arg + ": STEPS must be a whole number from 1 to 1000000");
    s.steps = static_cast<long>(steps);

    // --each K=V1,V2,...
    if (!each_arg.empty()) {
        const std::size_t eq2 = each_arg.find('=');
        if (eq2 == std::string::npos) return bad("--each " + each_arg + ": expected K=V1,V2,...");
        s.each = input_index(e, std::string_view(each_arg).substr(0, eq2));
        if (s.each < 0)
            return bad("--each: " + std::string(e.name) + " has no input '" +
                       each_arg.substr(0, eq2) + "'; inputs: " + symbols_of(e.inputs));
        if (s.each == s.vary) return bad("--each and --vary name the same input");
        for (std::string_view v : split(std::string_view(each_arg).substr(eq2 + 1), ',')) {
            double x = 0;
            if (!parse_number(v, x))
                return bad("--each " + each_arg + ": '" + std::string(v) + "' is not a number");
            s.each_values.push_back(x);
        }
    }

    // The plotted outputs.
    if (plot_outputs_arg.empty()) {
        for (std::size_t k = 0; k < e.outputs.size(); ++k) s.plotted.push_back(static_cast<int>(k));
    } else {
        for (std::string_view v : split(plot_outputs_arg, ',')) {
            const int k = output_index(e, v);
            if (k < 0)
                return bad("--plot-outputs: " + std::string(e.name) + " has no output '" +
                           std::string(v) + "'; outputs: " + symbols_of(e.outputs));
            s.plotted.push_back(k);
        }
    }

    // The inputs.
    const std::size_t n_in = e.inputs.size();
    if (positional.size() - 1 != n_in)
        return bad(std::string(e.name) + " takes " + std::to_string(n_in) + " inputs (" +
                   symbols_of(e.inputs) + "), " + std::to_string(positional.size() - 1) +
                   " given");
    s.base.assign(n_in, 0.0);
    for (std::size_t k = 0; k < n_in; ++k) {
        const std::string &text = positional[k + 1];
        const bool varied = static_cast<int>(k) == s.vary || static_cast<int>(k) == s.each;
        if (varied && text == "_") continue;
        if (!parse_number(text, s.base[k]))
            return bad("argument " + std::to_string(k + 1) + " (" + e.inputs[k].symbol + " of " +
                       e.name + "): '" + text + "' is not a number");
    }

    std::string gnuplot;
    if (!s.plot_file.empty()) {
        const bool png = s.plot_file.size() >= 4 &&
                         s.plot_file.compare(s.plot_file.size() - 4, 4, ".png") == 0;
        const bool svg = s.plot_file.size() >= 4 &&
                         s.plot_file.compare(s.plot_file.size() - 4, 4, ".svg") == 0;
        if (!png && !svg) return bad("--plot " + s.plot_file + ": the file must end in .png or .svg");
        gnuplot = find_gnuplot();
        if (gnuplot.empty()) {
            std::fprintf(stderr,
                         "ext-tuq: sweep: --plot needs gnuplot, which is not installed (not found "
                         "on PATH); on Debian: apt-get install gnuplot-nox\n");
            return kExitFailure;
        }
    }

    Caller caller;
    if (!caller.open(options.lib, argv0)) {
        std::fprintf(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }
    ExternalFunction *fn = caller.resolve(e);
    if (!fn) {
        std::fprintf(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }

    const std::size_t curves = s.each_values.empty() ? 1 : s.each_values.size();
    std::vector<Row> rows;
    rows.reserve(curves * static_cast<std::size_t>(s.steps));
    for (std::size_t c = 0; c < curves; ++c) {
        for (long i = 0; i < s.steps; ++i) {
            Row row{s.base, {}};
            const double v = s.steps == 1 ? s.from
                             : i == s.steps - 1
                                 ? s.to
                                 : s.from + ((s.to - s.from) * static_cast<double>(i)) /
                                                static_cast<double>(s.steps - 1);
            row.in[static_cast<std::size_t>(s.vary)] = v;
            if (s.each >= 0) row.in[static_cast<std::size_t>(s.each)] = s.each_values[c];
            row.in.resize(kMaxSlots + 1, 0.0);
            if (!options.quiet)
                for (const std::string &w : domain_warnings(e, row.in.data(), options.active))
                    std::fprintf(stderr, "ext-tuq: warning: %s: %s\n", e.name, w.c_str());
            Caller::call(fn, e, row.in.data(), options.active, row.r);
            row.in.resize(n_in);
            rows.push_back(std::move(row));
        }
    }

    std::FILE *csv = stdout;
    if (!s.csv_file.empty()) {
        csv = std::fopen(s.csv_file.c_str(), "w");
        if (!csv) {
            std::fprintf(stderr, "ext-tuq: sweep: cannot write %s\n", s.csv_file.c_str());
            return kExitFailure;
        }
    }
    std::string text;
    for (std::size_t k = 0; k < n_in; ++k) (text += k ? "," : "") += e.inputs[k].symbol;
    for (const Slot &o : e.outputs) (text += ',') += o.symbol;
    text += '\n';
    for (const Row &row : rows) {
        for (std::size_t k = 0; k < n_in; ++k) (text += k ? "," : "") += format_shortest(row.in[k]);
        for (std::size_t k = 0; k < e.outputs.size(); ++k) {
            text += ',';
            if (row.r.written[k]) text += format_number(row.r.out[k]);
        }
        text += '\n';
    }
    const bool wrote = std::fwrite(text.data(), 1, text.size(), csv) == text.size();
    const bool closed = csv == stdout ? std::fflush(csv) == 0 : std::fclose(csv) == 0;
    if (!wrote || !closed) {
        std::fprintf(stderr, "ext-tuq: sweep: writing the CSV failed\n");
        return kExitFailure;
    }
    return s.plot_file.empty() ? kExitOk : draw(s, rows, gnuplot);
}

}  // namespace ext_tuq::tool
