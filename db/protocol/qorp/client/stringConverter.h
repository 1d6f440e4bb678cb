#pragma once
// Text conversion between the application's code page (or UTF-16) and the
// code page of a field, and the counting and cutting of multibyte text that
// never splits a character.  A stringConverter belongs to one definition
// list and is used by one thread at a time; the free functions are pure.
//
// Code page 0 means "no Windows code page" (binary, gbk, ...): narrow text
// is copied unchanged, wide text is kept as UTF-8.

#include <cstddef>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class stringConverter
{
public:
    /// Both code pages start as `codePage` (the execution code page).
    explicit stringConverter(unsigned int codePage) : m_fieldCodePage(codePage), m_appCodePage(codePage) {}

    unsigned int fieldCodePage() const { return m_fieldCodePage; }
    unsigned int appCodePage() const { return m_appCodePage; }
    void setFieldCodePage(unsigned int cp) { m_fieldCodePage = cp; }

    /// Whether text must be converted: narrow field and narrow text when the
    /// code pages differ (and the field has one); a wide field with narrow
    /// text always; a narrow field with wide text always; never wide to wide.
    bool isNeedConvert(bool fieldWide, bool appWide) const;

    /// Application text (srcLen bytes) into at most `room` bytes of the
    /// field code page, whole characters only; a stateful code page ends in
    /// its initial state.  Returns the bytes written.
    std::size_t toField(char* dst, std::size_t room, const char* src, std::size_t srcLen) const;
    /// Field bytes into at most `room` bytes of application text; 0 when it
    /// does not fit.
    std::size_t fromField(char* dst, std::size_t room, const char* src, std::size_t srcLen) const;

    /// UTF-16 into the field code page (UTF-8 for code page 0), as toField.
    std::size_t wideToField(char* dst, std::size_t room, const char16_t* src, std::size_t units) const;
    /// Field bytes (UTF-8 for code page 0) into UTF-16 units; whole
    /// characters; returns the units written.
    std::size_t fieldToWide(char16_t* dst, std::size_t room, const char* src, std::size_t srcLen) const;
    /// Application text into UTF-16 units, as fieldToWide.
    std::size_t appToWide(char16_t* dst, std::size_t room, const char* src, std::size_t srcLen) const;
    /// UTF-16 into application text, whole characters.
    std::size_t wideToApp(char* dst, std::size_t room, const char16_t* src, std::size_t units) const;

    /// Most bytes one UTF-16 unit takes in the application code page.
    std::size_t appBytesPerUnit() const;

private:
    std::size_t singleByteToUtf8(char* dst, std::size_t room, const char* src, std::size_t srcLen) const;

    unsigned int m_fieldCodePage;
    unsigned int m_appCodePage;
    mutable unsigned int m_tableCodePage = 0;
    mutable const char16_t* m_table = nullptr;  // the 256 characters of m_tableCodePage
};

/// The code page that wide text is stored in for field code page cp.
inline unsigned int narrowCodePageOfWide(unsigned int cp) { return cp ? cp : 65001; }

/// Bytes of the first n characters (a lead byte with its trail byte is one
/// character), never beyond size.
int charBytesCp932(const unsigned char* data, int size, int n);
/// Removes a lead byte left without its trail byte at the end (set to fill,
/// 0 when fill is -1); returns the new length.
int trimCp932(unsigned char* buffer, int size, int fill);
/// Removes a UTF-8 character cut at the end (its bytes set to fill, 0 when
/// fill is -1); returns the new length.
int trimUtf8(unsigned char* buffer, int size, int fill);
/// Bytes of the first n characters in code page cp, for every code page with
/// multibyte characters; when fill is not -1 the bytes after them up to size
/// are set to fill.
int charBytes(unsigned int cp, unsigned char* data, int size, int n, int fill);
/// Units of the first n characters of UTF-16 text (a surrogate pair is one
/// character), at most units.
int charUnitsUtf16(const char16_t* data, int units, int n);
/// From end - 1 back to begin, sets each unit equal to ch to 0 and stops at
/// the first other one.
void trimPadW(char16_t* begin, char16_t* end, char16_t ch);
/// Whether code page cp keeps a shift state between characters.
bool isStatefulCodePage(unsigned int cp);
/// Bytes a character has at least in code page cp (2 for UTF-16, 4 for
/// UTF-32, else 1).
unsigned int codeUnitBytes(unsigned int cp);

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
