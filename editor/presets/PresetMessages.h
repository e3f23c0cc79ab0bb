// The error boxes of the preset workflow: every failed file operation is told to the user (no owner window, as
// the preset questions have none). Paths are shown as they are, never read as formats, in the form the user knows
// them (Core::shownPath: '/' separators, none doubled).
#pragma once

// [UI thread] A preset file could not be written, removed or read. When path lies below contentRoot (the effect's
// preset content root; null: no such check) and its folder, or the nearest of that folder's parents that exists,
// is a folder this user may not write, the write failure's box also says that the preset folder is not writable
// for this user and where another one is chosen.
void reportPresetWriteFailure(const char* path, const char* contentRoot = nullptr);
void reportPresetDeleteFailure(const char* path);
void reportPresetLoadFailure(const char* path);
// [UI thread] A save was asked for without a name (it would write a file named only ".fxp").
void reportPresetNameMissing();
// [UI thread] A save was asked for under a name that would lead out of the preset's folder.
void reportPresetNameRefused(const char* name);
// [UI thread] A save was asked for under a name "Category/Name" whose category folder does not exist.
void reportPresetCategoryMissing(const char* category);
// [UI thread] The factory restore could not write count files; path is the first of them. linkRefused: some of them
// were refused because a symbolic link below the content root that someone else made stood in their way. The advice
// on a folder this user may not write is given as for reportPresetWriteFailure.
void reportFactoryRestoreFailure(int count, const char* path, const char* contentRoot = nullptr,
                                 bool linkRefused = false);
