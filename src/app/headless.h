#pragma once
// Running as a service: on a machine without a display (no X11, no Wayland) the same program runs
// on Qt's offscreen platform, so the server, the timer, the housekeeping and the logs work with no
// screen at all.
namespace serwer {

// Chooses the offscreen platform when no display is available and no platform was asked for
// (QT_QPA_PLATFORM). Call before the QApplication exists. True when the program runs without a
// screen, so that nobody can answer a message box.
bool PrepareHeadlessPlatform();

}  // namespace serwer
