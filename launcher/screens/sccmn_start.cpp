/*
 * Percent-decodes the catalogue reply record by record, hands the installed-version parsing and
 * the version comparison to the version-list code, and formats the command lines that start a game
 * and the music player. Nothing here calls the platform. The callers own every buffer they pass
 * in, except the block that UrlDecode returns, which the caller frees with std::free.
 */
#include "sccmn_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmnassert.h"
#include "cmnfile.h"
#include "log.h"
#include "verlist.h"

namespace {

// Size of each field buffer. A longer field is stepped over whole but only its first 2047
// characters are kept.
const int kFieldMax = 2048;

// The field that starts at p (up to the next "," or the end of the text):
// its length in the text, whatever of it fits copied into pField.
int NextField(const char* p, const char* pEnd, char* pField, int nSize, int* pnTextLen)
{
    const char* q = p;
    while (q < pEnd && *q != ',') q++;
    int n = static_cast<int>(q - p);
    // Leaves room for the terminator, so nSize must be at least 1. With nSize 2048 and a
    // 3000-character field, 2047 bytes are copied and *pnTextLen is 3000, so the caller still
    // skips the whole field.
    int nCopy = n < nSize - 1 ? n : nSize - 1;
    std::memcpy(pField, p, nCopy);
    pField[nCopy] = '\0';
    *pnTextLen = n;
    // The copied length differs from the text length only when the field was cut. The callers copy
    // by the first and advance by the second.
    return nCopy;
}

}  // namespace

char* UrlDecode(int* pnLen, const char* pBuf, int nLen)
{
    // Cleared first so that every failure return with a non-null pnLen leaves it at 0.
    if (pnLen != nullptr) *pnLen = 0;
    if (pBuf == nullptr || nLen < 1 || pnLen == nullptr) {
        LOG_Write("UrlDecode::err::pass00\n");
        return nullptr;
    }
    // A record cut short by the reply's end still gets its 24 separators.
    size_t nOut = static_cast<size_t>(nLen) + 1 + SCCMN_FIELDS_PER_RECORD;
    // Example: the reply "0,tiv1,x" (nLen 8) gets 33 bytes. The result is "0,", then "tiv1," and
    // "x,", then 22 empty fields of "," each, then the next record's empty first field ends the
    // loop: 31 characters in all.
    char* pOut = static_cast<char*>(std::calloc(nOut, 1));
    if (pOut == nullptr) return nullptr;
    size_t o = 0;
    const char* p = pBuf;
    const char* pEnd = pBuf + nLen;
    char field[kFieldMax];
    int nText = 0;
    // The first field is the status word. It is copied without decoding and followed by a comma.
    int n = NextField(p, pEnd, field, sizeof(field), &nText);
    CMN_ASSERT(n > 0);
    if (n == 0) {
        LOG_Write("UrlDecode::err::pass01\n");
        std::free(pOut);
        return nullptr;
    }
    std::memcpy(pOut + o, field, n);
    o += n;
    pOut[o++] = ',';
    p += nText;
    // Steps over the comma. At the reply's end there is none to step over.
    if (p < pEnd) p++;
    char decoded[kFieldMax];
    // The only way out is a record whose first field is empty or not "tiv". Past the reply's end
    // every field reads as empty, so each reply ends here.
    for (int nRecord = 0;; nRecord++) {
        char str[64];
        std::snprintf(str, sizeof(str), "count[%d]\n", nRecord);
        LOG_Write(str);
        for (int i = 0; i < SCCMN_FIELDS_PER_RECORD; i++) {
            n = p < pEnd ? NextField(p, pEnd, field, sizeof(field), &nText) : (field[0] = '\0', nText = 0, 0);
            CMN_ASSERT(nText < static_cast<int>(sizeof(field)));
            if (i == 0) {
                if (n == 0) {
                    LOG_Write("UrlDecode::nLen == 0,tiv記述がありません、中断します。\n");
                    *pnLen = static_cast<int>(std::strlen(pOut));
                    return pOut;
                }
                // A first field shorter than 3 characters cannot hold "tiv", so it ends decoding
                // just as an empty one does.
                if (n < 3 || std::memcmp(field, "tiv", 3) != 0) {
                    LOG_Write("UrlDecode::tiv記述がありません、中断します。\n");
                    *pnLen = static_cast<int>(std::strlen(pOut));
                    return pOut;
                }
            }
            // Decoding never lengthens a field, and the field came from the
            // reply, so the output keeps within the reply's size.
            int d = n > 0 ? CMNFILE_UrlDecode(decoded, sizeof(decoded), field, n, nullptr) : 0;
            // d is 0 for an empty field, so only its comma is written.
            std::memcpy(pOut + o, decoded, d);
            o += d;
            pOut[o++] = ',';
            p += nText;
            if (p < pEnd) p++;
        }
    }
}

int SCCMN_ParseFileVersions(LIST* pList, const char* pText, int nLen)
{
    return VERLIST_ParseFileVersions(pList, pText, nLen);
}

int SCCMN_CompareVersion(const char* pVersionFile, LIST* pLstNowVersion, const char* pBuf, int nFileSize,
                         const char* pAppPath)
{
    CMN_ASSERT(LIST_GetCnt(pLstNowVersion) >= 0 && pBuf != NULL && nFileSize > 0 && pVersionFile != NULL);
    (void)pAppPath;
    // Missing input counts as no difference, so no update is offered.
    if (pLstNowVersion == nullptr || pBuf == nullptr || nFileSize <= 0) return 0;
    // The updater plans its work by the same judgement: what differs here is
    // what it fetches, and a line it cannot install makes it fail.
    std::vector<VerOffer> offers;
    VERLIST_Compare(pLstNowVersion, pBuf, nFileSize, &offers);
    // Only whether any offer was produced matters. The offers themselves are dropped.
    return offers.empty() ? 0 : 1;
}

int HANTIV_MakeStartCommand(char* pDst, int nSize, const char* pExePath, const char* pRomPath, int nSlotValue,
                            const char* pUserId, const char* pContentsId, const char* pUserPath)
{
    // Every failure returns 0. From the size check onward, a failure also leaves pDst empty.
    if (pDst == nullptr || nSize < 1 || pExePath == nullptr) return 0;
    int n;
    if (pRomPath != nullptr && pRomPath[0] != '\0') {
        n = std::snprintf(pDst, nSize, "\"%s\" \"%s\"", pExePath, pRomPath);
    } else {
        char strArgs[4 * kFieldMax + 64];
        // Example: exe "C:\g\a.exe", user "u1" and slot value 2 give the final command "qr.exe
        // C:\g\a.exe mode=start,userid=u1,".
        int a = nSlotValue == 2
                    ? std::snprintf(strArgs, sizeof(strArgs), "%s mode=start,userid=%s,", pExePath,
                                    pUserId != nullptr ? pUserId : "")
                    : std::snprintf(strArgs, sizeof(strArgs), "%s mode=start,userid=%s,productid=%s,save=%s,",
                                    pExePath, pUserId != nullptr ? pUserId : "",
                                    pContentsId != nullptr ? pContentsId : "", pUserPath != nullptr ? pUserPath : "");
        // Arguments that were cut short are refused rather than passed on truncated.
        if (a < 0 || a >= static_cast<int>(sizeof(strArgs))) {
            pDst[0] = '\0';
            return 0;
        }
        n = std::snprintf(pDst, nSize, "%s %s", "qr.exe", strArgs);
    }
    // snprintf returns the length it wanted, so n >= nSize means the command was cut.
    if (n < 0 || n >= nSize) {
        pDst[0] = '\0';
        return 0;
    }
    return 1;
}

int SCCMN_MakePlayerCommand(char* pDst, int nSize, const char* pAppPath, const char* pArchive, const char* pShot)
{
    if (pDst == nullptr || nSize < 1 || pAppPath == nullptr || pArchive == nullptr) return 0;
    // pAppPath must end in a backslash, because "player\" is appended to it directly. For example,
    // "C:\t\" gives "\"C:\t\player\chipplay.exe\" \"arc\" -d \"shot\"".
    int n = std::snprintf(pDst, nSize, "\"%splayer\\chipplay.exe\" \"%s\" -d \"%s\"", pAppPath, pArchive,
                          pShot != nullptr ? pShot : "");
    if (n < 0 || n >= nSize) {
        pDst[0] = '\0';
        return 0;
    }
    return 1;
}
