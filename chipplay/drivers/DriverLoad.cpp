/*
 * Implements the loading helpers the music drivers share: patch entries written into a memory
 * image, chunk tables built from "data" files, fixed song and voice slot arrays, and whole files
 * read to an address. Every size, offset and address taken from a configuration is checked in 64
 * bits against its destination before bytes move. Chunk and slot stores are capped in total, so a
 * damaged configuration is refused before its memory is allocated. The slot arrays need
 * readOptions, then allocate, then fill for each file, then load for each song request.
 */
#include "DriverLoad.h"

#include "System.h"
#include "Trace.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Gives a hexadecimal digit's value, or -1 for any other byte.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void DriverApplyPatch(uint8_t* dest, uint32_t size, uint32_t addr, const std::string& type,
                      const std::string& data, const char* tag)
{
    if (type == "binary") {
        // Two digits make one byte: "A1ff" writes 0xA1 and 0xFF. An odd digit count or a non-hex
        // byte is reported once and stops, keeping the bytes already written; writing also stops
        // at size.
        for (size_t at = 0; addr < size && at < data.size(); at += 2) {
            const int hi = HexDigit(data[at]);
            const int lo = at + 1 < data.size() ? HexDigit(data[at + 1]) : -1;
            if (hi < 0 || lo < 0) {
                System::error("%s16進数として無効な文字が指定されました\n", tag);
                break;
            }
            dest[addr++] = (uint8_t)(hi * 16 + lo);
        }
    } else if (type == "string") {
        // The index runs to data.size() inclusive, so the c_str() terminator is written too: "ab"
        // writes three bytes.
        for (size_t at = 0; addr < size && at <= data.size(); at++) dest[addr++] = (uint8_t)data.c_str()[at];
    } else {
        System::error("%s不明なpatchのtypeです(%s)\n", tag, type.c_str());
    }
}

void DriverChunks::reset()
{
    for (std::vector<std::vector<uint8_t>>& t : table) {
        // clear() then resize() frees every chunk's buffer, which keeps total at zero true.
        t.clear();
        t.resize(COUNT);
    }
    total = 0;
    refused = false;
}

void DriverChunks::load(int32_t t, File* file, int32_t n, int32_t offset, const std::string& name, const char* tag)
{
    if (refused) return;
    // A negative reported size counts as an empty file.
    const int64_t fileSize = file->size() > 0 ? file->size() : 0;
    if (n < 0 || n > MAX_NUMBER) {
        System::error("%sデータ番号が範囲外です(%s: %d)\n", tag, name.c_str(), (int)n);
        return;
    }
    if (offset < 0 || (int64_t)offset + fileSize > MAX_SIZE) {
        System::error("%sデータのオフセットかサイズが範囲外です(%s: offset %d, size %lld)\n", tag, name.c_str(),
                      (int)offset, (long long)fileSize);
        return;
    }
    // t must be below TABLES, as it indexes table directly.
    std::vector<std::vector<uint8_t>>& chunks = table[t];
    const std::vector<uint8_t>* old = (size_t)n < chunks.size() ? &chunks[n] : nullptr;
    // held is the capacity this chunk already counts in total; it is taken back out before the new
    // size is added.
    const int64_t held = old != nullptr ? (int64_t)old->capacity() : 0;
    int64_t end = (int64_t)offset + fileSize;
    // A chunk of 0x300 bytes and a file of 0x100 at offset 0x100 give end 0x200. Under
    // FILL_ENDS_WITH_FILE the chunk becomes 0x200 bytes; under FILL_ONLY_GROWS it stays 0x300.
    if (fill == FILL_ONLY_GROWS && old != nullptr && (int64_t)old->size() > end) end = (int64_t)old->size();
    if (total - held + end > MAX_TOTAL) {
        System::error("%s曲データ領域の確保に失敗しました\n", tag);
        // Later entries return at the top, so the tables keep what they held at this point.
        refused = true;
        return;
    }
    if ((size_t)n >= chunks.size()) chunks.resize((size_t)n + 1);
    std::vector<uint8_t>& chunk = chunks[n];
    // Allocated to its size, grown or cut alike: a chunk cut short keeps
    // no larger block behind it that the total would not see.
    if ((int64_t)chunk.size() != end || (int64_t)chunk.capacity() != end) {
        std::vector<uint8_t> resized;
        resized.reserve((size_t)end);
        resized.assign(chunk.begin(), chunk.begin() + (std::ptrdiff_t)(std::min)((int64_t)chunk.size(), end));
        resized.resize((size_t)end, 0);
        chunk.swap(resized);
    }
    // total counts the real capacity after the swap.
    total += (int64_t)chunk.capacity() - held;
    // Bytes between the old size and offset stay zero, and bytes past a short file keep their
    // earlier content or zero.
    DriverReadInto(file, chunk.data() + offset, fileSize);
}

void DriverSlots::readOptions(ConfigSection* section)
{
    // Each getInt takes the current field as its default, so options absent from the section keep
    // the driver's values.
    dataAddr = section->getInt("mdata_addr", dataAddr);
    dataSize = section->getInt("mdata_size", dataSize);
    fileSize = section->getInt("mfile_size", fileSize);
    count = section->getInt("mdata_num", count);
    voiceAddr = section->getInt("vdata_addr", voiceAddr);
    voiceSize = section->getInt("vdata_size", voiceSize);
    voiceFileSize = section->getInt("vfile_size", voiceFileSize);
}

bool DriverSlots::allocate()
{
    // Every slot also has its presence flag: the count is part of the bound,
    // or a huge count over files of size 0 would pass and fill as many flags.
    const int64_t songBytes = (int64_t)count * fileSize + (dataSize > 0 ? dataSize : 0) + count;
    const int64_t voiceBytes = (int64_t)count * voiceFileSize + (voiceSize > 0 ? voiceSize : 0) + count;
    if (count <= 0 || fileSize < 0 || voiceFileSize < 0 || songBytes > MAX_BYTES || voiceBytes > MAX_BYTES)
        return false;
    if (copy == COPY_FROM_START && (dataSize < 0 || voiceSize < 0)) return false;
    try {
        // The flag bytes are subtracted back out, since the flags get arrays of their own.
        song.assign((size_t)(songBytes - count), 0);
        voice.assign((size_t)(voiceBytes - count), 0);
        songPresent.assign((size_t)count, 0);
        voicePresent.assign((size_t)count, 0);
    } catch (const std::bad_alloc&) {
        // Every array is emptied, so hasSong and hasVoice answer false for every slot.
        song.clear();
        voice.clear();
        songPresent.clear();
        voicePresent.clear();
        return false;
    }
    return true;
}

void DriverSlots::fill(bool isVoice, File* file, int32_t n, const std::string& name, const char* tag)
{
    // A slot number is an index: below 0 is as wrong as past the end.
    if (n < 0 || n >= count) {
        System::error(isVoice ? "%s音色番号が大きすぎます(%s:%d(最大:%d))\n" : "%s曲番号が大きすぎます(%s:%d(最大:%d))\n",
                      tag, name.c_str(), (int)n, (int)count);
        return;
    }
    if (isVoice) {
        // The slot is marked present before reading, so a short or empty file still makes a
        // loadable slot, its missing bytes zero.
        voicePresent[n] = 1;
        DriverReadInto(file, voice.data() + (int64_t)n * voiceFileSize, voiceFileSize);
    } else {
        songPresent[n] = 1;
        DriverReadInto(file, song.data() + (int64_t)n * fileSize, fileSize);
    }
}

// Bounds are checked in 64 bits: a configuration or song entry may give
// negative or huge sizes, offsets and addresses, and those copy nothing.
// The slot arrays hold a copy length past the last slot, so the source
// never runs out.
bool DriverSlots::load(uint8_t number, uint8_t* memory, int64_t memorySize, int64_t songOffset, const char* tag)
{
    if (!hasSong(number)) return false;
    const int64_t offset = copy == COPY_FROM_OFFSET ? songOffset : 0;
    int64_t length = dataSize;
    // The copy is cut at the end of the slot: fileSize 0x1000, offset 0xC00 and dataSize 0x800
    // copy 0x400 bytes. An offset past fileSize makes the length negative, which is reported
    // below.
    if (copy == COPY_FROM_OFFSET && length >= 0 && offset >= 0 && offset + length > fileSize)
        length = fileSize - offset;
    if (length < 0 || offset < 0) {
        System::error("%s曲データのサイズかオフセットが不正です(#%02x: size %d, offset %d)\n", tag, number,
                      (int)dataSize, (int)offset);
    } else if (dataAddr < 0 || dataAddr >= memorySize) {
        System::error("%s曲データの転送先が範囲外です(0x%08x)\n", tag, (unsigned)dataAddr);
    } else {
        // The copy is cut at the end of memory: dataAddr 0xF000 with 0x2000 bytes into 0x10000
        // copies 0x1000.
        if (dataAddr + length > memorySize) length = memorySize - dataAddr;
        memcpy(memory + dataAddr, songSlot(number) + offset, (size_t)length);
        Trace("%sBGM #%02x Loaded\n", tag, number);
    }

    // The song slot was present, so the result is true even when a copy was refused and reported.
    if (!hasVoice(number)) return true;
    int64_t voiceLength = voiceSize;
    if (voiceLength < 0) {
        System::error("%s音色データのサイズが不正です(#%02x: size %d)\n", tag, number, (int)voiceSize);
    } else if (voiceAddr < 0 || voiceAddr >= memorySize) {
        System::error("%s音色データの転送先が範囲外です(0x%08x)\n", tag, (unsigned)voiceAddr);
    } else {
        if (voiceAddr + voiceLength > memorySize) voiceLength = memorySize - voiceAddr;
        memcpy(memory + voiceAddr, voiceSlot(number), (size_t)voiceLength);
    }
    return true;
}

void DriverReadAt(File* file, uint8_t* memory, int64_t memorySize, int32_t offset, const std::string& name,
                  const char* tag, const char* what)
{
    if (offset < 0 || offset >= memorySize) {
        System::error("%s%sのアドレスが範囲外です(%s: 0x%08x)\n", tag, what, name.c_str(), (unsigned)offset);
        return;
    }
    // A negative file size reads nothing, and a file past the end of memory is cut: 0x2000 bytes
    // at offset 0xF000 into 0x10000 read 0x1000.
    int64_t length = file->size() > 0 ? file->size() : 0;
    if (offset + length > memorySize) length = memorySize - offset;
    DriverReadInto(file, memory + offset, length);
}
