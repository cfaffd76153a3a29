/*
 * Turns integers, doubles, text, dates and colours into big-endian bytes and back. Writes append
 * to one growing vector, and compound values are built from the integer writes. Reads all end up
 * in the private Take, which checks the length, moves the position and latches the failure flag,
 * so callers can chain reads with && and test once. Nothing in the bytes names a field, so reads
 * must follow the order of the writes.
 */
#include "otherprograms/QtDataStream.h"

#include <bit>
#include <cstring>

namespace varkona {

// Alpha keeps its default 0xffff and the padding 0, so the colour is opaque; Red, Green and Blue
// take the high byte and give the original components back.
QtColor QtColor::Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    QtColor c;
    c.spec = 1;
    // 8-bit components widen as Qt widens them: 0xab becomes 0xabab.
    c.c1 = static_cast<std::uint16_t>(r * 0x101);
    c.c2 = static_cast<std::uint16_t>(g * 0x101);
    c.c3 = static_cast<std::uint16_t>(b * 0x101);
    return c;
}

std::int64_t JulianDay(int year, int month, int day) {
    // The usual civil-to-Julian-day formula for the proleptic Gregorian calendar.
    const std::int64_t a = (14 - month) / 12;
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. For 1970-01-01, a is 1, y is 6769 and m is 10, and the sum comes to 2440588.
    const std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void QtStreamWriter::U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
}

void QtStreamWriter::U32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void QtStreamWriter::U64(std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void QtStreamWriter::Double(double v) {
    U64(std::bit_cast<std::uint64_t>(v));
}

void QtStreamWriter::Utf8(std::string_view text) {
    // The length counts bytes, not characters; an empty text writes 0, which stays distinct from
    // the null marker.
    U32(static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void QtStreamWriter::DateTime(const QtDateTime& t) {
    I64(t.julianDay);
    U32(t.msecs);
    U8(t.spec);
    if (t.spec == 2) {
        I32(t.offsetSeconds);
    }
}

void QtStreamWriter::Color(const QtColor& c) {
    U8(static_cast<std::uint8_t>(c.spec));
    U16(c.alpha);
    U16(c.c1);
    U16(c.c2);
    U16(c.c3);
    U16(c.pad);
}

bool QtStreamReader::Take(std::size_t n, const std::uint8_t*& p) {
    // Comparing n with what is left, instead of adding it to at_, cannot overflow, because at_
    // never passes the size.
    if (failed_ || n > bytes_.size() - at_) {
        failed_ = true;
        return false;
    }
    p = bytes_.data() + at_;
    at_ += n;
    return true;
}

bool QtStreamReader::U8(std::uint8_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(1, p)) {
        return false;
    }
    v = p[0];
    return true;
}

bool QtStreamReader::Bool(bool& v) {
    std::uint8_t b = 0;
    if (!U8(b)) {
        return false;
    }
    v = b != 0;
    return true;
}

bool QtStreamReader::U16(std::uint16_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(2, p)) {
        return false;
    }
    v = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool QtStreamReader::U32(std::uint32_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(4, p)) {
        return false;
    }
    // Widening first keeps a top byte of 0x80 or more from being shifted into an int's sign bit.
    v = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
        p[3];
    return true;
}

bool QtStreamReader::I32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!U32(u)) {
        return false;
    }
    v = static_cast<std::int32_t>(u);
    return true;
}

bool QtStreamReader::U64(std::uint64_t& v) {
    const std::uint8_t* p = nullptr;
    if (!Take(8, p)) {
        return false;
    }
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 8) | p[i];
    }
    v = r;
    return true;
}

bool QtStreamReader::I64(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!U64(u)) {
        return false;
    }
    v = static_cast<std::int64_t>(u);
    return true;
}

bool QtStreamReader::Double(double& v) {
    std::uint64_t u = 0;
    if (!U64(u)) {
        return false;
    }
    v = std::bit_cast<double>(u);
    return true;
}

bool QtStreamReader::Utf8(std::string& text, bool* isNull) {
    std::uint32_t n = 0;
    if (!U32(n)) {
        return false;
    }
    if (isNull != nullptr) {
        *isNull = n == 0xffffffffu;
    }
    // This test must come before Take, which would treat the marker as a length of nearly 4 GiB
    // and fail.
    if (n == 0xffffffffu) {
        text.clear();
        return true;
    }
    const std::uint8_t* p = nullptr;
    if (!Take(n, p)) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

bool QtStreamReader::Time(QtTime& t) {
    return U32(t.msecs);
}

bool QtStreamReader::DateTime(QtDateTime& t) {
    // Fields gather in a local, so t stays unchanged if a later one fails.
    QtDateTime r;
    if (!I64(r.julianDay) || !U32(r.msecs) || !U8(r.spec)) {
        return false;
    }
    if (r.spec == 2 && !I32(r.offsetSeconds)) {
        return false;
    }
    // What follows an unknown spec has no known length, so the reader is marked failed and cannot
    // go on to misread later fields.
    if (r.spec > 2) {
        failed_ = true;
        return false;
    }
    t = r;
    return true;
}

bool QtStreamReader::Color(QtColor& c) {
    QtColor r;
    std::uint8_t spec = 0;
    if (!U8(spec) || !U16(r.alpha) || !U16(r.c1) || !U16(r.c2) || !U16(r.c3) || !U16(r.pad)) {
        return false;
    }
    r.spec = static_cast<std::int8_t>(spec);
    c = r;
    return true;
}

}  // namespace varkona
