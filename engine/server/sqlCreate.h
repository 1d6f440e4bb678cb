#pragma once
// The one SQL statement the server takes (operation 14 with key number 4)
// and gives back (operations 15 and 98 with key number -1):
//
//   CREATE TABLE [IF NOT EXISTS] name ( column | key [, ...] ) [options] [;]
//   column:  name type [UNSIGNED] [NULL | NOT NULL] [DEFAULT literal]
//            [ON UPDATE CURRENT_TIMESTAMP] [AUTO_INCREMENT]
//            [PRIMARY KEY | UNIQUE [KEY]] [CHARACTER SET cs | CHARSET cs]
//            [COLLATE collation]            (attributes in any order)
//   key:     [CONSTRAINT [name]] PRIMARY KEY [name] (part, ...)
//            | UNIQUE [KEY | INDEX] [name] (part, ...)
//            | {KEY | INDEX} [name] (part, ...)
//   part:    column [(prefix length)] [ASC | DESC]
//   options: ENGINE [=] name | [DEFAULT] {CHARSET | CHARACTER SET} [=] cs
//            | [DEFAULT] COLLATE [=] collation   (commas between allowed)
//
// Types: TINYINT SMALLINT MEDIUMINT INT INTEGER BIGINT, FLOAT DOUBLE REAL,
// DECIMAL NUMERIC (p[,s]), CHAR VARCHAR BINARY VARBINARY (n), TINYTEXT TEXT
// MEDIUMTEXT LONGTEXT, TINYBLOB BLOB MEDIUMBLOB LONGBLOB, DATE, YEAR, TIME
// DATETIME TIMESTAMP [(fraction digits)], BIT(n), JSON, GEOMETRY.  Names
// are bare ([A-Za-z0-9_$]) or in backquotes; literals are numbers, quoted
// texts, NULL and CURRENT_TIMESTAMP.  Text is never handed to SQLite: it
// becomes a definition image, and tables are made from that.

#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
struct tabledef;
class fielddef;
}
}  // namespace protocol
}  // namespace db

namespace engine {
namespace server {

/// Status of a text that is not the statement above (MySQL's 1064 + 25000).
constexpr short SQL_PARSE_ERROR = 26064;

struct SqlCreateTable {
    std::string table;
    bool ifNotExists = false;
    std::vector<unsigned char> image;  // the table definition image
    std::string error;                 // what was wrong, for the log
};

/// Parses `n` bytes of `sql` (a terminating zero ends it early).  0, or
/// SQL_PARSE_ERROR with nothing in `out.image`.
short parseCreateTable(const char* sql, std::size_t n, SqlCreateTable& out);

/// The statement that makes the table of `def` (its arrays attached).
/// False when a field's type has no place in the statement.
bool createTableText(const db::protocol::qorp::tabledef& def, std::string& out);

/// Bytes of one character of a field's length or key prefix in the
/// statement (1 for types that count bytes).
unsigned textCharSize(const db::protocol::qorp::fielddef& f);

}  // namespace server
}  // namespace engine
}  // namespace hvn
