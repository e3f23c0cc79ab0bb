/*
 * Takes paths apart and rewrites them as text, without touching the disk. One scanner, findParts,
 * finds the offsets of drive, folder, name and extension, and the splitting functions copy those
 * ranges into a per-thread buffer, a caller's buffer or a new string. The other functions change
 * separators, normalize folders, test names, or reduce a name from outside to a single plain file
 * name. A function that returns its per-thread buffer overwrites it on its next such call in that
 * thread, so the text must be copied before then.
 */
#include "core/CorePath.h"

#include "core/CoreUnicode.h"

#include <cstring>
#include <strings.h>

namespace Core {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Where the parts of a path lie, as offsets into it.
struct PathParts {
    size_t driveEnd = 0;     // 0 or 2
    size_t folderEnd = 0;    // folder = [driveEnd, folderEnd)
    size_t nameEnd = 0;      // name = [folderEnd, nameEnd)
    size_t extensionStart = 0;
    size_t length = 0;       // extension = [extensionStart, length)
};

// "C:/a.b/kick.tar.gz" gives driveEnd 2, folderEnd 7, nameEnd and extensionStart 15 and length 18,
// so the name is "kick.tar" and the extension ".gz". A null path leaves every offset 0, which the
// copying functions turn into an empty text.
PathParts findParts(const char* path)
{
    PathParts parts;
    if (path == nullptr) {
        return parts;
    }
    size_t length = strlen(path);
    parts.length = length;
    if (length >= 2 && path[1] == ':') {
        parts.driveEnd = 2;
    }
    // The first ':' behind the drive ends the part searched for name and '.'; what follows it
    // belongs to the extension. "ab:c/d" has the name "ab" and the extension ":c/d".
    size_t searchedEnd = parts.driveEnd;
    while (searchedEnd < length && path[searchedEnd] != ':') {
        ++searchedEnd;
    }
    size_t dot = searchedEnd;
    bool hasDot = false;
    // Searches backwards for the last '.' and stops at a separator, so that a '.' in a folder name
    // is not taken. A name that begins with its only '.' is all extension: ".cfg" has an empty
    // name.
    for (size_t i = searchedEnd; i > parts.driveEnd; --i) {
        char c = path[i - 1];
        if (isSeparator(c)) {
            break;
        }
        if (c == '.') {
            dot = i - 1;
            hasDot = true;
            break;
        }
    }
    size_t nameStart = parts.driveEnd;
    for (size_t i = searchedEnd; i > parts.driveEnd; --i) {
        if (isSeparator(path[i - 1])) {
            nameStart = i;
            break;
        }
    }
    parts.folderEnd = nameStart;
    parts.nameEnd = hasDot ? dot : searchedEnd;
    parts.extensionStart = hasDot ? dot : searchedEnd;  // with no '.', the ':' part (empty at the end)
    return parts;
}

// Copies [begin, end) of text into out, cut to fit capacity before a character that does not fit whole; returns
// out.
char* copyRange(const char* text, size_t begin, size_t end, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return out;
    }
    size_t n = end > begin ? end - begin : 0;
    if (n > capacity - 1) {
        n = utf8CutLength(text + begin, n, capacity - 1);
    }
    if (n > 0) {
        memcpy(out, text + begin, n);
    }
    out[n] = '\0';
    return out;
}

// No part is longer than the whole path, so strlen(path) + 1 bytes hold any of them uncut. The
// functions that pass this on rely on the caller's buffer being that large; a null path needs one
// byte for the terminator.
size_t unboundedCapacity(const char* path)
{
    return path == nullptr ? 1 : strlen(path) + 1;
}

constexpr size_t kPartLimit = 255;  // longest part the static-buffer splitters return
// '.' is in the list, so removeForbiddenFileNameChars turns "kick.wav" into "kickwav".
constexpr char kForbidden[] = "^:*.\",/\\[];|=<>";

}  // namespace

const char* getPathBaseName(const char* path)
{
    thread_local char buffer[kPartLimit + 1];
    PathParts p = findParts(path);
    return copyRange(path, p.folderEnd, p.nameEnd, buffer, sizeof(buffer));
}

const char* getPathExtension(const char* path)
{
    thread_local char buffer[kPartLimit + 1];
    PathParts p = findParts(path);
    return copyRange(path, p.extensionStart, p.length, buffer, sizeof(buffer));
}

const char* getPathFolder(const char* path)
{
    // The drive followed by a folder part of up to 255 characters.
    thread_local char buffer[kPartLimit + 3];
    PathParts p = findParts(path);
    copyRange(path, 0, p.driveEnd, buffer, sizeof(buffer));
    // The folder is written at driveEnd, over the terminator of the drive, which joins the two; 2
    // + 255 + 1 bytes are the most they take.
    copyRange(path, p.driveEnd, p.folderEnd, buffer + p.driveEnd, kPartLimit + 1);
    return buffer;
}

void splitPath(const char* path, char* drive, char* folder, char* name, char* extension)
{
    size_t capacity = unboundedCapacity(path);
    PathParts p = findParts(path);
    if (drive != nullptr) {
        copyRange(path, 0, p.driveEnd, drive, capacity);
    }
    if (folder != nullptr) {
        copyRange(path, p.driveEnd, p.folderEnd, folder, capacity);
    }
    if (name != nullptr) {
        copyRange(path, p.folderEnd, p.nameEnd, name, capacity);
    }
    if (extension != nullptr) {
        copyRange(path, p.extensionStart, p.length, extension, capacity);
    }
}

char* copyPathFolder(const char* path, char* out)
{
    return copyPathFolder(path, out, unboundedCapacity(path));
}

char* copyPathFolder(const char* path, char* out, size_t capacity)
{
    PathParts p = findParts(path);
    return copyRange(path, 0, p.folderEnd, out, capacity);
}

char* copyPathBaseName(const char* path, char* out)
{
    return copyPathBaseName(path, out, unboundedCapacity(path));
}

char* copyPathBaseName(const char* path, char* out, size_t capacity)
{
    PathParts p = findParts(path);
    return copyRange(path, p.folderEnd, p.nameEnd, out, capacity);
}

char* copyPathExtension(const char* path, char* out)
{
    return copyPathExtension(path, out, unboundedCapacity(path));
}

char* copyPathExtension(const char* path, char* out, size_t capacity)
{
    PathParts p = findParts(path);
    return copyRange(path, p.extensionStart, p.length, out, capacity);
}

std::string getPathFolderString(const char* path)
{
    PathParts p = findParts(path);
    return path == nullptr ? std::string() : std::string(path, p.folderEnd);
}

std::string getPathExtensionString(const char* path)
{
    PathParts p = findParts(path);
    return path == nullptr ? std::string() : std::string(path + p.extensionStart, p.length - p.extensionStart);
}

// Cuts down to the last component first, because findParts on the whole path would let a ':' in a
// folder name end its search too early. Name and extension joined give back the component, less a
// two-character drive prefix: "Drum: Kick.wav" stays whole.
std::string getFileNameString(const char* path)
{
    if (path == nullptr) {
        return std::string();
    }
    const char* component = path;
    if (const char* slash = strrchr(component, '/')) {
        component = slash + 1;
    }
    if (const char* backslash = strrchr(component, '\\')) {
        component = backslash + 1;
    }
    PathParts p = findParts(component);
    return std::string(component + p.folderEnd, p.nameEnd - p.folderEnd) +
           std::string(component + p.extensionStart, p.length - p.extensionStart);
}

// With the list "wav|.aif|mp3", "x.AIF" fails on "mp3" and matches ".aif", whose '.' is skipped as
// the path's is. An empty item, or an empty list, matches a path without extension.
bool matchesExtensionList(const char* path, const char* list)
{
    if (path == nullptr || list == nullptr) {
        return false;
    }
    PathParts p = findParts(path);
    const char* extension = path + p.extensionStart;
    if (*extension == '.') {
        ++extension;
    }
    // Items are tried from the last to the first.
    const char* end = list + strlen(list);
    while (true) {
        const char* start = end;
        while (start > list && start[-1] != '|') {
            --start;
        }
        const char* item = start;
        if (item < end && *item == '.') {
            ++item;
        }
        size_t itemLength = static_cast<size_t>(end - item);
        if (itemLength == strlen(extension) && strncasecmp(item, extension, itemLength) == 0) {
            return true;
        }
        if (start == list) {
            return false;
        }
        end = start - 1;
    }
}

// Works byte by byte without harm to UTF-8, where neither separator occurs inside a longer
// character.
void convertSlashes(int mode, char* text, size_t length)
{
    const char from = mode == kBackslashesToSlashes ? '\\' : '/';
    const char to = mode == kBackslashesToSlashes ? '/' : '\\';
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == from) {
            text[i] = to;
        }
    }
}

char* convertPathSlashes(int mode, const char* path, char* out)
{
    if (out == nullptr) {
        // A null out selects this buffer, which cuts the path to 2047 bytes.
        thread_local char buffer[2048];
        return convertPathSlashes(mode, path, buffer, sizeof(buffer));
    }
    return convertPathSlashes(mode, path, out, unboundedCapacity(path));
}

char* convertPathSlashes(int mode, const char* path, char* out, size_t capacity)
{
    if (path == nullptr) {
        return nullptr;
    }
    if (out == nullptr || capacity == 0) {
        return out;
    }
    const size_t n = strnlen(path, capacity - 1);
    memmove(out, path, n);
    out[n] = '\0';
    convertSlashes(mode, out, n);
    return out;
}

const char* convertPathSlashesInString(int mode, std::string* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    if (path->size() > 2047) {
        path->resize(2047);
    }
    convertSlashes(mode, path->data(), path->size());
    return path->c_str();
}

char* toForwardSlashes(char* path)
{
    if (path != nullptr) {
        convertSlashes(kBackslashesToSlashes, path, strlen(path));
    }
    return path;
}

std::string& toForwardSlashes(std::string& path)
{
    convertSlashes(kBackslashesToSlashes, path.data(), path.size());
    return path;
}

void toBackslashes(char* path)
{
    if (path != nullptr) {
        convertSlashes(kSlashesToBackslashes, path, strlen(path));
    }
}

void toBackslashes(std::string& path)
{
    convertSlashes(kSlashesToBackslashes, path.data(), path.size());
}

// Writes a separator only when the text so far does not end in one, so "a//b\c" becomes "a/b/c".
std::string shownPath(const char* path)
{
    std::string shown;
    if (path == nullptr) {
        return shown;
    }
    shown.reserve(strlen(path));
    for (const char* c = path; *c != '\0'; ++c) {
        if (!isSeparator(*c)) {
            shown += *c;
        } else if (shown.empty() || shown.back() != '/') {
            shown += '/';
        }
    }
    return shown;
}

// The buffer needs one spare byte beyond the terminator. An empty path becomes "/".
void ensureTrailingSlash(char* path)
{
    if (path == nullptr) {
        return;
    }
    size_t n = strlen(path);
    if (n == 0 || !isSeparator(path[n - 1])) {
        path[n] = '/';
        path[n + 1] = '\0';
    }
}

void ensureTrailingSlashString(std::string& path)
{
    if (path.empty() || !isSeparator(path.back())) {
        path += '/';
    }
}

bool isFileNameCharAllowed(char c)
{
    // strchr also finds the terminator of kForbidden, so '\0' needs its own test to count as
    // allowed.
    return c == '\0' || strchr(kForbidden, c) == nullptr;
}

std::string removeForbiddenFileNameChars(const char* text)
{
    std::string result;
    if (text == nullptr) {
        return result;
    }
    for (; *text != '\0'; ++text) {
        if (isFileNameCharAllowed(*text)) {
            result += *text;
        }
    }
    return result;
}

// Judges the spelling alone and refuses a ".." component wherever it stands, even in "a/../b";
// names such as "..." or "a..b" pass. The final zero closes the last component, so a ".." at the
// end is caught as well.
bool staysInsideFolder(const char* relative)
{
    if (relative == nullptr || relative[0] == '\0' || isSeparator(relative[0])) {
        return false;
    }
    const char* component = relative;
    for (const char* c = relative;; ++c) {
        if (isSeparator(*c) || *c == '\0') {
            if (c - component == 2 && component[0] == '.' && component[1] == '.') {
                return false;
            }
            if (*c == '\0') {
                return true;
            }
            component = c + 1;
        }
    }
}

// Works in place; the result is never longer than the input and may be empty. "../a//./b\c"
// becomes "a-b-c", ".a/.b" becomes "a-.b" and "../.." becomes an empty text.
void cleanOutsideName(char* name)
{
    if (name == nullptr) {
        return;
    }
    // Only whole characters that are not control characters are kept: C0 and DEL, the C1 controls U+0080 to
    // U+009F (UTF-8 C2 80 to C2 9F), and every byte that is not part of a well-formed UTF-8 sequence are dropped.
    const size_t total = strlen(name);
    size_t length = 0;
    for (size_t i = 0; i < total;) {
        const size_t n = utf8SequenceLength(name + i, total - i);
        if (n == 0) {
            ++i;
            continue;
        }
        if (!isControlCharacter(name + i, n)) {
            memmove(name + length, name + i, n);
            length += n;
        }
        i += n;
    }
    // The parts joined with '-'. What is written never overtakes what is still to be read: a '-' goes in only
    // after a part already written, and at least one separator of the text lies between the two parts.
    size_t written = 0;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !isSeparator(name[i])) {
            continue;
        }
        const size_t part = i - start;
        const bool dots = (part == 1 && name[start] == '.') ||
                          (part == 2 && name[start] == '.' && name[start + 1] == '.');
        if (part > 0 && !dots) {
            if (written > 0) {
                name[written++] = '-';
            }
            memmove(name + written, name + start, part);
            written += part;
        }
        start = i + 1;
    }
    size_t leadingDots = 0;
    while (leadingDots < written && name[leadingDots] == '.') {
        ++leadingDots;
    }
    memmove(name, name + leadingDots, written - leadingDots);
    name[written - leadingDots] = '\0';
}

void copyOutsideName(char* field, size_t capacity, const char* text, size_t length)
{
    if (field == nullptr || capacity == 0)
        return;
    std::string decoded;
    if (text == nullptr) {
        length = 0;
    } else if (!readsAsUtf8(text, length)) {
        // Converted before the cut, since conversion can lengthen the text: the byte E9 becomes C3
        // A9. decoded is declared outside the branch because text points into it until the copy is
        // done.
        decoded = windows1252ToUtf8(text, length);
        text = decoded.c_str();
        length = decoded.size();
    }
    length = utf8CutLength(text, length, capacity - 1);
    if (length > 0)
        memcpy(field, text, length);
    field[length] = '\0';
    // Cleaning comes last because it needs a terminated text, and it can only shorten the field.
    cleanOutsideName(field);
}

// Accepts exactly one '/' with a plain part on each side: "Bass/Deep" passes; "Bass", "a/b/c" and
// "/Deep" do not.
bool isCategoryName(const char* name)
{
    if (name == nullptr || strchr(name, '\\') != nullptr) {
        return false;
    }
    const char* slash = strchr(name, '/');
    if (slash == nullptr || strchr(slash + 1, '/') != nullptr) {
        return false;
    }
    // Each part is plain: not empty, no leading dot, and nothing in it that cleaning would drop.
    for (std::string part : {std::string(name, static_cast<size_t>(slash - name)), std::string(slash + 1)}) {
        if (part.empty() || part[0] == '.') {
            return false;
        }
        const std::string original = part;
        cleanOutsideName(part.data());
        if (strcmp(part.c_str(), original.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// Keeps the one '/' of a category name; anything else is flattened, so "Bass/.Deep" becomes
// "Bass-.Deep".
void cleanTypedName(char* name)
{
    if (!isCategoryName(name)) {
        cleanOutsideName(name);
    }
}

// Returns a pointer into path, valid only as long as path is. The match is by characters and
// respects case; a base that ends in a separator matches whole folder names only. Without a match
// path comes back unchanged.
const char* stripBasePath(const char* base, const char* path)
{
    if (base == nullptr || path == nullptr) {
        return path;
    }
    size_t i = 0;
    for (; base[i] != '\0'; ++i) {
        char b = base[i] == '\\' ? '/' : base[i];
        char c = path[i] == '\\' ? '/' : path[i];
        if (c != b) {  // also the end of path
            return path;
        }
    }
    return path + i;
}

// Separators become '/' first, as the later searches know only that one, and turn into backslashes
// at the end. "/a/b/../c" loses "/b/.." and ends as "\a\c\". An empty path stays empty rather than
// becoming the root.
void normalizeFolderPath(std::string& path)
{
    if (path.empty()) {
        return;
    }
    convertSlashes(kBackslashesToSlashes, path.data(), path.size());
    for (size_t pos = path.find("//"); pos != std::string::npos; pos = path.find("//")) {
        path.erase(pos, 1);
    }
    for (size_t f = path.find("/.."); f != std::string::npos && f > 0; f = path.find("/..")) {
        std::string head = path.substr(0, f);
        size_t lastSlash = head.rfind('/');
        if (lastSlash != std::string::npos && lastSlash != 0) {
            head.resize(lastSlash);
        }
        path = head + path.substr(f + 3);
    }
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    toBackslashes(path);
}

// "/a/b/c" is stored as a, b and c, each with its own terminator; first points to a and last to c.
// A closing separator leaves last at an empty text. Both pointers lead into this object's own
// text.
CPathComponents::CPathComponents(const char* path)
{
    // The zero fill supplies the terminator after the last component and the empty text that ends
    // the row.
    memset(text, 0, sizeof(text));
    first = text;
    last = text;
    if (path == nullptr) {
        return;
    }
    if (isSeparator(*path)) {
        ++path;
    }
    // Room for three zero bytes after the copy.
    size_t n = strnlen(path, sizeof(text) - 4);
    memcpy(text, path, n);
    for (size_t i = 0; i < n; ++i) {
        if (isSeparator(text[i])) {
            text[i] = '\0';
            last = text + i + 1;
        }
    }
}

}  // namespace Core
