/*
 * Implements the platform-free text helpers declared in cmnfile.h: line, word and token readers,
 * byte searches, character-class tests, tail cutting, URL encoding and decoding, byte inversion,
 * text-block setup, EUC-JP conversion, path checks and a clamped integer parser. Each bounded copy
 * goes through cmn_CopyBounded, so a cut copy is always terminated and never ends in a lead byte.
 * Separator and tail searches walk Shift-JIS characters whole, through SJIS_Next or
 * cmn_ForEachChar, so a trail byte is never taken for a separator. The functions share no state
 * and may be called in any order.
 */
#include <climits>
#include <cstring>

#include "cmnassert.h"
#include "cmnfile.h"
#include "contentslist.h"
#include "sjis.h"

namespace {

// Copies n source bytes, cut to what fits with the terminator; a cut never
// leaves the lead byte of a double-byte character at the end.
void cmn_CopyBounded(char* pDst, int nDstSize, const char* pSrc, int n)
{
    // nDstSize below 1 leaves no room even for the terminator, so nothing is written. Example:
    // nDstSize 4 with "ab" plus one double-byte character (n 4) gives nCopy 3; the walk stops at
    // 2, because the character at 2 would end at 4, so pDst is "ab".
    if (pDst == nullptr || nDstSize < 1) return;
    int nCopy = n < nDstSize - 1 ? n : nDstSize - 1;
    if (nCopy < n) {
        int i = 0;
        while (i < nCopy) {
            // A lead byte that is the last of the n bytes counts as one byte, so a stray lead byte
            // at the end of the source can still be copied.
            int w = SJIS_IsLead(static_cast<unsigned char>(pSrc[i])) && i + 1 < n ? 2 : 1;
            if (i + w > nCopy) break;
            i += w;
        }
        nCopy = i;
    }
    // memmove rather than memcpy, so pDst may overlap pSrc.
    std::memmove(pDst, pSrc, nCopy);
    pDst[nCopy] = '\0';
}

bool cmn_IsHex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only meaningful after cmn_IsHex has accepted c; any other byte falls through to the uppercase
// formula.
int cmn_HexVal(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Walks the characters of s (up to nLimit bytes) and reports where each
// starts; used to tell a real separator from the trail byte of a character.
template <class F>
void cmn_ForEachChar(const char* s, int nLimit, F f)
{
    int i = 0;
    while (i < nLimit && s[i] != '\0') {
        // A lead byte followed by the terminator or by the limit counts as a single byte, so the
        // walk never reads past either.
        int w = SJIS_IsLead(static_cast<unsigned char>(s[i])) && i + 1 < nLimit && s[i + 1] != '\0' ? 2 : 1;
        f(i, w);
        i += w;
    }
}

}  // namespace

int CMNFILE_GetLineCRLF(char* pDst, int nDstSize, const char* pSrc)
{
    CMN_ASSERT(pDst != nullptr && pSrc != nullptr);
    if (pDst == nullptr || pSrc == nullptr || nDstSize < 1) return -1;
    int n = 0;
    while (pSrc[n] != '\0' && !(pSrc[n] == '\r' && pSrc[n + 1] == '\n')) n++;
    cmn_CopyBounded(pDst, nDstSize, pSrc, n);
    // With no CR LF left, the rest of the text is still copied but -1 is returned, so a caller can
    // tell a last unterminated line from a complete one.
    return pSrc[n] == '\0' ? -1 : n;
}

int CMNFILE_GetLineLF(char* pDst, int nDstSize, const char* pSrc)
{
    CMN_ASSERT(pDst != nullptr && pSrc != nullptr);
    if (pDst == nullptr || pSrc == nullptr || nDstSize < 1) return -1;
    int n = 0;
    while (pSrc[n] != '\0' && pSrc[n] != '\n') n++;
    cmn_CopyBounded(pDst, nDstSize, pSrc, n);
    return pSrc[n] == '\0' ? -1 : n;
}

int CMNFILE_GetWord(char* pDst, int nDstSize, const char* pSrc)
{
    CMN_ASSERT(pDst != nullptr && pSrc != nullptr);
    if (pDst == nullptr || pSrc == nullptr || nDstSize < 1) return 0;
    int n = 0;
    while (pSrc[n] != '\0' && pSrc[n] != ' ' && !(pSrc[n] == '\r' && pSrc[n + 1] == '\n')) n++;
    cmn_CopyBounded(pDst, nDstSize, pSrc, n);
    return n;
}

int CMNFILE_GetToken(char* pDst, int nDstSize, const char* pSrc, const char* pSep, int nSepLen)
{
    CMN_ASSERT(nSepLen == 1 || nSepLen == 2);
    CMN_ASSERT(pDst != nullptr && pSrc != nullptr && pSep != nullptr);
    if (pDst == nullptr || pSrc == nullptr || pSep == nullptr || nDstSize < 1) return 0;
    if (nSepLen != 1 && nSepLen != 2) { pDst[0] = '\0'; return 0; }
    const char* p = pSrc;
    while (*p != '\0') {
        if (p[0] == '\r' && p[1] == '\n') break;
        const char* pNext = SJIS_Next(p);
        int w = static_cast<int>(pNext - p);
        // A separator matches only at a character start and only against a character of its own
        // width, so a two-byte separator matches a whole double-byte character and never straddles
        // two characters.
        if (w == nSepLen && std::memcmp(p, pSep, w) == 0) break;
        p = pNext;
    }
    int n = static_cast<int>(p - pSrc);
    cmn_CopyBounded(pDst, nDstSize, pSrc, n);
    return n;
}

// A byte search that knows nothing of Shift-JIS; it returns the first offset where the whole
// pattern matches, or -1.
int CMNFILE_Find(const void* pBuf, int nLen, const void* pPattern, int nPatLen)
{
    CMN_ASSERT(pBuf != nullptr && pPattern != nullptr);
    if (pBuf == nullptr || pPattern == nullptr || nPatLen < 1 || nLen < nPatLen) return -1;
    const unsigned char* b = static_cast<const unsigned char*>(pBuf);
    const unsigned char* pat = static_cast<const unsigned char*>(pPattern);
    for (int i = 0; i + nPatLen <= nLen; i++) {
        if (b[i] == pat[0] && std::memcmp(b + i, pat, nPatLen) == 0) return i;
    }
    return -1;
}

// Gives the offset of the first byte that differs from c, or -1 when every byte equals c or nLen
// is 0 or less.
int CMNFILE_SkipChar(const void* pBuf, int nLen, int c)
{
    CMN_ASSERT(pBuf != nullptr);
    if (pBuf == nullptr) return -1;
    const unsigned char* b = static_cast<const unsigned char*>(pBuf);
    for (int i = 0; i < nLen; i++) {
        if (b[i] != static_cast<unsigned char>(c)) return i;
    }
    return -1;
}

namespace {

template <class Pred>
int cmn_IsAll(const char* pStr, int nLen, Pred pred)
{
    CMN_ASSERT(pStr != nullptr && nLen > 0);
    if (pStr == nullptr || nLen <= 0) return 0;
    // The walk ends at the terminator; nLen is only required to be positive, so an empty string
    // with a positive nLen yields 1.
    for (const char* p = pStr; *p != '\0';) {
        const char* pNext = SJIS_Next(p);
        if (!pred(static_cast<unsigned char>(*p), static_cast<int>(pNext - p))) return 0;
        p = pNext;
    }
    return 1;
}

}  // namespace

int CMNFILE_IsAllAlnum(const char* pStr, int nLen)
{
    return cmn_IsAll(pStr, nLen, [](unsigned char c, int w) {
        return w == 1 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    });
}

int CMNFILE_IsAllDigit(const char* pStr, int nLen)
{
    return cmn_IsAll(pStr, nLen, [](unsigned char c, int w) { return w == 1 && c >= '0' && c <= '9'; });
}

int CMNFILE_IsAllDbcs(const char* pStr, int nLen)
{
    return cmn_IsAll(pStr, nLen, [](unsigned char, int w) { return w == 2; });
}

int CMNFILE_IsAllSbcs(const char* pStr, int nLen)
{
    return cmn_IsAll(pStr, nLen, [](unsigned char, int w) { return w == 1; });
}

int CMNFILE_CutTail(char* pStr, const char* pSep, int nSepLen)
{
    CMN_ASSERT(pStr != nullptr && pSep != nullptr);
    if (pStr == nullptr || pSep == nullptr || nSepLen < 1) return 0;
    CMN_ASSERT(static_cast<int>(std::strlen(pSep)) == nSepLen);
    int n = static_cast<int>(std::strlen(pStr));
    // The string is cut one byte at a time from its end while the search goes on, so a return of 0
    // leaves it shorter than nSepLen bytes (empty for a one-byte separator). Example: "a\b" with
    // "\" drops "b", then finds the backslash at n 2 and leaves "a".
    while (n > 0 && n >= nSepLen) {
        if (std::memcmp(pStr + n - nSepLen, pSep, nSepLen) == 0) {
            bool bFound = true;
            if (nSepLen == 1) {
                // A backslash that is the trail of a double-byte character is
                // no separator: find how the last character of the first n
                // bytes is made.
                int nLastWidth = 1;
                cmn_ForEachChar(pStr, n, [&](int i, int w) { if (i + w == n) nLastWidth = w; });
                bFound = nLastWidth == 1;
            }
            if (bFound) {
                std::memset(pStr + n - nSepLen, 0, nSepLen);
                return 1;
            }
        }
        // No separator at this position: the last byte goes and the test moves one byte to the
        // left.
        pStr[n - 1] = '\0';
        n--;
    }
    return 0;
}

int CMNFILE_PackedName(char* pDst, int nDstSize, const char* pPath, const char* pExt)
{
    CMN_ASSERT(pDst != nullptr && pPath != nullptr && pExt != nullptr);
    if (pDst == nullptr || pPath == nullptr || pExt == nullptr || nDstSize < 1) return 0;
    const char* pDot = nullptr;
    // pDot keeps the last dot after the last separator; a separator resets it, so a dot in a
    // folder name is ignored. Example: "data.v1\game" gives "data.v1\game.sbn", and "game.exe"
    // gives "game.sbn".
    for (const char* p = pPath; *p != '\0'; p = SJIS_Next(p)) {
        if (*p == '\\' || *p == '/') pDot = nullptr;
        else if (*p == '.') pDot = p;
    }
    size_t nStem = pDot != nullptr ? static_cast<size_t>(pDot - pPath) : std::strlen(pPath);
    size_t nExt = std::strlen(pExt);
    // The "+ 1" is the terminator, which memcpy below copies from pExt.
    if (nStem + nExt + 1 > static_cast<size_t>(nDstSize)) return 0;
    std::memmove(pDst, pPath, nStem);
    std::memcpy(pDst + nStem, pExt, nExt + 1);
    return 1;
}

int CMNFILE_CutTail2(char* pDst, int nDstSize, const char* pStr, const char* pSep, int nSepLen)
{
    CMN_ASSERT(pDst != nullptr && pStr != nullptr && pSep != nullptr);
    if (pDst == nullptr || pStr == nullptr || pSep == nullptr || nDstSize < 1 || nSepLen < 1) return 0;
    int nAfter = -1;
    int nLen = static_cast<int>(std::strlen(pStr));
    // nAfter is overwritten at every match, so it ends just past the last separator. Example:
    // "dir\sub\f.txt" with "\" copies "f.txt" and returns 1.
    cmn_ForEachChar(pStr, nLen, [&](int i, int w) {
        if (w == nSepLen && std::memcmp(pStr + i, pSep, w) == 0) nAfter = i + w;
    });
    if (nAfter < 0) return 0;
    cmn_CopyBounded(pDst, nDstSize, pStr + nAfter, nLen - nAfter);
    return 1;
}

int CMNFILE_GetTailBin(void* pDst, int nDstSize, const void* pBuf, int nLen, const char* pSep, int nSepLen)
{
    CMN_ASSERT(pDst != nullptr && pBuf != nullptr && pSep != nullptr);
    if (pDst == nullptr || pBuf == nullptr || pSep == nullptr || nLen < 1 || nSepLen < 1) return 0;
    const char* b = static_cast<const char*>(pBuf);
    // The search runs backward from the last position where a whole separator fits, so the last
    // occurrence wins; bytes are compared as raw binary, with no character walk.
    for (int i = nLen - nSepLen; i >= 0; i--) {
        if (std::memcmp(b + i, pSep, nSepLen) == 0) {
            int nTail = nLen - i - nSepLen;
            // The copy is binary and adds no terminator; a cut copy takes nDstSize bytes, and the
            // return is still the full tail length.
            std::memcpy(pDst, b + i + nSepLen, nTail < nDstSize ? nTail : (nDstSize > 0 ? nDstSize : 0));
            return nTail;
        }
    }
    return nSepLen == 1 ? -1 : 0;
}

int CMNFILE_UrlEncode(char* pDst, int nDstSize, const char* pSrc, int nSrcLen)
{
    if (pDst == nullptr || pSrc == nullptr || nDstSize < 1 || nSrcLen < 1) return 0;
    static const char hex[] = "0123456789ABCDEF";
    int o = 0, i = 0;
    pDst[0] = '\0';
    // Only '.', '_', '-' and blank stay as single bytes (a blank as '+'); every other byte,
    // letters and digits included, becomes %XX. Example: "a b" gives "%61+%62".
    for (; i < nSrcLen && pSrc[i] != '\0'; i++) {
        unsigned char c = static_cast<unsigned char>(pSrc[i]);
        bool bPlain = c == '.' || c == '_' || c == '-' || c == ' ';
        int w = bPlain ? 1 : 3;
        if (o + w >= nDstSize) break;   // the terminator always keeps its byte
        if (bPlain) {
            pDst[o++] = c == ' ' ? '+' : static_cast<char>(c);
        } else {
            pDst[o++] = '%';
            pDst[o++] = hex[c >> 4];
            pDst[o++] = hex[c & 15];
        }
        pDst[o] = '\0';
    }
    // Returns the number of source bytes consumed, which lets a caller resume after a cut.
    // Example: nDstSize 4 with "a b": "%61" fits (3 < 4), but '+' would need o 4, so the result is
    // 1.
    return i;
}

int CMNFILE_UrlDecode(char* pDst, int nDstSize, const char* pSrc, int nSrcLen, const char** ppEnd)
{
    if (pDst == nullptr || pSrc == nullptr || nDstSize < 1 || nSrcLen < 1) {
        if (ppEnd != nullptr) *ppEnd = pSrc;
        return 0;
    }
    int o = 0, i = 0;
    pDst[0] = '\0';
    // "o + 1 < nDstSize" keeps one byte for the terminator, which is rewritten after every output
    // byte.
    while (i < nSrcLen && pSrc[i] != '\0' && o + 1 < nDstSize) {
        char c = pSrc[i];
        if (c == '%') {
            // Exactly two hexadecimal digits, both inside the source.
            if (i + 2 >= nSrcLen) break;
            unsigned char h = static_cast<unsigned char>(pSrc[i + 1]);
            if (!cmn_IsHex(h)) break;
            unsigned char l = static_cast<unsigned char>(pSrc[i + 2]);
            if (!cmn_IsHex(l)) break;
            pDst[o++] = static_cast<char>(cmn_HexVal(h) * 16 + cmn_HexVal(l));
            i += 3;
        } else {
            pDst[o++] = c == '+' ? ' ' : c;
            i++;
        }
        pDst[o] = '\0';
    }
    if (ppEnd != nullptr) *ppEnd = pSrc + i;
    return o;
}

void CMNFILE_InvertBytes(void* pBuf, int nLen)
{
    unsigned char* p = static_cast<unsigned char*>(pBuf);
    if (p == nullptr) return;
    // Inverting twice restores the bytes, so the same call both scrambles and unscrambles.
    for (int i = 0; i < nLen; i++) p[i] = static_cast<unsigned char>(~p[i]);
}

CmnText CMNFILE_MakeText(char* pBlock, int nFileSize, int bInverted)
{
    CmnText t = { nullptr, 0 };
    if (pBlock == nullptr || nFileSize < 0) return t;
    if (bInverted) CMNFILE_InvertBytes(pBlock, nFileSize);
    // Writes at pBlock[nFileSize], so the block must hold nFileSize + 1 bytes. A size of 0 gives a
    // text that is only its terminator, while a null block or a negative size gives {null, 0}.
    pBlock[nFileSize] = '\0';
    t.pText = pBlock;
    t.nLen = nFileSize;
    return t;
}

char* EUCtoSJIS_Copy(const char* pSrc, char* pDst, int nDstSize)
{
    CMN_ASSERT(pSrc != nullptr && pDst != nullptr);
    if (pDst == nullptr || nDstSize < 1) return pDst;
    pDst[0] = '\0';
    if (pSrc == nullptr) return pDst;
    // The same character rules as the in-place conversion of the catalogue
    // reply (EUCtoSJIS_Char): a byte below 0xA1 is never swallowed as the
    // second byte of a broken character.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(pSrc);
    int o = 0;
    for (;;) {
        unsigned char out[2];
        int nOut = 0;
        int n = EUCtoSJIS_Char(s, out, &nOut);
        // The walk stops when EUCtoSJIS_Char returns 0, or before a character whose bytes would
        // leave no room for the terminator, so no character is ever written in half.
        if (n == 0 || o + nOut >= nDstSize) break;
        std::memcpy(pDst + o, out, nOut);
        o += nOut;
        s += n;
    }
    pDst[o] = '\0';
    return pDst;
}

int CMNFILE_IsSafeRelPath(const char* pPath)
{
    if (pPath == nullptr || pPath[0] == '\0') return 0;
    if (pPath[0] == '\\' || pPath[0] == '/') return 0;
    const char* pPart = pPath;
    // Steps over double-byte characters whole: a trail byte 0x5C is no separator.
    for (const char* p = pPath;; p = (*p == '\0') ? p : SJIS_Next(p)) {
        // A colon anywhere, whether drive letter or stream name, refuses the path.
        if (*p == ':') return 0;
        if (*p == '\\' || *p == '/' || *p == '\0') {
            size_t n = static_cast<size_t>(p - pPart);
            // "." and ".." parts climb out of the base folder, an empty
            // part is a doubled separator; Windows also drops trailing dots
            // and blanks, so "..." or ". ." would climb too.
            bool bDots = n > 0;
            // Examples: "a/../b" refuses its ".." part, "a//b" its empty part, and "a/" the empty
            // part after its trailing separator.
            for (const char* d = pPart; d < p; d++) if (*d != '.' && *d != ' ') bDots = false;
            if (n == 0 || bDots) return 0;
            if (*p == '\0') break;
            pPart = p + 1;
        }
    }
    return 1;
}

int CMNFILE_MayBeShortAlias(const char* pPart, size_t nLen, const char* pLongHead)
{
    if (pPart == nullptr || pLongHead == nullptr || std::strlen(pLongHead) < 2) return 0;
    size_t nBase = 0;
    while (nBase < nLen && pPart[nBase] != '.') nBase++;
    // Compares bytes, not characters. Example: "PULLAG~1.EXE" against "pullage.exe" has an 8-byte
    // base, a folded "PU" that matches "pu" and a '~' at 6.
    if (nBase < 3 || nBase > 8) return 0;
    for (int i = 0; i < 2; i++) {
        const char cLong = SJIS_FoldLetter(pLongHead[i]);
        const char c = SJIS_FoldLetter(pPart[i]);
        if (c != cLong && !(cLong == '~' && c == '_')) return 0;
    }
    bool bTilde = false;
    for (size_t i = 2; i < nBase && !bTilde; i++) bTilde = pPart[i] == '~';
    if (!bTilde) return 0;
    const char* pExt = std::strrchr(pLongHead, '.');
    // A long head without a dot accepts any extension, or none, once the base has passed.
    if (pExt == nullptr) return 1;
    // The alias's extension: the long one's first three characters.
    const size_t nExt = std::strlen(pExt + 1) < 3 ? std::strlen(pExt + 1) : 3;
    // The alias must have exactly one dot followed by nExt characters. Example: "EXE" against
    // "exe" gives 4 == 3 + 1, and the folded letters match, so the result is 1.
    if (nLen - nBase != nExt + 1) return 0;
    for (size_t i = 0; i < nExt; i++) {
        if (SJIS_FoldLetter(pPart[nBase + 1 + i]) != SJIS_FoldLetter(pExt[1 + i])) return 0;
    }
    return 1;
}

int CMNFILE_ToInt(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
    bool bNeg = false;
    if (*p == '+' || *p == '-') bNeg = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // v stops at INT_MAX + 1 so that negating it gives exactly INT_MIN. Example: "-2147483648"
        // gives INT_MIN, while "99999999999" stops at 2147483648 and becomes INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNeg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}
