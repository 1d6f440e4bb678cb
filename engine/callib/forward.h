#pragma once
// Sending one request to the server and storing its reply into the caller's
// buffers within the lengths the caller gave.

#include "engine/callib/connection.h"

namespace hvn {
namespace engine {
namespace callib {

/// Whether the data buffer of an operation carries request bytes (else it
/// is only room for the reply, and only its size travels).
bool sendsData(unsigned short op);

short forwardCall(Connection& c, unsigned short op, void* posblk, void* data, unsigned int* datalen,
                  void* keybuf, unsigned short keylen, char keynum, unsigned char* clientId);

}  // namespace callib
}  // namespace engine
}  // namespace hvn
