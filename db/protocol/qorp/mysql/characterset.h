#pragma once
// The character sets that field and table definitions name by index: the
// MySQL name, the Windows code page used for conversions and the maximum
// bytes of one character.  Index 0 stands for the process's ANSI code page;
// 1 to 40 are MySQL character sets.  Constant data: thread-safe.

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace mysql {

constexpr int MAX_CHAR_INFO = 41;

// Indexes named by the PHP constants.
constexpr unsigned char CHARSET_LATIN1 = 1;
constexpr unsigned char CHARSET_CP850 = 4;
constexpr unsigned char CHARSET_ASCII = 9;
constexpr unsigned char CHARSET_SJIS = 11;
constexpr unsigned char CHARSET_UTF8 = 22;
constexpr unsigned char CHARSET_USC2 = 23;
constexpr unsigned char CHARSET_UTF8B4 = 30;
constexpr unsigned char CHARSET_UTF16LE = 33;
constexpr unsigned char CHARSET_CP932 = 38;
constexpr unsigned char CHARSET_EUCJ = 40;

/// Maximum bytes per character; 1 for an index outside the table.
unsigned int charsize(int index);

/// The MySQL name of indexes 1 to 40; "" for any other.
const char* charsetName(int index);

/// The first index 1 to 40 named exactly `name`; 0xFFFFFFFF when none.
unsigned int charsetIndex(const char* name);

/// 38 for code page 932, else the first index 1 to 40 with that code page;
/// 0xFFFFFFFF when none.
unsigned int charsetIndex(unsigned short codePage);

/// The Windows code page of indexes 1 to 40 (0 for sets without one); 0 for
/// any other index.
unsigned int codePage(unsigned short index);

}  // namespace mysql
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
