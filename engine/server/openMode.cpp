/*
 * Turns an open request's key number into flags, and builds the record a table definition gives
 * when no field is set. The image starts as all zero bytes, and the helpers below rely on that:
 * whatever they leave untouched reads as zero, an empty length or a terminator. defaultRecordImage
 * places each field and handles nulls, putDefault picks the form by type, and putText lays out
 * text.
 */
#include "engine/server/openMode.h"

#include <cstring>

#include "db/protocol/qorp/tabledef.h"

namespace hvn {
namespace engine {
namespace server {

using namespace hvn::db::protocol::qorp;

OpenRequest decodeOpenKey(signed char keynum)
{
    OpenRequest r;
    // Widened to int first, so -128 becomes 128 without overflow. A key of -34 gives 34, which is
    // 32 + 2: read-only with the definition sent, and coreMode -2.
    r.bits = static_cast<std::uint8_t>(-static_cast<int>(keynum));
    r.readOnly = (r.bits & OPEN_BIT_READONLY) != 0;
    r.exclusive = (r.bits & OPEN_BIT_EXCLUSIVE) != 0;
    r.mysqlNull = (r.bits & OPEN_BIT_MYSQL_NULL) != 0;
    r.sendDefinition = (r.bits & OPEN_BIT_DEFINITION) != 0;
    r.sendDefaultImage = (r.bits & OPEN_BIT_DEFAULT_IMAGE) != 0;
    r.binaryTextDefaults = (r.bits & OPEN_BIT_BINARY_TEXT_DEFAULTS) != 0;
    r.coreMode = static_cast<signed char>(-(r.bits & 0x0F));
    return r;
}

namespace {

void putLittle(unsigned char* p, std::uint64_t v, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<unsigned char>(v & 0xFF);
}

bool isBinary(std::uint8_t t)
{
    return t == ft_myvarbinary || t == ft_mywvarbinary || t == ft_myfixedbinary;
}

/// A text default at p: padded for fixed text types, behind its length for
/// variable ones; wide types widen each byte.
void putText(unsigned char* p, const fielddef& fd, const char* text)
{
    const bool wide = fieldType::isWide(fd.type);
    const unsigned prefix = fd.varLenBytes();
    const std::size_t room = fd.len > prefix ? fd.len - prefix : 0;
    std::size_t n = std::strlen(text) * (wide ? 2 : 1);
    // Zero-terminated types give up their last character, one byte or two, so the zero already in
    // the image ends the text.
    if (fd.type == ft_zstring || fd.type == ft_wzstring)
        n = room ? (n < room ? n : room - (wide ? 2 : 1)) : 0;
    if (n > room)
        n = room;
    unsigned char* to = p + prefix;
    for (std::size_t i = 0; i < n; ++i)
        to[i] = wide ? (i % 2 ? 0 : static_cast<unsigned char>(text[i / 2])) : static_cast<unsigned char>(text[i]);
    // Wide padding steps over the high bytes, which are already zero.
    if (fd.isPadCharType())
        for (std::size_t i = n; i < room; i += wide ? 2 : 1)
            to[i] = ' ';
    // The prefix counts bytes, not characters: "ab" in a wide field stores 4.
    if (prefix)
        putLittle(p, n, prefix);
}

void putDefault(unsigned char* p, const fielddef& fd, bool binaryTextDefaults)
{
    switch (fd.type) {
    case ft_integer: case ft_autoinc: case ft_uinteger: case ft_logical: case ft_bit:
    case ft_autoIncUnsigned: case ft_enum: case ft_set: case ft_myyear:
        putLittle(p, static_cast<std::uint64_t>(fd.defaultValue64()), fd.len > 8 ? 8 : fd.len);
        return;
    case ft_float:
        if (fd.len == 4) {
            const float f = static_cast<float>(fd.defaultValue());
            std::memcpy(p, &f, 4);
        } else if (fd.len == 8) {
            const double d = fd.defaultValue();
            std::memcpy(p, &d, 8);
        }
        return;
    default:
        break;
    }
    if (fd.isBlob())
        return;  // no length, no address
    if (isBinary(fd.type) && !binaryTextDefaults)
        return;
    if (fd.isStringType() || isBinary(fd.type)) {
        char text[64];
        putText(p, fd, fd.defaultValue_strA(text, sizeof text));
    }
}

}  // namespace

std::string defaultRecordImage(const tabledef& def, bool binaryTextDefaults)
{
    std::string image(def.recordlen(), '\0');
    const fielddef* fields = def.fieldDefs();
    if (!fields)
        return image;
    unsigned char* rec = reinterpret_cast<unsigned char*>(&image[0]);
    for (int i = 0; i < def.fieldCount; ++i) {
        const fielddef& fd = fields[i];
        // Field positions do not count the null bytes at the front of the record.
        const std::size_t at = std::size_t(def.nullbytes()) + fd.pos;
        if (at + fd.len > image.size())
            continue;
        if (fd.isNullable() && def.nullbytes() && fd.isDefaultNull()) {
            // Null bit 10 is bit 2 of byte 1. The field's own bytes stay zero.
            if (fd.nullbit() / 8u < def.nullbytes())
                rec[fd.nullbit() / 8] = static_cast<unsigned char>(rec[fd.nullbit() / 8] | (1u << (fd.nullbit() % 8)));
            continue;
        }
        putDefault(rec + at, fd, binaryTextDefaults);
    }
    return image;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
