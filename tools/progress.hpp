// Progress of a long sweep or batch on standard error: only when standard
// error is a terminal and the run has taken more than a second (the
// environment's EXT_TUQ_PROGRESS_DELAY, in seconds, if set), updated a few
// times a second on one line, and cleared at the end.
#ifndef EXT_TUQ_TOOLS_PROGRESS_HPP
#define EXT_TUQ_TOOLS_PROGRESS_HPP

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calling.hpp"

#if defined(_WIN32)
#include <io.h>
#define EXT_TUQ_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define EXT_TUQ_ISATTY(fd) isatty(fd)
#endif

namespace ext_tuq::tool {

class Progress {
  public:
    // `what`: "sweep" or "batch"; `unit`: "points" or "lines" of `total`.
    Progress(const char *what, const char *unit, double total)
        : what_(what), unit_(unit), total_(total), tty_(EXT_TUQ_ISATTY(2) != 0),
          start_(Clock::now()), next_(start_ + delay()) {}
    ~Progress() { finish(); }

    // `done` of total; cheap unless a report is due.
    void update(double done) {
        if (!tty_) return;
        const Clock::time_point now = Clock::now();
        if (now < next_) return;
        next_ = now + std::chrono::milliseconds(250);
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double fraction = total_ > 0 ? done / total_ : 0;
        print_to(stderr, "\rext-tuq: %s: %3.0f%% (%.0f of %.0f %s, %.0f s)  ", what_,
                     fraction * 100, done, total_, unit_, seconds);
        std::fflush(stderr);
        shown_ = true;
    }

    // A phase after the counted work ("drawing q.png with gnuplot").
    void phase(const std::string &text) {
        if (!tty_) return;
        if (!shown_ && Clock::now() < start_ + delay()) return;
        print_to(stderr, "\r\033[Kext-tuq: %s: %s  ", what_, text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void finish() {
        if (!shown_) return;
        write_text(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }

  private:
    using Clock = std::chrono::steady_clock;

    static Clock::duration delay() {
        double seconds = 1;
        if (const char *text = std::getenv("EXT_TUQ_PROGRESS_DELAY")) {
            char *end = nullptr;
            const double v = std::strtod(text, &end);
            if (end != text && *end == '\0' && v >= 0 && v <= 3600) seconds = v;
        }
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    const char *what_;
    const char *unit_;
    double total_;
    bool tty_;
    bool shown_ = false;
    Clock::time_point start_, next_;
};

}  // namespace ext_tuq::tool

#endif
