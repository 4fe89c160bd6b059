// ext-tuq sweep NAME --vary K=FROM:TO:STEPS [--vary K2=FROM:TO:STEPS]
//                    [--each K=V1,V2,...]... [--plot FILE.png|FILE.svg]
//                    [--plot-outputs LIST] [--output FILE] x0 x1 ...
//
// K is an input's symbol (as `describe` lists it) or its position; FROM and
// TO are finite numbers. STEPS is the number of points, both ends included:
// point i is FROM + ((TO - FROM) * i) / (STEPS - 1), so integer grids stay
// exact; where
// TO - FROM overflows, FROM (1 - t) + TO t with t = i / (STEPS - 1), whose
// terms have opposite signs, so every point of finite ends is finite. Two
// --vary options sweep their grid. The inputs x0 ... give every position; at
// the varied ones their value is replaced and may be written "_".
//
// Rows, in this order: the --each values outermost (the first option's
// slowest), then the first --vary, the second --vary fastest. The CSV has
// one column per input and per output (--json: one JSON object per point).
// The plot has one panel per output (or per output of LIST): a curve per
// combination of --each values over the varied input, or, for a grid, a
// heat map over both varied inputs with a colour bar.
//
// Every check that can fail (the options, the inputs, the plot's directory,
// extension and gnuplot, the output file) comes before the first call. The
// rows are written as they are computed; a plot's data goes to a temporary
// file that gnuplot reads, and gnuplot's standard output is the plot file
// itself, so nothing it writes reaches the tool's standard output.
#include "sweep.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "progress.hpp"

#if defined(_WIN32)
#include <io.h>
#define popen _popen
#define pclose _pclose
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of environ to the program; posix_spawn below takes it so that
// gnuplot inherits this process's environment.
extern char **environ;
#endif

namespace ext_tuq::tool {

namespace {

namespace fs = std::filesystem;

// The most points of one sweep: a grid or repeated --each multiplies.
constexpr double kMaxPoints = 1e7;

// For requests that are wrong as written: prints one line to stderr and gives the bad-input exit
// code, so a caller can write `return bad(...)`.
int bad(const std::string &message) {
    print_to(stderr, "ext-tuq: sweep: %s\n", message.c_str());
    return kExitBadInput;
}

// The counterpart of bad() for a well-formed request that the environment defeats: a library that
// does not load, a missing gnuplot, a failed write. Only the exit code differs.
int failed(const std::string &message) {
    print_to(stderr, "ext-tuq: sweep: %s\n", message.c_str());
    return kExitFailure;
}

// Lists the symbols with one space between them, for the error texts that tell the user which
// names exist.
std::string symbols_of(std::span<const Slot> slots) {
    std::string s;
    for (const Slot &slot : slots) (s += s.empty() ? "" : " ") += slot.symbol;
    return s;
}

// Gives at least one part, and keeps empty ones: "a,,b" yields "a", "", "b", and "" yields one
// empty part. The parts are views into `s`, so the text behind it must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        // The last part has just been pushed: substr with npos as its length runs to the end of
        // the text.
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// The comparison is case-sensitive, so "x.PNG" does not end with ".png".
bool ends_with(const std::string &s, const char *tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Yields "symbol: meaning [unit]"; the axes of the varied inputs carry it.
std::string axis_label(const Slot &s) {
    return std::string(s.symbol) + ": " + short_meaning(s) + " [" + s.unit + "]";
}

// The label of an output's values: the y axis of a curve panel, or the colour bar of a heat map.
std::string value_label(const Slot &o) {
    std::string l = std::string(o.symbol) + " [" + o.unit + "]";
    // The caveat has to point to a string, since its first character is read here; an empty string
    // means there is none.
    if (*o.caveat) l += std::string(" (") + o.caveat + ")";
    return l;
}

// A string literal for gnuplot.
std::string gp_string(const std::string &s) {
    // gnuplot interprets backslash escapes inside double quotes, so both the quote and the
    // backslash get a backslash in front: a"b becomes "a\"b".
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

// Characters of UTF-8 text (units carry ° and ²).
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx). "°" is the two bytes C2 B0 and
    // adds 1, not 2.
    for (unsigned char c : s) n += (c & 0xc0) != 0x80;
    return n;
}

// `parts` joined by `sep` into lines of at most `limit` characters (a part
// longer than that is a line of its own).
std::vector<std::string> wrap(const std::vector<std::string> &parts, std::string_view sep,
                              std::size_t limit) {
    std::vector<std::string> lines;
    for (const std::string &part : parts) {
        // The separator counts towards the limit: with a limit of 10, "a = 1" and "b = 2" joined
        // by ", " would take 5 + 2 + 5 = 12 characters, so the second starts a new line. No
        // separator is left at the end of the broken line.
        if (!lines.empty() && characters(lines.back()) + characters(sep) + characters(part) <= limit)
            (lines.back() += sep) += part;
        else
            lines.push_back(part);
    }
    return lines;
}

std::string gnuplot_number(double v) {
    // gnuplot reads NaN as an undefined point (a gap in the curve).
    return v == v && v - v == 0 ? format_number(v) : std::string("NaN");
}

// One --vary option. parse_axis fills it, and `input` is then a valid position among the export's
// inputs.
struct Axis {
    int input = -1;
    double from = 0, to = 0;
    long steps = 0;

    double point(long i) const {
        // The ends are returned as given instead of computed, so no rounding can move them. This
        // also keeps steps == 1 away from the division by steps - 1, which would be 0.
        if (steps == 1 || i == 0) return from;
        if (i == steps - 1) return to;
        const double n1 = static_cast<double>(steps - 1), di = static_cast<double>(i);
        const double span = to - from;
        // An infinite span minus itself is NaN, so this test passes only a finite one. Multiplying
        // before dividing keeps decimal grids tidy: 0:1:11 at i = 3 gives 3 / 10 = 0.3, where 3 *
        // 0.1 would give 0.30000000000000004.
        if (span - span == 0) return from + (span * di) / n1;
        // Reached when TO - FROM overflows, as from -1e308 to 1e308. Halfway, t = 0.5 and the two
        // terms are -5e307 and 5e307, which add up to 0.
        const double t = di / n1;
        return from * (1 - t) + to * t;
    }
};

// One --each option: the input it sets and its values in the order given, which is also the order
// of the rows and curves.
struct Each {
    int input = -1;
    std::vector<double> values;
};

// The parsed request. run_sweep fills it from the arguments, then computes the points from it and
// hands it to plot_script.
struct Sweep {
    const ExportInfo *e = nullptr;
    std::vector<Axis> vary;  // one or two
    std::vector<Each> each;
    // One value per input position. An input written "_" keeps 0 here, which is harmless because
    // each point overwrites the varied positions.
    std::vector<double> base;
    // Positions of the outputs to draw, one panel each, in the order the user listed them; a
    // repeated name gives a repeated panel.
    std::vector<int> plotted;
    std::string plot_file, csv_file;
};

// A fresh name in the temporary directory, or "" with `why` set when there
// is no such directory (TMPDIR naming none).
std::string temp_path(const char *tag, std::string &why) {
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec);
    if (ec) {
        why = "no temporary directory: " + ec.message();
        return "";
    }
    // Stays 0 if random_device throws; the clock and the serial number still go into the name.
    unsigned noise = 0;
    try {
        noise = std::random_device()();
    } catch (...) {  // no entropy source: the clock alone
    }
    // Counts the names made by this process, so the .dat, .gp and .err names of one run differ
    // even if the noise and the clock reading are the same.
    static unsigned serial = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return (dir / ("ext-tuq-" + std::to_string(noise) + "-" + std::to_string(stamp) + "-" +
                   std::to_string(++serial) + tag))
        .string();
}

// Where a plot can go: a known extension, an existing directory, and a file
// that can be written there (tried, and a file made for the try removed).
std::string plot_path_problem(const std::string &file) {
    // plot_script picks the terminal from this same extension, svg or else png, so a third format
    // has to be added in both places.
    if (!ends_with(file, ".png") && !ends_with(file, ".svg"))
        return "the file must end in .png or .svg";
    std::error_code ec;
    fs::path dir = fs::path(file).parent_path();
    // A bare file name has no parent path; it stands for the current directory.
    if (dir.empty()) dir = ".";
    if (!fs::exists(dir, ec)) return "the directory " + dir.string() + " does not exist";
    if (!fs::is_directory(dir, ec)) return dir.string() + " is not a directory";
    if (fs::is_directory(file, ec)) return "it is a directory";
#if !defined(_WIN32)
    // symlink_status looks at the link itself, so a dangling link counts as existing and is not
    // mistaken for a file made by this probe.
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    // An existing file is opened without O_TRUNC, so an earlier plot keeps its content if a later
    // check fails. O_EXCL makes the create succeed only if this call made the file, which is what
    // allows the unlink below.
    const int fd = existed ? open(file.c_str(), O_WRONLY) : open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return std::string(existed ? "cannot write it: " : "cannot create it: ") + std::strerror(errno);
    close(fd);
    if (!existed) unlink(file.c_str());
#endif
    return "";
}

// gnuplot's standard error, the first line that says something, or the
// first that names an error; without gnuplot's own "gnuplot: " prefix.
std::string gnuplot_reason(const std::string &err_file) {
    std::string first;
    // A file that cannot be opened gives an empty reason, and run_gnuplot then supplies its own
    // text.
    std::FILE *err = std::fopen(err_file.c_str(), "r");
    if (!err) return first;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, err)) {
        std::string line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // gnuplot marks the place of a script error with a line holding just a caret; skipping
        // spaces, tabs and carets drops such lines, and blank ones too.
        const std::size_t text = line.find_first_not_of(" \t^");
        if (text == std::string::npos) continue;
        line.erase(0, text);
        if (line.rfind("gnuplot: ", 0) == 0) line.erase(0, 9);
        if (first.empty()) first = line;
        // The missing first letters make the match cover both "Error" and "error", "Cannot" and
        // "cannot". Such a line replaces an earlier one, which may be a mere warning.
        if (line.find("rror") != std::string::npos || line.find("annot") != std::string::npos) {
            first = line;
            break;
        }
    }
    std::fclose(err);
    return first;
}

// Runs gnuplot on the script with its standard output the plot file; on
// failure `why` is one line of what went wrong.
bool run_gnuplot(const std::string &gnuplot, const std::string &script, const std::string &plot,
                 std::string &why) {
    // Both names come from temp_path, which leaves its reason in `why` when it returns an empty
    // name, so the return below needs no message of its own.
    const std::string script_file = temp_path(".gp", why);
    const std::string err_file = temp_path(".err", why);
    if (script_file.empty() || err_file.empty()) return false;
    {
        std::string text;
#if defined(_WIN32)
        // On Windows the command below sends standard output to NUL, so the script itself has to
        // name the plot file.
        text += "set output " + gp_string(plot) + "\n";
#endif
        text += script;
        std::FILE *f = std::fopen(script_file.c_str(), "wb");
        // The file is binary and written in one piece; the result is kept so that the file can
        // still be closed before it is judged.
        const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose comes before the look at `written`, so the file is closed even after a short
        // write. Its own result matters too: buffered data may fail to reach the disk only at that
        // point.
        if (!f || std::fclose(f) != 0 || !written) {
            why = "cannot write the temporary file " + script_file;
            return false;
        }
    }
    bool ok = false;
    std::error_code ec;
#if defined(_WIN32)
    // cmd strips the first and the last quote of such a command line; the extra outer pair is
    // there for that, and leaves the quotes around each path intact.
    const std::string command = "\"\"" + gnuplot + "\" \"" + script_file + "\" 2>\"" + err_file +
                                "\" >NUL\"";
    ok = std::system(command.c_str()) == 0;
#else
    // Opened here and not in the child, so that a failure is reported with its own reason before
    // gnuplot starts.
    const int plot_fd = open(plot.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (plot_fd < 0) {
        why = "cannot open " + escape(plot) + ": " + std::strerror(errno);
        fs::remove(script_file, ec);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The file actions run in the order they were added: the plot becomes descriptor 1 first, and
    // only then can the extra descriptor be closed.
    posix_spawn_file_actions_adddup2(&actions, plot_fd, 1);
    posix_spawn_file_actions_addclose(&actions, plot_fd);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv wants writable characters, so argv[0] points into a copy of the path.
    std::string program = gnuplot;
    char *argv[] = {program.data(), const_cast<char *>(script_file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the descriptor, so the parent's can go whether or not the
    // spawn worked.
    close(plot_fd);
    int status = 0;
    // posix_spawn returns its error number instead of setting errno, hence strerror(spawned) here
    // and strerror(errno) for waitpid.
    if (spawned != 0) {
        why = "cannot run " + gnuplot + ": " + std::strerror(spawned);
    } else if (waitpid(pid, &status, 0) < 0) {
        why = "lost gnuplot: " + std::string(std::strerror(errno));
    } else {
        // Success needs a normal exit with status 0. A nonzero status leaves `why` empty, so that
        // gnuplot's own words are used below.
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok && WIFSIGNALED(status))
            why = "gnuplot was stopped by signal " + std::to_string(WTERMSIG(status));
    }
#endif
    // Has to be read before the error file is removed two lines down.
    const std::string reason = gnuplot_reason(err_file);
    fs::remove(script_file, ec);
    fs::remove(err_file, ec);
    // An exit status of 0 with an empty plot file still counts as a failure.
    if (ok && fs::file_size(plot, ec) == 0) ok = false;
    if (!ok) {
        // A reason found earlier, such as a signal or a failed spawn, takes precedence over what
        // gnuplot printed.
        if (why.empty()) why = reason.empty() ? "gnuplot failed and said nothing" : "gnuplot: " + reason;
        // No partial image is left behind under the name the user asked for.
        fs::remove(plot, ec);
    }
    return ok;
}

// Builds the whole gnuplot script as text. `data` is the file run_sweep wrote, with the varied
// inputs in the first columns and then every output in order; `curves` has to equal the number of
// blocks in it, the product of the --each value counts.
std::string plot_script(const Sweep &s, const std::string &data, std::size_t curves) {
    const ExportInfo &e = *s.e;
    const bool svg = ends_with(s.plot_file, ".svg");
    const bool grid = s.vary.size() == 2;
    const int panels = static_cast<int>(s.plotted.size());

    // The title: the export and its purpose, then the fixed inputs, wrapped
    // to lines that fit the 900 pixels of the image (about 110 characters
    // of the font), each line a few pixels more of height.
    std::vector<std::string> words{std::string(e.name) + ":"}, fixed;
    for (std::string_view rest = e.purpose; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        words.emplace_back(rest.substr(0, space));
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    }
    // Only the inputs that stay constant over the whole plot belong in the title; the varied ones
    // appear on the axes or in the key.
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        bool varied = false;
        for (const Axis &a : s.vary) varied = varied || a.input == static_cast<int>(k);
        for (const Each &x : s.each) varied = varied || x.input == static_cast<int>(k);
        if (varied) continue;
        std::string one = std::string(e.inputs[k].symbol) + " = " + format_shortest(s.base[k]);
        // "-" is the mark of an input without a unit and is not printed.
        if (std::string_view(e.inputs[k].unit) != "-") one += std::string(" ") + e.inputs[k].unit;
        fixed.push_back(one);
    }
    constexpr std::size_t kTitleCharacters = 110;
    std::vector<std::string> title = wrap(words, " ", kTitleCharacters);
    for (std::string &line : wrap(fixed, ", ", kTitleCharacters)) title.push_back(line);
    // Room for two title lines is part of the base height. Three curve panels under a four-line
    // title give 60 + 280 * 3 + 16 * 2 = 932 pixels.
    const int height = (grid ? 40 + 420 * panels : 60 + 280 * panels) +
                       16 * std::max(static_cast<int>(title.size()) - 2, 0);

    std::string script = "set encoding utf8\n";
    // noenhanced makes gnuplot print characters such as _ and ^ as they are instead of turning
    // them into subscripts and superscripts.
    script += svg ? "set terminal svg noenhanced dynamic font \"sans,11\" size 900,"
                  : "set terminal pngcairo noenhanced font \"sans,10\" size 900,";
    script += std::to_string(height) + "\n";
    std::string joined;
    for (const std::string &line : title) {
        // Each line is escaped by itself and loses its outer quotes, then the lines are joined
        // with gnuplot's \n escape. Passing the joined text through gp_string would double that
        // backslash and print it.
        const std::string quoted = gp_string(line);
        (joined += joined.empty() ? "" : "\\n") += quoted.substr(1, quoted.size() - 2);
    }
    script += "set multiplot layout " + std::to_string(panels) + ",1 title \"" + joined + "\"\n";
    // The same word that gnuplot_number and the writing of the data file use for a value that
    // cannot be drawn.
    script += "set datafile missing \"NaN\"\n";
    script += "set xlabel " + gp_string(axis_label(e.inputs[static_cast<std::size_t>(s.vary[0].input)])) + "\n";
    const std::string source = gp_string(data);
    if (grid) {
        // pm3d colours the cells between neighbouring points, which is why run_sweep demands two
        // points along each axis; corners2color c1 takes a cell's colour from one corner instead
        // of averaging the four.
        script += "set view map\nset pm3d map corners2color c1\nset palette rgbformulae 33,13,10\n"
                  "set autoscale xfix\nset autoscale yfix\nset colorbox\n";
        script += "set ylabel " + gp_string(axis_label(e.inputs[static_cast<std::size_t>(s.vary[1].input)])) + "\n";
        for (int out : s.plotted) {
            const Slot &o = e.outputs[static_cast<std::size_t>(out)];
            script += "set cblabel " + gp_string(value_label(o)) + "\n";
            script += "set title " + gp_string(std::string(o.symbol) + ": " + short_meaning(o) +
                                            (*o.caveat ? std::string(" (") + o.caveat + ")" : "")) + "\n";
            // Columns 1 and 2 are the varied inputs and gnuplot counts from 1, so output 0 is
            // column 3.
            script += "splot " + source + " using 1:2:" + std::to_string(out + 3) +
                      " with pm3d notitle\n";
        }
    } else {
        script += "set grid\nset autoscale xfix\nset key outside right top\n";
        // With at most 25 points each one gets a marker; denser curves are plain lines.
        const char *style = s.vary[0].steps <= 25 ? "linespoints pointtype 7 pointsize 0.6" : "lines";
        for (int out : s.plotted) {
            const Slot &o = e.outputs[static_cast<std::size_t>(out)];
            script += "set ylabel " + gp_string(value_label(o)) + "\n";
            script += "set title " + gp_string(std::string(o.symbol) + ": " + short_meaning(o)) + "\n";
            script += "plot";
            for (std::size_t c = 0; c < curves; ++c) {
                std::string key;
                std::size_t rest = c;
                // The combination of --each values of curve c, first option slowest.
                std::vector<std::string> parts(s.each.size());
                // Reads the curve number as digits, the last option being the lowest one. With 2
                // values in the first option and 3 in the second, curve 4 gives 4 % 3 = 1, then 4
                // / 3 = 1 and 1 % 2 = 1: the second value of both. The loop in run_sweep that
                // fills the inputs has to decode in the same way, or the key names the wrong
                // curves.
                for (std::size_t k = s.each.size(); k-- > 0;) {
                    const Each &x = s.each[k];
                    parts[k] = std::string(e.inputs[static_cast<std::size_t>(x.input)].symbol) +
                               " = " + format_shortest(x.values[rest % x.values.size()]);
                    rest /= x.values.size();
                }
                for (const std::string &p : parts) (key += key.empty() ? "" : ", ") += p;
                // Without --each there is a single curve, named after the output.
                if (key.empty()) key = o.symbol;
                // `index c` selects block c of the data file, where two blank lines separate the
                // blocks. One input column comes first here, so output 0 is column 2.
                script += (c ? ", " : " ") + source + " index " + std::to_string(c) +
                          " using 1:" + std::to_string(out + 2) + " with " + style +
                          " linewidth 2 title " + gp_string(key);
            }
            script += "\n";
        }
    }
    script += "unset multiplot\n";
    return script;
}

// Fills `a` from one K=FROM:TO:STEPS text, or returns false with the message in `why`. The `return
// why = ..., false` form sets the message and the result in one statement.
bool parse_axis(const ExportInfo &e, const std::string &arg, Axis &a, std::string &why) {
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) return why = "--vary " + echo(arg) + ": expected K=FROM:TO:STEPS", false;
    a.input = input_index(e, std::string_view(arg).substr(0, eq));
    if (a.input < 0)
        return why = "--vary: " + std::string(e.name) + " has no input '" + echo(arg.substr(0, eq)) +
                     "'; inputs: " + symbols_of(e.inputs),
               false;
    const auto range = split(std::string_view(arg).substr(eq + 1), ':');
    if (range.size() != 3)
        return why = "--vary " + echo(arg) + ": expected K=FROM:TO:STEPS with three numbers", false;
    double steps = 0;
    // STEPS is read as a double like the bounds, so one loop serves all three; it becomes a long
    // only after the checks below.
    double *into[] = {&a.from, &a.to, &steps};
    for (int k = 0; k < 3; ++k)
        if (!parse_number(range[static_cast<std::size_t>(k)], *into[k]))
            return why = "--vary " + echo(arg) + ": '" + echo(range[static_cast<std::size_t>(k)]) +
                         "' " + number_problem(range[static_cast<std::size_t>(k)]),
                   false;
    // value - value is 0 for a finite number and NaN for an infinity or a NaN, so the negated test
    // rejects both.
    for (const auto &[bound, value] : {std::pair{"FROM", a.from}, std::pair{"TO", a.to}})
        if (!(value - value == 0))
            return why = "--vary " + echo(arg) + ": " + bound + " must be a finite number, not " +
                         format_shortest(value),
                   false;
    // The range comes first so that the cast is defined; written as a negation, it also refuses
    // NaN. 2.5 fails the second half, because the cast gives 2.
    if (!(steps >= 1 && steps <= 1e6) || steps != static_cast<double>(static_cast<long>(steps)))
        return why = "--vary " + echo(arg) + ": STEPS must be a whole number from 1 to 1000000", false;
    a.steps = static_cast<long>(steps);
    return true;
}

}  // namespace

// Returns the first match along PATH, or "" if there is none or PATH is unset. run_sweep also uses
// the empty string to mean that no plot is wanted.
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
        // An empty entry of PATH, which a POSIX shell takes as the current directory, is skipped.
        if (dir.empty()) continue;
        const std::string candidate = std::string(dir) + "/" + exe;
#if defined(_WIN32)
        // Mode 0 asks only whether the file exists.
        if (_access(candidate.c_str(), 0) == 0) return candidate;
#else
        struct stat st;
        // Directories can carry the execute bit as well, so access alone would accept a directory
        // named gnuplot.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
#endif
    }
    return "";
}

// Works in stages: read the options, check the request, open what it needs, compute and write the
// points block by block, then report warnings and write errors, and last draw the plot. The return
// value is the exit code.
int run_sweep(const std::vector<std::string> &args, const Options &options, const char *argv0) {
    Sweep s;
    std::vector<std::string> vary_args, each_args;
    std::string plot_outputs_arg;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the following argument as the option's value and moves `i` past it, whatever it
        // looks like. It returns false if the option is the last argument; the check after the
        // chain then reports it, before a pushed empty value is used.
        auto value = [&](std::string &into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--vary") ok = value(v), vary_args.push_back(v);
        else if (a == "--each") ok = value(v), each_args.push_back(v);
        else if (a == "--plot") ok = value(s.plot_file);
        else if (a == "--plot-outputs") ok = value(plot_outputs_arg);
        else if (a == "--output" || a == "-o") ok = value(s.csv_file);
        else if (looks_like_option(a)) return bad("unknown option " + echo(a));
        else positional.push_back(a);
        if (!ok) return bad(a + " needs a value");
    }
    if (positional.empty()) return bad("no export named; usage: ext-tuq sweep NAME --vary K=FROM:TO:STEPS x0 x1 ...");
    s.e = find_export(positional[0]);
    if (!s.e)
        return bad(unknown_export_text(positional[0]));
    const ExportInfo &e = *s.e;
    if (options.active_given && !e.active)
        return bad(std::string("--active/--inactive has no meaning for ") + e.name +
                   ": it does not read the active word");
    if (e.inputs.empty()) return bad(std::string(e.name) + " has no inputs to vary");
    if (vary_args.empty()) return bad("--vary K=FROM:TO:STEPS is required");
    if (vary_args.size() > 2)
        return bad("at most two --vary options (a grid); " + std::to_string(vary_args.size()) +
                   " given");

    // Every varied input once.
    std::vector<int> named;
    // Keeps `named`, the inputs claimed so far by --vary and --each together. Two options on one
    // input would overwrite each other in every point. Returns the complaint, or "" after
    // recording the input.
    auto once = [&](int input, const char *option) -> std::string {
        for (int k : named)
            if (k == input)
                return std::string(option) + ": input " + e.inputs[static_cast<std::size_t>(input)].symbol +
                       " is already varied by another --vary or --each";
        named.push_back(input);
        return "";
    };
    for (const std::string &arg : vary_args) {
        Axis a;
        std::string why;
        if (!parse_axis(e, arg, a, why)) return bad(why);
        if (const std::string twice = once(a.input, "--vary"); !twice.empty()) return bad(twice);
        s.vary.push_back(a);
    }
    for (const std::string &arg : each_args) {
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) return bad("--each " + echo(arg) + ": expected K=V1,V2,...");
        Each x;
        x.input = input_index(e, std::string_view(arg).substr(0, eq));
        if (x.input < 0)
            return bad("--each: " + std::string(e.name) + " has no input '" +
                       echo(arg.substr(0, eq)) + "'; inputs: " + symbols_of(e.inputs));
        if (const std::string twice = once(x.input, "--each"); !twice.empty()) return bad(twice);
        for (std::string_view v : split(std::string_view(arg).substr(eq + 1), ',')) {
            // Unlike FROM and TO, these values get no check for being finite here.
            double value = 0;
            if (!parse_number(v, value))
                return bad("--each " + echo(arg) + ": '" + echo(v) + "' " + number_problem(v));
            x.values.push_back(value);
        }
        s.each.push_back(std::move(x));
    }
    // Counted as a double so the product cannot wrap: two axes of 1000000 steps make 1e12, more
    // than a 32-bit long holds. Below the limit the count is exact and can be cast back.
    double points = 1;
    for (const Axis &a : s.vary) points *= static_cast<double>(a.steps);
    std::size_t curves = 1;
    for (const Each &x : s.each) curves *= x.values.size(), points *= static_cast<double>(x.values.size());
    if (points > kMaxPoints) {
        char text[96];
        std::snprintf(text, sizeof text, "the sweep has %.0f points; at most %.0f", points, kMaxPoints);
        return bad(text);
    }

    // The plotted outputs.
    if (!plot_outputs_arg.empty() && s.plot_file.empty())
        return bad("--plot-outputs has no meaning without --plot");
    if (plot_outputs_arg.empty()) {
        // Without a list every output gets a panel.
        for (std::size_t k = 0; k < e.outputs.size(); ++k) s.plotted.push_back(static_cast<int>(k));
    } else {
        for (std::string_view v : split(plot_outputs_arg, ',')) {
            const int k = output_index(e, v);
            if (k < 0)
                return bad("--plot-outputs: " + std::string(e.name) + " has no output '" +
                           echo(v) + "'; outputs: " + symbols_of(e.outputs));
            s.plotted.push_back(k);
        }
    }

    // The inputs.
    const std::size_t n_in = e.inputs.size(), n_out = e.outputs.size();
    // The first positional argument is the export's name, hence the - 1.
    if (positional.size() - 1 != n_in)
        return bad(std::string(e.name) + " takes " + std::to_string(n_in) + " inputs (" +
                   symbols_of(e.inputs) + "), " + std::to_string(positional.size() - 1) +
                   " given");
    s.base.assign(kMaxSlots + 1, 0.0);
    for (std::size_t k = 0; k < n_in; ++k) {
        const std::string &text = positional[k + 1];
        bool varied = false;
        for (int v : named) varied = varied || v == static_cast<int>(k);
        // "_" is accepted only at a varied position. A number there is allowed too and must parse,
        // although each point replaces it.
        if (varied && text == "_") continue;
        if (!parse_number(text, s.base[k]))
            return bad("argument " + std::to_string(k + 1) + " (" + e.inputs[k].symbol + " of " +
                       e.name + "): '" + echo(text) + "' " + number_problem(text));
    }

    // The plot: where it goes and what draws it, before any work.
    std::string gnuplot;
    const bool grid = s.vary.size() == 2;
    if (!s.plot_file.empty()) {
        if (const std::string why = plot_path_problem(s.plot_file); !why.empty())
            return bad("--plot " + escape(s.plot_file) + ": " + why);
        // The data of a grid would hold one surface per --each combination, but a panel shows a
        // single one. Without --plot the combination is allowed and goes to the CSV.
        if (grid && !s.each.empty())
            return bad("a grid's plot is one heat map per output: --each has no place in it "
                       "(leave out --each or --plot)");
        if (grid && (s.vary[0].steps < 2 || s.vary[1].steps < 2))
            return bad("a grid's plot needs at least 2 points along each --vary");
        gnuplot = find_gnuplot();
        if (gnuplot.empty())
            return failed("--plot needs gnuplot, which is not installed (not found on PATH); on "
                          "Debian: apt-get install gnuplot-nox");
    }

    // The library is loaded only after the arguments have passed, so a mistake in them is reported
    // without it.
    Caller caller;
    if (!caller.open(options.lib, argv0)) return failed(caller.error());
    ExternalFunction *fn = caller.resolve(e, options.by_ordinal);
    if (!fn) return failed(caller.error());

    std::FILE *csv = stdout;
    if (!s.csv_file.empty()) {
        csv = std::fopen(s.csv_file.c_str(), "wb");
        if (!csv) return failed("cannot write " + escape(s.csv_file) + ": " + std::strerror(errno));
    }
    std::string data_file;
    std::FILE *data = nullptr;
    if (!gnuplot.empty()) {
        std::string why;
        data_file = temp_path(".dat", why);
        if (data_file.empty()) return failed("--plot: " + why);
        data = std::fopen(data_file.c_str(), "wb");
        if (!data)
            return failed("cannot write the temporary file " + data_file + ": " + std::strerror(errno));
    }
    // Removes the plot's data file on whichever return follows, after gnuplot has read it. Without
    // a plot the path is empty and nothing happens.
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ec;
            if (!path.empty()) fs::remove(path, ec);
        }
    } cleanup{data_file};

    std::string text, plot_text;
    char num[32];
    // The text of each column's last value, inputs then outputs: values
    // repeat down a column (the fixed inputs, the slower axes, an output the
    // varied input does not change), and one double has one text.
    struct Last {
        std::uint64_t bits = 0;
        int size = -1;
        char text[32] = {};
        // Writes the text of `v` at `to` and returns the position after it. The format function
        // runs only if the bits differ from the previous value's; comparing bits keeps 0.0 and
        // -0.0 apart and lets a repeated NaN match itself. It copies all 32 bytes whatever the
        // length, so `to` needs that much room.
        char *put(char *to, double v, char *(*format)(char *, double)) {
            const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
            if (size < 0 || b != bits) bits = b, size = static_cast<int>(format(text, v) - text);
            std::memcpy(to, text, 32);
            return to + size;
        }
    };
    // Inputs use the entries from 0 and outputs those from kMaxSlots, so the two groups do not
    // collide.
    std::array<Last, 2 * kMaxSlots> last;
    if (!options.json) {
        for (std::size_t k = 0; k < n_in; ++k) (text += k ? "," : "") += e.inputs[k].symbol;
        for (std::size_t k = 0; k < n_out; ++k) (text += ',') += output_column(e, k);
        text += '\n';
    }

    // The warnings of all points, by input and kind: the first text and how
    // many points more.
    struct Seen {
        // A warning is identified by input and kind. `text` comes from the first point that raised
        // it, `more` counts the later ones.
        int input;
        const char *kind;
        std::string text;
        long more;
    };
    std::vector<Seen> seen;

    // Points are computed and written in blocks, so memory stays the same for a sweep of ten
    // million points as for one of a thousand.
    constexpr std::size_t kBlock = 1024;
    std::vector<double> in(kBlock * Caller::kRowStride);
    std::vector<CallResult> results(kBlock);
    std::vector<std::vector<std::string>> texts(kBlock);
    // `inner` is the length of one scan along the second axis and `per_curve` the number of points
    // for one --each combination. With two --each values and a grid of 3 by 4 they are 4 and 12,
    // and the total is 24.
    const long inner = grid ? s.vary[1].steps : 1;
    const long per_curve = s.vary[0].steps * inner;
    const long total = static_cast<long>(points);
    Progress progress("sweep", "points", points);
    // The first failed write of each stream and its reason, for one message.
    int csv_errno = 0, data_errno = 0;
    // Keeps the first reason and ignores later ones. EIO stands in when a write fails without
    // setting errno, so a failure is never recorded as 0.
    auto written = [](bool ok, int &reason) {
        if (!ok && reason == 0) reason = errno ? errno : EIO;
    };
    for (long start = 0; start < total; start += static_cast<long>(kBlock)) {
        const std::size_t n = static_cast<std::size_t>(std::min<long>(static_cast<long>(kBlock), total - start));
        for (std::size_t j = 0; j < n; ++j) {
            const long p = start + static_cast<long>(j);
            double *x = in.data() + j * Caller::kRowStride;
            // Starts each row from the fixed values, which also clears what the previous block
            // left at the varied positions.
            std::copy(s.base.begin(), s.base.end(), x);
            // Splits the point number into the --each combination and the place within it. In the
            // 3 by 4 grid with two --each values, point 17 gives 17 / 12 = 1, the second value,
            // and q = 5: first axis point 5 / 4 = 1, second axis point 5 % 4 = 1.
            long rest = p / per_curve;
            for (std::size_t k = s.each.size(); k-- > 0;) {
                const Each &ea = s.each[k];
                x[ea.input] = ea.values[static_cast<std::size_t>(rest % static_cast<long>(ea.values.size()))];
                rest /= static_cast<long>(ea.values.size());
            }
            const long q = p % per_curve;
            x[s.vary[0].input] = s.vary[0].point(q / inner);
            if (grid) x[s.vary[1].input] = s.vary[1].point(q % inner);
            // The warnings have two uses, the JSON rows and the summary on stderr; if neither is
            // wanted the work is skipped.
            if (!options.quiet || options.json) {
                std::vector<Warning> w = input_warnings(e, x, options.active);
                texts[j].clear();
                for (Warning &one : w) {
                    // The text is copied here because the push into `seen` further down moves it
                    // away.
                    if (options.json) texts[j].push_back(one.text);
                    if (options.quiet) continue;
                    bool counted = false;
                    // Kinds are compared as text, not as pointers.
                    for (Seen &sn : seen)
                        if (sn.input == one.input && std::strcmp(sn.kind, one.kind) == 0)
                            ++sn.more, counted = true;
                    if (!counted) seen.push_back({one.input, one.kind, std::move(one.text), 0});
                }
            }
        }
        for (std::size_t j = 0; j < n; ++j)
            Caller::call(fn, e, in.data() + j * Caller::kRowStride, options.active, results[j]);
        // The CSV rows written in place: a number takes at most 24 chars
        // and its separator one more; the formatters may write 32.
        char *w = nullptr;
        if (!options.json) {
            const std::size_t at = text.size();
            // Grows the text to the worst case once for the block. With 4 inputs and 3 outputs a
            // row takes 7 * 25 + 1 = 176 bytes. The 32 at the end are for Last::put, whose last
            // copy may run past the final number.
            text.resize(at + n * ((n_in + n_out) * 25 + 1) + 32);
            // From here until the trim after the loop `text` must not grow, or `w` would point
            // into freed memory. On the first block `at` lies behind the header line.
            w = text.data() + at;
        }
        for (std::size_t j = 0; j < n; ++j) {
            const long p = start + static_cast<long>(j);
            const double *x = in.data() + j * Caller::kRowStride;
            const CallResult &r = results[j];
            if (options.json) {
                (text += json_call(e, x, options.active, r, texts[j])) += '\n';
            } else {
                for (std::size_t k = 0; k < n_in; ++k) {
                    if (k) *w++ = ',';
                    w = last[k].put(w, x[k], format_shortest);
                }
                for (std::size_t k = 0; k < n_out; ++k) {
                    *w++ = ',';
                    // An output that was not written leaves its cell empty, but the comma stays,
                    // so every row has the same number of columns.
                    if (r.written[k]) w = last[kMaxSlots + k].put(w, r.out[k], format_number);
                }
                *w++ = '\n';
            }
            if (data) {
                const long q = p % per_curve;
                // The previous row already ended its line, so two more newlines make the two blank
                // lines that start a new index in gnuplot. Nothing is put before the very first
                // point.
                if (p > 0 && q == 0) plot_text += "\n\n";  // the next curve: a new index
                else if (grid && q > 0 && q % inner == 0) plot_text += "\n";  // the next scan
                plot_text.append(num, format_shortest(num, x[s.vary[0].input]));
                if (grid) (plot_text += ' ').append(num, format_shortest(num, x[s.vary[1].input]));
                for (std::size_t k = 0; k < n_out; ++k)
                    plot_text += ' ' + (r.written[k] ? gnuplot_number(r.out[k]) : "NaN");
                plot_text += '\n';
            }
        }
        // Cuts off the unused part of the worst-case size, which would otherwise be written out as
        // zero bytes.
        if (w) text.resize(static_cast<std::size_t>(w - text.data()));
        // Cleared before each write so that a failure is not blamed on an older error.
        errno = 0;
        // After a stream's first failure it gets no more writes, so the output does not go on
        // after a gap.
        if (csv_errno == 0) written(write_text(csv, text), csv_errno);
        errno = 0;
        if (data && data_errno == 0)
            written(std::fwrite(plot_text.data(), 1, plot_text.size(), data) == plot_text.size(), data_errno);
        text.clear();
        plot_text.clear();
        progress.update(static_cast<double>(start + static_cast<long>(n)));
    }
    errno = 0;
    // Standard output is flushed but left open, as this function did not open it. Closing or
    // flushing can reveal a failure of data that was still buffered, so the result counts like
    // that of a write.
    written(csv == stdout ? std::fflush(csv) == 0 : std::fclose(csv) == 0, csv_errno);
    errno = 0;
    if (data) written(std::fclose(data) == 0, data_errno);
    progress.finish();
    // One line per input and kind, in the order they first appeared. A warning raised at 5 points
    // prints its first text with "(and at 4 more points)".
    for (const Seen &sn : seen)
        print_to(stderr, "ext-tuq: warning: %s: %s%s\n", e.name, sn.text.c_str(),
                     sn.more ? (" (and at " + std::to_string(sn.more) + (sn.more == 1 ? " more point)" : " more points)")).c_str() : "");
    // A failed write ends the run before any drawing, so no plot is made from incomplete data.
    if (csv_errno)
        return failed("cannot write " + (s.csv_file.empty() ? std::string("standard output") : escape(s.csv_file)) +
                      ": " + std::strerror(csv_errno));
    if (data_errno)
        return failed("cannot write the temporary file " + data_file + ": " + std::strerror(data_errno));
    if (gnuplot.empty()) return kExitOk;

    progress.phase("drawing " + s.plot_file + " with gnuplot");
    std::string why;
    // The data file has been closed by now, so gnuplot sees all of it. If the drawing fails, the
    // rows already written stay as they are; only the exit code and the message tell of it.
    const bool drawn = run_gnuplot(gnuplot, plot_script(s, data_file, curves), s.plot_file, why);
    progress.finish();
    if (!drawn) return failed("no plot written to " + escape(s.plot_file) + ": " + why);
    return kExitOk;
}

}  // namespace ext_tuq::tool
