/*
 * Serves program resources (strings, raw data, menu bars, accelerator tables) out of container
 * files held whole in memory, and works out the user interface language. ReadModule reads a file
 * and ParseContainer checks it once; later lookups trust the checked offsets. Loaded modules share
 * one list under g_mutex: the public functions take the lock, and the helpers that reach the list
 * expect it held. A null module handle stands for the program's own resources, read at first use.
 * Strings, data and resource handles point into the module itself, so they last only until its
 * last FreeLibrary.
 */
#include "platform/storage/resources.h"

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resource_format.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Read16 and Read32 depend on this as well, since they copy file bytes straight into integers.
static_assert(std::endian::native == std::endian::little, "string resources are used in place as UTF-16LE");

namespace {

namespace fmt = platform::resources::format;

// One directory entry. Either m_nTypeId is nonzero and m_typeName empty, or the id is 0 and the
// name is set. The address of an Entry is what FindResourceW hands out as its HRSRC.
struct Entry {
    uint32_t m_nTypeId { 0 };
    std::u16string m_typeName;
    uint32_t m_nId { 0 };
    uint32_t m_nOffset { 0 };
    uint32_t m_nSize { 0 };
};

// A loaded container. Its address is the HMODULE, which is why the list holds unique_ptrs: the
// list may grow or shift while the Module stays where it is.
struct Module {
    std::string m_path;
    std::string m_fileName;
    // Outstanding LoadLibraryW calls, starting at 1 for the load that created the module. Program
    // modules don't use it.
    int m_nCount { 1 };
    // Set for modules made by ProgramModule. LoadLibraryW and the search by name skip them, and
    // FreeLibrary leaves them loaded.
    bool m_bProgram { false };
    // Held as UTF-16 units so that string resources can be handed out in place, aligned.
    std::vector<char16_t> m_storage;
    // The exact file size, which the bounds checks use. m_storage is rounded up to whole units, so
    // a 17-byte file takes 9 units, 18 bytes.
    size_t m_nBytes { 0 };
    // Filled once by ParseContainer and not changed afterwards; resizing or reordering it would
    // invalidate every HRSRC already handed out.
    std::vector<Entry> m_entries;

    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(m_storage.data()); }
};

// Guards the module list and the counts. It is not recursive, so a function holding it must not
// call another one that locks it.
std::mutex g_mutex;
// Every live module, library or program; the program's modules are never unloaded.
std::vector<std::unique_ptr<Module>>& Modules()
{
    // Built at the first call, so the list is ready even if another file's static initialiser
    // loads a module.
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

// Copies instead of casting the pointer, so p needs no particular alignment; the caller makes sure
// that 4 bytes are there.
uint32_t Read32(const unsigned char* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

uint16_t Read16(const unsigned char* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

void LogRefusal(const std::string& path, const char* reason)
{
    OutputDebugStringW(FormatWideString(u"[platform] Resource module \"%S\" refused: %S\n", path.c_str(), reason).c_str());
}

// Steps over 16 length-prefixed strings and requires them to end exactly at the entry's size.
// Sixteen empty strings take 32 bytes; giving one of them 3 characters makes it 38. The entry must
// already be known to lie inside the file.
bool ValidStringBlock(const Module& module, const Entry& entry)
{
    const unsigned char* p = module.Bytes() + entry.m_nOffset;
    uint64_t pos = 0;
    for (uint32_t i = 0; i < fmt::STRINGS_PER_BLOCK; ++i) {
        if (pos + 2 > entry.m_nSize)
            return false;
        // May step past the end when a length is too large; the next round's check or the final
        // comparison then rejects the block before anything is read there.
        pos += 2 + 2ull * Read16(p + pos);
    }
    return pos == entry.m_nSize;
}

// A strict order by type id, type name and resource id. Named types come first, as their type id
// is 0. If neither of two entries is less than the other, they are the same resource.
bool EntryLess(const Entry& a, const Entry& b)
{
    if (a.m_nTypeId != b.m_nTypeId)
        return a.m_nTypeId < b.m_nTypeId;
    if (a.m_typeName != b.m_typeName)
        return a.m_typeName < b.m_typeName;
    return a.m_nId < b.m_nId;
}

// Checks the whole container; on success the entries are filled and sorted.
const char* ParseContainer(Module& module)
{
    const unsigned char* bytes = module.Bytes();
    const uint64_t size = module.m_nBytes;
    if (size < fmt::HEADER_SIZE)
        return "shorter than its header";
    if (std::memcmp(bytes, fmt::MAGIC, sizeof(fmt::MAGIC)) != 0)
        return "not a resource container";
    if (Read32(bytes + 8) != fmt::VERSION)
        return "unknown container version";
    const uint64_t count = Read32(bytes + 12);
    // Dividing avoids an overflowing product, and the header check above keeps the subtraction
    // from wrapping. A 100-byte file can hold at most (100 - 16) / 20 = 4 entries. This also
    // bounds the reserve below.
    if (count > (size - fmt::HEADER_SIZE) / fmt::ENTRY_SIZE)
        return "directory runs past the end of the file";
    const uint64_t dataStart = fmt::HEADER_SIZE + count * fmt::ENTRY_SIZE;

    // Collected locally, so a refused container leaves the module's own entries untouched.
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = bytes + fmt::HEADER_SIZE + i * fmt::ENTRY_SIZE;
        Entry entry;
        entry.m_nTypeId = Read32(e);
        const uint32_t nameOffset = Read32(e + 4);
        entry.m_nId = Read32(e + 8);
        entry.m_nOffset = Read32(e + 12);
        entry.m_nSize = Read32(e + 16);
        if (entry.m_nId > 0xFFFF)
            return "resource id out of range";
        // Exactly one of type id and name offset must be nonzero. Type 6 with offset 0 passes;
        // both zero or both set make the two tests equal and are refused.
        if ((entry.m_nTypeId == 0) == (nameOffset == 0) || entry.m_nTypeId > 0xFFFF)
            return "entry type is neither a number nor a name";
        // The sum is made in 64 bits because offset 0xFFFFFFFE plus size 4 would wrap to 2 in 32.
        // An empty resource may start right at the end of the file.
        if (entry.m_nOffset % 2 != 0 || entry.m_nOffset < dataStart
            || static_cast<uint64_t>(entry.m_nOffset) + entry.m_nSize > size)
            return "resource data outside the file";
        if (nameOffset != 0) {
            if (nameOffset % 2 != 0 || nameOffset < dataStart || static_cast<uint64_t>(nameOffset) + 2 > size)
                return "type name outside the file";
            const uint32_t length = Read16(bytes + nameOffset);
            if (length == 0 || length > fmt::MAX_TYPE_NAME || static_cast<uint64_t>(nameOffset) + 2 + 2ull * length > size)
                return "type name outside the file";
            for (uint32_t k = 0; k < length; ++k) {
                // The offset is even, so half of it is the unit holding the length and the
                // characters follow. With offset 40 the length is unit 20 and the first character
                // unit 21.
                char16_t c = module.m_storage[nameOffset / 2 + 1 + k];
                // Lower case has to be refused: FindResourceW upper-cases the type it is asked for
                // and compares exactly, so such a name could not be found.
                if (c < 0x21 || c > 0x7E || (c >= u'a' && c <= u'z'))
                    return "type name is not upper-case ASCII";
                entry.m_typeName.push_back(c);
            }
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), EntryLess);
    // Sorting puts equal entries side by side, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < entries.size(); ++i)
        if (!EntryLess(entries[i - 1], entries[i]))
            return "a resource occurs twice";
    // FindString walks a block without bounds checks and relies on each string block having passed
    // here.
    for (const Entry& entry : entries) {
        if (entry.m_nTypeId != RT_STRING_ID)
            continue;
        // The upper limit matches the largest string id: 0xFFFF falls into block (0xFFFF >> 4) + 1
        // = 4096.
        if (entry.m_nId < 1 || entry.m_nId > fmt::MAX_STRING_BLOCK)
            return "string block id out of range";
        if (!ValidStringBlock(module, entry))
            return "string block does not hold its 16 strings exactly";
    }
    module.m_entries = std::move(entries);
    return nullptr;
}

// Cuts at the last separator of either kind. A name ending in a separator gives an empty string.
std::string FileNameOf(const std::string& name)
{
    auto cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Reads and checks the file; null (with a log line for a file that exists) when refused.
std::unique_ptr<Module> ReadModule(const std::string& path, bool bLogMissing)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (bLogMissing)
            OutputDebugStringW(FormatWideString(u"[platform] Resource file \"%S\" not found\n", path.c_str()).c_str());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    struct stat st {};
    const char* reason = nullptr;
    auto module = std::make_unique<Module>();
    // Asks the open descriptor, not the path, so the size belongs to the very file that is read
    // below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        reason = "not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > fmt::MAX_FILE_SIZE)
        reason = "larger than any resource container";
    else {
        module->m_nBytes = static_cast<size_t>(st.st_size);
        // For an odd file size the last unit's spare byte stays zero.
        module->m_storage.assign((module->m_nBytes + 1) / 2, u'\0');
        size_t done = 0;
        while (done < module->m_nBytes) {
            // A read may return fewer bytes than asked for, hence the loop. If the file ends
            // early, done stays short and the file is refused.
            ssize_t n = ::read(fd, reinterpret_cast<char*>(module->m_storage.data()) + done, module->m_nBytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (done != module->m_nBytes)
            reason = "could not be read whole";
        else
            reason = ParseContainer(*module);
    }
    ::close(fd);
    if (reason) {
        LogRefusal(path, reason);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    module->m_path = path;
    module->m_fileName = FileNameOf(path);
    return module;
}

// Turns the caller's name into a file path. One starting with "/" is taken as it is; of the rest
// only the file name counts, so "\Windows\lang.dll" is looked for as lang.dll in the program
// folder. Empty means that no file name was left.
std::string ResolveModulePath(LPCWSTR pszFileName)
{
    std::string name = platform::Utf16ToUtf8(pszFileName);
    if (!name.empty() && name[0] == '/')
        return name;
    std::string file = FileNameOf(name);
    if (file.empty() || file == "." || file == "..")
        return {};
    return platform::device::ProgramDir() + "/" + file;
}

// Compares the handle with the live addresses and never dereferences it, so an unknown or already
// freed one can be passed in.
Module* FindLive(HMODULE hModule)
{
    for (auto& module : Modules())
        if (module.get() == hModule)
            return module.get();
    return nullptr;
}

// The program's resources for the current program folder; loaded on first use.
Module* ProgramModule()
{
    // Built anew at each call: if the program folder changes, the new folder gets its own module
    // and the earlier one stays loaded, with its pointers still valid.
    std::string path = platform::device::ProgramDir() + "/" + platform::resources::PROGRAM_RESOURCE_FILE;
    for (auto& module : Modules())
        if (module->m_bProgram && module->m_path == path)
            return module.get();
    std::unique_ptr<Module> module = ReadModule(path, true);
    // When the file is missing or refused, an empty module takes its place. The result is thus
    // never null, lookups simply find nothing, and the file isn't read again at each call.
    if (!module) {
        module = std::make_unique<Module>();
        module->m_path = path;
        module->m_fileName = platform::resources::PROGRAM_RESOURCE_FILE;
    }
    module->m_bProgram = true;
    Modules().push_back(std::move(module));
    return Modules().back().get();
}

// Null selects the program's module. An unknown handle gives null with ERROR_INVALID_HANDLE, which
// LoadStringW, LoadResource and SizeofResource replace with their own code.
Module* ModuleOrProgram(HMODULE hModule)
{
    if (!hModule)
        return ProgramModule();
    Module* module = FindLive(hModule);
    if (!module)
        SetLastError(ERROR_INVALID_HANDLE);
    return module;
}

// Accepts an integer passed in place of a pointer, or text such as "#123". On failure nId keeps
// its value, which FindResourceW needs for named types. Null would count as the integer 0, so
// callers reject it first.
bool ParseNumericName(LPCWSTR pszName, uint32_t& nId)
{
    if (IS_INTRESOURCE(pszName)) {
        nId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pszName));
        return true;
    }
    if (pszName[0] != u'#' || pszName[1] == 0)
        return false;
    uint32_t value = 0;
    for (const WCHAR* p = pszName + 1; *p; ++p) {
        // Stopping once the value exceeds 0xFFFF keeps the next step at 655359 or less, so it
        // can't overflow. "#65536" gets through the loop and is rejected after it.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return false;
        value = value * 10 + (*p - u'0');
    }
    if (value > 0xFFFF)
        return false;
    nId = value;
    return true;
}

// Type id and type name must both match: numeric lookups pass an empty name, named ones pass id 0.
// A request for type "#0" finds nothing, because ParseContainer refuses entries with neither.
const Entry* FindEntry(const Module& module, uint32_t nTypeId, const std::u16string& typeName, uint32_t nId)
{
    for (const Entry& entry : module.m_entries)
        if (entry.m_nTypeId == nTypeId && entry.m_typeName == typeName && entry.m_nId == nId)
            return &entry;
    return nullptr;
}

// Accepts the handle only if it is the address of an element of this module's entries, checked by
// range and by step before any use. A handle found in another module gives null.
const Entry* EntryOf(const Module& module, HRSRC hResInfo)
{
    if (module.m_entries.empty())
        return nullptr;
    auto p = reinterpret_cast<uintptr_t>(hResInfo);
    auto first = reinterpret_cast<uintptr_t>(module.m_entries.data());
    auto end = reinterpret_cast<uintptr_t>(module.m_entries.data() + module.m_entries.size());
    if (p < first || p >= end || (p - first) % sizeof(Entry) != 0)
        return nullptr;
    return reinterpret_cast<const Entry*>(hResInfo);
}

// The string's characters in place (nullptr when absent); nLength receives its length.
const WCHAR* FindString(const Module& module, UINT uID, uint32_t& nLength)
{
    if (uID > 0xFFFF)
        return nullptr;
    const Entry* entry = FindEntry(module, RT_STRING_ID, {}, fmt::StringBlockOf(uID));
    if (!entry)
        return nullptr;
    // Starts at the block's first length unit; each step skips one length and its characters.
    // String 35 is in block (35 >> 4) + 1 = 3 at index 35 & 15 = 3, so three strings are skipped.
    size_t unit = entry->m_nOffset / 2;
    for (uint32_t i = 0; i < fmt::StringIndexOf(uID); ++i)
        unit += 1 + module.m_storage[unit];
    nLength = module.m_storage[unit];
    // A slot of length 0 counts as absent, since a block has to fill all 16 places whether used or
    // not.
    return nLength ? &module.m_storage[unit + 1] : nullptr;
}

// The data of (type, id) in a live module; nullptr when absent.
const unsigned char* FindData(HMODULE hModule, WORD nTypeId, WORD nId, uint32_t& nSize)
{
    // Handles numeric types only, and sets nSize only on success. The pointer leads into the
    // module, so the caller keeps the lock while reading it.
    Module* module = ModuleOrProgram(hModule);
    if (!module)
        return nullptr;
    const Entry* entry = FindEntry(*module, nTypeId, {}, nId);
    if (!entry)
        return nullptr;
    nSize = entry->m_nSize;
    return module->Bytes() + entry->m_nOffset;
}

struct LocaleId {
    const char* m_pszName;
    LANGID m_nLangId;
};

// Language alone first gives its default region; language and territory the exact id.
constexpr LocaleId LOCALE_IDS[] = {
    { "af", 0x0436 }, { "ar", 0x0401 }, { "az", 0x042C }, { "be", 0x0423 }, { "bg", 0x0402 },
    { "ca", 0x0403 }, { "cs", 0x0405 }, { "da", 0x0406 }, { "de", 0x0407 }, { "el", 0x0408 },
    { "en", 0x0409 }, { "es", 0x0C0A }, { "et", 0x0425 }, { "eu", 0x042D }, { "fa", 0x0429 },
    { "fi", 0x040B }, { "fo", 0x0438 }, { "fr", 0x040C }, { "gl", 0x0456 }, { "he", 0x040D },
    { "hi", 0x0439 }, { "hr", 0x041A }, { "hu", 0x040E }, { "hy", 0x042B }, { "id", 0x0421 },
    { "is", 0x040F }, { "it", 0x0410 }, { "ja", 0x0411 }, { "ka", 0x0437 }, { "kk", 0x043F },
    { "ko", 0x0412 }, { "lt", 0x0427 }, { "lv", 0x0426 }, { "mk", 0x042F }, { "ms", 0x043E },
    { "nb", 0x0414 }, { "nl", 0x0413 }, { "nn", 0x0814 }, { "no", 0x0414 }, { "pl", 0x0415 },
    { "pt", 0x0416 }, { "ro", 0x0418 }, { "ru", 0x0419 }, { "sk", 0x041B }, { "sl", 0x0424 },
    { "sq", 0x041C }, { "sr", 0x0C1A }, { "sv", 0x041D }, { "sw", 0x0441 }, { "th", 0x041E },
    { "tr", 0x041F }, { "uk", 0x0422 }, { "ur", 0x0420 }, { "vi", 0x042A }, { "zh", 0x0804 },
    { "ar_AE", 0x3801 }, { "ar_BH", 0x3C01 }, { "ar_DZ", 0x1401 }, { "ar_EG", 0x0C01 }, { "ar_IQ", 0x0801 },
    { "ar_JO", 0x2C01 }, { "ar_KW", 0x3401 }, { "ar_LB", 0x3001 }, { "ar_LY", 0x1001 }, { "ar_MA", 0x1801 },
    { "ar_OM", 0x2001 }, { "ar_QA", 0x4001 }, { "ar_SA", 0x0401 }, { "ar_SY", 0x2801 }, { "ar_TN", 0x1C01 },
    { "ar_YE", 0x2401 }, { "de_AT", 0x0C07 }, { "de_CH", 0x0807 }, { "de_DE", 0x0407 }, { "de_LI", 0x1407 },
    { "de_LU", 0x1007 }, { "en_AU", 0x0C09 }, { "en_CA", 0x1009 }, { "en_GB", 0x0809 }, { "en_IE", 0x1809 },
    { "en_IN", 0x4009 }, { "en_NZ", 0x1409 }, { "en_SG", 0x4809 }, { "en_US", 0x0409 }, { "en_ZA", 0x1C09 },
    { "es_AR", 0x2C0A }, { "es_BO", 0x400A }, { "es_CL", 0x340A }, { "es_CO", 0x240A }, { "es_CR", 0x140A },
    { "es_DO", 0x1C0A }, { "es_EC", 0x300A }, { "es_ES", 0x0C0A }, { "es_GT", 0x100A }, { "es_HN", 0x480A },
    { "es_MX", 0x080A }, { "es_NI", 0x4C0A }, { "es_PA", 0x180A }, { "es_PE", 0x280A }, { "es_PR", 0x500A },
    { "es_PY", 0x3C0A }, { "es_SV", 0x440A }, { "es_US", 0x540A }, { "es_UY", 0x380A }, { "es_VE", 0x200A },
    { "fr_BE", 0x080C }, { "fr_CA", 0x0C0C }, { "fr_CH", 0x100C }, { "fr_FR", 0x040C }, { "fr_LU", 0x140C },
    { "fr_MC", 0x180C }, { "it_CH", 0x0810 }, { "it_IT", 0x0410 }, { "ms_BN", 0x083E }, { "ms_MY", 0x043E },
    { "nl_BE", 0x0813 }, { "nl_NL", 0x0413 }, { "pt_BR", 0x0416 }, { "pt_PT", 0x0816 }, { "sr_RS", 0x0C1A },
    { "sv_FI", 0x081D }, { "sv_SE", 0x041D }, { "zh_CN", 0x0804 }, { "zh_HK", 0x0C04 }, { "zh_MO", 0x1404 },
    { "zh_SG", 0x1004 }, { "zh_TW", 0x0404 },
};

// Compares exactly, so the name must come as the table spells it: lower-case language, "_",
// upper-case territory. 0 means unknown.
LANGID LookUpLocale(const std::string& name)
{
    for (const LocaleId& id : LOCALE_IDS)
        if (name == id.m_pszName)
            return id.m_nLangId;
    return 0;
}

} // namespace

// Returns the module already loaded from the same path with its count raised, or reads the file.
// Each successful call needs its own FreeLibrary.
HMODULE LoadLibraryW(LPCWSTR pszFileName)
{
    if (!pszFileName || !*pszFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = ResolveModulePath(pszFileName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    for (auto& module : Modules())
        if (!module->m_bProgram && module->m_path == path) {
            ++module->m_nCount;
            return module.get();
        }
    std::unique_ptr<Module> module = ReadModule(path, false);
    if (!module)
        return nullptr;
    Modules().push_back(std::move(module));
    return Modules().back().get();
}

BOOL FreeLibrary(HMODULE hModule)
{
    std::lock_guard lock(g_mutex);
    auto& modules = Modules();
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (it->get() != hModule)
            continue;
        if ((*it)->m_bProgram)
            return TRUE;
        // Erasing destroys the module's storage, and with it the strings, data and resource
        // handles taken from it. It also invalidates the iterator, so the function returns at
        // once.
        if (--(*it)->m_nCount == 0)
            modules.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Finds a loaded library by file name alone, ignoring any folder and respecting case; the earliest
// loaded match wins. The count isn't raised, so the handle must not be paired with a FreeLibrary.
HMODULE GetModuleHandleW(LPCWSTR pszModuleName)
{
    std::lock_guard lock(g_mutex);
    if (!pszModuleName)
        return ProgramModule();
    std::string file = FileNameOf(platform::Utf16ToUtf8(pszModuleName));
    for (auto& module : Modules())
        if (!module->m_bProgram && module->m_fileName == file)
            return module.get();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

LONG_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR pBuffer, int cchBufferMax)
{
    std::lock_guard lock(g_mutex);
    Module* module = ModuleOrProgram(hInstance);
    uint32_t length = 0;
    const WCHAR* text = module ? FindString(*module, uID, length) : nullptr;
    if (!text)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    // Size 0 asks for the text in place: its address is returned and, given a buffer, also stored
    // there as a pointer. The text has no terminator; its length is the unit just before it.
    if (cchBufferMax == 0) {
        if (pBuffer)
            *reinterpret_cast<const WCHAR**>(pBuffer) = text;
        return reinterpret_cast<LONG_PTR>(text);
    }
    if (!pBuffer || cchBufferMax < 0)
        return 0;
    // Keeps one place for the terminator: a 10-character string in a buffer of 5 yields 4
    // characters and returns 4. A missing string yields an empty one and returns 0.
    size_t copied = text ? std::min<size_t>(length, static_cast<size_t>(cchBufferMax) - 1) : 0;
    if (copied)
        std::memcpy(pBuffer, text, copied * sizeof(WCHAR));
    pBuffer[copied] = 0;
    return static_cast<LONG_PTR>(copied);
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType)
{
    if (!pszName || !pszType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t id = 0;
    // Resource ids in a container are numbers, so a textual name can't match and is reported as
    // not found.
    if (!ParseNumericName(pszName, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    uint32_t typeId = 0;
    std::u16string typeName;
    if (!ParseNumericName(pszType, typeId)) {
        for (const WCHAR* p = pszType; *p; ++p)
            typeName.push_back(WideToUpper(*p));
    }
    std::lock_guard lock(g_mutex);
    Module* module = ModuleOrProgram(hModule);
    if (!module)
        return nullptr;
    const Entry* entry = FindEntry(*module, typeId, typeName, id);
    if (!entry) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(entry));
}

// Returns the data in place, without a copy. hModule must be the module the handle was found in.
// The bytes are shared by every caller, so writing through the pointer changes them for all.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard lock(g_mutex);
    Module* module = ModuleOrProgram(hModule);
    const Entry* entry = module ? EntryOf(*module, hResInfo) : nullptr;
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<unsigned char*>(module->Bytes() + entry->m_nOffset);
}

// Returns 0 for an empty resource too; only a failure sets the last error.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard lock(g_mutex);
    Module* module = ModuleOrProgram(hModule);
    const Entry* entry = module ? EntryOf(*module, hResInfo) : nullptr;
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return entry->m_nSize;
}

// LoadResource already returns the data's address, so nothing is left to do, and null stays null.
LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

// Tries the UI_LANGUAGE setting first, then the locale variables, then falls back to 0x0409.
LANGID GetUserDefaultUILanguage()
{
    if (auto value = platform::device::Setting("UI_LANGUAGE"); value && !value->empty()) {
        // A value such as "0x0407" is taken as the id itself. If it has stray characters, is zero
        // or exceeds 0xFFFF, it is dropped and the environment decides.
        if (value->size() > 2 && (*value)[0] == '0' && ((*value)[1] == 'x' || (*value)[1] == 'X')) {
            char* end = nullptr;
            unsigned long id = std::strtoul(value->c_str() + 2, &end, 16);
            if (end && *end == 0 && id > 0 && id <= 0xFFFF)
                return static_cast<LANGID>(id);
        } else if (LANGID id = platform::resources::LanguageIdFromLocale(value->c_str())) {
            return id;
        }
    }
    // The first variable that isn't empty settles it, even if its locale is unknown: LC_ALL=C
    // gives 0x0409 without a look at LANG.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* locale = std::getenv(variable);
        if (locale && *locale) {
            LANGID id = platform::resources::LanguageIdFromLocale(locale);
            return id ? id : LANGID(0x0409);
        }
    }
    return 0x0409;
}

namespace platform::resources {

// Drops encoding and modifier, then tries language with territory, then language alone.
// "de_AT.UTF-8" becomes "de_AT" and gives 0x0C07; "de_XX" falls back to "de", 0x0407. Null, "C",
// "POSIX" and unknown languages give 0.
LANGID LanguageIdFromLocale(const char* pszLocale)
{
    if (!pszLocale)
        return 0;
    std::string name(pszLocale);
    name = name.substr(0, name.find_first_of(".@"));
    std::string language = name.substr(0, name.find_first_of("_-"));
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (language.empty() || language == "c" || language == "posix")
        return 0;
    // Needs at least one character after the separator, so "de_" goes straight to the language.
    // Everything after it counts as territory: "zh_Hant_TW" looks up "zh_HANT_TW", finds nothing
    // and ends at "zh".
    if (name.size() > language.size() + 1) {
        std::string territory = name.substr(language.size() + 1);
        for (char& c : territory)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (LANGID id = LookUpLocale(language + "_" + territory))
            return id;
    }
    return LookUpLocale(language);
}

// Reads a u16 count followed by two u16 fields per button. On failure the list is left empty; a
// count of 0 succeeds with no buttons.
bool ReadMenuBar(HMODULE hModule, WORD nId, std::vector<MenuBarButton>& buttons)
{
    buttons.clear();
    std::lock_guard lock(g_mutex);
    uint32_t size = 0;
    const unsigned char* data = FindData(hModule, RT_MENU_ID, nId, size);
    if (!data || size < 2)
        return false;
    uint32_t count = Read16(data);
    // The size must fit the count exactly, 10 bytes for two buttons, which keeps the reads below
    // inside the resource.
    if (size != 2 + 4ull * count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        buttons.push_back({ Read16(data + 2 + 4 * i), Read16(data + 4 + 4 * i) });
    return true;
}

// Reads 8-byte entries, of which the last two bytes are ignored. The lock is held throughout
// because the data lies in the module's storage.
bool ReadAcceleratorTable(HMODULE hModule, WORD nId, std::vector<Accelerator>& entries)
{
    entries.clear();
    std::lock_guard lock(g_mutex);
    uint32_t size = 0;
    const unsigned char* data = FindData(hModule, RT_ACCELERATOR_ID, nId, size);
    if (!data || size == 0 || size % 8 != 0)
        return false;
    uint32_t count = size / 8;
    // Filled separately, so that a table refused halfway leaves the caller's list empty and not
    // partly filled.
    std::vector<Accelerator> read;
    for (uint32_t i = 0; i < count; ++i) {
        WORD flags = Read16(data + 8 * i);
        // The end flag must be on the last entry and on no earlier one, so the flag and the
        // resource size have to agree on the length.
        if (((flags & ACCELERATOR_LAST_ENTRY) != 0) != (i + 1 == count))
            return false;
        read.push_back({ static_cast<BYTE>(flags & 0x7F), Read16(data + 8 * i + 2), Read16(data + 8 * i + 4) });
    }
    entries = std::move(read);
    return true;
}

} // namespace platform::resources

namespace platform::testing {

// Counts each library once, however often it was loaded, and leaves out the program's modules.
int LoadedModuleCount()
{
    std::lock_guard lock(g_mutex);
    int count = 0;
    for (auto& module : Modules())
        if (!module->m_bProgram)
            ++count;
    return count;
}

} // namespace platform::testing
