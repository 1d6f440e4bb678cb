#pragma once
// Btrieve date and time values (field types 3, 4, 20 and the combined
// date-time), their texts and parsers, and the current date and time.
// Little-endian packed values.  Texts go to the caller's buffer or, when it
// is NULL, to the calling thread's 90-byte date buffer (valid until the next
// date text on that thread).  Wide text is UTF-16.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

#pragma pack(push, 1)
/// As an int: year * 65536 + month * 256 + day.
union btrDate
{
    struct
    {
        std::uint8_t dd;  // day
        std::uint8_t mm;  // month
        std::int16_t yy;  // year
    };
    int i;
};

union btrTime
{
    struct
    {
        std::uint8_t uu;  // hundredths of a second
        std::uint8_t ss;  // second
        std::uint8_t nn;  // minute
        std::uint8_t hh;  // hour
    };
    int i;
};

/// As a 64-bit value: the date in the high, the time in the low 32 bits.
union btrDateTime
{
    struct
    {
        btrTime time;
        btrDate date;
    };
    std::int64_t i64;
};
#pragma pack(pop)
static_assert(sizeof(btrDate) == 4 && sizeof(btrTime) == 4 && sizeof(btrDateTime) == 8,
              "Btrieve date and time values");

/// A text of exactly 10 characters, or longer with 'T' or ' ' at position
/// 10 (year, month, day at 0, 5, 8); 0 otherwise and for NULL.
btrDate atobtrd(const char* s);
btrDate atobtrd(const char16_t* s);

/// A text of exactly 8 characters (hour, minute, second at 0, 3, 6); 0
/// otherwise and for NULL.
btrTime atobtrt(const char* s);
btrTime atobtrt(const char16_t* s);

/// The date as atobtrd, the time after a 'T' (exactly 8 characters) or a
/// blank (as atobtrt); 0 for NULL.
btrDateTime atobtrs(const char* s);
btrDateTime atobtrs(const char16_t* s);

/// "%04d/%02d/%02d", or with dashes "%04d-%02d-%02d".
const char* btrdtoa(const btrDate& d, char* buf, bool dashes = false);
const char16_t* btrdtoa(const btrDate& d, char16_t* buf, bool dashes = false);

/// "%02d:%02d:%02d".
const char* btrttoa(const btrTime& t, char* buf);
const char16_t* btrttoa(const btrTime& t, char16_t* buf);

/// "%04d/%02d/%02d %02d:%02d:%02d", or isoForm "%04d-%02d-%02dT%02d:%02d:%02d".
const char* btrstoa(const btrDateTime& dt, char* buf, bool isoForm = false);
const char16_t* btrstoa(const btrDateTime& dt, char16_t* buf, bool isoForm = false);

/// Today's local date as a btrDate int.
int getNowDate();

/// The local time as a btrTime int, hundredths from the milliseconds.
int getNowTime();

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
