// Path text helpers: splitting a path into drive, folder, name and extension, converting separators and
// cleaning folder paths. Nothing here touches a file.
//
// Paths are UTF-8; '/' and '\\' are both folder separators. How a path is split:
//  1. Drive: when the second character is ':', the first two characters are the drive.
//  2. The searched part runs from after the drive to the first further ':' or the end.
//  3. Scanning the searched part backwards, a '.' met before any separator starts the extension.
//  4. Extension: that '.' and everything after it to the end of the whole text; without a '.', when the searched
//     part ended at a ':', that ':' and everything after it; otherwise empty.
//  5. Name: after the last separator of the searched part up to the extension's '.' (or the searched part's end).
//  6. Folder: from the start of the searched part up to and including its last separator.
#pragma once

#include <cstddef>
#include <string>

namespace Core {

// ---- Splitters with a buffer of their own --------------------------------------------------------------------
// Each returns a buffer of its own (one per thread) that the next call of the same function on the same thread
// overwrites. Parts longer than 255 bytes are cut to 255 (before a UTF-8 character that does not fit whole).

const char* getPathBaseName(const char* path);   // name without folder and extension
const char* getPathExtension(const char* path);  // extension with its '.', "" when none
const char* getPathFolder(const char* path);     // drive and folder, ending with the separator, "" when none

// ---- Splitters into the caller's buffers ---------------------------------------------------------------------
// Without a capacity, each output must hold at least strlen(path) + 1 bytes. With a capacity, the part is cut to
// fit (at most capacity - 1 bytes, ending before a UTF-8 character that does not fit whole, and a terminator).
// Null outputs of splitPath are skipped.

void splitPath(const char* path, char* drive, char* folder, char* name, char* extension);
char* copyPathFolder(const char* path, char* out);
char* copyPathFolder(const char* path, char* out, size_t capacity);
char* copyPathBaseName(const char* path, char* out);
char* copyPathBaseName(const char* path, char* out, size_t capacity);
char* copyPathExtension(const char* path, char* out);
char* copyPathExtension(const char* path, char* out, size_t capacity);
std::string getPathFolderString(const char* path);     // drive + folder
std::string getPathExtensionString(const char* path);  // extension with its '.'
std::string getFileNameString(const char* path);       // name and extension of the last component

// True when the path's extension is one of the '|'-separated items of list. Items and extension compare without
// one leading '.' and without regard to the case of A to Z; an empty item matches a path without extension.
bool matchesExtensionList(const char* path, const char* list);

// ---- Separators -----------------------------------------------------------------------------------------------

// Modes of the separator conversions.
constexpr int kSlashesToBackslashes = 1;  // every '/' becomes '\\' (so does any mode but 2)
constexpr int kBackslashesToSlashes = 2;  // every '\\' becomes '/'

// The one conversion of separators behind every helper below: in the length bytes at text, in place, mode 2 turns
// every '\\' into '/', every other mode every '/' into '\\'.
void convertSlashes(int mode, char* text, size_t length);

// Copy of path with separators converted: mode 2 turns '\\' into '/', every other mode '/' into '\\'.
// Without out, the copy goes to a buffer of 2048 bytes (one per thread; longer paths are cut to 2047 bytes).
// Null for a null path.
char* convertPathSlashes(int mode, const char* path, char* out);
char* convertPathSlashes(int mode, const char* path, char* out, size_t capacity);
// The same in place on a string, cut to 2047 bytes; returns its character data, or null for a null string.
const char* convertPathSlashesInString(int mode, std::string* path);
// Every '\\' becomes '/', in place: the form of a path inside the program. Returns path (null stays null).
char* toForwardSlashes(char* path);
std::string& toForwardSlashes(std::string& path);
// Every '/' becomes '\\' in place; a null path is ignored.
void toBackslashes(char* path);
void toBackslashes(std::string& path);
// The path as the user is shown it (message boxes, the system page, the support file): every '\\' turned into
// '/' and every run of separators into one ("\\home\\u\\Presets\\\\Cat\\a.fxp" is shown "/home/u/Presets/Cat/a.fxp").
// Only for showing: stored paths keep the form they have. Empty for a null path.
std::string shownPath(const char* path);

// '/' appended unless the text ends with '/' or '\\' (the empty text becomes "/"). The buffer form needs room for
// one more character.
void ensureTrailingSlash(char* path);
void ensureTrailingSlashString(std::string& path);

// ---- File names -----------------------------------------------------------------------------------------------

// False for the characters that may not appear in a file name: ^ : * . " , / \ [ ] ; | = < >
bool isFileNameCharAllowed(char c);
std::string removeForbiddenFileNameChars(const char* text);

// True when relative, a path below some folder, stays inside that folder: it is not empty, does not begin with a
// separator and has no ".." component ('\\' counts as a separator, as the file layer reads it so).
bool staysInsideFolder(const char* relative);

// Cleans, in place, a name from outside (one stored in a preset or a state, which copyOutsideName reads first, or
// typed by the user) that may become a file name, so that it can only ever name one file inside the folder it is
// put in. Control characters (below ' ', DEL and the C1 controls U+0080 to U+009F) and bytes that are no part of
// a well-formed UTF-8 character are dropped; the parts between separators ('/' and '\\') are joined with '-', leaving out empty, "." and ".." parts;
// leading dots are dropped ("../../x" becomes "x", "AC/DC" "AC-DC", ".hidden" "hidden"). The text never grows, so
// it stays within its buffer; a name of well-formed UTF-8 without separators, control characters or leading dots
// stays byte for byte as it is. A null name is ignored.
void cleanOutsideName(char* name);

// Copies, into field (capacity bytes, terminator included), a name from outside as length bytes of text (a name
// stored in a state or a preset, a file's name): cut to capacity - 1 bytes of whole characters, then cleaned as
// cleanOutsideName cleans it. A name that is not well-formed UTF-8 as a whole was stored in the 8-bit code page of
// the Windows systems the format comes from and is read as Windows-1252 ("Gr\xF6\xDF" is "Größ"), before the cut;
// one that is well-formed UTF-8 up to a character cut short at its end (as a cut inside a character left it) is
// UTF-8 that loses that part. A null text gives the empty name; a capacity of 0 writes nothing.
void copyOutsideName(char* field, size_t capacity, const char* text, size_t length);

// True when name has the form "Category/Name" of a name the user types to save into a category folder: one '/',
// no '\\', and two plain parts (not empty, no leading dot, nothing that cleanOutsideName would change).
bool isCategoryName(const char* name);
// Cleans, in place, a name the user typed: a name of the form "Category/Name" (isCategoryName) stays as it is, so
// that a save can put it into that category folder; any other name is cleaned as cleanOutsideName cleans it.
void cleanTypedName(char* name);

// path without its leading base folder (separators compared as '/'), pointing into path; path itself when it does
// not begin with base.
const char* stripBasePath(const char* base, const char* path);

// Cleans a folder path in place: '\\' to '/', "//" to "/", "x/.." removed, a final separator added, then every
// '/' turned into '\\'. Example: "C:/a//b/../c" becomes "C:\\a\\c\\". An empty path stays empty.
void normalizeFolderPath(std::string& path);

// A path cut into its components in place: one leading separator is skipped, every separator becomes a zero
// byte. first points at the first component; last at the text after the last separator (the last component, an
// empty text when the path ends with a separator, or first when there is no separator).
// Paths longer than 1028 characters are cut.
class CPathComponents {
public:
    explicit CPathComponents(const char* path);
    CPathComponents(const CPathComponents&) = delete;
    CPathComponents& operator=(const CPathComponents&) = delete;

    char text[1032];
    char* last;
    char* first;
};

}  // namespace Core
