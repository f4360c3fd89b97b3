#include "reference.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace reference {

namespace {

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

[[noreturn]] void give_up(const std::string &what)
{
    (void)std::fprintf(stderr, "reference: %s\n", what.c_str());
    std::exit(2);
}

// With the C library's streams, which every target has (WASI's C++ runtime
// has no file streams).
std::string file_text(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        give_up("cannot read " + path);
    }
    std::string text;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, got);
    }
    const bool failed = std::ferror(file) != 0;
    (void)std::fclose(file);
    if (failed) {
        give_up("cannot read " + path);
    }
    return text;
}

}  // namespace

bool match_number(const unsigned char *reply, std::size_t size, std::string &token)
{
    std::size_t at = 0;
    while (at < size && is_blank(reply[at])) {
        ++at;
    }
    const std::size_t start = at;
    if (at < size && (reply[at] == '+' || reply[at] == '-')) {
        ++at;
    }
    std::size_t digits = 0;
    while (at < size && is_digit(reply[at])) {
        ++at;
        ++digits;
    }
    if (at < size && reply[at] == '.') {
        ++at;
        while (at < size && is_digit(reply[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    std::size_t end = at;
    if (at < size && (reply[at] == 'e' || reply[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < size && (reply[exponent] == '+' || reply[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < size && is_digit(reply[exponent])) {
            while (exponent < size && is_digit(reply[exponent])) {
                ++exponent;
            }
            end = exponent;
        }
    }
    token.assign(reinterpret_cast<const char *>(reply) + start, end - start);
    return true;
}

bool read_reply(const unsigned char *reply, std::size_t size, float &frequency)
{
    std::string token;
    if (!match_number(reply, size, token)) {
        return false;
    }
    // strtof is correctly rounded for any length of plain decimal text, gives
    // an infinity past the range and a zero of the right sign below it.
    char *end = nullptr;
    frequency = std::strtof(token.c_str(), &end);
    if (end != token.c_str() + token.size()) {
        give_up("strtof did not take the whole of " + token);
    }
    return true;
}

// quotient * divisor has at most 48 significant bits, so it is exact in
// double; when it lies near enough to 468 to pass, so is the residual
// 468 - quotient * divisor, and the half ulps times the divisor are exact too:
// the test rounds nothing, whatever precision the compiler evaluates it in.
bool is_correctly_rounded_quotient(float quotient, float divisor)
{
    if (std::signbit(quotient) != std::signbit(divisor) || !std::isnormal(quotient)) {
        // Wrong sign, zero, subnormal, infinity or NaN: 468 over a float is
        // never below 2^-120.
        return false;
    }
    const double q = std::fabs(static_cast<double>(quotient));
    const double d = std::fabs(static_cast<double>(divisor));
    int exponent = 0;
    const double fraction = std::frexp(q, &exponent);  // q = fraction * 2^exponent, in [1/2, 1)
    const double ulp_above = std::ldexp(1.0, exponent - 24);
    // Just below a power of two the floats are twice as dense.
    const double ulp_below = fraction == 0.5 ? ulp_above / 2 : ulp_above;
    const double residual = 468.0 - q * d;  // (468 / d - q) * d
    const double limit_above = ulp_above / 2 * d;
    const double limit_below = -(ulp_below / 2 * d);
    if (residual > limit_below && residual < limit_above) {
        return true;
    }
    const bool even = std::fmod(std::ldexp(fraction, 24), 2.0) == 0.0;
    return even && (residual == limit_below || residual == limit_above);
}

// The quotient rounds beyond the largest float exactly when it reaches the
// midpoint between that float and 2^128, 2^103 * (2^25 - 1), or goes past
// it; ties go to the even 2^128. The product has 49 bits: exact.
bool quotient_overflows(float frequency)
{
    return 468.0 >= std::fabs(static_cast<double>(frequency)) * 0x1.FFFFFFp127;
}

division divide(float frequency)
{
    division result{outcome::lengths, 0.0f, 0.0f, 0.0f};
    if (frequency == 0.0f) {
        result.result = outcome::divide_by_zero;
        return result;
    }
    if (std::isinf(frequency)) {
        const float zero = std::copysign(0.0f, frequency);
        result.halfwave = result.quarterwave = result.radials = zero;
        return result;
    }
    if (quotient_overflows(frequency)) {
        result.result = outcome::overflow;
        return result;
    }
    // The quotient in double, then in float, is at most a step from the
    // correctly rounded one; the residual test picks that one out.
    const float largest = 0x1.FFFFFEp127f;
    float halfwave = static_cast<float>(468.0 / static_cast<double>(frequency));
    if (std::isinf(halfwave)) {
        halfwave = std::copysign(largest, frequency);
    }
    if (!is_correctly_rounded_quotient(halfwave, frequency)) {
        const float towards_zero = std::nextafter(halfwave, 0.0f);
        const float away_from_zero = std::nextafter(halfwave, std::copysign(largest, halfwave));
        if (is_correctly_rounded_quotient(towards_zero, frequency)) {
            halfwave = towards_zero;
        } else if (is_correctly_rounded_quotient(away_from_zero, frequency)) {
            halfwave = away_from_zero;
        } else {
            halfwave = std::nanf("");  // matches nothing, so the check fails
        }
    }
    // Halving a normal float is exact.
    result.halfwave = halfwave;
    result.quarterwave = halfwave / 2;
    result.radials = halfwave / 4;
    return result;
}

number_text fixed(double value, int decimals)
{
    number_text result{};
    char *text = result.text;
    if (std::isinf(value)) {
        (void)std::snprintf(text, sizeof result.text, "%s", value < 0 ? "-INF" : "+INF");
        return result;
    }
    if (std::fabs(value) < 1e18) {
        // At most 18 digits before the point, and floats with a fraction are
        // below 2^23: nothing to cut.
        (void)std::snprintf(text, sizeof result.text, "%.*f", decimals, value);
        return result;
    }
    // An integer: its first 18 digits rounded, then zeros up to the point.
    char scientific[40];
    (void)std::snprintf(scientific, sizeof scientific, "%.17e", value);
    const char *p = scientific;
    std::size_t at = 0;
    if (*p == '-') {
        text[at++] = *p++;
    }
    text[at++] = *p;
    std::memcpy(text + at, p + 2, 17);
    at += 17;
    const int exponent = std::atoi(p + 2 + 17 + 1);
    for (int zero = 17; zero < exponent; ++zero) {
        text[at++] = '0';
    }
    text[at++] = '.';
    for (int zero = 0; zero < decimals; ++zero) {
        text[at++] = '0';
    }
    return result;
}

// The texts of the cases with a role, which the build writes from the table
// into a folder of its own: ROLE.stdout and ROLE.stderr.
texts recorded_texts()
{
    const std::string folder = QUARTERWAVE_RECORDED_TEXTS;
    texts found;
    found.introduction = file_text(folder + "/no-number.stdout");
    found.no_number_message = file_text(folder + "/no-number.stderr");
    found.divide_by_zero_message = file_text(folder + "/divide-by-zero.stderr");
    found.overflow_message = file_text(folder + "/overflow.stderr");

    // The typical report cut around its four numbers, as this reference
    // writes them for its reply, looked for in the order the report gives
    // them.
    const std::string report = file_text(folder + "/typical.stdout");
    const std::string reply = file_text(folder + "/typical.reply");
    float frequency = 0.0f;
    if (!read_reply(reinterpret_cast<const unsigned char *>(reply.data()), reply.size(),
                    frequency)) {
        give_up("the typical case's reply holds no number");
    }
    const division typical = divide(frequency);
    if (typical.result != outcome::lengths) {
        give_up("the typical case's reply gives no lengths");
    }
    const std::string numbers[4] = {fixed(frequency, 1).text, fixed(typical.quarterwave, 1).text,
                                    fixed(typical.radials, 1).text,
                                    fixed(typical.quarterwave, 2).text};
    std::size_t at = found.introduction.size();
    std::size_t piece_start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t number_at = report.find(numbers[i], at);
        if (number_at == std::string::npos) {
            give_up("the typical report does not hold " + numbers[i]);
        }
        found.report_pieces[i] = report.substr(piece_start, number_at - piece_start);
        piece_start = at = number_at + numbers[i].size();
    }
    found.report_pieces[4] = report.substr(piece_start);
    return found;
}

run expected_run(const texts &fixed_texts, const unsigned char *reply, std::size_t size)
{
    float frequency = 0.0f;
    if (!read_reply(reply, size, frequency)) {
        return run{2, fixed_texts.introduction, fixed_texts.no_number_message};
    }
    const division lengths = divide(frequency);
    if (lengths.result == outcome::divide_by_zero) {
        return run{1, fixed_texts.introduction, fixed_texts.divide_by_zero_message};
    }
    if (lengths.result == outcome::overflow) {
        return run{1, fixed_texts.introduction, fixed_texts.overflow_message};
    }
    const std::string *piece = fixed_texts.report_pieces;
    return run{0,
               piece[0] + fixed(frequency, 1).text + piece[1] + fixed(lengths.quarterwave, 1).text +
                   piece[2] + fixed(lengths.radials, 1).text + piece[3] +
                   fixed(lengths.quarterwave, 2).text + piece[4],
               ""};
}

}  // namespace reference
