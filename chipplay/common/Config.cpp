/*
 * Parses INI-like settings text into sections of entries and answers lookups by section, key and
 * name. Config owns its sections in a map by name. Each ConfigSection owns its entries in file
 * order, plus an index from key to their places, and each ConfigEntry holds its name=value pairs.
 * load() reads the whole file into one zero-terminated buffer, parse() walks it line by line, and
 * closeUpSections() then compacts the places that replacing lines left empty. Lookups go from
 * Config to the section, to the first entry of the key, to the value; ConfigToInt turns a value
 * into a number.
 */
#include "Config.h"

#include "File.h"
#include "ShiftJis.h"
#include "System.h"

#include <cstdint>
#include <memory>
#include <new>

namespace {

const char kSource[] = "common/Config.cpp";

// Reports a false expression with its line but does not return, so each use is followed by a null
// check of its own that does.
#define CONFIG_ASSERT(expr) \
    do { if (!(expr)) System::assertFailed(kSource, __LINE__, #expr); } while (0)

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Gives the value of c as a digit in bases up to 36. Any other byte gives 99, which is above every
// base used, so it ends a run of digits.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

int ConfigToInt(const std::string& text)
{
    // Leading spaces and the bytes tab through carriage return are skipped before the sign.
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int base = 10;
    // Hexadecimal is chosen only when a hex digit follows the 0x: for "0xg" the base stays 8, the
    // 0 reads as 0 and the x ends the number. Any other leading zero selects octal, so "010" is 8
    // and "09" is 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    bool overflow = false;
    // Clamping at 0xFFFFFFFF on every step keeps value * 16 + 15 far inside 64 bits, however many
    // digits follow.
    for (; DigitValue(*p) < base; p++) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(*p));
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    uint32_t result = static_cast<uint32_t>(value);
    // An overflow gives 0xFFFFFFFF whatever the sign, so "-99999999999" returns -1. Otherwise a
    // minus negates modulo 2^32: "-1" and "4294967295" both give -1, and "0x80000000" gives the
    // most negative int.
    if (overflow) result = 0xFFFFFFFFu;
    else if (negative) result = 0u - result;
    return static_cast<int32_t>(result);
}

ConfigEntry::ConfigEntry()
{
}

ConfigEntry::~ConfigEntry()
{
}

const std::string& ConfigEntry::getKey() const
{
    return mKey;
}

bool ConfigEntry::addValue(const std::string& name, const std::string& value)
{
    // The first name added becomes the key the section indexes the entry under, so a value must be
    // added before the entry goes to ConfigSection::addEntry.
    if (mKey.empty()) mKey = name;
    mValues.insert(std::make_pair(name, value));   // a name given twice keeps its first value
    return true;
}

int ConfigEntry::getInt(const std::string& name, int defaultValue) const
{
    auto it = mValues.find(name);
    return it == mValues.end() ? defaultValue : ConfigToInt(it->second);
}

std::string ConfigEntry::getString(const std::string& name, const std::string& defaultValue) const
{
    auto it = mValues.find(name);
    return it == mValues.end() ? defaultValue : it->second;
}

ConfigSection::ConfigSection(const std::string& name) : mName(name), mEmpty(0)
{
}

// Places emptied by destroyEntries hold null, which delete ignores.
ConfigSection::~ConfigSection()
{
    for (ConfigEntry* e : mEntries) delete e;
}

std::string ConfigSection::getName() const
{
    return mName;
}

ConfigEntry* ConfigSection::findEntry(const std::string& key) const
{
    auto it = mPlaces.find(key);
    // Gives null for a key missing from the index or with an empty list; otherwise the entry at
    // the key's front place, its earliest in file order.
    return it == mPlaces.end() || it->second.empty() ? nullptr : mEntries[it->second.front()];
}

int ConfigSection::getInt(const std::string& key, int defaultValue) const
{
    ConfigEntry* e = findEntry(key);
    // The entry is asked for the pair named like the key, which is its first pair: for
    // "size=4,unit=k", getInt("size") gives 4.
    return e ? e->getInt(key, defaultValue) : defaultValue;
}

std::string ConfigSection::getString(const std::string& key, const std::string& defaultValue) const
{
    ConfigEntry* e = findEntry(key);
    return e ? e->getString(key, defaultValue) : defaultValue;
}

bool ConfigSection::addEntry(ConfigEntry* _ent)
{
    CONFIG_ASSERT(_ent != NULL);
    if (_ent == nullptr) return false;
    mEntries.push_back(_ent);
    try {
        // The new place is the index just pushed, size() - 1, filed under the key the entry
        // already carries.
        mPlaces[_ent->getKey()].push_back(mEntries.size() - 1);
    } catch (...) {
        mEntries.pop_back();   // the caller still owns it
        throw;
    }
    return true;
}

bool ConfigSection::removeEntry(ConfigEntry* _ent)
{
    CONFIG_ASSERT(_ent != NULL);
    if (_ent == nullptr) return false;
    auto it = mPlaces.find(_ent->getKey());
    if (it == mPlaces.end() || it->second.empty()) return true;
    // Empties the first place filed under the entry's key, then compacts at once, so mEmpty is
    // zero again on return.
    mEntries[it->second.front()] = nullptr;
    mEmpty++;
    it->second.erase(it->second.begin());
    if (it->second.empty()) mPlaces.erase(it);
    closeUp();
    return true;
}

void ConfigSection::destroyEntries(const std::string& key)
{
    auto it = mPlaces.find(key);
    if (it == mPlaces.end()) return;
    for (size_t at : it->second) {
        delete mEntries[at];
        mEntries[at] = nullptr;
        mEmpty++;
    }
    // Erasing the key leaves no empty list, so findEntry gives null for it until an entry of that
    // key is added again.
    mPlaces.erase(it);
}

void ConfigSection::closeUp()
{
    // Nothing was emptied, so the index is still exact.
    if (mEmpty == 0) return;
    size_t to = 0;
    for (ConfigEntry* e : mEntries) {
        // Order is kept: entries [A, -, B] become [A, B], and the index is refilled with A at 0
        // and B at 1.
        if (e != nullptr) mEntries[to++] = e;
    }
    mEntries.resize(to);
    mEmpty = 0;
    // Every key left keeps its list, which is no shorter than before: the
    // places are written again without allocating.
    for (auto& key : mPlaces) key.second.clear();
    for (size_t at = 0; at < mEntries.size(); at++) mPlaces[mEntries[at]->getKey()].push_back(at);
}

Config::Config()
{
}

Config::~Config()
{
    // Each section deletes its own entries in its destructor.
    for (auto& s : mSections) delete s.second;
}

ConfigSection* Config::getSection(const std::string& name) const
{
    auto it = mSections.find(name);
    return it == mSections.end() ? nullptr : it->second;
}

int Config::getInt(const std::string& section, const std::string& key, int defaultValue) const
{
    ConfigSection* s = getSection(section);
    return s ? s->getInt(key, defaultValue) : defaultValue;
}

std::string Config::getString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const
{
    ConfigSection* s = getSection(section);
    return s ? s->getString(key, defaultValue) : defaultValue;
}

const std::vector<ConfigEntry*>* Config::getEntries(const std::string& section) const
{
    ConfigSection* s = getSection(section);
    return s ? &s->entries() : nullptr;
}

bool Config::addSection(ConfigSection* _section)
{
    CONFIG_ASSERT(_section != NULL);
    if (_section == nullptr) return false;
    mSections.insert(std::make_pair(_section->getName(), _section));
    return true;
}

bool Config::removeSection(ConfigSection* _section)
{
    CONFIG_ASSERT(_section != NULL);
    if (_section == nullptr) return false;
    mSections.erase(_section->getName());
    return true;
}

ConfigEntry* Config::addEntry(const std::string& sectionName, const std::string& name,
                              const std::string& value, bool replace)
{
    ConfigSection* section = getSection(sectionName);
    if (section == nullptr) {
        // A missing section is created here and handed to the map, which owns it from then on.
        section = new (std::nothrow) ConfigSection(sectionName);
        CONFIG_ASSERT(section != NULL);
        if (section == nullptr) return nullptr;
        addSection(section);
    }
    if (replace) {
        // Every earlier entry of the name is destroyed and the section compacted before the new
        // entry is appended, so it is the only entry of its key.
        section->destroyEntries(name);
        section->closeUp();
    }
    ConfigEntry* entry = new (std::nothrow) ConfigEntry();
    CONFIG_ASSERT(entry != NULL);
    if (entry == nullptr) return nullptr;
    entry->addValue(name, value);
    section->addEntry(entry);
    return entry;
}

bool Config::load(File* _file)
{
    CONFIG_ASSERT(_file != NULL);
    if (_file == nullptr) return false;

    _file->seek(0, File::SEEK_FROM_START);   // a zip member refuses; it stands at 0 anyway
    int size = _file->size();
    // A failed size query counts as an empty file, which parses to nothing and loads as success.
    if (size < 0) size = 0;
    if (size > MAX_TEXT_BYTES) return false;
    // Allocates one byte more than the size, for the terminating zero that parse() walks to.
    std::unique_ptr<char[]> buff(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    CONFIG_ASSERT(buff != NULL);
    if (buff == nullptr) return false;

    // Only the bytes actually read are text: a damaged zip member reads
    // short or negative, and the rest of the buffer was never written.
    int got = _file->read(buff.get(), size);
    if (got < 0) got = 0;
    buff[got] = '\0';

    bool parsed = false;
    try {
        parsed = parse(buff.get());
    } catch (const std::bad_alloc&) {
        // The text of an entry or its place in the index could not be
        // stored: as a failed creation of the entry.
        System::assertFailed(kSource, __LINE__, "entry != NULL");
    }
    // Runs even after a failed or throwing parse, because "!key=" lines already handled left empty
    // places that entries() would otherwise return as null.
    closeUpSections();
    // A file that read short fails the load, although what it held stays in the sections.
    return parsed && got == size;
}

void Config::closeUpSections()
{
    for (auto& s : mSections) s.second->closeUp();
}

bool Config::parse(const char* text)
{
    ConfigSection* current = nullptr;
    const char* p = text;
    for (int lineNo = 1;; lineNo++) {
        const char* line = p;
        const char* end = line;
        while (*end != '\0' && !IsBreak(*end)) end++;
        const char* next = end;
        if (IsBreak(*next)) {
            next++;
            if (IsBreak(*next)) next++;
        }

        // An empty line, or the end of the text, reads as '\0' and is skipped like a comment.
        char first = line < end ? *line : '\0';
        if (first == '\0' || first == ' ' || first == '\t' || first == ';' || first == '#') {
            // skipped
        } else if (first == '[' || (first == '!' && line + 1 < end && line[1] == '[')) {
            bool replace = first == '!';
            const char* nameStart = line + (replace ? 2 : 1);
            const char* close = nameStart;
            while (close < end && *close != ']') close++;
            // A header with no ']' stops parsing, and everything read before it stays in the
            // Config.
            if (close >= end) {
                System::error("[Config]セクションの定義に誤りがあります(line %d)\n", lineNo);
                return false;
            }
            std::string name(nameStart, close);
            ConfigSection* old = getSection(name);
            // A plain header goes back to the existing section, so a repeated header or a second
            // file adds to it.
            if (old != nullptr && !replace) {
                current = old;
            } else {
                if (old != nullptr) {
                    removeSection(old);
                    delete old;
                }
                current = new (std::nothrow) ConfigSection(name);
                CONFIG_ASSERT(current != NULL);
                if (current == nullptr) return false;
                addSection(current);
            }
        } else {
            // An entry needs a section to go to: the files always open with
            // a header, so a line before any is a damaged file.
            if (current == nullptr) {
                System::error("[Config]セクションの定義に誤りがあります(line %d)\n", lineNo);
                return false;
            }
            // Held by unique_ptr until the section takes it, so every error return below deletes
            // the half-built entry.
            std::unique_ptr<ConfigEntry> entry(new (std::nothrow) ConfigEntry());
            CONFIG_ASSERT(entry != NULL);
            if (entry == nullptr) return false;
            bool replace = first == '!';
            const char* q = line + (replace ? 1 : 0);
            // Each pass reads one name=value pair, and a comma outside quotes starts the next:
            // k="a,b",n=c gives k the value a,b and n the value c, with k as the entry's key.
            for (bool firstPair = true;; firstPair = false) {
                const char* eq = q;
                while (eq < end && *eq != '=') eq++;
                // The name is everything before the first '=', spaces included. A pair with no '='
                // is an error, so the trailing comma in "k=1," fails the line.
                if (eq >= end) {
                    System::error("[Config]エントリの値がありません(line %d)\n", lineNo);
                    return false;
                }
                std::string name(q, eq);
                std::string value;
                bool quoted = false;
                bool atComma = false;
                bool bad = false;
                q = eq + 1;
                while (q < end) {
                    unsigned char c = static_cast<unsigned char>(*q);
                    if (c == '"') {
                        quoted = !quoted;
                        q++;
                        continue;
                    }
                    if (c == '\\') {
                        if (++q >= end) { bad = true; break; }
                        // The escaped byte falls through to the lead-byte test, so an escaped lead
                        // byte still takes its trail byte with it.
                        c = static_cast<unsigned char>(*q);
                    } else if (c == ',' && !quoted) {
                        q++;
                        atComma = true;
                        break;
                    }
                    // The trail byte is copied unexamined, so a trail equal to backslash, quote or
                    // comma never acts as one. A lead byte that is the line's last byte is an
                    // error.
                    if (IsShiftJisLead(c)) {
                        if (q + 1 >= end) { bad = true; break; }
                        value += *q++;
                    }
                    value += *q++;
                }
                if (bad || quoted) {
                    System::error("[Config]エントリの値に誤りがあります(line %d)\n", lineNo);
                    return false;
                }
                // Only the first pair names the key, so only it replaces. This runs before the new
                // entry is added, so that entry is not among those destroyed.
                if (replace && firstPair) current->destroyEntries(name);
                entry->addValue(name, value);
                if (!atComma) break;
            }
            // addEntry either stores the pointer or undoes its push and throws. release() runs
            // only once the section owns it; on a throw the unique_ptr deletes the entry and
            // load()'s handler reports it.
            current->addEntry(entry.get());
            entry.release();
        }

        // The last line may end without a break.
        if (*end == '\0') break;
        p = next;
    }
    return true;
}
