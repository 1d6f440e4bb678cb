#pragma once
// The forms in which a MySQL or MariaDB server stores TIME, DATETIME and
// TIMESTAMP values, by the server's kind and version.  The version records
// and the table definitions judge by this one rule.  Pure functions.
//
// The major version decides when it is known: MySQL stores the pre-5.6 forms
// below 5.6; MariaDB 5.x and 10.0 store them for values without fraction
// digits and their own 5.3 forms for values with fraction digits; later
// servers store the 5.6 forms.  With the major version unknown (0), the minor
// version alone decides, as definitions stored before the major version was
// recorded expect (MySQL: minor below 6; MariaDB: minor 5 or 0).

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

/// Whether a time value with `decimals` fraction digits is stored in the
/// pre-5.6 form.
bool isLegacyTimeForm(bool mariadb, int major, int minor, int decimals);

/// Whether values with fraction digits are stored in the MariaDB 5.3 forms.
bool isMariaTimeForm(bool mariadb, int major, int minor);

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
