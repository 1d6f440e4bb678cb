#pragma once
// MySQL and MariaDB date and time values.  Each class holds one value in an
// unpacked bit layout (internalValue) and converts it from and to the stored
// form of a record field (setValue / getValue) and from and to text.
//
// A stored form is passed as a 64-bit integer holding the field's bytes
// loaded little-endian (field byte 0 is the lowest byte).  Forms:
//   legacy (bigendian false): DATE 3 bytes, TIME hhmmss 3 bytes, DATETIME
//     YYYYMMDDhhmmss 8 bytes, TIMESTAMP seconds 4 bytes, all little-endian;
//   MySQL 5.6 (bigendian): TIME2, DATETIME2, TIMESTAMP2, big-endian, then
//     F = (decimals + 1) / 2 bytes of fraction;
//   MariaDB 5.3 (ma* classes with bigendian): one big-endian integer.
// Plain values; no locks.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

/// DATE: day bits 0-4, month 5-8, year 9-23; stored day + month*32 + year*512.
class myDate
{
public:
    myDate() : m_value(0) {}
    myDate(int, bool) : m_value(0) {}

    /// btrvFormat: v is a btrDate; otherwise the 3-byte stored form.
    void setValue(int v, bool btrvFormat = false);
    int getValue(bool btrvFormat = false) const;

    /// "%04d-%02d-%02d", or with slashes "%04d/%02d/%02d".
    char* toString(char* buf, unsigned int size, bool slashes = false) const;
    char16_t* toString(char16_t* buf, unsigned int size, bool slashes = false) const;

    myDate& operator=(const char* s);
    myDate& operator=(const char16_t* s);

    int internalValue() const { return static_cast<int>(m_value); }
    void setInternalValue(std::int64_t v) { m_value = static_cast<std::uint32_t>(v); }

    int year() const { return (m_value >> 9) & 0x7FFF; }
    int month() const { return (m_value >> 5) & 0xF; }
    int day() const { return m_value & 0x1F; }

private:
    std::uint32_t m_value;
};

/// TIME: fraction bits 0-23, second 24-29, minute 30-35, hour 36-45.
class myTime
{
public:
    myTime(int decimals, bool bigendian) : m_decimals(decimals), m_bigendian(bigendian), m_value(0) {}
    virtual ~myTime() {}
    myTime(const myTime&) = default;
    myTime& operator=(const myTime&) = default;

    /// btrvFormat: v is a btrTime; otherwise the stored form.
    virtual void setValue(std::int64_t v, bool btrvFormat = false);
    virtual std::int64_t getValue(bool btrvFormat = false) const;

    /// "%02d:%02d:%02d", with ".%0*u" of the fraction when decimals is not 0.
    char* toString(char* buf, unsigned int size) const;
    char16_t* toString(char16_t* buf, unsigned int size) const;

    myTime& operator=(const char* s);
    myTime& operator=(const char16_t* s);

    std::int64_t internalValue() const { return m_value; }
    void setInternalValue(std::int64_t v) { m_value = v; }

    int decimals() const { return m_decimals; }
    bool bigendian() const { return m_bigendian; }
    int hour() const { return static_cast<int>((m_value >> 36) & 0x3FF); }
    int minute() const { return static_cast<int>((m_value >> 30) & 0x3F); }
    int second() const { return static_cast<int>((m_value >> 24) & 0x3F); }
    unsigned int fraction() const { return static_cast<unsigned int>(m_value & 0xFFFFFF); }

protected:
    void set(int hour, int minute, int second, unsigned int fraction);

    int m_decimals;
    bool m_bigendian;
    std::int64_t m_value;
};

/// TIME of MariaDB 5.3: N = seconds * 10^decimals + fraction + 3020400 * 10^decimals.
class maTime : public myTime
{
public:
    maTime(int decimals, bool bigendian) : myTime(decimals, bigendian) {}
    using myTime::operator=;

    void setValue(std::int64_t v, bool btrvFormat = false) override;
    std::int64_t getValue(bool btrvFormat = false) const override;
};

/// DATETIME: fraction bits 0-23, second 24-29, minute 30-35, hour 36-40,
/// day 41-45, year * 13 + month 46-62.
class myDateTime
{
public:
    myDateTime(int decimals, bool bigendian) : m_decimals(decimals), m_bigendian(bigendian), m_value(0) {}
    virtual ~myDateTime() {}
    myDateTime(const myDateTime&) = default;
    myDateTime& operator=(const myDateTime&) = default;

    virtual void setValue(std::int64_t v);
    virtual std::int64_t getValue() const;

    myDateTime& operator=(const char* s);
    myDateTime& operator=(const char16_t* s);
    /// Sets the time of day only (the date becomes 0).
    void setTime(const char* s);
    void setTime(const char16_t* s);

    char* dateStr(char* buf, unsigned int size) const;
    char16_t* dateStr(char16_t* buf, unsigned int size) const;
    char* timeStr(char* buf, unsigned int size) const;
    char16_t* timeStr(char16_t* buf, unsigned int size) const;
    /// "%04d-%02d-%02d %02d:%02d:%02d", with ".%0*u" when decimals is not 0.
    char* toString(char* buf, unsigned int size) const;
    char16_t* toString(char16_t* buf, unsigned int size) const;

    std::int64_t internalValue() const { return m_value; }
    void setInternalValue(std::int64_t v) { m_value = v; }

    int decimals() const { return m_decimals; }
    bool bigendian() const { return m_bigendian; }
    int yearMonth() const { return static_cast<int>((m_value >> 46) & 0x1FFFF); }
    int year() const { return yearMonth() / 13; }
    int month() const { return yearMonth() % 13; }
    int day() const { return static_cast<int>((m_value >> 41) & 0x1F); }
    int hour() const { return static_cast<int>((m_value >> 36) & 0x1F); }
    int minute() const { return static_cast<int>((m_value >> 30) & 0x3F); }
    int second() const { return static_cast<int>((m_value >> 24) & 0x3F); }
    unsigned int fraction() const { return static_cast<unsigned int>(m_value & 0xFFFFFF); }

protected:
    void set(int yearMonth, int day, int hour, int minute, int second, unsigned int fraction);

    int m_decimals;
    bool m_bigendian;
    std::int64_t m_value;
};

/// DATETIME of MariaDB 5.3: one big-endian integer of all parts.
class maDateTime : public myDateTime
{
public:
    maDateTime(int decimals, bool bigendian) : myDateTime(decimals, bigendian) {}
    using myDateTime::operator=;

    void setValue(std::int64_t v) override;
    std::int64_t getValue() const override;
};

/// TIMESTAMP: fraction bits 0-23, seconds since 1970 UTC bits 24-55.
class myTimeStamp
{
public:
    myTimeStamp(int decimals, bool bigendian)
        : m_decimals(decimals), m_bigendian(bigendian), m_maria(false), m_value(0) {}

    void setValue(std::int64_t v);
    std::int64_t getValue() const;

    /// Local time "%04d-%02d-%02d %02d:%02d:%02d" (with the fraction when
    /// decimals is not 0); zero seconds print as zeros; "er:%d %s" when the
    /// local time cannot be had.
    char* toString(char* buf, unsigned int size) const;
    char16_t* toString(char16_t* buf, unsigned int size) const;
    char* dateStr(char* buf, unsigned int size) const;
    char16_t* dateStr(char16_t* buf, unsigned int size) const;
    char* timeStr(char* buf, unsigned int size) const;
    char16_t* timeStr(char16_t* buf, unsigned int size) const;

    /// A local date-time text; a time before 1970 gives 0 seconds.
    myTimeStamp& operator=(const char* s);
    myTimeStamp& operator=(const char16_t* s);

    std::int64_t internalValue() const { return m_value; }
    void setInternalValue(std::int64_t v) { m_value = v; }

    int decimals() const { return m_decimals; }
    bool bigendian() const { return m_bigendian; }
    bool maria() const { return m_maria; }
    std::uint32_t seconds() const { return static_cast<std::uint32_t>(m_value >> 24); }
    unsigned int fraction() const { return static_cast<unsigned int>(m_value & 0xFFFFFF); }

protected:
    enum part { wholeText, datePart, timePart };
    char* format(char* buf, unsigned int size, part p) const;

    int m_decimals;
    bool m_bigendian;
    bool m_maria;
    std::int64_t m_value;
};

/// TIMESTAMP of MariaDB 5.3: the fraction is stored without scaling.
class maTimeStamp : public myTimeStamp
{
public:
    maTimeStamp(int decimals, bool bigendian) : myTimeStamp(decimals, bigendian) { m_maria = true; }
    using myTimeStamp::operator=;
};

/// The stored form of a date-time text (myDateTime with these members).
std::int64_t strToDateTime64(const char* s, int decimals, bool bigendian);

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
