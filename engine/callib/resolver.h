#pragma once
// The host-name resolver callback registered by the class library.  Asked
// for the host of every link the library opens.  Thread-safe.

#include <string>

#include "db/protocol/qorp/sharedLayout.h"

namespace hvn {
namespace engine {
namespace callib {

void setResolver(HANAME_RESOLVER_PTR resolver);

/// Replaces host and port by the resolver's answer when one is registered
/// and answers; `fresh` asks it for a new resolution.
void resolve(std::string& host, const std::string& portText, unsigned short& port, bool fresh);

}  // namespace callib
}  // namespace engine
}  // namespace hvn
