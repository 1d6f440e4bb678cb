// tabledef: derivation of the record layout from the definitions.
#include "db/protocol/qorp/tabledef.h"

#include "db/protocol/qorp/mysql/characterset.h"
#include "rtl/platform/codePage.h"

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

namespace {

const std::uint16_t NO_FIELD = 0xFFFF;

// Fraction digits a MySQL 5.6 time field of `len` bytes holds, from the
// length of its form without fraction.
void deriveDecimals(fielddef& fd, int baseLen)
{
    // Each byte beyond the base form holds two fraction digits: a TIMESTAMP of 7 bytes on a base
    // of 4 gives (7 - 4) * 2 = 6. A count already set is kept.
    if (fd.decimals == 0 && fd.len > baseLen)
        fd.decimals = static_cast<std::uint8_t>((fd.len - baseLen) * 2);
}

bool isTimeType(std::uint8_t t)
{
    return t == ft_mytime || t == ft_mydatetime || t == ft_mytimestamp;
}

}  // namespace

// Keys are handled before fields, since a null key can make its field nullable or add a null bit.
// Each field's length is settled before positions are summed. Without attached arrays there is
// nothing to count and the record length becomes 0.
void tabledef::calcReclordlen(bool force)
{
    if (m_inUse)
    {
        if (!force)
            return;
        m_inUse = 0;
    }
    if (charsetIndex == 0)
        charsetIndex = static_cast<std::uint8_t>(
            mysql::charsetIndex(static_cast<unsigned short>(rtl::platform::ansiCodePage())));

    m_nullfields = 0;
    m_nullbytes = 0;
    m_recordlen = 0;
    fielddef* fds = fieldDefs();
    keydef* kds = keyDefs();
    const int nf = fds ? fieldCount : 0;
    const int nk = kds ? keyCount : 0;

    // Null keys: a key that needs a null-indicator segment takes a null bit.
    int extra = 0;
    for (int i = 0; i < nk; ++i)
    {
        const keydef& k = kds[i];
        if (!(k.segments[0].flags.all & (KEYFLAG_NULLALL | KEYFLAG_NULLANY)))
            continue;
        int segs = k.segmentCount < MAX_KEY_SEGMENT ? k.segmentCount : MAX_KEY_SEGMENT;
        int found = -1;
        for (int j = 0; j < segs && found < 0; ++j)
            if (k.segments[j].fieldNum < nf && fds[k.segments[j].fieldNum].nullValue == 0)
                found = k.segments[j].fieldNum;
        if (found < 0)
            continue;
        // A single-segment key on such a field makes the field itself nullable, and the field loop
        // below counts its bit. Any other null key found here adds one bit of its own in MySQL
        // null mode.
        bool nullableInteger = k.segmentCount == 1 && fds[found].isNullKeysegType();
        if (isMysqlNullMode() && !nullableInteger)
            ++extra;
        if (nullableInteger)
            fds[found].setNullable(true, true);
    }

    int nullfields = 0;
    unsigned int recordlen = 0;
    bool first = true;
    for (int i = 0; i < nf; ++i)
    {
        fielddef& fd = fds[i];
        if (fd.m_charsetIndex == 0)
            fd.m_charsetIndex = fieldType::isWide(fd.type) ? mysql::CHARSET_UTF16LE : charsetIndex;
        fd.setSchemaCodePage(schemaCodePage);
        fd.m_nullbit = 0;
        fd.m_nullbytes = 0;
        if (fd.isNullable())
        {
            // Outside MySQL null mode the counter stands still, so nullable fields all get bit 0
            // and add nothing to the bitmap.
            fd.m_nullbit = static_cast<std::uint8_t>(nullfields);
            if (isMysqlNullMode())
                ++nullfields;
        }

        // The first not-null TIMESTAMP without a default gets the current
        // time at insert and update, as the server gives it.
        double d = fd.defaultValue();
        if (fd.type == ft_mytimestamp && !fd.isNullable() && (d == 0 || d == 1) && first)
        {
            fd.setDefaultValue(DFV_TIMESTAMP_DEFAULT);
            fd.setTimeStampOnUpdate(true);
            first = false;
        }

        if (isTimeType(fd.type))
        {
            if (isMariaTimeFormat())
                fd.options |= FIELD_OPTION_MARIADB;
            else
                fd.options &= static_cast<std::uint8_t>(~FIELD_OPTION_MARIADB);
            // DATETIME is left out when the server uses the old form, whose 8 bytes would
            // otherwise read as (8 - 5) * 2 = 6 digits.
            if (fd.type == ft_mytimestamp)
                deriveDecimals(fd, 4);
            else if (fd.type == ft_mytime)
                deriveDecimals(fd, 3);
            else if (!legacyTimeForm(0))
                deriveDecimals(fd, 5);
        }
        else if (fd.isBlob() && d != 0)
            fd.setDefaultValue("");

        // The first such field wins; an index recorded earlier is kept.
        if (m_onUpdateStampField == NO_FIELD && fd.isTimeStampOnUpdate())
            m_onUpdateStampField = static_cast<std::uint16_t>(i);

        if (m_validationMajor)
        {
            // Needs the decimals derived above, and must precede the position because the old
            // forms change the field's length.
            if (isTimeType(fd.type) && legacyTimeForm(fd.decimals))
            {
                fd.options |= FIELD_OPTION_LEGACY_TIME;
                fd.decimals = 0;
                fd.len = fd.type == ft_mytime ? 3 : fd.type == ft_mydatetime ? 8 : 4;
            }
            else
                fd.options &= static_cast<std::uint8_t>(~FIELD_OPTION_LEGACY_TIME);
        }

        // Positions leave out the null bitmap: fields of 4 and 10 bytes get 0 and 4.
        fd.pos = static_cast<std::uint16_t>(recordlen);
        fd.fixCharnum_bug();
        recordlen += fd.len;
    }

    m_nullfields = static_cast<std::uint8_t>(nullfields + extra);
    if (m_nullfields)
    {
        // Rounds up: 8 bits take one byte, 9 take two. The size is known only after the whole
        // count, hence another pass over the fields.
        m_nullbytes = static_cast<std::uint8_t>((m_nullfields + 7) / 8);
        for (int i = 0; i < nf; ++i)
            fds[i].m_nullbytes = m_nullbytes;
    }
    m_recordlen = static_cast<std::uint16_t>(recordlen + m_nullbytes);
    // With TABLEFLAG_VAR_LEN set, a nonzero stored length stays.
    if (fixedRecordLen == 0 || !(flags.all & TABLEFLAG_VAR_LEN))
        fixedRecordLen = m_recordlen;
}

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
