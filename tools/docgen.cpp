// ext-tuq-docgen: keeps the generated parts of a Markdown file in step with
// the ext-tuq tool.
//
//   ext-tuq-docgen --tool PATH/ext-tuq [--check] FILE.md
//
// A generated part sits between two marker lines:
//
//   <!-- ext-tuq ARGS -->
//   ...
//   <!-- end -->
//
// and is replaced by what `ext-tuq ARGS` writes (standard output and
// standard error, as a user sees them). With --markdown among ARGS the
// output is taken as Markdown; otherwise it is shown as a console block
// with the command line. --check writes nothing and fails when the file
// differs from what it would become.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

namespace {

constexpr const char *kOpen = "<!-- ext-tuq ";
constexpr const char *kClose = " -->";
constexpr const char *kEnd = "<!-- end -->";

bool run(const std::string &tool, const std::string &args, std::string &out) {
    const std::string command = "\"" + tool + "\" " + args + " 2>&1";
    std::FILE *p = popen(command.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    std::size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // Examples may show an error on purpose; a status is not a failure here,
    // but a tool that could not start is.
    return status != -1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string tool, file;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tool" && i + 1 < argc) tool = argv[++i];
        else if (a == "--check") check = true;
        else file = a;
    }
    if (tool.empty() || file.empty()) {
        std::fprintf(stderr, "usage: ext-tuq-docgen --tool PATH/ext-tuq [--check] FILE.md\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ext-tuq-docgen: cannot read %s\n", file.c_str());
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string old = ss.str();

    std::string result;
    std::istringstream lines(old);
    std::string line;
    int line_no = 0;
    while (std::getline(lines, line)) {
        ++line_no;
        result += line + "\n";
        if (line.rfind(kOpen, 0) != 0) continue;
        const std::size_t close = line.rfind(kClose);
        if (close == std::string::npos || close < std::string(kOpen).size()) continue;
        const std::string args =
            line.substr(std::string(kOpen).size(), close - std::string(kOpen).size());
        // Skip the old content up to the end marker.
        bool ended = false;
        while (std::getline(lines, line)) {
            ++line_no;
            if (line == kEnd) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            std::fprintf(stderr, "ext-tuq-docgen: %s: no %s after '%s'\n", file.c_str(), kEnd,
                         args.c_str());
            return 1;
        }
        std::string out;
        if (!run(tool, args, out)) {
            std::fprintf(stderr, "ext-tuq-docgen: cannot run %s\n", tool.c_str());
            return 1;
        }
        if (args.find("--markdown") != std::string::npos) {
            result += out;
        } else {
            result += "```console\n$ ext-tuq " + args + "\n" + out + "```\n";
        }
        result += std::string(kEnd) + "\n";
    }

    if (check) {
        if (result != old) {
            std::fprintf(stderr,
                         "ext-tuq-docgen: %s is out of date with the tool; regenerate it with "
                         "`cmake --build build/dev --target docs`\n",
                         file.c_str());
            return 1;
        }
        return 0;
    }
    if (result != old) {
        std::ofstream o(file, std::ios::binary | std::ios::trunc);
        o << result;
        if (!o) {
            std::fprintf(stderr, "ext-tuq-docgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
