// The ext-tuq tool run as a user runs it: a shell command line, standard
// input, and what comes back on standard output, standard error and in the
// exit status. Values are checked bit for bit against direct calls of the
// same library through ExternalFunction (tests/support/harness.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using ext_tuq::test::call;

// Runs the command-line program through a shell and checks its output, messages and exit status.
// tool() feeds input from a file, collects standard error in another and reads standard output
// through a pipe, then returns the results in a ToolRun. Helpers cut that text apart, and same()
// compares its numbers with call(), which runs the library inside the test process. Checks that
// need Python or gnuplot are left out where these are not found. Scratch files with fixed names
// are reused, so the tests of one process must run one after another.
struct ToolRun {
    // Stays -1 when the pipe cannot be opened, and is set to -1 when the shell did not exit
    // normally, so it matches none of the expected statuses 0, 1 and 2.
    int status = -1;
    std::string out;
    std::string err;
};

// The directory is made on the first call and kept in a static, so later calls return the same
// path. The process id in its name keeps test processes that run at once apart. Within one
// process, a fixed file name such as check.py is overwritten by the next test that uses it.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ext-tuq-tool-tests-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string and no error, so a caller that needs the file must check the content.
std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs `env ext-tuq args < input`; args are shell words.
ToolRun tool(const std::string &args, const std::string &input = "", const std::string &env = "",
             const std::string &program = EXT_TUQ_TOOL) {
    // Counts the calls in this process. Together with the process id it gives every run its own
    // input and error file, so two runs within one expression do not share files.
    static int counter = 0;
    const std::string tag = std::to_string(++counter) + "-" + std::to_string(getpid());
    const fs::path in = scratch() / ("in-" + tag);
    const fs::path err = scratch() / ("err-" + tag);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // shell opens the file for reading.
    std::ofstream(in, std::ios::binary) << input;
    // env stands before the quoted program, so an assignment such as PATH=/nonexistent holds for
    // the tool alone and not for the test process. The args are not quoted here: the shell splits
    // them, and they may bring quotes or a redirection of their own. Standard output is not
    // redirected at this level, so it flows into the pipe unless args send it elsewhere.
    const std::string command = env + " \"" + program + "\" " + args + " <\"" + in.string() +
                                "\" 2>\"" + err.string() + "\"";
    ToolRun r;
    std::FILE *p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[1 << 14];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the shell to end, so the error file is complete when it is read below.
    // Reading the pipe to its end first matters too: a tool with much output would otherwise block
    // on a full pipe and not finish.
    const int status = pclose(p);
    // pclose returns a wait status, not the exit code. WEXITSTATUS is meaningful only after
    // WIFEXITED; for a death by signal the result is -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = slurp(err);
    fs::remove(in);
    fs::remove(err);
    return r;
}

// A newline ends a line and does not start another: "a\nb\n" gives two entries and an empty text
// none. The tests' row counts are therefore the header plus the data rows, with nothing added for
// the last newline.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) v.push_back(line);
    return v;
}

// Splits at every comma and knows no quoting, which is enough for names and numbers.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> v;
    std::istringstream s(line);
    for (std::string f; std::getline(s, f, ',');) v.push_back(f);
    // getline reports no field after a final comma. For "2,MPUK_,," the loop finds "2", "MPUK_"
    // and one empty field; this adds the second empty one, so the count matches the header's.
    if (!line.empty() && line.back() == ',') v.push_back("");
    return v;
}

// strtod stops at the first character that is not part of the number, so the text may run on with
// a unit or the rest of a JSON object. It also reads "nan" and "inf". Text without a number gives
// 0.
double number(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// Equal to the last bit, or both NaN.
bool same(double a, double b) {
    // Bits are compared so that 0 and -0 count as different. NaN needs its own case, because its
    // sign and payload do not survive the printed "nan".
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The value printed on the "outputs[k]" line of a call.
double printed_output(const std::string &out, int k) {
    // The closing bracket is part of the key, so outputs[1] cannot match a line for outputs[10].
    // The line must start with the key, and the value is what follows the first "= ".
    const std::string key = "outputs[" + std::to_string(k) + "]";
    for (const std::string &line : lines(out))
        if (line.rfind(key, 0) == 0) return number(line.substr(line.find("= ") + 2));
    // Records a failure with the whole output and lets the test go on. The 0 returned is a filler,
    // and a comparison with it may fail as well.
    ADD_FAILURE() << "no " << key << " in:\n" << out;
    return 0;
}

// Looks through PATH in order, as a shell does, and returns the first executable gnuplot or an
// empty string. Callers use the empty string as the sign to skip.
std::string gnuplot_on_path() {
    const char *path = std::getenv("PATH");
    // PATH may be unset, and a stream must not be built from a null pointer.
    std::istringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/gnuplot").c_str(), X_OK) == 0) return d + "/gnuplot";
    return "";
}

// Runs /usr/bin/python3 on a script with arguments; its standard output, or
// "skip: ..." when Python (or a module the script needs) is not there.
std::string python(const std::string &script, const std::string &args) {
    // The word "skip" at the start is an agreement with the callers, which test for it with
    // rfind("skip", 0). Scripts print the same prefix themselves when a module is missing, so both
    // cases take one path. A new script must not begin its normal output with that word.
    if (access("/usr/bin/python3", X_OK) != 0) return "skip: no /usr/bin/python3";
    const fs::path file = scratch() / "check.py";
    std::ofstream(file) << script;
    std::string out;
    // Standard error joins standard output, so a Python traceback ends up in the returned text.
    // The comparison in the test then fails and shows the reason.
    std::FILE *p = popen(("/usr/bin/python3 \"" + file.string() + "\" " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The script's exit status is dropped: callers judge a run by its text alone.
    pclose(p);
    return out;
}

// ---- list, describe, call ----------------------------------------------------------------

TEST(Tool, ListShowsTheElevenExportsInOrdinalOrder) {
    // The expected names and their order come from kShapes in the test harness. The name is the
    // part of each line up to the first space, so changes to the description after it do not touch
    // this test.
    const ToolRun r = tool("list");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k)
        EXPECT_EQ(l[k].substr(0, l[k].find(' ')), ext_tuq::test::kShapes[k].name);
}

TEST(Tool, DescribeGivesPositionsSymbolsUnitsRangesAndTheActiveWord) {
    // Each wanted piece is searched for anywhere in the output. The test proves that the pieces
    // are there, not where they stand or in which order.
    const ToolRun pair = tool("describe MPUK_");
    ASSERT_EQ(pair.status, 0) << pair.err;
    for (const char *want : {"inputs[0]", "size", "0 to 16", "inputs[1]", "series", "1 to 4",
                             "inputs[4]", "Tg", "[°C]", "outputs[1]", "q2", "[W/m]",
                             "active word: not used", "NaN"})
        EXPECT_NE(pair.out.find(want), std::string::npos) << want << " in\n" << pair.out;

    const ToolRun sun = tool("describe SOLAR_RADIATION");
    ASSERT_EQ(sun.status, 0);
    EXPECT_NE(sun.out.find("active word: used"), std::string::npos);
    EXPECT_NE(sun.out.find("G0 = 0.0 only"), std::string::npos);
    EXPECT_NE(sun.out.find("-90 to 90"), std::string::npos);

    const ToolRun md = tool("describe --markdown BOREHOLE");
    ASSERT_EQ(md.status, 0);
    EXPECT_NE(md.out.find("| `inputs[9]` | E | shank spacing"), std::string::npos) << md.out;
    EXPECT_NE(md.out.find("| `outputs[3]` | R12 |"), std::string::npos);
}

TEST(Tool, DescribeWithoutANameDescribesEveryExport) {
    const ToolRun all = tool("describe");
    ASSERT_EQ(all.status, 0) << all.err;
    std::string each;
    for (const auto &shape : ext_tuq::test::kShapes) {
        // One extra newline stands between two exports and none before the first. The describe
        // output for everything must equal the single descriptions joined this way, byte for byte.
        each += each.empty() ? "" : "\n";
        each += tool(std::string("describe ") + shape.name).out;
    }
    EXPECT_EQ(all.out, each);
}

TEST(Tool, SweepCountsEachKindOfWarningOnce) {
    // In all three sweeps p1 is 2, above its limit 1, so each point raises the same warning. Two
    // points give one printed warning with "1 more point", three give "2 more points" in the
    // plural, and a single point gives the warning without a count.
    const struct {
        const char *args, *tail;
    } cases[] = {{"sweep WATER --vary N=0:1:2 _ 0 2 0.5", "(and at 1 more point)\n"},
                 {"sweep WATER --vary N=0:1:3 _ 0 2 0.5", "(and at 2 more points)\n"},
                 {"sweep WATER --vary N=0:1:1 _ 0 2 0.5", "above 1 all do\n"}};
    for (const auto &c : cases) {
        const ToolRun r = tool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        // However many points warn, one line is printed. The tail is then compared with the end of
        // that line, so nothing may follow the count.
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - std::string(c.tail).size()), c.tail) << r.err;
    }
}

TEST(Tool, CallPrintsEveryOutputAsTheLibraryComputesIt) {
    const ToolRun r = tool("MPUK_ 5 3 80 50 8");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The same export is called in this process, without the tool in between. The printed digits
    // must give back exactly these doubles, so a loss of precision in the printing shows up here.
    const auto direct = call("MPUK_", {5, 3, 80, 50, 8}, 2);
    EXPECT_TRUE(same(printed_output(r.out, 0), direct.out[0]));
    EXPECT_TRUE(same(printed_output(r.out, 1), direct.out[1]));
    // A check against a fixed number. The comparison with the direct call alone would still pass
    // if the tool and the direct call were wrong in the same way.
    EXPECT_TRUE(ext_tuq::test::agrees12(printed_output(r.out, 0), 11.4155239415));
    EXPECT_NE(r.out.find("q1 = "), std::string::npos);
    EXPECT_NE(r.out.find("W/m"), std::string::npos);
    // The explicit form and an explicit --lib give the same.
    EXPECT_EQ(tool("call MPUK_ 5 3 80 50 8").out, r.out);
    EXPECT_EQ(tool("--lib \"" + ext_tuq::test::library_path() + "\" MPUK_ 5 3 80 50 8").out, r.out);
}

TEST(Tool, ActiveWordOptions) {
    // The last argument is the active word. -3 shows that a word other than 1 also counts as
    // active, and that it reaches the library unchanged, since active_echo must print it again
    // below.
    const auto direct = call("TUQ_RADIATOR_CALC", {45, 20, 1000, 50, 1.3}, 3, -3);
    const ToolRun active = tool("--active -3 TUQ_RADIATOR_CALC 45 20 1000 50 1.3");
    ASSERT_EQ(active.status, 0) << active.err;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(printed_output(active.out, k), direct.out[k]));
    EXPECT_NE(active.out.find("active_echo = -3"), std::string::npos);

    const ToolRun inactive = tool("--inactive TUQ_RADIATOR_CALC 45 20 1000 50 1.3");
    ASSERT_EQ(inactive.status, 0);
    // The inactive radiator call writes zeros to its outputs, unlike the inactive SOLAR_RADIATION
    // call further down, which leaves four of its five outputs untouched.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(printed_output(inactive.out, k), 0.0);
    EXPECT_NE(inactive.out.find("active_echo = 0"), std::string::npos);

    // An inactive SOLAR_RADIATION writes G0 only; the rest is shown as such.
    const ToolRun sun = tool("--inactive SOLAR_RADIATION 172 12 50");
    ASSERT_EQ(sun.status, 0);
    EXPECT_EQ(printed_output(sun.out, 0), 0.0);
    // Counts the marks by searching on from one past the last hit. Four are expected: E0, delta,
    // H0 and N, with G0 being the one output that is written.
    std::size_t unwritten = 0;
    for (std::size_t at = 0; (at = sun.out.find("(not written)", at)) != std::string::npos; ++at)
        ++unwritten;
    EXPECT_EQ(unwritten, 4u) << sun.out;
}

TEST(Tool, JsonOutput) {
    const ToolRun r = tool("--json BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.06 1500");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto direct = call("BOREHOLE", {10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500}, 4);
    // The key runs up to the start of the number, so it also fixes that the value follows the
    // symbol directly. R11 is the third output, hence direct.out[2] below.
    const std::string key = "\"symbol\": \"R11\", \"value\": ";
    const std::size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_TRUE(same(number(r.out.substr(at + key.size())), direct.out[2]));
    EXPECT_NE(r.out.find("\"unit\": \"m·K/W\""), std::string::npos);
    EXPECT_NE(r.out.find("\"warnings\": []"), std::string::npos);
    // NaN is not JSON: it is written as null.
    const ToolRun nan = tool("--json MPUK_ 17 3 80 50 8");
    EXPECT_NE(nan.out.find("\"value\": null"), std::string::npos) << nan.out;
}

TEST(Tool, JsonKeepsNanAndTheInfinitiesApart) {
    // Q0 = +inf, Q1 = -inf, Q2 = NaN, in the inputs and the outputs.
    const ToolRun r = tool("--json --quiet TUQ_TRANSM_IRRAD_CALC inf -inf nan 1 1 1 1 1 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"inputs\": {\"I0\": \"Infinity\", \"I1\": \"-Infinity\", \"I2\": null, \"I3\": 1"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"symbol\": \"Q0\", \"value\": \"Infinity\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"symbol\": \"Q1\", \"value\": \"-Infinity\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"symbol\": \"Q2\", \"value\": null"), std::string::npos) << r.out;
    // Strict JSON (no bare NaN or Infinity), read back by Python as the docs say.
    const fs::path file = scratch() / "inf.json";
    std::ofstream(file) << r.out;
    // Python's json module accepts bare NaN and Infinity by default and hands them to
    // parse_constant. The strict function raises there, so the document parses only when these are
    // written as strings or null. float('Infinity') then gives back the infinity, which is what
    // the printed True values confirm.
    const std::string read = python(R"(import json, math, sys
def strict(name):
    raise ValueError('not JSON: ' + name)
doc = json.loads(open(sys.argv[1]).read(), parse_constant=strict)
values = [o['value'] for o in doc['outputs']]
back = [None if v is None else float(v) for v in values]
print(values[:3], back[0] == math.inf, back[1] == -math.inf, back[2] is None)
)", "\"" + file.string() + "\"");
    // GTEST_SKIP returns from the test at once, so nothing below this line runs on a machine
    // without Python.
    if (read.rfind("skip", 0) == 0) GTEST_SKIP() << read;
    EXPECT_EQ(read, "['Infinity', '-Infinity', None] True True True\n");
    // describe: a side of a range without a bound is null.
    EXPECT_NE(tool("--json describe BOREHOLE").out.find("\"min\": 0, \"max\": null, \"min_open\": true"),
              std::string::npos);
}

// ---- bad input ---------------------------------------------------------------------------

TEST(Tool, BadInputIsNamedAndFailsWithStatus2) {
    // The regime names the case in a failure message, args are shell words for the tool, and
    // message is a piece that must appear on standard error.
    struct Case {
        const char *regime;
        const char *args;
        const char *message;
    };
    // A message that ends in a newline also fixes that its line stops there: "unknown export
    // 'NOPE'" carries no suggestion after the closing bracket. The plot paths use /dev/full, which
    // exists but is not a directory, and /proc, where no ordinary file can be created. An
    // underscore marks the place of a varied input, so the case with the underscore at series,
    // which is not varied, must be read as a bad number.
    const Case cases[] = {
        {"misspelt export", "MPUK__ 5 3 80 50 8", "unknown export 'MPUK__'; did you mean 'MPUK_'?"},
        {"lower-case export", "solar_radiation 1 2 3", "did you mean 'SOLAR_RADIATION'?"},
        {"too few inputs", "MPUK_ 5 3 80 50", "MPUK_ takes 5 inputs (size series T1 T2 Tg), 4 given"},
        {"too many inputs", "EXT_TUQ1 1", "EXT_TUQ1 takes 0 inputs, 1 given"},
        {"not a number", "MPUK_ 5 3 hot 50 8", "argument 3 (T1 of MPUK_): 'hot' is not a number"},
        {"trailing junk", "MPUK_ 5 3 80C 50 8", "'80C' is not a number"},
        {"two signs", "MPUK_ 5 3 +-80 50 8", "'+-80' is not a number"},
        {"bad active word", "--active x MPUK_ 5 3 80 50 8", "--active x: not a 32-bit integer"},
        {"describe unknown", "describe BOREHOL", "did you mean 'BOREHOLE'?"},
        {"a name far from every export: no suggestion", "describe NOPE",
         "unknown export 'NOPE' (ext-tuq list shows all)\n"},
        {"--version with a word", "--version extra", "--version takes no arguments"},
        {"--by-ordinal off Windows", "--by-ordinal MPUK_ 5 3 80 50 8", "--by-ordinal has no meaning"},
        {"sweep plot under a file, not a directory", "sweep MPUK_ --vary T1=50:90:5 --plot /dev/full/x.svg 5 3 _ 50 8",
         "--plot /dev/full/x.svg: /dev/full is not a directory"},
        {"sweep plot that cannot be created", "sweep MPUK_ --vary T1=50:90:5 --plot /proc/x.png 5 3 _ 50 8",
         "--plot /proc/x.png: cannot create it: No such file or directory"},
        {"no command", "", "no command"},
        {"sweep without --vary", "sweep MPUK_ 5 3 80 50 8", "--vary K=FROM:TO:STEPS is required"},
        {"sweep unknown input", "sweep MPUK_ --vary Tx=0:1:2 5 3 80 50 8",
         "MPUK_ has no input 'Tx'; inputs: size series T1 T2 Tg"},
        {"sweep bad range", "sweep MPUK_ --vary T1=0:1 5 3 80 50 8", "expected K=FROM:TO:STEPS"},
        {"sweep fractional steps", "sweep MPUK_ --vary T1=0:1:2.5 5 3 80 50 8",
         "STEPS must be a whole number"},
        {"sweep placeholder not varied", "sweep MPUK_ --vary T1=0:1:2 5 _ 80 50 8",
         "argument 2 (series of MPUK_): '_' is not a number"},
        {"sweep unknown output", "sweep MPUK_ --vary T1=0:1:2 --plot-outputs q3 --plot x.png 5 3 _ 50 8",
         "has no output 'q3'"},
        {"sweep plot format", "sweep MPUK_ --vary T1=0:1:2 --plot x.pdf 5 3 _ 50 8",
         "must end in .png or .svg"},
        {"sweep from NaN", "sweep SOLAR_RADIATION --vary hour=nan:1:3 172 _ 50",
         "ext-tuq: sweep: --vary hour=nan:1:3: FROM must be a finite number, not nan\n"},
        {"sweep to infinity", "sweep SOLAR_RADIATION --vary hour=0:inf:3 172 _ 50",
         "ext-tuq: sweep: --vary hour=0:inf:3: TO must be a finite number, not inf\n"},
        {"sweep from minus infinity", "sweep MPUK_ --vary T1=-inf:0:3 5 3 _ 50 8", "FROM must be a finite number, not -inf"},
        {"unknown short option", "-j MPUK_", "ext-tuq: unknown option -j\n"},
        {"unknown long option", "--bogus MPUK_", "ext-tuq: unknown option --bogus\n"},
        {"unknown short option among the inputs", "MPUK_ 5 3 -x 50 8", "ext-tuq: unknown option -x\n"},
        {"unknown short option in a sweep", "sweep MPUK_ -x --vary T1=0:1:2 5 3 _ 50 8",
         "ext-tuq: sweep: unknown option -x\n"},
        {"describe of two names", "describe MPUK_ MPUK", "describe takes at most one export name"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args);
        // Status 2 stands for a command or input the user got wrong. Troubles of the surroundings,
        // such as a library that cannot be loaded or a full disk, have status 1 in the tests
        // below.
        EXPECT_EQ(r.status, 2) << c.regime;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.regime << ": " << r.err;
        // Nothing may have been printed before the fault was found, so a script that reads
        // standard output does not mistake a part for a result.
        EXPECT_TRUE(r.out.empty()) << c.regime << ": " << r.out;
        // One line, and for a usage error a pointer to --help, never the whole help.
        const auto said = lines(r.err);
        // Either the message alone or the message and the pointer to --help. A third line fails
        // the test.
        EXPECT_TRUE(said.size() == 1 || (said.size() == 2 && said[1] == "Try 'ext-tuq --help' for more information."))
            << c.regime << ": " << r.err;
    }
    // Numbers that start with a minus are inputs, not options.
    EXPECT_EQ(tool("--quiet MPUK_ -1 3 -80 -inf -nan").status, 0);
    // The same rule for a sweep: -50 and -8 are inputs and not options, and a range may start with
    // a minus as well.
    EXPECT_EQ(tool("--quiet sweep MPUK_ --vary T1=-80:-40:3 5 3 _ -50 -8").status, 0);
}

TEST(Tool, LibraryThatCannotBeLoadedFailsWithStatus1) {
    // The path is one that is not expected to exist, and the message must repeat it as it was
    // given.
    const ToolRun r = tool("--lib /nonexistent/libext_tuq.so MPUK_ 5 3 80 50 8");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the library /nonexistent/libext_tuq.so"), std::string::npos)
        << r.err;
}

// ---- domain warnings ---------------------------------------------------------------------

TEST(Tool, DomainWarningsGoToStandardErrorAndLeaveTheResult) {
    // A warning does not change the result: the call still exits with 0 and prints its outputs.
    // The warning field is a piece of the text that follows the word "warning" or stands with it
    // on standard error.
    struct Case {
        const char *regime;
        const char *args;
        const char *warning;
    };
    // The borehole rows differ from the silent one below in a single value. With Dp = 0.032 and Db
    // = 0.11, E = 0.03 is less than Dp, so the legs overlap, and E = 0.09 gives 0.09 + 0.032 =
    // 0.122, more than 0.11, so they do not fit. E = 0.06 gives 0.092 and passes. Limits are tried
    // at their edge as well: a floor area of exactly 1e-7 warns, while a dT_n of exactly 1e-13 is
    // silent.
    const Case cases[] = {
        {"pair size beyond the table", "MPUK_ 17 3 80 50 8",
         "size = 17 is outside its range 0 to 16: no table entry is read and the outputs are NaN"},
        {"pair series beyond the table", "MPUK_ 5 5 80 50 8", "series = 5 is outside its range 1 to 4"},
        {"pair NaN selector", "MPUK_ nan 3 80 50 8", "size = nan is outside its range 0 to 16"},
        {"pair size truncated below 0", "MPUK_ -1 3 80 50 8", "size = -1 is outside"},
        {"twin series 2", "MPUK 5 2 80 50 8", "series = 2 is outside its range 3 or 4"},
        {"twin pipes do not fit", "MPUK 16 3 80 50 8", "do not fit inside the series 3 casing"},
        {"twin pipes do not fit, series 4", "MPUK 15 4 80 50 8", "size 15 do not fit"},
        {"legs overlap", "BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.03 1500", "the legs overlap"},
        {"legs do not fit", "BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.09 1500",
         "the legs do not fit in the borehole"},
        {"Di not below Dp", "BOREHOLE 10 4 2 0.4 1.5 2.5 0.032 0.032 0.11 0.06 1500", "is not below Dp"},
        {"zero conductivity", "BOREHOLE 10 4 2 0.4 0 2.5 0.0262 0.032 0.11 0.06 1500",
         "lambda_f = 0 is outside its range > 0"},
        {"negative ground conductivity", "BOREHOLE 10 4 2 0.4 1.5 -1 0.0262 0.032 0.11 0.06 1500",
         "lambda_g = -1 is outside its range > 0"},
        {"zero film coefficient", "BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.06 0",
         "h = 0 is outside its range > 0"},
        {"floor fraction above 1", "TRANSMRAD_4WALLDISTRIB 1 2 3 4 10 10 10 10 20 1.5",
         "f = 1.5 is outside its range 0 to 1"},
        {"floor fraction below 0", "TRANSMRAD_4WALLDISTRIB 1 2 3 4 10 10 10 10 20 -0.1", "outside its range 0 to 1"},
        {"wall area 0: W, not W/m²", "TRANSMRAD_4WALLDISTRIB 100 200 300 400 0 11 12 13 20 0.6",
         "Aw0 = 0 m² is at or below 1e-7 m², so it is not divided by: qw0 is in W, not W/m²"},
        {"floor area at the threshold", "TRANSMRAD_4WALLDISTRIB 1 2 3 4 10 10 10 10 1e-7 0.5",
         "Af = 1e-7 m² is at or below 1e-7 m²"},
        {"day beyond the year", "SOLAR_RADIATION 400 12 50", "n = 400 is outside its range 1 to 365"},
        {"hour beyond the day", "SOLAR_RADIATION 172 30 50", "hour = 30 is outside its range 0 to 24"},
        {"negative hour", "SOLAR_RADIATION 172 -5 50", "hour = -5 is outside its range 0 to 24"},
        {"latitude off the globe", "SOLAR_RADIATION 172 12 95", "lat = 95 is outside its range -90 to 90"},
        {"polar day", "SOLAR_RADIATION 172 12 80", "polar day on day 172"},
        {"polar night", "SOLAR_RADIATION 355 12 80", "polar night on day 355"},
        {"south pole in June", "SOLAR_RADIATION 172 12 -90", "polar night"},
        {"negative nominal output", "TUQ_RADIATOR_CALC 45 20 -1000 50 1.3",
         "Phi_n = -1000 is outside its range > 0"},
        {"nominal difference 0", "TUQ_RADIATOR_CALC 45 20 1000 0 1.3",
         "dT_n = 0 is outside its range >= 1e-13: Phi and Phi_plus are 0"},
        {"negative window area", "TUQ_TRANSM_IRRAD_CALC 1 2 3 4 -2 1 1 1 0.5", "A0 = -2 is outside its range >= 0"},
        {"transmittance above 1", "TUQ_TRANSM_IRRAD_CALC 1 2 3 4 1 1 1 1 1.5", "tau = 1.5 is outside its range 0 to 1"},
        {"probability above 1", "WATER 10 0 1.5 0.5", "p1 = 1.5 is outside its range 0 to 1"},
        {"negative probability", "WATER 10 0 0.5 -1", "p2 = -1 is outside its range 0 to 1"},
        {"negative trials", "WATER -5 0 0.5 0.5", "N = -5 is outside its range 0 to 2147483647: no trial is made"},
        {"WATER2 trials beyond 32 bits", "WATER2 3e9 0.5 0.5 0 0", "N = 3e9 is outside its range 0 to 2147483647"},
        {"WATER trials beyond 32 bits", "WATER 1e12 0 0.3 0.1", "N = 1e12 is outside its range 0 to 2147483647: no trial is made"},
        {"WATER2 reduction beyond 32 bits", "WATER2 5 0.5 0.5 1e12 0", "k1 = 1e12 is outside its range -2147483648 to 2147483647"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args);
        // Being outside a range is not an error, so the status stays 0 even where the outputs are
        // NaN.
        EXPECT_EQ(r.status, 0) << c.regime;
        EXPECT_NE(r.err.find("warning"), std::string::npos) << c.regime;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.regime << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << c.regime;
        // With --quiet the same call must leave standard error completely empty, which also shows
        // that nothing but warnings was written there.
        EXPECT_TRUE(tool("--quiet " + std::string(c.args)).err.empty()) << c.regime;
    }
    // In range: silent. Inactive: nothing is computed, nothing to warn of.
    for (const char *quiet : {"MPUK_ 16 1 80 50 8", "MPUK 13 3 80 50 8", "MPUK 14 4 80 50 8",
                              "BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.06 1500",
                              "SOLAR_RADIATION 172 12 66", "--inactive SOLAR_RADIATION 172 12 80",
                              "TRANSMRAD_4WALLDISTRIB 1 2 3 4 10 10 10 10 20 1",
                              "SOLAR_RADIATION 1 0 0", "SOLAR_RADIATION 365 24 45",
                              "TUQ_RADIATOR_CALC 45 20 1000 1e-13 1.3", "WATER 0 5 0 1",
                              "MPUK_ 16.9 4.5 80 50 8", "MPUK_ -0.5 1 80 50 8",
                              "TUQ_TRANSM_IRRAD_CALC 0 0 0 0 0 0 0 0 1"})
        EXPECT_TRUE(tool(quiet).err.empty()) << quiet << ": " << tool(quiet).err;
}

// ---- batch -------------------------------------------------------------------------------

TEST(Tool, BatchOfThousandsOfRowsMatchesDirectCalls) {
    // Mixed stateless exports with inputs across and beyond their ranges.
    std::mt19937_64 rng(20240611);
    // A new distribution is made for each draw, but they all take their bits from the one seeded
    // generator, so a run can be repeated with the same rows.
    auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // EXT_TUQ1, WATER and WATER2 are left out. The tool and the direct call run in two processes,
    // and results that depend on earlier draws could not be compared row by row.
    const char *names[] = {"MPUK_", "MPUK", "BOREHOLE", "SOLAR_RADIATION", "TUQ_TRANSM_IRRAD_CALC",
                           "TRANSMRAD_4WALLDISTRIB", "TUQ_RADIATOR_CALC"};
    struct Row {
        const char *name;
        std::vector<double> in;
        std::size_t n_out;
    };
    std::vector<Row> rows;
    std::string input = "export,inputs...\n";
    char buf[40];
    for (int i = 0; i < 3500; ++i) {
        // Runs of one export of varying length, so headers repeat.
        const char *name = names[(i / 7 + i / 50) % 7];
        // The numbers of inputs and outputs are looked up by name in kShapes. They must be found,
        // because the vector below is sized with them.
        std::size_t n_in = 0, n_out = 0;
        for (const auto &s : ext_tuq::test::kShapes)
            if (std::string(s.name) == name) n_in = s.inputs, n_out = s.outputs;
        std::vector<double> in(n_in);
        // A wide default for every input, which often falls outside the ranges. The lines below
        // replace it for exports where such values would seldom reach the ordinary computation.
        for (std::size_t k = 0; k < n_in; ++k) in[k] = u(-20, 120);
        const std::string_view n = name;
        // The ranges go a little past the tables on both sides: sizes 0 to 16 are drawn from -1 to
        // 18, and series from 0 to 5.5. Fractions occur as well, so the conversion to a whole
        // number is part of the comparison.
        if (n == "MPUK_" || n == "MPUK") in[0] = u(-1, 18), in[1] = u(0, 5.5);
        // Sizes that mostly make a possible borehole. The values in a braced list are evaluated
        // from left to right, so the draws come in a fixed order and the rows stay the same from
        // run to run.
        if (n == "BOREHOLE")
            in = {u(0, 15), u(-5, 20), u(-5, 20), u(0.2, 0.6), u(0.5, 3), u(0.5, 4), u(0.02, 0.03),
                  0.032, u(0.1, 0.16), u(0.04, 0.09), u(200, 3000)};
        if (n == "SOLAR_RADIATION") in = {u(1, 365), u(-30, 60), u(-90, 90)};
        rows.push_back({name, in, n_out});
        input += name;
        for (double v : in) {
            // 17 significant digits identify a double, so the tool reads exactly the value the
            // direct call gets below. The longest such number with its comma stays well under the
            // 40 bytes of buf.
            std::snprintf(buf, sizeof buf, ",%.17g", v);
            input += buf;
        }
        input += '\n';
    }
    // --quiet, because thousands of these rows are outside their ranges and would each bring
    // warnings.
    const ToolRun r = tool("--quiet batch -", input);
    ASSERT_EQ(r.status, 0) << r.err;
    // Several exports: one header, then each row's input line, export and
    // outputs by position (five: the most of these exports), empty beyond.
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), rows.size() + 1);
    EXPECT_EQ(l[0], "line,export,y0,y1,y2,y3,y4");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto f = fields(l[row + 1]);
        // Seven fields in every row: the line number, the export and five outputs. Shorter exports
        // are padded, so the table keeps its shape.
        ASSERT_EQ(f.size(), 7u) << l[row + 1];
        ASSERT_EQ(f[0], std::to_string(row + 2)) << "the header is line 1";
        ASSERT_EQ(f[1], rows[row].name) << "row " << row;
        const auto direct = call(rows[row].name, rows[row].in, rows[row].n_out);
        for (std::size_t k = 0; k < 5; ++k) {
            // Beyond the export's own outputs the field must be empty. A 0 there would look like a
            // computed value.
            if (k >= rows[row].n_out) {
                ASSERT_EQ(f[k + 2], "") << l[row + 1];
                continue;
            }
            ASSERT_TRUE(same(number(f[k + 2]), direct.out[k]))
                << "row " << row << " " << l[row + 1] << " output " << k;
        }
    }
}

TEST(Tool, BatchDrawsFromOneLoadOfTheLibrary) {
    // A fresh process: the generator's first three draws, in sequence.
    const ToolRun r = tool("batch -", "EXT_TUQ1\nEXT_TUQ1\nEXT_TUQ1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The text is compared as a whole, so the order of the draws counts. If the library were
    // loaded anew for a row, its generator would start again and 0.05380315429242475 would come
    // twice.
    EXPECT_EQ(r.out,
              "export,u\nEXT_TUQ1,0.05380315429242475\nEXT_TUQ1,0.13206084963495882\n"
              "EXT_TUQ1,0.70927272909752681\n");
    // An inactive SOLAR_RADIATION leaves outputs 1 to 4 empty.
    EXPECT_EQ(tool("--inactive batch -", "SOLAR_RADIATION,172,12,50\n").out,
              "export,G0,E0,delta,H0,N\nSOLAR_RADIATION,0,,,,\n");
}

TEST(Tool, BatchStopsAtABadLineWithoutAPartialRow) {
    // The good line and its expected output are used before and after the bad line, so the output
    // tells exactly how far the batch came.
    const std::string good = "MPUK_,5,3,80,50,8\n";
    const std::string good_out = "MPUK_,11.415523941453877,6.5075742899770992\n";
    struct Case {
        const char *regime;
        const char *bad_line;
        const char *message;
    };
    const Case cases[] = {
        {"not a number", "MPUK_,5,3,80,fifty,8", "<stdin>:4: column 5 (T2 of MPUK_): 'fifty' is not a number"},
        {"empty field", "MPUK_,5,3,80,,8", "<stdin>:4: column 5 (T2 of MPUK_): '' is not a number"},
        {"too few inputs", "MPUK_,5,3,80,50", "<stdin>:4: MPUK_ takes 5 inputs, 4 given"},
        {"too many inputs", "MPUK_,5,3,80,50,8,9", "<stdin>:4: MPUK_ takes 5 inputs, 6 given"},
        {"unknown export", "MPUK-,5,3,80,50,8", "<stdin>:4: column 1: unknown export 'MPUK-'; did you mean 'MPUK_'?"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool("batch -", "# comment\n" + good + good + c.bad_line + "\n" + good);
        EXPECT_EQ(r.status, 2) << c.regime;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.regime << ": " << r.err;
        // The two rows before the bad line are written in full. Nothing of the bad line appears,
        // and the good row after it is not reached.
        EXPECT_EQ(r.out, "export,q1,q2\n" + good_out + good_out) << c.regime;
    }
    // A file by name: the message names the file.
    const fs::path file = scratch() / "bad.csv";
    std::ofstream(file) << good << "MPUK_,5,x,80,50,8\n";
    const ToolRun r = tool("batch \"" + file.string() + "\"");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(file.string() + ":2: column 3 (series of MPUK_)"), std::string::npos) << r.err;
    // A file that cannot be opened has status 1, while a bad line inside a file has status 2.
    const ToolRun missing = tool("batch /nonexistent/rows.csv");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open /nonexistent/rows.csv"), std::string::npos);
}

TEST(Tool, BatchReadsTrailingEmptyFieldsAsAbsent) {
    // Padded as the tool's mixed output and pandas' to_csv pad shorter rows.
    const ToolRun padded = tool("batch -", "SOLAR_RADIATION,172,12,50,,\nEXT_TUQ1,,,,,\n");
    // The padded lines have more fields than the exports have inputs: SOLAR_RADIATION takes three
    // and gets two empty ones, EXT_TUQ1 takes none and gets five.
    ASSERT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(tool("batch -", "SOLAR_RADIATION,172,12,50\nEXT_TUQ1\n").out, padded.out);
    // An empty field among the inputs is still not a number, and a value
    // beyond the inputs still too many.
    EXPECT_NE(tool("batch -", "MPUK_,5,3,80,50,\n").err.find("column 6 (Tg of MPUK_): '' is not a number"),
              std::string::npos);
    // Only the empty fields at the very end are dropped. In "5,3,80,50,8,,9," that is one field,
    // and the empty field before the 9 stays and counts, so seven inputs are given.
    EXPECT_NE(tool("batch -", "MPUK_,5,3,80,50,8,,9,\n").err.find("MPUK_ takes 5 inputs, 7 given"),
              std::string::npos);

    // The tool's own mixed CSV, cut to its export and inputs, reads back to
    // the same CSV; so does what pandas writes from it.
    std::string input = "export,x0,x1,x2,x3,x4\n";
    // Every third row is SOLAR_RADIATION with three inputs and the others are MPUK_ with five, so
    // the echoed table has empty fields in x3 and x4. The hours end in .25 to bring a fraction
    // into x1.
    for (int i = 0; i < 30; ++i)
        input += i % 3 ? "MPUK_,5,3," + std::to_string(40 + i) + ",50,8\n"
                       : "SOLAR_RADIATION,172," + std::to_string(i % 24) + ".25,50\n";
    const ToolRun first = tool("--echo-inputs batch -", input);
    ASSERT_EQ(first.status, 0) << first.err;
    std::string cut;
    for (const std::string &line : lines(first.out)) {
        const auto f = fields(line);
        // With the inputs echoed a row is line, export, x0 to x4 and then the outputs. Fields 1 to
        // 6 are the export and its inputs, so the line number and the outputs are cut away. A
        // comma follows each field but the last, which gets the newline.
        for (std::size_t k = 1; k < 7; ++k) (cut += f[k]) += k < 6 ? "," : "\n";
    }
    EXPECT_EQ(cut.substr(0, cut.find('\n')), "export,x0,x1,x2,x3,x4");
    EXPECT_NE(cut.find("\nSOLAR_RADIATION,172,0.25,50,,\n"), std::string::npos) << cut;
    const ToolRun again = tool("--echo-inputs batch -", cut);
    ASSERT_EQ(again.status, 0) << again.err;
    // The line numbers agree too, because the cut text has a header and the same rows in the same
    // order as the first input.
    EXPECT_EQ(again.out, first.out);
    const fs::path csv = scratch() / "roundtrip.csv", written = scratch() / "pandas.csv";
    std::ofstream(csv) << first.out;
    const std::string to_csv = python(R"(import sys
try:
    import pandas
except ImportError:
    print('skip: no pandas'); sys.exit(0)
df = pandas.read_csv(sys.argv[1])
df[['export', 'x0', 'x1', 'x2', 'x3', 'x4']].to_csv(sys.argv[2], index=False)
print('written')
)", "\"" + csv.string() + "\" \"" + written.string() + "\"");
    if (to_csv.rfind("skip", 0) == 0) GTEST_SKIP() << to_csv;
    ASSERT_EQ(to_csv, "written\n");
    // pandas changes how numbers look but not their values. x0 and x2 hold whole numbers in every
    // row and stay integers, while x1 contains fractions and x3 and x4 have gaps, so these become
    // floating point: row 1 with T1 = 40 + 1 is written as 5,3.0,41,50.0,8.0.
    EXPECT_NE(slurp(written).find("\nMPUK_,5,3.0,41,50.0,8.0\n"), std::string::npos) << slurp(written);
    const ToolRun from_pandas = tool("--echo-inputs batch \"" + written.string() + "\"");
    ASSERT_EQ(from_pandas.status, 0) << from_pandas.err;
    // The tool must read 3.0 as it reads 3 and echo it in its own form, or this comparison with
    // the first output fails.
    EXPECT_EQ(from_pandas.out, first.out);
}

TEST(Tool, BatchKeepGoingWritesARowForEachBadLine) {
    const std::string input = "MPUK_,5,3,80,50,8\nMPUK_,5,x,80,50,8\nNOPE,1\nMPUK_,5,3,80,50\n"
                              "# a comment\nMPUK_,5,3,80,50,8\n";
    const std::string ok = "11.415523941453877,6.5075742899770992";
    const std::string messages = "ext-tuq: <stdin>:2: column 3 (series of MPUK_): 'x' is not a number\n"
                                 "ext-tuq: <stdin>:3: column 1: unknown export 'NOPE' (ext-tuq list shows all)\n"
                                 "ext-tuq: <stdin>:4: MPUK_ takes 5 inputs, 4 given\n";
    struct Case {
        const char *regime;
        const char *args;
        std::string input, out, err;
    };
    const Case cases[] = {
        {"one export: its columns, with the line numbers", "--keep-going batch -", input,
         "line,export,q1,q2\n1,MPUK_," + ok + "\n2,MPUK_,,\n3,,,\n4,MPUK_,,\n6,MPUK_," + ok + "\n", messages},
        {"inputs echoed: empty too", "--keep-going --echo-inputs batch -", "MPUK_,5,3,80,50,x\n",
         "line,export,size,series,T1,T2,Tg,q1,q2\n1,MPUK_,,,,,,,\n",
         "ext-tuq: <stdin>:1: column 6 (Tg of MPUK_): 'x' is not a number\n"},
        {"mixed exports", "--keep-going batch -", "WATER,1,0,2\nMPUK_,5,3,80,50,8\n",
         "line,export,y0,y1,y2\n1,WATER,,,\n2,MPUK_," + ok + ",\n", "ext-tuq: <stdin>:1: WATER takes 4 inputs, 3 given\n"},
        {"an option the line's export refuses", "--keep-going --inactive batch -",
         "WATER,1,0,0.5,0.5\nSOLAR_RADIATION,172,12,50\n", "line,export,y0,y1,y2,y3,y4\n1,WATER,,,,,\n2,SOLAR_RADIATION,0,,,,\n",
         "ext-tuq: <stdin>:1: --active/--inactive has no meaning for WATER: it does not read the active word\n"},
        {"JSON lines: an error object", "--keep-going --json batch -", "NOPE\nMPUK_,5,3,80,50\n",
         "{\"line\": 1, \"export\": null, \"error\": \"column 1: unknown export 'NOPE' (ext-tuq list shows all)\"}\n"
         "{\"line\": 2, \"export\": \"MPUK_\", \"error\": \"MPUK_ takes 5 inputs, 4 given\"}\n",
         "ext-tuq: <stdin>:1: column 1: unknown export 'NOPE' (ext-tuq list shows all)\n"
         "ext-tuq: <stdin>:2: MPUK_ takes 5 inputs, 4 given\n"},
        {"every line good: status 0", "--keep-going batch -", "MPUK_,5,3,80,50,8\n",
         "line,export,q1,q2\n1,MPUK_," + ok + "\n", ""},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args, c.input);
        // With --keep-going the batch ends with 1 if some line failed and 0 if none did. An empty
        // expected error text marks the good case.
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << c.regime;
        EXPECT_EQ(r.out, c.out) << c.regime;
        EXPECT_EQ(r.err, c.err) << c.regime;
    }
    // Without it the batch stops at the first bad line, status 2.
    const ToolRun stop = tool("batch -", input);
    EXPECT_EQ(stop.status, 2);
    EXPECT_EQ(stop.out, "export,q1,q2\nMPUK_," + ok + "\n");
    // The option has a meaning for a batch alone, so a single call refuses it as a wrong command.
    const ToolRun elsewhere = tool("--keep-going MPUK_ 5 3 80 50 8");
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_NE(elsewhere.err.find("--keep-going has no meaning for call"), std::string::npos) << elsewhere.err;
}

// ---- sweep -------------------------------------------------------------------------------

TEST(Tool, SweepWritesOneCsvRowPerPoint) {
    // 0:16:17 means 17 points with both ends included, so the step is 1 and the rows can be
    // compared with whole numbers. The header brings the total to 18 lines.
    const ToolRun r = tool("sweep MPUK_ --vary size=0:16:17 _ 3 80 50 8");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[0], "size,series,T1,T2,Tg,q1,q2");
    for (int i = 0; i < 17; ++i) {
        const auto f = fields(l[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(number(f[0]), i);
        const auto direct = call("MPUK_", {double(i), 3, 80, 50, 8}, 2);
        EXPECT_TRUE(same(number(f[5]), direct.out[0])) << l[static_cast<std::size_t>(i) + 1];
        EXPECT_TRUE(same(number(f[6]), direct.out[1]));
    }

    // Both ends exact, the grid by position number; --each repeats it.
    const fs::path csv = scratch() / "sweep.csv";
    // The varied input is given by its position, 0, and the repeated one by its symbol, n. Eight
    // points for each of two values of n make 16 rows, with the values of n changing more slowly.
    const ToolRun each = tool("sweep TUQ_RADIATOR_CALC --vary 0=20:90:8 --each n=1.1,1.3 --output \"" +
                          csv.string() + "\" _ 20 1000 50 _");
    ASSERT_EQ(each.status, 0) << each.err;
    // With --output the rows go to the file, and standard output must stay empty.
    EXPECT_TRUE(each.out.empty());
    const auto e = lines(slurp(csv));
    ASSERT_EQ(e.size(), 17u);
    EXPECT_EQ(e[0], "Tw,Tr,Phi_n,dT_n,n,dT,Phi,Phi_plus");
    EXPECT_EQ(e[1].substr(0, e[1].find(',')), "20");
    EXPECT_EQ(e[8].substr(0, 19), "90,20,1000,50,1.1,7");
    EXPECT_EQ(e[9].substr(0, 18), "20,20,1000,50,1.3,");
    // Tw - Tr is 50 here, equal to dT_n, so Phi must be exactly Phi_n = 1000 whatever the
    // exponent.
    const auto f = fields(e[14]);  // Tw = 70 with n = 1.3: the nominal point
    EXPECT_EQ(number(f[0]), 70);
    EXPECT_EQ(number(f[6]), 1000);
}

TEST(Tool, SweepPlotsWithGnuplot) {
    if (gnuplot_on_path().empty()) GTEST_SKIP() << "gnuplot is not installed";
    for (const char *ext : {".png", ".svg"}) {
        const fs::path plot = scratch() / (std::string("sun") + ext);
        // 49 hours for each of two days make 98 rows, and the header makes 99 lines.
        const ToolRun r = tool("sweep SOLAR_RADIATION --vary hour=0:24:49 --each n=172,355 --plot \"" +
                           plot.string() + "\" _ _ 50");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out).size(), 99u) << "the CSV still goes to standard output";
        const std::string image = slurp(plot);
        ASSERT_FALSE(image.empty()) << ext;
        // A PNG file starts with the byte 0x89 and the letters PNG. For SVG it is enough that the
        // opening tag is there.
        if (std::string(ext) == ".png") EXPECT_EQ(image.substr(0, 4), "\x89PNG");
        else EXPECT_NE(image.find("<svg"), std::string::npos);
    }
}

TEST(Tool, SweepSaysClearlyWhenGnuplotIsMissing) {
    const fs::path plot = scratch() / "never.png";
    // The replaced PATH holds for this one command, so gnuplot is hidden from the tool even on a
    // machine that has it.
    const ToolRun r = tool("sweep MPUK_ --vary T1=50:90:5 --plot \"" + plot.string() + "\" 5 3 _ 50 8",
                       "", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--plot needs gnuplot, which is not installed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("apt-get install gnuplot-nox"), std::string::npos);
    EXPECT_FALSE(fs::exists(plot));
}

// ---- the library called: --lib and the default ---------------------------------------------
//
// Every call, batch line and sweep point is one call of the loaded library's
// export, in order; the tool computes nothing itself.

TEST(ToolCalls, LibIsCalledOncePerRowInOrder) {
    // The fake library marks the n-th call's outputs 1000 n + k: every row,
    // stateless or drawing, active or not, is one call of the named library.
    const std::string fake = "--lib \"" EXT_TUQ_FAKE_LIBRARY "\" ";
    const std::string rows = "MPUK_,5,3,80,50,8\nEXT_TUQ1\nMPUK_,5,3,80,50,8\n"
                             "BOREHOLE,10,4,2,0.4,1.5,2.5,0.0262,0.032,0.11,0.06,1500\n"
                             "SOLAR_RADIATION,172,12,50\nWATER,10,0,0.5,0.5\n";
    const ToolRun batch = tool(fake + "batch -", rows);
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, "line,export,y0,y1,y2,y3,y4\n"
                         "1,MPUK_,1000,1001,,,\n2,EXT_TUQ1,2000,,,,\n3,MPUK_,3000,3001,,,\n"
                         "4,BOREHOLE,4000,4001,4002,4003,\n5,SOLAR_RADIATION,5000,5001,5002,5003,5004\n"
                         "6,WATER,6000,6001,6002,,\n");
    // The echo is the library's: 1000 n + the word.
    const ToolRun json = tool(fake + "--json --active 7 batch -", "TUQ_RADIATOR_CALC,45,20,1000,50,1.3\n");
    // A new run loads the library afresh and counts from 1, so the first call with the word 7
    // gives 1000 + 7.
    EXPECT_NE(json.out.find("\"active_echo\": 1007"), std::string::npos) << json.out;
    const ToolRun inactive = tool(fake + "--inactive batch -", "SOLAR_RADIATION,172,12,50\n");
    // The fake library writes all five outputs even when inactive, and the tool must then show all
    // five. The empty fields seen with the real library come from what it leaves unwritten, not
    // from a rule about the export's name.
    EXPECT_EQ(lines(inactive.out).back(), "SOLAR_RADIATION,1000,1001,1002,1003,1004");

    // A sweep of more than a block of points.
    const ToolRun sweep = tool(fake + "--quiet sweep SOLAR_RADIATION --vary lat=-90:90:2500 172 12 _");
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const auto l = lines(sweep.out);
    ASSERT_EQ(l.size(), 2501u);
    // Field 3 is G0, the first output after the three inputs, so row i must hold 1000 i. Over 2500
    // points this shows that splitting the work into blocks neither loses nor reorders a call.
    for (std::size_t i = 1; i < l.size(); ++i)
        ASSERT_EQ(fields(l[i])[3], std::to_string(1000 * i)) << l[i];
}

TEST(ToolCalls, TheDefaultLibraryIsCalledForEveryRow) {
    // The tool copied beside the fake library under the library's own file
    // name: every row of every export, and every sweep point, is the fake's
    // mark, in call order.
#if defined(EXT_TUQ_TOOL_EMULATED)
    GTEST_SKIP() << "the tool is a script that starts the built one under the emulator: "
                    "a copy of it still finds the library beside the original";
#endif
    // The process id keeps two test runs from the same build directory apart.
    const fs::path dir = fs::path(EXT_TUQ_TOOL).parent_path() /
                         ("default-library-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "ext-tuq";
    fs::copy_file(EXT_TUQ_TOOL, program, fs::copy_options::overwrite_existing);
    // The fake takes the name the tool looks for beside itself. No --lib is given below, so a mark
    // from the fake in the output proves that this default was used.
    fs::copy_file(EXT_TUQ_FAKE_LIBRARY, dir / ext_tuq::host::kLibraryFileName,
                  fs::copy_options::overwrite_existing);
    const std::string rows = "MPUK_,5,3,80,50,8\nEXT_TUQ1\nSOLAR_RADIATION,172,12,50\nWATER,10,0,0.5,0.5\n"
                             "MPUK,5,3,80,50,8\n";
    // The copy is started through the last parameter of tool(), and the other helpers work as
    // before.
    const ToolRun seen = tool("--quiet batch -", rows, "", program.string());
    ASSERT_EQ(seen.status, 0) << seen.err;
    EXPECT_EQ(seen.out, "line,export,y0,y1,y2,y3,y4\n1,MPUK_,1000,1001,,,\n2,EXT_TUQ1,2000,,,,\n"
                        "3,SOLAR_RADIATION,3000,3001,3002,3003,3004\n4,WATER,4000,4001,4002,,\n"
                        "5,MPUK,5000,5001,5002,5003,5004\n");
    const ToolRun sweep = tool("--quiet sweep MPUK_ --vary T1=40:80:3 5 3 _ 50 8", "", "", program.string());
    // Three points, three calls. Even the outputs of a stateless export must come from the library
    // for each point, not from a computation inside the tool.
    EXPECT_EQ(sweep.out, "size,series,T1,T2,Tg,q1,q2\n5,3,40,50,8,1000,1001\n5,3,60,50,8,2000,2001\n"
                         "5,3,80,50,8,3000,3001\n");
    EXPECT_NE(tool("MPUK_ 5 3 80 50 8", "", "", program.string()).out.find("= 1000 "), std::string::npos);
    std::error_code ec;
    // The form with an error code does not throw, so a directory that cannot be removed does not
    // fail the test.
    fs::remove_all(dir, ec);
}

// ---- as a user meets it ------------------------------------------------------------------

// Loads a CSV in one call with the csv module and, where present, pandas;
// prints "rows columns" of each and the header.
constexpr const char *kLoadCsv = R"(import csv, sys
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
assert len({len(r) for r in rows}) == 1, 'ragged rows'
print('csv', len(rows) - 1, len(rows[0]))
print('header', ','.join(rows[0]))
try:
    import pandas
except ImportError:
    print('pandas missing')
    sys.exit(0)
df = pandas.read_csv(sys.argv[1])
print('pandas', df.shape[0], df.shape[1])
)";

TEST(ToolOutput, StandardOutputCarriesOnlyWhatWasAskedFor) {
    // A plot that cannot be written is named before any work; nothing reaches stdout.
    const ToolRun missing = tool("sweep MPUK_ --vary T1=40:80:3 --plot /nonexistent/dir/q.png 5 3 _ 50 8");
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.out.empty()) << missing.out.size() << " bytes on stdout";
    EXPECT_NE(missing.err.find("the directory /nonexistent/dir does not exist"), std::string::npos) << missing.err;
    // The scratch directory exists, but its name ends in neither .png nor .svg, and that is the
    // reason the tool gives.
    const ToolRun dir = tool("sweep MPUK_ --vary T1=40:80:3 --plot \"" + scratch().string() + "\" 5 3 _ 50 8");
    EXPECT_EQ(dir.status, 2);
    EXPECT_NE(dir.err.find("must end in .png or .svg"), std::string::npos) << dir.err;

    // Whatever gnuplot writes to its standard output lands in the plot file;
    // a failing gnuplot gives status 1, one line of reason, no plot left.
    const fs::path bin = scratch() / "fake-bin";
    fs::create_directories(bin);
    const fs::path fake = bin / "gnuplot";
    struct Case {
        const char *regime;
        const char *script;
        int status;
        const char *err;
        bool plot;
    };
    // Each script stands in for gnuplot and shows one way it can behave. The second writes part of
    // an image before it fails, so a plot file left behind would be broken. The third kills its
    // own shell, which the message must report as a signal. The last succeeds without writing a
    // byte, and that counts as a failure too.
    const Case cases[] = {
        {"gnuplot writes the image to its stdout", "#!/bin/sh\nprintf 'IMAGE'\n", 0, "", true},
        {"gnuplot fails after writing bytes", "#!/bin/sh\nprintf 'IMAGE'\necho '        ^' >&2\n"
                                              "echo '\"x\" line 9: cannot open file' >&2\nexit 1\n",
         1, "no plot written to", false},
        {"gnuplot killed", "#!/bin/sh\nkill -9 $$\n", 1, "stopped by signal 9", false},
        {"gnuplot's own prefix is not doubled", "#!/bin/sh\necho 'gnuplot: boom' >&2\nexit 1\n", 1,
         "fake.png: gnuplot: boom\n", false},
        {"gnuplot says nothing and writes nothing", "#!/bin/sh\nexit 0\n", 1, "no plot written to", false},
    };
    for (const Case &c : cases) {
        std::ofstream(fake) << c.script;
        // A file written through a stream has no execute permission, and the search on PATH would
        // pass over it.
        fs::permissions(fake, fs::perms::owner_all);
        const fs::path plot = scratch() / "fake.png";
        // The plot of the case before is removed, so that the existence check below speaks about
        // this run.
        fs::remove(plot);
        // The fake directory goes in front of the existing PATH. The fake gnuplot is found first,
        // while the programs its script may need are still there. The shell expands $PATH, not
        // this program.
        const ToolRun r = tool("sweep MPUK_ --vary T1=40:80:3 --plot \"" + plot.string() + "\" 5 3 _ 50 8",
                               "", "PATH=\"" + bin.string() + ":$PATH\"");
        EXPECT_EQ(r.status, c.status) << c.regime << ": " << r.err;
        // The header and three points: the table is printed even when the plot fails, and none of
        // gnuplot's bytes are mixed into it.
        EXPECT_EQ(lines(r.out).size(), 4u) << c.regime << ": only the CSV on stdout:\n" << r.out;
        EXPECT_EQ(r.out.find("IMAGE"), std::string::npos) << c.regime;
        // The empty text of the first case is found in any string, so for that case the other
        // checks decide.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.regime << ": " << r.err;
        EXPECT_LE(lines(r.err).size(), 1u) << c.regime << ": " << r.err;
        EXPECT_EQ(fs::exists(plot), c.plot) << c.regime;
        if (c.plot) {
            EXPECT_EQ(slurp(plot), "IMAGE");
        }
    }
    // The reason is gnuplot's own line, not a wait status.
    std::ofstream(fake) << cases[1].script;
    // The second script again, which writes a line with only a caret before the real reason. The
    // message must carry the useful line and leave out the caret's.
    const ToolRun why = tool("sweep MPUK_ --vary T1=40:80:3 --plot \"" + (scratch() / "f.png").string() +
                             "\" 5 3 _ 50 8", "", "PATH=\"" + bin.string() + ":$PATH\"");
    EXPECT_NE(why.err.find("gnuplot: \"x\" line 9: cannot open file"), std::string::npos) << why.err;
    EXPECT_EQ(why.err.find("status"), std::string::npos) << why.err;
}

TEST(ToolSweep, GridsOfTwoVaryAndRepeatedEach) {
    // Rows: the first --vary slower, the second fastest; both columns present.
    const fs::path csv = scratch() / "grid.csv";
    // 5 hours times 3 latitudes give 15 points, and the header makes 16 lines.
    const ToolRun r = tool("sweep SOLAR_RADIATION --vary hour=0:24:5 --vary lat=-60:60:3 --output \"" +
                           csv.string() + "\" 172 _ _");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(slurp(csv));
    ASSERT_EQ(l.size(), 16u);
    EXPECT_EQ(l[0], "n,hour,lat,G0,E0,delta,H0,N");
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto f = fields(l[static_cast<std::size_t>(1 + i * 3 + j)]);
            EXPECT_EQ(number(f[1]), 6.0 * i);
            EXPECT_EQ(number(f[2]), -60.0 + 60 * j);
            const auto direct = call("SOLAR_RADIATION", {172, 6.0 * i, -60.0 + 60 * j}, 5);
            EXPECT_TRUE(same(number(f[3]), direct.out[0])) << l[static_cast<std::size_t>(1 + i * 3 + j)];
        }
    const std::string loaded = python(kLoadCsv, "\"" + csv.string() + "\"");
    // No skip here, because the rest of the test does not need Python. The check of the loaded
    // table is simply left out.
    if (loaded.rfind("skip", 0) != 0) {
        EXPECT_NE(loaded.find("csv 15 8"), std::string::npos) << loaded;
        if (loaded.find("pandas missing") == std::string::npos) {
            EXPECT_NE(loaded.find("pandas 15 8"), std::string::npos) << loaded;
        }
    }

    // Two --each: every combination, the first option slowest.
    const ToolRun each = tool("sweep SOLAR_RADIATION --vary hour=0:12:2 --each n=172,355 --each lat=50,60 _ _ _");
    ASSERT_EQ(each.status, 0) << each.err;
    const auto e = lines(each.out);
    ASSERT_EQ(e.size(), 9u);
    // Two days, two latitudes and two hours make eight rows. The day changes slowest, then the
    // latitude, and the varied hour fastest, although the hour was given first on the command
    // line.
    const char *order[] = {"172,0,50", "172,12,50", "172,0,60", "172,12,60",
                           "355,0,50", "355,12,50", "355,0,60", "355,12,60"};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(e[k + 1].rfind(order[k], 0), 0u) << e[k + 1];

    struct Case {
        const char *regime;
        const char *args;
        const char *message;
    };
    // "--each 2=1,2" names T1 by its position while --vary names it by its symbol, so the test for
    // a repeated input must compare inputs and not texts. The large grid has 1000000 times 1000
    // points and is refused by its size before a row is written.
    const Case bad[] = {
        {"third --vary", "sweep SOLAR_RADIATION --vary n=1:2:2 --vary hour=0:1:2 --vary lat=0:1:2 _ _ _",
         "at most two --vary options (a grid); 3 given"},
        {"the same input twice", "sweep MPUK_ --vary T1=40:80:3 --vary T1=1:2:2 5 3 _ 50 8",
         "input T1 is already varied"},
        {"--vary and --each on one input", "sweep MPUK_ --vary T1=40:80:3 --each 2=1,2 5 3 _ 50 8",
         "input T1 is already varied"},
        {"--each twice on one input", "sweep MPUK_ --vary T1=40:80:3 --each Tg=1 --each Tg=2 5 3 _ 50 _",
         "input Tg is already varied"},
        {"grid too large", "sweep MPUK_ --vary T1=0:1:1000000 --vary T2=0:1:1000 5 3 _ _ 8",
         "the sweep has 1000000000 points; at most 10000000"},
    };
    for (const Case &c : bad) {
        const ToolRun b = tool(c.args);
        EXPECT_EQ(b.status, 2) << c.regime;
        EXPECT_NE(b.err.find(c.message), std::string::npos) << c.regime << ": " << b.err;
        EXPECT_TRUE(b.out.empty()) << c.regime;
    }
}

// Every text of a plot inside the image, by the font's own advance widths
// (gnuplot's SVG places each line of text at a point with an anchor; its
// "sans" is the font fontconfig picks for that name).
constexpr const char *kTextFits = R"py(import html, re, subprocess, sys
try:
    from PIL import ImageFont
    path = subprocess.run(['fc-match', '--format=%{file}', 'sans'], capture_output=True, text=True).stdout
    fonts = {}
except Exception as e:
    print('skip:', e); sys.exit(0)
svg = open(sys.argv[1], encoding='utf-8').read()
width = float(re.search(r'<svg[^>]*viewBox="0 0 ([0-9.]+) ', svg).group(1))
placed = re.findall(r'<g transform="translate\(([0-9.-]+),([0-9.-]+)\)( rotate\([^)]*\))?"[^>]*'
                    r'font-size="([0-9.]+)"\s*text-anchor="(\w+)">\s*<text>(.*?)</text>', svg, re.S)
lines, cut = 0, []
for x, y, rotated, size, anchor, text in placed:
    if rotated:
        continue
    size = float(size)
    font = fonts.setdefault(size, ImageFont.truetype(path, round(size)))
    text = html.unescape(text)
    w = font.getlength(text)
    left = float(x) - {'start': 0, 'middle': w / 2, 'end': w}[anchor]
    lines += 1
    if left < 0 or left + w > width:
        cut.append('%s (%.0f to %.0f of %.0f)' % (text, left, left + w, width))
print('texts', lines, 'cut', len(cut))
for c in cut:
    print(c)
)py";

TEST(ToolPlot, PlotTextFitsTheImageForEveryExport) {
    if (gnuplot_on_path().empty()) GTEST_SKIP() << "gnuplot is not installed";
    // Every fixed input at the double next to a typical value, whose
    // shortest text has 17 digits, the longest a number has.
    const std::pair<const char *, std::vector<double>> typical[] = {
        {"TUQ_RADIATOR_CALC", {20, 1000, 50, 1.3}},
        {"TUQ_TRANSM_IRRAD_CALC", {200, 300, 400, 2, 3, 4, 5, 0.6}},
        {"BOREHOLE", {4, 6, 0.42, 1.5, 2.5, 0.026, 0.032, 0.11, 0.06, 1000}},
        {"MPUK", {3, 80, 50, 8}},
        {"MPUK_", {3, 80, 50, 8}},
        {"SOLAR_RADIATION", {12, 50}},
        {"TRANSMRAD_4WALLDISTRIB", {200, 300, 400, 10, 11, 12, 13, 20, 0.6}},
        {"WATER", {0, 0.5, 0.5}},
        {"WATER2", {0.5, 0.5, 0, 0}},
    };
    for (const auto &[name, values] : typical) {
        const fs::path plot = scratch() / (std::string(name) + ".svg");
        // The first input of each export is varied from 1 to 2, and the table supplies all the
        // others in order after the underscore.
        std::string args = std::string("--quiet sweep ") + name + " --vary 0=1:2:5 --plot \"" +
                           plot.string() + "\" _";
        char text[40];
        for (double v : values) {
            // The neighbour of a round number has a long text: the double after 1.3 needs all its
            // digits, where 1.3 itself needs two. A label that fits with these fits with ordinary
            // values.
            std::snprintf(text, sizeof text, " %.17g", std::nextafter(v, INFINITY));
            args += text;
        }
        const ToolRun r = tool(args);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const std::string fits = python(kTextFits, "\"" + plot.string() + "\"");
        if (fits.rfind("skip", 0) == 0) GTEST_SKIP() << fits;
        // The blank before "cut" and the newline after the 0 keep a count such as 10 from passing.
        EXPECT_NE(fits.find(" cut 0\n"), std::string::npos) << name << ": " << fits;
        // A traceback from the script would not start with "texts", so this shows that the script
        // ran to its count.
        EXPECT_EQ(fits.rfind("texts ", 0), 0u) << fits;
    }
    // The fixed inputs of BOREHOLE take two lines under the purpose.
    const fs::path bh = scratch() / "bh.svg";
    // E is varied and so left out of the caption. The other ten inputs are split over two lines,
    // six in the first and four in the second, with their units.
    ASSERT_EQ(tool("sweep BOREHOLE --vary E=0.032:0.078:24 --plot \"" + bh.string() +
                   "\" 10 4 6 0.42 1.5 2.5 0.026 0.032 0.11 _ 1000").status, 0);
    const std::string svg = slurp(bh);
    EXPECT_NE(svg.find("<text>Tb = 10 °C, T1 = 4 °C, T2 = 6 °C, lambda_p = 0.42 W/(m·K), lambda_f = 1.5 W/(m·K), "
                       "lambda_g = 2.5 W/(m·K)</text>"), std::string::npos) << svg.substr(0, 3000);
    EXPECT_NE(svg.find("<text>Di = 0.026 m, Dp = 0.032 m, Db = 0.11 m, h = 1000 W/(m²·K)</text>"), std::string::npos);
}

TEST(ToolPlot, GridPlotIsAHeatMapWithLabelledAxesAndColourBar) {
    if (gnuplot_on_path().empty()) GTEST_SKIP() << "gnuplot is not installed";
    const fs::path plot = scratch() / "grid.svg";
    const ToolRun r = tool("sweep SOLAR_RADIATION --vary hour=0:24:25 --vary lat=-90:90:19 "
                           "--plot-outputs G0 --plot \"" + plot.string() + "\" 172 _ _");
    ASSERT_EQ(r.status, 0) << r.err;
    // 25 hours times 19 latitudes, and the header. The plot does not replace the table.
    EXPECT_EQ(lines(r.out).size(), 25u * 19u + 1u);
    const std::string svg = slurp(plot);
    // The two varied inputs label the axes, and the one output chosen with --plot-outputs labels
    // the colours.
    for (const char *label : {"hour: time of day [h]", "lat: geographic latitude [°]",
                              "G0 [W/m²] (model irradiance)"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // A grid plot with --each, or with a single point along an axis, is refused before work.
    EXPECT_EQ(tool("sweep SOLAR_RADIATION --vary hour=0:24:25 --vary lat=0:0:1 --plot \"" +
                   plot.string() + "\" 172 _ _").status, 2);
}

TEST(ToolCsv, MixedBatchIsOneLoadableCsv) {
    std::string input = "# two exports, with a header and a byte-order mark\n";
    input = "\xEF\xBB\xBF" + input + "export,inputs\n";
    for (int i = 0; i < 50; ++i)
        input += i % 3 ? "MPUK_,5,3,80,50,8\n" : "SOLAR_RADIATION,172," + std::to_string(i % 24) + ",50\n";
    const fs::path csv = scratch() / "mixed.csv";
    for (const char *echo : {"", "--echo-inputs "}) {
        // The redirection is part of the args, so the shell sends standard output to the file and
        // r.out stays empty. The table is read back from the file, as a user would have it.
        const ToolRun r = tool(std::string(echo) + "batch - > \"" + csv.string() + "\"", input);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto l = lines(slurp(csv));
        ASSERT_EQ(l.size(), 51u);
        EXPECT_EQ(l[0], *echo ? "line,export,x0,x1,x2,x3,x4,y0,y1,y2,y3,y4" : "line,export,y0,y1,y2,y3,y4");
        // The row is compared up to a point that is known: with the inputs echoed, the three
        // inputs and two empty fields, and without them the start of G0.
        EXPECT_EQ(l[1].rfind(*echo ? "3,SOLAR_RADIATION,172,0,50,,," : "3,SOLAR_RADIATION,23.", 0), 0u) << l[1];
        EXPECT_EQ(l[2], *echo ? "4,MPUK_,5,3,80,50,8,11.415523941453877,6.5075742899770992,,,"
                              : "4,MPUK_,11.415523941453877,6.5075742899770992,,,");
        const std::string loaded = python(kLoadCsv, "\"" + csv.string() + "\"");
        if (loaded.rfind("skip", 0) == 0) continue;
        // Line, export and five outputs make 7 columns, and the five echoed inputs bring it to 12.
        const std::string columns = *echo ? " 12" : " 7";
        EXPECT_NE(loaded.find("csv 50" + columns), std::string::npos) << loaded;
        if (loaded.find("pandas missing") == std::string::npos) {
            EXPECT_NE(loaded.find("pandas 50" + columns), std::string::npos) << loaded;
        }
    }
    // One export: as simple as before; --echo-inputs adds its symbols.
    EXPECT_EQ(tool("--echo-inputs batch -", "MPUK_,5,3,80,50,8\n").out,
              "export,size,series,T1,T2,Tg,q1,q2\nMPUK_,5,3,80,50,8,11.415523941453877,6.5075742899770992\n");
}

// Every table's columns have names of their own, the symbols: an output
// whose symbol an input has too is SYMBOL_out, in every table of its export.
TEST(ToolCsv, CsvColumnsAreTheSymbolsEachNameOnce) {
    struct Case {
        const char *regime;
        const char *args;
        const char *input;
        const char *header;
    };
    // WATER has an input N and an output N, so the output becomes N_out. The name stays N_out in a
    // batch that shows no inputs, so a column means the same in every table. SOLAR_RADIATION has n
    // and N, which differ in case and need no suffix.
    const Case cases[] = {
        {"sweep of WATER", "sweep WATER --vary N=0:100:3 _ 0 0.5 0.5", "", "N,unused,p1,p2,N_out,c1,c2"},
        {"sweep of WATER2", "sweep WATER2 --vary N=0:100:3 _ 0.5 0.5 0 0", "", "N,p1,p2,k1,k2,N_out,c1,c2"},
        {"batch of WATER with its inputs", "--echo-inputs batch -", "WATER,100,0,0.1,0.2\n",
         "export,N,unused,p1,p2,N_out,c1,c2"},
        {"batch of WATER", "batch -", "WATER,100,0,0.1,0.2\n", "export,N_out,c1,c2"},
        {"batch of SOLAR_RADIATION: n and N differ", "--echo-inputs batch -", "SOLAR_RADIATION,172,12,50\n",
         "export,n,hour,lat,G0,E0,delta,H0,N"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args, c.input);
        ASSERT_EQ(r.status, 0) << c.regime << ": " << r.err;
        EXPECT_EQ(lines(r.out)[0], c.header) << c.regime;
    }
    // Every export's sweep header names each column once; pandas keeps the names.
    for (const auto &shape : ext_tuq::test::kShapes) {
        // An export without inputs has nothing to vary.
        if (shape.inputs == 0) continue;
        // The first input takes the values 1 and 2 and all the others are 1. The values may be out
        // of range, hence --quiet: only the header matters here.
        std::string args = std::string("--quiet sweep ") + shape.name + " --vary 0=1:2:2 _";
        for (std::size_t k = 1; k < static_cast<std::size_t>(shape.inputs); ++k) args += " 1";
        const ToolRun r = tool(args);
        ASSERT_EQ(r.status, 0) << shape.name << ": " << r.err;
        auto names = fields(lines(r.out)[0]);
        ASSERT_EQ(names.size(), static_cast<std::size_t>(shape.inputs + shape.outputs)) << shape.name;
        // Sorting puts equal names next to each other, so adjacent_find reaching the end means
        // that no name occurs twice.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << shape.name << ": " << lines(r.out)[0];
    }
    // pandas renames a repeated column when it reads a file. Getting the same names back, with
    // N_out as a column of its own, shows that there was nothing to rename.
    const fs::path csv = scratch() / "columns.csv";
    std::ofstream(csv) << tool("sweep WATER --vary N=0:100:3 _ 0 0.5 0.5").out;
    const std::string loaded = python(R"(import sys
try:
    import pandas
except ImportError:
    print('skip: no pandas'); sys.exit(0)
df = pandas.read_csv(sys.argv[1])
print(','.join(df.columns), df['N_out'].tolist())
)", "\"" + csv.string() + "\"");
    if (loaded.rfind("skip", 0) != 0) {
        EXPECT_EQ(loaded, "N,unused,p1,p2,N_out,c1,c2 [0, 50, 100]\n");
    }
    // The same file is written again with another table. N and n must both survive as columns, and
    // G0 must have one value for each of the three hours.
    std::ofstream(csv) << tool("sweep SOLAR_RADIATION --vary hour=11:13:3 172 _ 50").out;
    const std::string sun = python(R"(import sys
try:
    import pandas
except ImportError:
    print('skip: no pandas'); sys.exit(0)
print(len(pandas.read_csv(sys.argv[1])['G0']))
)", "\"" + csv.string() + "\"");
    if (sun.rfind("skip", 0) != 0) {
        EXPECT_EQ(sun, "3\n");
    }
}

TEST(ToolJson, JsonWhereItMeansSomethingAndOptionsRefusedWhereItDoesNot) {
    // In the "lines" mode each line must be a whole JSON document; otherwise the complete text
    // must be one. A line that does not parse ends the script with a traceback, which the
    // comparison below shows.
    const std::string check = R"(import json, sys
text = open(sys.argv[1]).read()
if sys.argv[2] == 'lines':
    rows = [json.loads(l) for l in text.splitlines()]
    print('rows', len(rows), rows[0].get('export'), rows[-1].get('line'))
else:
    doc = json.loads(text)
    print('doc', type(doc).__name__, len(doc))
)";
    struct Json {
        const char *regime;
        const char *args;
        const char *input;
        const char *kind;
        const char *want;
    };
    // A sweep's objects have no line number, so Python prints None for it, while a batch gives the
    // number of the input line. The 7 for a single export is the count of its top-level keys, so a
    // key added to describe changes the expected text here.
    const Json json[] = {
        {"list", "--json list", "", "doc", "doc list 11"},
        {"describe all", "--json describe", "", "doc", "doc list 11"},
        {"describe one", "--json describe MPUK_", "", "doc", "doc dict 7"},
        {"batch as JSON lines", "--json batch -", "MPUK_,5,3,80,50,8\nWATER,3,0,0.5,0.5\n", "lines",
         "rows 2 MPUK_ 2"},
        {"sweep as JSON lines", "--json sweep MPUK_ --vary T1=40:80:5 5 3 _ 50 8", "", "lines",
         "rows 5 MPUK_ None"},
    };
    // out.json is written again for each case. python() returns only after the script has ended,
    // so the file is no longer in use then.
    for (const Json &j : json) {
        const ToolRun r = tool(j.args, j.input);
        ASSERT_EQ(r.status, 0) << j.regime << ": " << r.err;
        const fs::path out = scratch() / "out.json";
        std::ofstream(out) << r.out;
        // Built by appends: GCC 12 at -O3 warns falsely (-Wrestrict) on the
        // chained operator+ of a short literal.
        std::string arg = "\"";
        arg += out.string();
        arg += "\" ";
        arg += j.kind;
        const std::string got = python(check, arg);
        if (got.rfind("skip", 0) == 0) GTEST_SKIP() << got;
        EXPECT_NE(got.find(j.want), std::string::npos) << j.regime << ": " << got;
    }
    const ToolRun limits = tool("--json describe SOLAR_RADIATION");
    EXPECT_NE(limits.out.find("\"range\": \"1 to 365\", \"min\": 1, \"max\": 365"), std::string::npos) << limits.out;
    EXPECT_NE(limits.out.find("\"caveat\": \"model irradiance\""), std::string::npos);

    struct Refused {
        const char *regime;
        const char *args;
        const char *input;
        const char *message;
    };
    const Refused refused[] = {
        {"--inactive for an export without the word", "--inactive BOREHOLE 10 4 2 0.4 1.5 2.5 0.0262 0.032 0.11 0.06 1500",
         "", "--active/--inactive has no meaning for BOREHOLE"},
        {"--active in a sweep of MPUK_", "--active 3 sweep MPUK_ --vary T1=40:80:3 5 3 _ 50 8", "",
         "--active/--inactive has no meaning for MPUK_"},
        {"--inactive at a batch line", "--inactive batch -", "SOLAR_RADIATION,172,12,50\nWATER,3,0,0.5,0.5\n",
         "<stdin>:2: --active/--inactive has no meaning for WATER"},
        {"--lib for list", "--lib x.so list", "", "--lib has no meaning for list"},
        {"--markdown for a call", "--markdown MPUK_ 5 3 80 50 8", "", "--markdown has no meaning for call"},
        {"--json with --markdown", "--json --markdown describe", "", "--json together with --markdown"},
        {"--echo-inputs for sweep", "--echo-inputs sweep MPUK_ --vary T1=40:80:3 5 3 _ 50 8", "",
         "--echo-inputs has no meaning for sweep"},
        {"--echo-inputs with --json", "--json --echo-inputs batch -", "MPUK_,5,3,80,50,8\n",
         "--echo-inputs with --json has no meaning"},
        {"--quiet for describe", "--quiet describe MPUK_", "", "--quiet has no meaning for describe"},
    };
    for (const Refused &c : refused) {
        const ToolRun r = tool(c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.regime;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.regime << ": " << r.err;
    }
    // The batch line before the refused one is written.
    EXPECT_EQ(tool("--inactive batch -", "SOLAR_RADIATION,172,12,50\nWATER,3,0,0.5,0.5\n").out,
              "line,export,y0,y1,y2,y3,y4\n1,SOLAR_RADIATION,0,,,,\n");
}

TEST(ToolErrors, NumbersAndHostileInputAreNamed) {
    struct Case {
        const char *regime;
        const char *args;
        std::string input;
        const char *message;
    };
    // 1 << 20 is 1048576 digits. With the x that follows, the token has the 1048577 bytes named in
    // the expected message.
    const std::string huge(1 << 20, '7');
    // A text with a NUL byte needs its length, 19, given to std::string, because the plain
    // constructor stops at the NUL. The literal is split after \0 because \00 would be read as one
    // escape and swallow the digit.
    const Case cases[] = {
        {"overflow", "MPUK_ 5 3 1e400 50 8", "", "argument 3 (T1 of MPUK_): '1e400' is out of range: its magnitude exceeds"},
        {"underflow", "MPUK_ 5 3 1e-400 50 8", "", "'1e-400' is out of range: it is not 0 but below the smallest double"},
        {"hex overflow", "MPUK_ 5 3 0x1p2000 50 8", "", "'0x1p2000' is out of range"},
        {"overflow in a batch", "batch -", "MPUK_,5,3,-1e400,50,8\n", "<stdin>:1: column 4 (T1 of MPUK_): '-1e400' is out of range"},
        {"overflow in --vary", "sweep MPUK_ --vary T1=0:1e999:3 5 3 _ 50 8", "", "'1e999' is out of range"},
        {"CR-only line ends", "batch -", "MPUK_,5,3,80,50,8\rMPUK_,5,3,80,50,8\r",
         "<stdin>:1: a carriage return inside the line: CR-only line ends are not read"},
        {"NUL byte in a field", "batch -", std::string("MPUK_,5,3,8\0""0,50,8\n", 19), "'8\\x000' is not a number"},
        {"NUL byte in the name", "batch -", std::string("MP\0UK_,5,3,80,50,8\n", 19), "unknown export 'MP\\x00UK_'"},
        {"a 1 MB token", "batch -", "MPUK_,5,3," + huge + "x,50,8\n", "'7777777777777777777777777777777777777777... (1048577 bytes)' is not a number"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.regime;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.regime << ": " << r.err.substr(0, 300);
        // The message must stay short even when the token is a megabyte long, so the tool may show
        // only its start.
        EXPECT_LT(r.err.size(), 400u) << c.regime;
        EXPECT_TRUE(r.out.empty()) << c.regime;
    }
    // Hexadecimal floating point is accepted everywhere a number is read.
    const std::string decimal = tool("MPUK_ 5 3 64 50 8").out;
    // Hexadecimal forms of the same inputs: 0x5p0 is 5, 0x1p6 is 64 and 0x32 is 50. Equal output
    // means they were read as the same doubles.
    EXPECT_EQ(tool("MPUK_ 0x5p0 3 0x1p6 0x32 8").out, decimal);
    EXPECT_EQ(tool("batch -", "MPUK_,5,3,0X1.0P6,50,8\n").out, tool("batch -", "MPUK_,5,3,64,50,8\n").out);
    // Entry 2 is the second point, the end of the range: 0x1p6 is 64, and 0x8p0 in --each is 8.
    EXPECT_EQ(lines(tool("sweep MPUK_ --vary T1=0x1p5:0x1p6:2 --each Tg=0x8p0 5 3 _ 50 _").out)[2],
              lines(tool("sweep MPUK_ --vary T1=32:64:2 --each Tg=8 5 3 _ 50 _").out)[2]);
    EXPECT_EQ(tool("MPUK_ 5 3 -0x1p6 50 8").out, tool("MPUK_ 5 3 -64 50 8").out);
    // The sign belongs before the 0x. Behind it the text is not a number.
    EXPECT_EQ(tool("MPUK_ 5 3 0x-1p6 50 8").status, 2);
    // The smallest subnormal is a number, not an underflow.
    EXPECT_EQ(tool("MPUK_ 5 3 5e-324 50 8").status, 0);
    // A byte-order mark and CR LF line ends are read.
    EXPECT_EQ(tool("batch -", "\xEF\xBB\xBFMPUK_,5,3,80,50,8\r\nMPUK_,5,3,80,50,8\r\n").out,
              "export,q1,q2\nMPUK_,11.415523941453877,6.5075742899770992\n"
              "MPUK_,11.415523941453877,6.5075742899770992\n");
}

// Messages show text from outside as text: well-formed UTF-8 as it is,
// control bytes and anything not well-formed UTF-8 as \xNN.
TEST(ToolErrors, MessagesEscapeWhatIsNotUtf8) {
    struct Case {
        const char *regime;
        std::string name, shown;
    };
    // The bytes C0 AF spell a slash in two bytes where one is enough, ED A0 80 would be U+D800 and
    // F4 90 80 80 would be U+110000. All three have the form of a sequence but are not valid
    // UTF-8, so a check of the bit patterns alone would let them through. The valid characters of
    // two and four bytes must come back unchanged.
    const Case cases[] = {
        {"a stray byte", "MP\xffUK", "'MP\\xffUK'"},
        {"a degree sign and a Greek letter", "T\xc2\xb0\xce\xbb", "'T\xc2\xb0\xce\xbb'"},
        {"an overlong slash", "A\xc0\xaf", "'A\\xc0\\xaf'"},
        {"a surrogate", "A\xed\xa0\x80", "'A\\xed\\xa0\\x80'"},
        {"beyond U+10FFFF", "A\xf4\x90\x80\x80", "'A\\xf4\\x90\\x80\\x80'"},
        {"a sequence cut short", "A\xe2\x82", "'A\\xe2\\x82'"},
        {"a four-byte character", "A\xf0\x9f\x8c\x9e", "'A\xf0\x9f\x8c\x9e'"},
        {"a lone continuation byte", "A\x80", "'A\\x80'"},
    };
    for (const Case &c : cases) {
        const ToolRun r = tool("describe \"" + c.name + "\"");
        EXPECT_EQ(r.status, 2) << c.regime;
        EXPECT_NE(r.err.find("unknown export " + c.shown), std::string::npos) << c.regime << ": " << r.err;
        // The same name through a batch line, which reaches the message by another way than a
        // command-line argument.
        const ToolRun line = tool("batch -", c.name + ",1\n");
        EXPECT_NE(line.err.find("unknown export " + c.shown), std::string::npos) << c.regime << ": " << line.err;
    }
    // A file name too.
    const ToolRun file = tool("batch \"/nonexistent/\xff.csv\"");
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("/nonexistent/\\xff.csv"), std::string::npos) << file.err;
}

// What the machine does to the tool (unreadable input, a full disk) is a
// one-line message and status 1, never an abort.
TEST(ToolErrors, ReadAndWriteFailuresAreStatus1) {
    struct Case {
        const char *regime;
        std::string command;  // shell words after the tool
        const char *message;
    };
    // /dev/full accepts an open but fails each write for lack of space. /proc/self/mem can be
    // opened, but reading from its start fails, so the error comes from the read and not from the
    // open. "0<&-" closes standard input before the tool starts.
    const Case cases[] = {
        {"batch of a directory", "batch /tmp", "ext-tuq: batch: cannot read /tmp: Is a directory\n"},
        {"batch of a file that fails to read", "batch /proc/self/mem",
         "ext-tuq: batch: cannot read /proc/self/mem: Input/output error\n"},
        {"batch of a closed standard input", "batch - 0<&-", "ext-tuq: batch: cannot read <stdin>: Bad file descriptor\n"},
        {"call to a full disk", "MPUK_ 5 3 80 50 8 >/dev/full", "ext-tuq: cannot write standard output: "},
        {"call as JSON to a full disk", "--json MPUK_ 5 3 80 50 8 >/dev/full", "ext-tuq: cannot write standard output: "},
        {"list to a full disk", "list >/dev/full", "ext-tuq: cannot write standard output: "},
        {"list as JSON to a full disk", "--json list >/dev/full", "ext-tuq: cannot write standard output: "},
        {"describe to a full disk", "describe MPUK_ >/dev/full", "ext-tuq: cannot write standard output: "},
        {"describe all as JSON to a full disk", "--json describe >/dev/full", "ext-tuq: cannot write standard output: "},
        {"batch to a full disk", "batch - >/dev/full", "ext-tuq: batch: cannot write standard output: "},
        {"sweep to a full disk", "sweep MPUK_ --vary T1=0:1:3 5 3 _ 50 8 >/dev/full",
         "ext-tuq: sweep: cannot write standard output: "},
        {"sweep into a full file", "sweep MPUK_ --vary T1=0:1:3 --output /dev/full 5 3 _ 50 8",
         "ext-tuq: sweep: cannot write /dev/full: "},
    };
    // The words before the program turn it into an argument of an inner shell, which starts it as
    // $0 with the case's own words. The outer shell has no arguments, so its "$@" adds nothing.
    // Redirections inside the quoted command are applied by the inner shell, after those of
    // tool().
    for (const Case &c : cases) {
        // The tool's own redirections come last, so "0<&-" is not undone by tool()'s input.
        const ToolRun r = tool("\"$@\"", "MPUK_,5,3,80,50,8\n",
                               "sh -c '\"$0\" " + c.command + "' ");
        EXPECT_EQ(r.status, 1) << c.regime << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.regime << ": " << r.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << c.regime << ": " << r.err;
        // The write errors say the OS's reason.
        if (std::string_view(c.regime).find("full") != std::string_view::npos) {
            // The whole of standard error is compared here, so the system's reason must follow
            // directly and end the message.
            EXPECT_EQ(r.err, c.message + std::string("No space left on device\n")) << c.regime;
        }
    }
    // A plot with no temporary directory for gnuplot's data.
    if (gnuplot_on_path().empty()) return;
    // The plot goes to the scratch directory, which can be written. The missing TMPDIR is then the
    // one thing that stops the run.
    const ToolRun tmp = tool("sweep MPUK_ --vary T1=50:90:5 --plot \"" + (scratch() / "t.png").string() +
                             "\" 5 3 _ 50 8", "", "TMPDIR=/nonexistent");
    EXPECT_EQ(tmp.status, 1) << tmp.err;
    EXPECT_EQ(tmp.err, "ext-tuq: sweep: --plot: no temporary directory: No such file or directory\n");
}

// Output that does not depend on the platform (NaN, the library's path), and
// the end of the options.
TEST(ToolOutput, OutputIndependentOfThePlatformAndDoubleDashEndsTheOptions) {
    // A NaN that comes out of arithmetic has its sign bit set on some processors and not on
    // others, so a plain print could show "-nan". The text must read "nan" on all of them.
    const ToolRun text = tool("--quiet SOLAR_RADIATION inf 12 50");
    EXPECT_NE(text.out.find("G0    = nan "), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("-nan"), std::string::npos) << text.out;
    EXPECT_EQ(tool("--quiet batch -", "SOLAR_RADIATION,inf,12,50\nSOLAR_RADIATION,-nan,12,50\n").out,
              "export,G0,E0,delta,H0,N\nSOLAR_RADIATION,nan,nan,nan,nan,nan\n"
              "SOLAR_RADIATION,nan,nan,nan,nan,nan\n");
    EXPECT_NE(tool("--quiet --json SOLAR_RADIATION inf 12 50").out.find("\"symbol\": \"G0\", \"value\": null"),
              std::string::npos);
    // The sign is dropped in the warning as well, although the user typed it.
    const ToolRun warn = tool("MPUK_ -nan 3 80 50 8");
    EXPECT_NE(warn.err.find("size = nan is outside"), std::string::npos) << warn.err;
    // --version names the library by its resolved path, whatever path it was given.
    const fs::path lib = fs::path(EXT_TUQ_DEFAULT_LIBRARY);
    // The path goes through "." and up and down again, and still names the same file. The version
    // text must show the short form.
    const fs::path roundabout = lib.parent_path() / "." / ".." / lib.parent_path().filename() / lib.filename();
    const ToolRun version = tool("--version --lib \"" + roundabout.string() + "\"");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("\nlibrary: " + (fs::canonical(lib.parent_path()) / lib.filename()).string()),
              std::string::npos) << version.out;
    EXPECT_EQ(version.out.find("/."), std::string::npos) << version.out;
    const ToolRun dashes = tool("-- MPUK_ 5 3 -80 50 8");
    EXPECT_EQ(dashes.status, 0) << dashes.err;
    EXPECT_EQ(dashes.out, tool("MPUK_ 5 3 -80 50 8").out);
    // After the double dash even "--json" is an input. It lands in the first place, size, and
    // fails there as a number.
    const ToolRun word = tool("MPUK_ -- --json 3 80 50 8");
    EXPECT_EQ(word.status, 2);
    EXPECT_NE(word.err.find("argument 1 (size of MPUK_): '--json' is not a number"), std::string::npos) << word.err;
}

TEST(ToolSweep, SweepPointsStayFiniteAndProgressOnlyOnATerminal) {
    // The width of this range, 2e308, is more than the largest double of about 1.8e308. A step
    // computed from TO - FROM would be infinite, so the points must be found without that
    // difference.
    const ToolRun r = tool("sweep MPUK_ --vary T1=-1e308:1e308:7 5 3 _ 50 8");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), 8u);
    // Below every finite value, so the first point passes the comparison and each later one must
    // be greater than the one before it.
    double previous = -INFINITY;
    for (std::size_t k = 1; k < l.size(); ++k) {
        const double t1 = number(fields(l[k])[2]);
        EXPECT_TRUE(std::isfinite(t1)) << l[k];
        EXPECT_GT(t1, previous) << l[k];
        previous = t1;
    }
    EXPECT_EQ(number(fields(l[1])[2]), -1e308);
    EXPECT_EQ(number(fields(l[7])[2]), 1e308);
    // With seven points the fourth is the middle, and it must be exactly 0.
    EXPECT_EQ(number(fields(l[4])[2]), 0);

    // Progress: on a terminal's stderr once the run is past its delay (one
    // second; EXT_TUQ_PROGRESS_DELAY=0 here, so that a short run shows it),
    // never when stderr is a file, and not for a run shorter than the delay.
    const std::string sweep = "sweep MPUK_ --vary T1=0:100:20000 --output /dev/null 5 3 _ 50 8";
    // tool() sends standard error to a file. Even with the delay at 0, no progress may appear
    // there.
    const ToolRun file = tool(sweep, "", "EXT_TUQ_PROGRESS_DELAY=0");
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_TRUE(file.err.empty()) << file.err;
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1) for a pseudo-terminal";
    std::string rows;
    for (int i = 0; i < 5000; ++i) rows += "MPUK_,5,3,80,50,8\n";
    const fs::path rows_file = scratch() / "rows.csv";
    std::ofstream(rows_file) << rows;
    struct Case {
        const char *regime;
        std::string env, args;
        const char *shown;  // "" for none
    };
    // The batch file's name has backslashes before its quotes, because these words end up inside
    // the double quotes of the script command and must reach the inner shell as quotes.
    const Case cases[] = {
        {"sweep past its delay", "EXT_TUQ_PROGRESS_DELAY=0", sweep, "of 20000 points"},
        {"batch past its delay", "EXT_TUQ_PROGRESS_DELAY=0",
         "batch \\\"" + rows_file.string() + "\\\" --quiet", "of 5000 lines"},
        {"short sweep, default delay", "", sweep, ""},
    };
    for (const Case &c : cases) {
        const fs::path typescript = scratch() / "typescript";
        // script runs the tool on a pseudo-terminal and records what appears there in the
        // typescript file. The tool's standard output goes to /dev/null, so only its standard
        // error is recorded. With -e script passes on the tool's exit status, which the check
        // below relies on.
        const std::string command = "env " + c.env + " /usr/bin/script -qec \"'" EXT_TUQ_TOOL "' " +
                                    c.args + " >/dev/null\" \"" + typescript.string() +
                                    "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.regime << ": " << command;
        const std::string shown = slurp(typescript);
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << c.regime << ": " << shown.substr(0, 300);
            // A carriage return and the terminal's code to erase to the end of the line, so the
            // progress does not stay in front of the next text.
            EXPECT_NE(shown.find("\r\033[K"), std::string::npos) << c.regime << ": the line is cleared";
        } else {
            EXPECT_EQ(shown.find("ext-tuq: "), std::string::npos) << c.regime << ": " << shown.substr(0, 300);
        }
    }
}

TEST(ToolPlot, ModelValuesCarryTheirCaveatWhereTheNumbersAre) {
    const ToolRun r = tool("SOLAR_RADIATION 172 12 50");
    ASSERT_EQ(r.status, 0);
    for (const char *line : {"G0    = ", "H0    = "}) {
        // The text is cut at the end of the line found here, so the caveat must stand on the line
        // of the value itself and not somewhere else in the output.
        const std::size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NE(r.out.substr(at, r.out.find('\n', at) - at).find("(model "), std::string::npos) << r.out;
    }
    EXPECT_NE(tool("--json SOLAR_RADIATION 172 12 50").out.find("\"symbol\": \"G0\", \"value\": 519.20757105422297, "
                                                               "\"unit\": \"W/m²\", \"caveat\": \"model irradiance\""),
              std::string::npos);
    // The CSV header is the symbols, as JSON and Python name them; describe
    // names the caveat and keeps the full explanation.
    const std::string csv = tool("sweep SOLAR_RADIATION --vary hour=11:13:3 172 _ 50").out;
    // The header must be the bare symbols, without the caveat, so that programs can pick columns
    // by name.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "n,hour,lat,G0,E0,delta,H0,N");
    const std::string described = tool("describe SOLAR_RADIATION").out;
    EXPECT_NE(described.find("is not the textbook instantaneous irradiance"), std::string::npos);
    EXPECT_NE(described.find("; caveat: model irradiance"), std::string::npos) << described;
    EXPECT_NE(described.find("; caveat: model daily radiation"), std::string::npos);
    EXPECT_NE(tool("describe --markdown SOLAR_RADIATION").out.find("; caveat: model irradiance |"),
              std::string::npos);
    // An area that is not divided by makes the value W, in the line itself.
    const ToolRun w = tool("--quiet TRANSMRAD_4WALLDISTRIB 100 200 300 400 0 11 12 13 20 0.6");
    EXPECT_NE(w.out.find("qw0 = 120                 W     "), std::string::npos) << w.out;
    EXPECT_NE(w.out.find("qw1 = 14.545454545454545  W/m²"), std::string::npos) << w.out;
    // All the text checks are done by now, so a machine without gnuplot misses the plot's label
    // alone.
    if (gnuplot_on_path().empty()) GTEST_SKIP() << "gnuplot is not installed";
    const fs::path plot = scratch() / "caveat.svg";
    ASSERT_EQ(tool("sweep SOLAR_RADIATION --vary hour=0:24:9 --plot \"" + plot.string() + "\" 172 _ 50").status, 0);
    EXPECT_NE(slurp(plot).find("G0 [W/m²] (model irradiance)"), std::string::npos);
}

}  // namespace
