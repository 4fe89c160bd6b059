// Numbers in text as every front end reads and writes them: the tool's
// arguments, batch fields and outputs, and the same text in the npm
// package's batch command, so that both give the same bytes.
#ifndef EXT_TUQ_META_NUMBERS_HPP
#define EXT_TUQ_META_NUMBERS_HPP

#include <string>
#include <string_view>

namespace ext_tuq::meta {

// What reading a number found.
enum class NumberRead { ok, not_a_number, overflow, underflow };

// A number as the tool accepts it, everywhere a number is read (call
// arguments, batch fields, --vary and --each values): decimal or scientific
// notation, hexadecimal floating point (0x1p6, -0x1.8p-3), "nan", "inf", an
// optional sign; surrounding blanks allowed, nothing else. A value beyond
// the double range (1e400) or nonzero but below its smallest magnitude
// (1e-400) is not accepted. `value` is set only when the answer is ok.
NumberRead read_number(std::string_view text, double &value);

inline bool parse_number(std::string_view text, double &value) {
    return read_number(text, value) == NumberRead::ok;
}

// Why parse_number refuses `text`: "is not a number", or "is out of range:
// ..." for overflow and underflow. For messages: "'" + echo(t) + "' " + ...
std::string number_problem(std::string_view text);

// 17 significant digits (as printf's %.17g: std::to_chars with the general
// format and precision 17), so every double round-trips; NaN as "nan".
// Writes into buf (at least 32 chars) and returns the end.
char *format_number(char *buf, double value);
std::string format_number(double value);

// The shortest text that reads back as the same double (1.1, not
// 1.1000000000000001), for inputs echoed in CSV files and plot labels.
// Writes into buf (at least 32 chars) and returns the end.
char *format_shortest(char *buf, double value);
std::string format_shortest(double value);


}  // namespace ext_tuq::meta

#endif
