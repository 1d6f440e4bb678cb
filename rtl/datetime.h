#pragma once
// Date helpers over text dates of the form "%04d/%02d/%02d" (or with '-'),
// read at the fixed positions 0, 5 and 8, and Julian day numbers.  Meant for
// years from 1900.  Reentrant; texts returned without a caller buffer live in
// the calling thread's date buffer until its next use.

namespace hvn {
namespace rtl {

/// Gregorian leap year.
bool IsUrudosi(int year);

/// The Julian day number of a text date (1980/01/01 gives 2444240).
int JDate2Num(const char* s);
int JDate2Num(const char16_t* s);

/// "%04d/%02d/%02d" of a Julian day number in the thread's date buffer;
/// NULL below 2415021 (1900/01/01).
const char* JNum2Date(int jdn);

/// Writes "%04d/%02d/%02d" of day `dayOfYear` (1-based) of `year` into buf
/// (20 bytes) and returns true.  A day 1 to 31 days past the year gives
/// false and (year + 1)/01/day with `carry`, else year/12/31; a day below 1
/// gives false and year/01/01; more than 31 days past the year are counted
/// as 31.
bool GetDatefromYearSerialDays(int year, int dayOfYear, char* buf, bool carry);

/// The year at position 0; with previousMonth and a month of 1 the year before.
int GetYear(const char* s, bool previousMonth);

/// The month at position 5, minus 1 with previousMonth; 0 becomes 12.
int GetMonth(const char* s, bool previousMonth);

/// The day at position 8.
int GetDate(const char* s);

/// yyyymmdd from the characters 0-3, 5-6 and 8-9 of s.
long StrToLongDate(char* s);

/// v (yyyymmdd) as "yyyy/mm/dd" into dest (11 bytes); 0 gives "0000/00/00".
char* LongToStrDate(long v, char* dest);

/// v (hhmmss) as "hh:mm:ss" into dest (9 bytes).
char* LongToStrTime(long v, char* dest);

/// The current local time as "%04d/%02d/%02d %02d:%02d:%02d".
const char* dateTimeStr(char* buf, unsigned size);

}  // namespace rtl
}  // namespace hvn
