#pragma once
// The version the module reports and publishes as constants, and the call
// library it needs.
namespace hvn {
namespace php {
namespace version {

#define QV_VER_MAJOR_TEXT "3"
#define QV_VER_MINOR_TEXT "8"
#define QV_VER_RELEASE_TEXT "4"

constexpr const char* CPP_INTERFACE_VER_MAJOR = QV_VER_MAJOR_TEXT;
constexpr const char* CPP_INTERFACE_VER_MINOR = QV_VER_MINOR_TEXT;
constexpr const char* CPP_INTERFACE_VER_RELEASE = QV_VER_RELEASE_TEXT;
constexpr int QUORVELLA_VER_MAJOR = 3;
constexpr int QUORVELLA_VER_MINOR = 8;
constexpr int QUORVELLA_VER_RELEASE = 4;

constexpr const char* moduleVersion = QV_VER_MAJOR_TEXT "." QV_VER_MINOR_TEXT "." QV_VER_RELEASE_TEXT;
constexpr const char* requiredModule = "libqvcall_32_" QV_VER_MAJOR_TEXT "_" QV_VER_MINOR_TEXT ".so";

}  // namespace version
}  // namespace php
}  // namespace hvn
