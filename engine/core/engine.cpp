#include "engine/core/engine.h"

namespace hvn {
namespace engine {

struct Engine::Impl {
    SessionId nextSession = 1;
};

Engine::Engine() : m_impl(new Impl) {}
Engine::~Engine() = default;

short Engine::call(SessionId, unsigned short, void*, void*, unsigned int*, void*,
                   unsigned short, char, const unsigned char*)
{
    return 41;
}

SessionId Engine::openSession() { return m_impl->nextSession++; }
void Engine::closeSession(SessionId) {}

}  // namespace engine
}  // namespace hvn
