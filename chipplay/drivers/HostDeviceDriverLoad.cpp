// HostDeviceDriver: loading ([option], [file], [patch]) and the CPU.
#include "HostDeviceDriver.h"

#include "Archive.h"
#include "Bus.h"
#include "Config.h"
#include "File.h"
#include "System.h"
#include "VM.h"
#include "Z80.h"

#include <new>

// The order matters: options set the clock, the start address and the regions and empty the chunk
// tables before any file loads, and the patch goes over the code files it follows. The first stage
// that fails ends the load with its own message, and buildMachine never runs.
bool HostDeviceDriver::load(Config* config, Archive* archive)
{
    if (!loadOption(config, archive)) {
        System::error("%sオプションの設定に失敗しました\n", mTag);
        return false;
    }
    if (!loadFile(config, archive)) {
        System::error("%sファイルのロードに失敗しました\n", mTag);
        return false;
    }
    if (mProfile.patch != PATCH_NONE && !loadPatch(config, archive)) {
        System::error("%sパッチに失敗しました\n", mTag);
        return false;
    }
    return buildMachine();
}

bool HostDeviceDriver::buildCpu(const CpuHandlers& handlers)
{
    SYSTEM_CHECK(mProfile.source, mVM != NULL, false);
    mMemoryBus = new (std::nothrow) Bus(16, 16);
    mIoBus = new (std::nothrow) Bus(mProfile.portBits, mProfile.portBits);
    if (mMemoryBus == nullptr || mIoBus == nullptr) return false;
    // The Z80 sees all 64 KB directly as mMemory. Ports go through the handlers instead, so that
    // the machine and the host device can decode them.
    mMemoryBus->mapMemory(0, 0xFFFF, mMemory.data(), true);
    mIoBus->mapWrite(0, (uint32_t)mPorts.size() - 1, handlers.write, context());
    mIoBus->mapRead(0, (uint32_t)mPorts.size() - 1, handlers.read, context());

    mCpu = new (std::nothrow) Z80(mVM);
    if (mCpu == nullptr) return false;
    mCpu->setClock(mBaseClock);
    mCpu->setParam(Cpu::PARAM_MEMORY_BUS, (uintptr_t)mMemoryBus);
    mCpu->setParam(Cpu::PARAM_IO_BUS, (uintptr_t)mIoBus);
    // Register 6 takes mInitPc cut to 16 bits; the header names this the Z80's PC.
    mCpu->setRegister(6, (uint16_t)mInitPc);
    mCpu->setInterruptHandler(handlers.acknowledge, context());
    mVM->setCpu(mCpu);
    return true;
}

bool HostDeviceDriver::loadOption(Config* _config, Archive* _folder)
{
    SYSTEM_CHECK(mProfile.source, _config != NULL, false);
    SYSTEM_CHECK(mProfile.source, _folder != NULL, false);
    ConfigSection* section = _config->getSection("option");
    if (section == nullptr) {
        System::error("%soptionセクションが見つかりません\n", mTag);
        return false;
    }
    return readOptions(section);
}

bool HostDeviceDriver::readOptions(ConfigSection* section)
{
    // Each key defaults to the member's current value, so a missing key keeps what the constructor
    // or the machine set.
    mInitPc = section->getInt("init_pc", mInitPc);
    mBaseClock = section->getInt("baseclock", mBaseClock);
    static const char* const kAddr[REGIONS] = {"data_addr", "data2_addr", "data2_addr"};
    static const char* const kSize[REGIONS] = {"data_size", "data2_size", "data2_size"};
    // The third region has no keys of its own: it follows the second's.
    for (int32_t k = 0; k < REGIONS; k++) {
        mRegionAddr[k] = (uint32_t)section->getInt(kAddr[k], (int)mRegionAddr[k]);
        mRegionSize[k] = section->getInt(kSize[k], mRegionSize[k]);
    }
    mIntDelay = section->getInt("int_delay", mIntDelay);
    mSkipIdle = section->getInt("skip_idle", mSkipIdle);
    mDebugMem = section->getInt("debug_mem", mDebugMem);
    mVolumeFm = section->getInt("volume_fm", mVolumeFm);
    // The tables are emptied here, before loadFile fills them, so chunks from an earlier load
    // cannot stay behind.
    mChunks.reset();
    // A clock of 0 or below never runs the Z80 (every song silent, with no
    // word of why); one far past any Z80 is a damaged number. Both are a
    // configuration error.
    return mBaseClock >= MIN_BASE_CLOCK && mBaseClock <= MAX_BASE_CLOCK;
}

bool HostDeviceDriver::loadFile(Config* _config, Archive* _folder)
{
    SYSTEM_CHECK(mProfile.source, _config != NULL, false);
    SYSTEM_CHECK(mProfile.source, _folder != NULL, false);
    const bool found = DriverForEachFile(
        _config, _folder, mTag, mProfile.source,
        [&](ConfigEntry* ent, const std::string& name, const std::string& type, File* file) {
            loadFileEntry(ent, name, type, file);
        });
    // The section fails if DriverForEachFile reports false or if any chunk was refused. afterFiles
    // runs only when both of those checks pass.
    return found && !mChunks.refused && afterFiles();
}

void HostDeviceDriver::loadFileEntry(ConfigEntry* ent, const std::string& name, const std::string& type, File* file)
{
    static const char* const kTables[DriverChunks::TABLES] = {"data", "data2", "data3", "adpcm2"};
    // Only the first mProfile.tables names count, so "adpcm2" on a three-table machine falls
    // through to the invalid-type error below.
    for (int32_t t = 0; t < mProfile.tables; t++) {
        if (type == kTables[t]) {
            // The chunk number comes from "no" and the start within the file from "offset"; both
            // default to 0.
            mChunks.load(t, file, ent->getInt("no", 0), ent->getInt("offset", 0), name, mTag);
            return;
        }
    }
    if (type != "code") {
        System::error("%s無効なファイルタイプです(%s)\n", mTag, type.c_str());
        return;
    }
    // Bit 31 of "addr" picks the port array and the low 16 bits give the start address.
    const uint32_t addr = (uint32_t)ent->getInt("addr", 0);
    const bool toPorts = (addr & 0x80000000u) != 0;
    uint8_t* dest = toPorts ? mPorts.data() : mMemory.data();
    const int64_t destSize = toPorts ? (int64_t)mPorts.size() : (int64_t)MEMORY_SIZE;
    const int64_t address = addr & 0xFFFF;
    // A negative file size reads as nothing.
    int64_t length = file->size() > 0 ? file->size() : 0;
    // A file that would run past the end is cut short: a 0x2000-byte file at memory address 0xF000
    // keeps only 0x10000 - 0xF000 = 0x1000 bytes.
    if (address + length > destSize) length = destSize - address;
    DriverReadInto(file, dest + (address < destSize ? address : 0), length);
}

bool HostDeviceDriver::loadPatch(Config* _config, Archive* _folder)
{
    SYSTEM_CHECK(mProfile.source, _config != NULL, false);
    SYSTEM_CHECK(mProfile.source, _folder != NULL, false);
    ConfigSection* section = _config->getSection("patch");
    if (section == nullptr) {
        // On the X1 a missing section counts as success with nothing patched; on the PC-8801 it
        // fails the load.
        if (mProfile.patch == PATCH_OPTIONAL) return true;
        System::error("%spatchセクションが見つかりません\n", mTag);
        return false;
    }
    for (ConfigEntry* ent : section->entries()) {
        SYSTEM_CHECK(mProfile.source, ent != NULL, false);
        // An entry without keys patches memory, as binary data, at address 0.
        const std::string target = ent->getString("target", "memory");
        const std::string type = ent->getString("type", "binary");
        const std::string data = ent->getString("data", "");
        std::vector<uint8_t>* dest;
        if (target == "memory") {
            dest = &mMemory;
        } else if (target == "ioport") {
            dest = &mPorts;
        } else {
            System::error("%s不明なpatchのtargetです(%s)\n", mTag, target.c_str());
            // An unknown target skips only that entry; the section still succeeds.
            continue;
        }
        // The patch is applied to the whole target buffer, memory or ports, and DriverApplyPatch
        // is given that buffer's size.
        DriverApplyPatch(dest->data(), (uint32_t)dest->size(), (uint32_t)ent->getInt("addr", 0), type, data, mTag);
    }
    return true;
}
