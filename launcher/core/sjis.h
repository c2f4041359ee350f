// Shift-JIS (code page 932) character stepping, independent of the host's
// locale: a lead byte always carries the byte after it.
//
//   for (const char* p = s; *p; p = SJIS_Next(p)) ...
#pragma once

// 1 when the byte opens a double-byte character in code page 932.
int SJIS_IsLead(unsigned char c);

// The next character after p (never past the terminator: a lead byte whose
// trail is the terminator counts as one byte).
inline const char* SJIS_Next(const char* p)
{
    if (*p == '\0') return p;
    if (SJIS_IsLead(static_cast<unsigned char>(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}
inline char* SJIS_Next(char* p)
{
    return const_cast<char*>(SJIS_Next(static_cast<const char*>(p)));
}

// A single-byte character as Windows compares file names: A-Z as a-z.
inline char SJIS_FoldLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first place where pNeedle stands in pHay as Windows compares file
// names: letters A-Z and a-z alike, every double-byte character byte for
// byte (its trail byte may look like a letter, and is none). Matches start
// on character boundaries only. Null when it does not stand there.
inline const char* SJIS_FindNoCase(const char* pHay, const char* pNeedle)
{
    if (pHay == nullptr || pNeedle == nullptr) return nullptr;
    for (const char* p = pHay;; p = SJIS_Next(p)) {
        const char* h = p;
        const char* n = pNeedle;
        while (*n != '\0') {
            const char* hNext = SJIS_Next(h);
            const char* nNext = SJIS_Next(n);
            if (hNext - h != nNext - n) break;
            if (nNext - n == 1 ? SJIS_FoldLetter(*h) != SJIS_FoldLetter(*n) : (h[0] != n[0] || h[1] != n[1])) break;
            h = hNext;
            n = nNext;
        }
        if (*n == '\0') return p;
        if (*p == '\0') return nullptr;
    }
}
