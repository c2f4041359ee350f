// The host side of the content-pack readers off Windows (the native build
// and its tests): "/" is the only separator the system knows.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cntunpack_host.h"
#include "log.h"

namespace {

// The refuse hook and its context, set by CNTUNPACK_SetRefuse and asked before every open, remove
// and move; null sends every call straight to the system.
CntHostRefuse g_pfnRefuse = nullptr;
void* g_pRefuseCtx = nullptr;

bool Refused(int nOp, const std::string& path)
{
    return g_pfnRefuse != nullptr && g_pfnRefuse(g_pRefuseCtx, nOp, path.c_str()) != 0;
}

}  // namespace

void CNTUNPACK_SetRefuse(CntHostRefuse pfn, void* pCtx)
{
    g_pfnRefuse = pfn;
    g_pRefuseCtx = pCtx;
}

int CNTUNPACK_MakeFolders(const std::string& path, bool bLog)
{
    // The search starts at 1, so a leading "/" (the root) is never made, and the part after the
    // last "/" is never made either: "/a/b/c.txt" makes "/a", then "/a/b".
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string prefix = path.substr(0, pos);
        // A doubled separator ("a//b") gives a prefix ending in "/", which was already handled as
        // "a".
        if (prefix.back() == '/') continue;
        struct stat st;
        if (stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return 0;   // a file stands in the way
            continue;
        }
        // EEXIST, for a folder made by someone else between stat and mkdir, counts as success.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return 0;
        if (bLog) {
            std::string msg = "create directory[" + prefix + "]\n";
            LOG_Write(msg.c_str());
        }
    }
    return 1;
}

int CNTUNPACK_Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int CNTUNPACK_IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CNTUNPACK_Remove(const std::string& path)
{
    // A refused remove still reports 1 when nothing was at the path to begin with.
    if (Refused(eCNU_HOST_REMOVE, path)) return !CNTUNPACK_Exists(path);
    // A file that is already gone (ENOENT) counts as removed.
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

std::FILE* CNTUNPACK_OpenRead(const std::string& path)
{
    if (Refused(eCNU_HOST_OPEN, path)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

int CNTUNPACK_SyncFile(std::FILE* f)
{
    // fflush moves the stdio buffer to the descriptor and fsync moves it to the disk; both must
    // succeed.
    return std::fflush(f) == 0 && fsync(fileno(f)) == 0;
}

int CNTUNPACK_Replace(const std::string& from, const std::string& to)
{
    if (Refused(eCNU_HOST_MOVE, from)) return 0;
    // rename replaces an existing target in one step when both paths are on the same file system.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void CNTUNPACK_ListFiles(const std::string& folder, const char* pHead, const char* pTail,
                         std::vector<std::string>* pNames)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    // The folder must end in "/", since each name is appended to it directly.
    const size_t nHead = std::strlen(pHead), nTail = std::strlen(pTail);
    for (const dirent* e; (e = readdir(dir)) != nullptr; ) {
        const std::string name = e->d_name;
        // The length check comes first, so the tail comparison never starts before the name; "."
        // and ".." are dropped by the regular-file test.
        if (name.size() < nHead + nTail || name.compare(0, nHead, pHead) != 0 ||
            name.compare(name.size() - nTail, nTail, pTail) != 0)
            continue;
        struct stat st;
        if (stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) pNames->push_back(name);
    }
    closedir(dir);
}

void CNTUNPACK_DebugOut(const char* pText)
{
    std::fputs(pText, stderr);
}
