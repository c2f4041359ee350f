#include <windows.h>

#include "cmnassert.h"
#include "cmnfile.h"

int CMNFILE_ClearReadOnly(const char* pPath)
{
    const DWORD dwAttr = GetFileAttributesA(pPath);
    if (dwAttr == INVALID_FILE_ATTRIBUTES || !(dwAttr & FILE_ATTRIBUTE_READONLY)) return 0;
    const DWORD dwNew = dwAttr & ~FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesA(pPath, dwNew != 0 ? dwNew : FILE_ATTRIBUTE_NORMAL) ? 1 : 0;
}

int CMNFILE_Replace(const char* pFrom, const char* pTo, int bWriteThrough)
{
    CMN_ASSERT(pFrom != nullptr && pTo != nullptr);
    if (pFrom == nullptr || pTo == nullptr) return 0;
    const DWORD dwFlags = MOVEFILE_REPLACE_EXISTING | (bWriteThrough ? MOVEFILE_WRITE_THROUGH : 0);
    for (int nTry = 0;; nTry++) {
        if (MoveFileExA(pFrom, pTo, dwFlags)) return 1;
        const DWORD dwErr = GetLastError();
        // Windows never replaces a read-only file: replacing it is what the
        // caller asked for, so the attribute goes (once) and the move is tried
        // again; a file held open still counts as held below.
        if (dwErr == ERROR_ACCESS_DENIED && nTry == 0 && CMNFILE_ClearReadOnly(pTo)) continue;
        const bool bHeld = dwErr == ERROR_SHARING_VIOLATION || dwErr == ERROR_ACCESS_DENIED ||
                           dwErr == ERROR_LOCK_VIOLATION;
        if (!bHeld || nTry >= 20) {
            SetLastError(dwErr);
            return 0;
        }
        Sleep(50);
    }
}
