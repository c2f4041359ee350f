#include <windows.h>

#include "cmnassert.h"
#include "cmnfile.h"

int CMNFILE_Replace(const char* pFrom, const char* pTo, int bWriteThrough)
{
    CMN_ASSERT(pFrom != nullptr && pTo != nullptr);
    if (pFrom == nullptr || pTo == nullptr) return 0;
    const DWORD dwFlags = MOVEFILE_REPLACE_EXISTING | (bWriteThrough ? MOVEFILE_WRITE_THROUGH : 0);
    for (int nTry = 0;; nTry++) {
        if (MoveFileExA(pFrom, pTo, dwFlags)) return 1;
        const DWORD dwErr = GetLastError();
        const bool bHeld = dwErr == ERROR_SHARING_VIOLATION || dwErr == ERROR_ACCESS_DENIED ||
                           dwErr == ERROR_LOCK_VIOLATION;
        if (!bHeld || nTry >= 20) {
            SetLastError(dwErr);
            return 0;
        }
        Sleep(50);
    }
}
