#pragma once
// Statuses of the network layer, as the class library reacts to them: every
// one from 3103 to 3899 except 3802 makes it reconnect.

namespace hvn {
namespace engine {
namespace wire {

namespace netStatus {
enum : short {
    STATUS_AUTH_DENIED = -22,              // user name or password refused
    NET_BAD_SRB_FORMAT = 3021,             // a frame that breaks the layout
    ERROR_QV_HOSTNAME_NOT_FOUND = 3103,
    ERROR_QV_CONNECTION_FAILURE = 3106,
    ERROR_QV_NOT_CONNECTED = 3110,
    ERROR_QV_NET_TIMEOUT = 3800,
    ERROR_QV_NET_REMOTE_DISCONNECT = 3801,
    ERROR_QV_NET_TOO_BIGDATA = 3802,       // not reconnectable: sending again cannot help
    ERROR_QV_NET_OTHER = 3810,
};
}

}  // namespace wire
}  // namespace engine
}  // namespace hvn
