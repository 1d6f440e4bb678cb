// Status texts and the exception thrown by the convenience layers.
#include "db/protocol/qorp/client/databaseUri.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"
#include "rtl/exception.h"
#include "rtl/mbstring.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

constexpr std::size_t TEXT_AREA_SIZE = 512;
// Also the bound that qorpErr uses when it writes to retbuf, so a buffer handed to it must hold
// 1024 bytes whatever its caller knows of the text.
constexpr std::size_t MESSAGE_SIZE = 1024;

// Gives the fixed text of a status, or null for a code without one; getErrorMessage then builds a
// general text from the number.
const char* statusText(int stat)
{
    switch (stat)
    {
    case -3: return "This table has not been opened yet";
    case -4: return "This table is still during a transaction.It cannot close";
    case -5: return "Does not have access rights of Updates or Deletes";
    case -6: return "Does not have access rights of Inserts";
    case -7: return "Does not have access rights of Reads";
    case -8: return "Memory was not able to be allocated";
    case -9: return "This field is used by the key,that  cannot be deleted";
    case -10: return "There are too many tables";
    case -11: return "Primarykey number is invalid";
    case -12: return "Parentkey number is invalid";
    case -13: return "Replicakey number is invalid";
    case -14: return "The field index is out of range";
    case -15: return "This item is deleted already";
    case -16: return "It is over the maximum of the table which can be opened";
    case -17: return "This database has not been opened yet";
    case -18: return "The specified table name is not found";
    case -19: return "The database version was different or it has damaged";
    case -20: return "Illegal duplicate field name";
    case -21: return "The table index is out of range";
    case -22: return "The user name or The password is invalid.";
    case -23: return "There are too many fields";
    case -24: return "The filter character string has an error";
    case -25: return "Field length is out of range";
    case -26: return "The specified key type cannot be used";
    case -27: return "If Note or a Lvar type is not the last of a record, it will not become";
    case -28: return "There is no definition of the origin to convert";
    case -29: return "A variable-length table needs to be specified";
    case -30: return "A Note Lvar or Varbinary type is required for the field of the last of a "
                     "variable-length table.";
    case -32: return "The owner name is too long";
    case -33: return "It cannot delete because of relationship";
    case -34: return "There is no space of the auto increment number";
    case -35: return "It is not opened table or invalid the record length definition";
    case -36: return "The field value is not right";
    case -37: return "The length of the variable-length record is over buffer size.";
    case -42: return "this field type is not supported.";
    case -45: return "Sql perse error.";
    case 5: return "Illegal duplicate key value";
    case 20: return "Client database engine cannot be loaded";
    case 25: return "Cannot create databse. Please check the database exists already.";
    case 46: return "Does not have access rights of changes\n"
                    "The table is opened read-only or its password is not right. ";
    case 80: return "Change of this record is conflicted with other user's";
    // The three lock codes share one text, so the message alone does not tell which of them
    // occurred.
    case 84:
    case 85:
    case 88: return "This record is locked already by other user";
    }
    return nullptr;
}

// The message is cut at the 1024-byte area of the original form.
[[noreturn]] void throwMessage(const std::string& text, short_qv stat)
{
    char msg[MESSAGE_SIZE];
    rtl::mbCopy(msg, text.c_str(), sizeof(msg), nsdatabase::execCodePage());
    throw rtl::exception() << rtl::errCode(stat) << rtl::errMessage(msg);
}

}  // namespace

char* nstable::getErrorMessage(int errorCode, char* buf, unsigned int size)
{
    // A size of 0 must stop here, since size - 1 is used as an index further down.
    if (!buf || size == 0)
        return buf;
    if (const char* text = statusText(errorCode))
    {
        rtl::mbCopy(buf, text, size, nsdatabase::execCodePage());
        // Ends the text inside the buffer even when the copy filled it to the last byte.
        buf[size - 1] = 0;
        return buf;
    }
    // A MySQL error travels as its own number plus MYSQL_ERROR_OFFSET, and the offset is taken off
    // again for display: MYSQL_ERROR_OFFSET + 1062 is shown as 1062 of mysql error codes. A code
    // equal to the offset is printed as it stands.
    const bool mysql = errorCode > MYSQL_ERROR_OFFSET;
    std::snprintf(buf, size,
                  "The error occurred by database operation. \nThe error code is %d%s.\n"
                  "Processing is stopped.",
                  mysql ? errorCode - MYSQL_ERROR_OFFSET : errorCode,
                  mysql ? " of mysql error codes" : "");
    return buf;
}

// Turns a status into a text in retbuf and returns the status, or 0 for those that are not treated
// as errors. A null retbuf is allowed when just the returned status is wanted.
short_qv nstable::qorpErr(void* /*hwnd*/, short_qv stat, const char* tableName, char* retbuf)
{
    // Not found and end of file are normal ends of a read. For these and for success retbuf is not
    // written, so a caller that goes on to read it must have filled it beforehand.
    if (stat == STATUS_SUCCESS || stat == STATUS_NOT_FOUND_TI || stat == STATUS_EOF)
        return 0;
    // The text is built in its own area first because the table name has to go in front of it; the
    // joined message is then cut to 1024 bytes by snprintf.
    char text[TEXT_AREA_SIZE];
    getErrorMessage(stat, text, sizeof(text));
    // There is no message box here: the window handle is ignored.
    if (retbuf)
    {
        // A table's URI may carry its password: never into a text.
        if (tableName && *tableName)
            std::snprintf(retbuf, MESSAGE_SIZE, "table_name:%s \n%s", uriForDisplay(tableName).c_str(), text);
        else
            std::snprintf(retbuf, MESSAGE_SIZE, "%s", text);
    }
    return stat;
}

// Throws whatever the status is. With the caption open and status -18 the message is open, a line
// break, and the text about the table name that was not found; a null caption counts as empty.
void nstable::throwError(const char* caption, short_qv stat)
{
    // Zero-filled because qorpErr leaves the area alone for a status it maps to 0, and the area is
    // joined into the message in any case.
    char text[MESSAGE_SIZE] = {};
    qorpErr(nullptr, stat, nullptr, text);
    throwMessage(std::string(caption ? caption : "") + "\n" + text + "\n", stat);
}

void nstable::throwError(const char* caption, nstable* tb)
{
    // The status is read before anything else is done, and a null table counts as status 0, so
    // that only the bracketed caption is left in the message.
    const short_qv stat = tb ? tb->stat() : 0;
    char text[MESSAGE_SIZE] = {};
    // The URI goes in as the table name; qorpErr passes it through uriForDisplay before it reaches
    // the text.
    qorpErr(nullptr, stat, tb ? tb->uri() : nullptr, text);
    throwMessage("[" + std::string(caption ? caption : "") + "]\n" + text + "\n", stat);
}

short_qv nsdatabase::qorpErr(void* hwnd, char* retbuf)
{
    // A database has no table to name, so a fixed word fills the place of the table name in the
    // message.
    return nstable::qorpErr(hwnd, m_stat, "Engin", retbuf);
}

char* nsdatabase::statMsg(char* retbuf)
{
    // The returned status is dropped because callers want the buffer back; it must hold 1024
    // bytes, as for qorpErr.
    qorpErr(nullptr, retbuf);
    return retbuf;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
