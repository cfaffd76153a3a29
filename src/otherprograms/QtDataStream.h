#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// A time of day as Qt's data stream carries it: milliseconds since midnight,
// 0xffffffff for a null time.
struct QtTime {
    static constexpr std::uint32_t kNull = 0xffffffffu;
    std::uint32_t msecs = kNull;

    bool IsNull() const { return msecs == kNull; }
    bool operator==(const QtTime&) const = default;
};

// A date and time as Qt's data stream carries it (format 5.2 and later): the
// Julian day number, the milliseconds since midnight and the time spec
// (0 local, 1 UTC, 2 offset from UTC with `offsetSeconds`). Time zones (spec
// 3) are not read or written.
struct QtDateTime {
    std::int64_t julianDay = 0;
    std::uint32_t msecs = 0;
    std::uint8_t spec = 1;
    std::int32_t offsetSeconds = 0;

    bool operator==(const QtDateTime&) const = default;
};

// A colour as Qt's data stream carries it: spec (0 invalid, 1 RGB, ...), then
// alpha, three components and padding, each 16 bits (0..65535).
struct QtColor {
    std::int8_t spec = 0;
    std::uint16_t alpha = 0xffff;
    std::uint16_t c1 = 0, c2 = 0, c3 = 0, pad = 0;

    bool IsValid() const { return spec != 0; }
    // An RGB colour from 8-bit components.
    static QtColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // The 8-bit red, green and blue of an RGB colour.
    std::uint8_t Red() const { return static_cast<std::uint8_t>(c1 >> 8); }
    std::uint8_t Green() const { return static_cast<std::uint8_t>(c2 >> 8); }
    std::uint8_t Blue() const { return static_cast<std::uint8_t>(c3 >> 8); }
    bool operator==(const QtColor&) const = default;
};

// The Julian day number of a proleptic Gregorian date, as Qt counts it.
std::int64_t JulianDay(int year, int month, int day);

// Writes values big-endian in Qt's data stream layout: integers as they are,
// bool as one byte, double as IEEE 754 binary64, text as a byte array (a
// 32-bit length, then UTF-8 without terminator; 0xffffffff for a null one).
class QtStreamWriter {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v);
    void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
    void Double(double v);
    void Utf8(std::string_view text);
    void NullUtf8() { U32(0xffffffffu); }
    void Time(QtTime t) { U32(t.msecs); }
    void DateTime(const QtDateTime& t);
    void Color(const QtColor& c);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads what QtStreamWriter writes. Every read checks the bytes left; a read
// past the end returns false, leaves the value as it was and makes every
// later read fail too.
class QtStreamReader {
public:
    explicit QtStreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& v);
    bool Bool(bool& v);
    bool U16(std::uint16_t& v);
    bool U32(std::uint32_t& v);
    bool I32(std::int32_t& v);
    bool U64(std::uint64_t& v);
    bool I64(std::int64_t& v);
    bool Double(double& v);
    // A byte array as text; a null one reads as empty (and sets *isNull).
    bool Utf8(std::string& text, bool* isNull = nullptr);
    bool Time(QtTime& t);
    // False for a time-zone date-time (spec 3), which is not carried here.
    bool DateTime(QtDateTime& t);
    bool Color(QtColor& c);

    bool Failed() const { return failed_; }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - at_; }

private:
    bool Take(std::size_t n, const std::uint8_t*& p);

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace varkona
