#include "unpackcrash.h"

#include <windows.h>

#include <cstdio>

#include "winprobe.h"

namespace {

// The file opened for reading without sharing writes or deletion, when it
// holds exactly these bytes; else INVALID_HANDLE_VALUE.
HANDLE HoldIfItHolds(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    std::string got(bytes.size() + 1, '\0');
    DWORD n = 0;
    if (ReadFile(h, &got[0], static_cast<DWORD>(got.size()), &n, nullptr) && got.substr(0, n) == bytes) return h;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}

// A command-line argument in quotes: backslashes before the closing quote
// are doubled, or the last one would escape it.
std::string Quoted(const std::string& arg)
{
    std::string tail;
    for (size_t i = arg.size(); i > 0 && arg[i - 1] == '\\'; i--) tail += '\\';
    return "\"" + arg + tail + "\"";
}

}  // namespace

bool UnpackCrash_EndHalfWay(const std::string& childExe, const std::string& key, const std::string& member,
                            const std::string& packFile, const std::string& held, const std::string& swapped,
                            const std::string& swappedBytes)
{
    HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hHeld == INVALID_HANDLE_VALUE) return false;
    HANDLE hChild = Probe_Start(childExe, Quoted(childExe) + " " + key + " " + Quoted(member) + " " + Quoted(packFile),
                                member);
    HANDLE hSwapped = INVALID_HANDLE_VALUE;
    // The update waits at the held file's move for about a second before it
    // gives up and takes its moves back: the swapped file is caught well
    // within that, and held from then on.
    for (DWORD start = GetTickCount(); hChild != nullptr && hSwapped == INVALID_HANDLE_VALUE &&
                                       GetTickCount() - start < 60000 && WaitForSingleObject(hChild, 0) == WAIT_TIMEOUT;
         Sleep(2)) {
        hSwapped = HoldIfItHolds(swapped, swappedBytes);
    }
    if (hChild != nullptr) {
        if (WaitForSingleObject(hChild, 0) == WAIT_OBJECT_0)
            std::fprintf(stderr, "unpackchild ended by itself with %d\n", Probe_WaitExit(hChild, 0));
        TerminateProcess(hChild, 9);
        Probe_WaitExit(hChild, 10000);
    } else {
        std::fprintf(stderr, "unpackchild did not start\n");
    }
    CloseHandle(hHeld);
    if (hSwapped == INVALID_HANDLE_VALUE) return false;
    CloseHandle(hSwapped);
    return true;
}
