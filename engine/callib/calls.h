#pragma once
// The work behind BTRCALLID: connection requests (operation 78) served in
// the library, every other request sent to the connection's server as one
// round trip.  Arguments as in BTRCALLID_PTR; clientId is never NULL here.

namespace hvn {
namespace engine {
namespace callib {

short callEntry(unsigned short op, void* posblk, void* data, unsigned int* datalen, void* keybuf,
                unsigned short keylen, char keynum, unsigned char* clientId);

}  // namespace callib
}  // namespace engine
}  // namespace hvn
