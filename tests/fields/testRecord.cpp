/*
 * Defines the release counter that testRecord shares, starting at zero.
 */
#include "fieldTestSupport.h"

int qvfields::testRecord::releases = 0;
