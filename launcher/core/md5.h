// MD5 (RFC 1321) of a string, as 32 lower-case hexadecimal digits.
// The member's folder is named by the digest of the user id.
//
//   char hex[33];
//   MD5_StringToHex("abc", hex);   // "900150983cd24fb0d6963f7d28e17f72"
#pragma once

#include <cstddef>
#include <cstdint>

void MD5_StringToHex(const char* pStr, char* pHex /* >= 33 bytes */);

// The digest of a counted buffer (digest byte 0 first).
void MD5_Digest(const void* pData, size_t nLen, uint8_t digest[16]);

// The digest of a counted buffer as 32 lower-case hexadecimal digits.
void MD5_BufferToHex(const void* pData, size_t nLen, char* pHex /* >= 33 bytes */);

// The digest of data given in parts (a file read a chunk at a time):
//   MD5Stream m; MD5_Begin(&m); MD5_Add(&m, p, n); ... MD5_EndHex(&m, hex);
struct MD5Stream {
    uint32_t state[4];
    uint64_t nBits;
    uint8_t  block[64];
    size_t   nFill;
};
void MD5_Begin(MD5Stream* pStream);
void MD5_Add(MD5Stream* pStream, const void* pData, size_t nLen);
void MD5_EndHex(MD5Stream* pStream, char* pHex /* >= 33 bytes */);
