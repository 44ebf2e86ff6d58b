/*
 * Decides from the environment whether Qt runs offscreen: an explicit platform choice wins, a
 * display means a screen, and otherwise offscreen is set.
 */
#include "app/headless.h"

#include <cstdlib>
#include <string_view>

namespace serwer {

namespace {

// An empty variable counts as unset.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool PrepareHeadlessPlatform() {
    if (IsSet("QT_QPA_PLATFORM")) {
        return std::string_view(std::getenv("QT_QPA_PLATFORM")) == "offscreen";
    }
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

}  // namespace serwer
