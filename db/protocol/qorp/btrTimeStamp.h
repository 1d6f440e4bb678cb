#pragma once
// btrTimeStamp: the Btrieve timestamp, an unsigned count of 100-nanosecond
// units since 0001-01-01 00:00:00 UTC.  Its texts are local time by the C
// runtime's fixed time-zone offset (daylight saving is not applied).
// bdate: a btrDate with its parts as texts.  Texts without a caller buffer go
// to the calling thread's date buffer.

#include "db/protocol/qorp/btrDate.h"

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

class btrTimeStamp
{
public:
    explicit btrTimeStamp(std::uint64_t v = 0) : i64(v) {}
    btrTimeStamp(btrDate d, btrTime t);
    explicit btrTimeStamp(const char* s) : i64(0) { fromString(s); }
    explicit btrTimeStamp(const char16_t* s) : i64(0) { fromString(s); }

    /// "date time": the date at positions 0, 5, 8; the time (hh:mm:ss) only
    /// when exactly 8 characters follow the first blank.  NULL gives 0.
    void fromString(const char* s);
    void fromString(const char16_t* s);

    /// "%04d/%02d/%02d %02d:%02d:%02d" local time; the zero timestamp, or
    /// a date before 1900, prints its date as 0000/00/00.
    char* toString(char* buf) const;
    char16_t* toString(char16_t* buf) const;

    std::uint64_t i64;

private:
    std::int64_t getDateTimeInt(int& secondsOfDay) const;
    void set(int julianDay, long secondsOfDay);
};
static_assert(sizeof(btrTimeStamp) == 8, "btrTimeStamp is 8 bytes");

class bdate
{
public:
    explicit bdate(int v) : m_date() { m_date.i = v; }
    /// Year at 0, month at 5 (0 becomes 12), day at 8.
    explicit bdate(const char* s);

    int year() const { return m_date.yy; }
    int month() const { return m_date.mm; }
    int date() const { return m_date.dd; }
    btrDate btr_date() const { return m_date; }

    const char* year_str() const;
    const char* month_str() const;
    const char* date_str() const;
    /// "%04d/%02d/%02d".
    const char* c_str() const;

private:
    btrDate m_date;
};

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
