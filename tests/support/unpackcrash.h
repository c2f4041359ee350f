// An update of a content pack ended half-way, as a crash or a power loss
// ends it, by a real unpack in a process of its own (the test program
// unpackchild, "unpackchild <content id> <member's folder> <pack file>"):
// a reader holds the installed file pHeld without sharing deletion, so the
// update stops at that file's move; once the file pSwapped (an entry before
// it) holds its new bytes, the test holds it too (no undo of the update's
// own can take it back) and ends the process there. Windows only.
#pragma once

#include <string>

// true when the update was ended with pSwapped swapped and pHeld not.
bool UnpackCrash_EndHalfWay(const std::string& childExe, const std::string& key, const std::string& member,
                            const std::string& packFile, const std::string& held, const std::string& swapped,
                            const std::string& swappedBytes);
