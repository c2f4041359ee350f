// A content-pack unpack in a process of its own, for the tests that end it
// half-way as a crash or a power loss would:
//   unpackchild <content id> <member's folder> <pack file>
// Exit code 0: unpacked; 1: not; 2: a wrong command line.
#include <cstdlib>
#include <cstring>

#include "cntunpack.h"
#include "contentslist.h"

int main(int argc, char** argv)
{
    if (argc != 4 || std::strlen(argv[1]) >= sizeof(ContIf::strContentsId)) return 2;
    g_pContIf = static_cast<ContIf*>(std::calloc(1, sizeof(ContIf)));
    if (g_pContIf == nullptr) return 1;
    g_nContCnt = 1;
    std::strcpy(g_pContIf[0].strContentsId, argv[1]);
    return THREADM_UnpackContents(argv[1], argv[2], argv[3], 0, 0) ? 0 : 1;
}
