#pragma once

#include <limits>

// What the number-from-text rule reads from a text. The C++ function and the SQL function num()
// on SQLite and PostgreSQL are all tested against this one table, so it depends on no test
// framework. The texts are UTF-8; expected values are exact (the conversion is correctly rounded,
// as the compiler's reading of these literals is).
//
// White space before the number is space, tab, line feed, vertical tab, form feed, carriage
// return and the ideographic space U+3000 (which folds to a space).
namespace cxycg::testing {

struct NumberFromTextCase {
    const char *text;
    double expected;
};

inline constexpr NumberFromTextCase numberFromTextCases[] = {
    // No leading number at all.
    {"", 0},
    {"abc", 0},
    {".", 0},
    {"-", 0},
    {"+", 0},
    {"e5", 0},
    {" - 3", 0}, // nothing may stand between the sign and the digits
    {"--5", 0},
    {"+-5", 0},
    {"inf", 0}, // no words for infinity or not-a-number
    {"nan", 0},
    {"-inf", 0},
    {"+Infinity", 0},
    {"INF", 0},
    {"NaN", 0},
    {"-nan", 0},
    {"−5", 0}, // U+2212 MINUS SIGN is no sign
    // Signs, points and leading white space.
    {"+5", 5},
    {"-3", -3},
    {"  -3", -3},
    {" \t\r\n-3", -3},
    {".5", 0.5},
    {"5.", 5},
    {"+.5", 0.5},
    {"-.25", -0.25},
    {"007", 7},
    {"  12.50  ", 12.5},
    // The number ends at the first character that does not fit.
    {"12abc", 12},
    {"0x1A", 0}, // no hexadecimal
    {"3.14.15", 3.14},
    {"1,234", 1}, // no thousands separators
    {"12 34", 12},
    {"1e 3", 1},
    // Exponents, taken only with digits after them.
    {"1e3", 1000},
    {"1E-2", 0.01},
    {"1e+3", 1000},
    {"1.5e2x", 150},
    {"1e", 1},
    {"1e+", 1},
    {"2E-", 2},
    // A number past the range of a double reads as 0: one such amount must not make a sum
    // infinite. One too small to hold reads as 0 as well.
    {"1e400", 0},
    {"-1e400", 0},
    {"1e400元", 0},
    {"１ｅ４００", 0},
    {"1.8e308", 0},
    {"-1.8e308", 0},
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"-1.7976931348623157e308", -std::numeric_limits<double>::max()},
    {"1e-400", 0},
    // 10^316 written out: a plain decimal too long for the store's quick reading.
    {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000",
     0},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    // Plain decimals as the ledger stores its amounts, the store's quick reading among them.
    {"0.1", 0.1},
    {"1234567.89", 1234567.89},
    {"-0.005", -0.005},
    {"12345678901234567890.123456789", 12345678901234567890.123456789},
    {"-.", 0},
    // Full-width characters read as their half-width counterparts.
    {"５", 5},
    {"１２.５元", 12.5},
    {"１２３４．５", 1234.5},
    {"－７", -7},
    {"＋３", 3},
    {"１ｅ３", 1000},
    {"２Ｅ－２", 0.02},
    {"　７", 7}, // U+3000 IDEOGRAPHIC SPACE
    {"￥５", 0}, // U+FFE5 FULLWIDTH YEN SIGN lies outside the folded range
};

} // namespace cxycg::testing
