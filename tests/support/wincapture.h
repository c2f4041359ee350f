// What the screen shows of another program's window, for end-to-end tests
// (Windows only): its pixels, kept as a PNG for a person to look at, and
// real mouse clicks.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What the screen shows of a rectangle, read in one blit. Reading it pixel
// by pixel (GetPixel of the screen) costs a round trip to the display each:
// seconds for a window's area on a busy machine, long enough for what the
// test watches to change or end meanwhile.
struct ScreenPixels {
    int w = 0, h = 0;
    std::vector<unsigned char> px;   // top-down BGR rows of w * 3 bytes, 4-aligned
    int stride = 0;
    explicit ScreenPixels(const RECT& onScreen);
    COLORREF at(int x, int y) const;   // CLR_INVALID outside
};

// A capture of a window's rectangle on the screen, written to
// <folder>/<name>.png (the folder is made when missing).
struct Capture : ScreenPixels {
    Capture(HWND hWnd, const std::string& folder, const std::string& name);
};

// A checksum of what the screen shows of a rectangle of the window's client
// area (x, y, width, height in client coordinates).
unsigned long ScreenChecksum(HWND hWnd, int x, int y, int width, int height);

// "#rrggbb"
std::string Hex(COLORREF c);
// A real click (or nClicks of them: 2 is a double-click) of the left button
// at a point of the screen; the pointer is left there.
void ClickAt(int x, int y, int nClicks = 1);
// The window's child of that class (and id, when not -1), or null.
HWND Child(HWND hMain, const char* cls, int id = -1);
