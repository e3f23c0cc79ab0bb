// The error boxes of the preset workflow: every failed file operation is told to the user (no owner window, as
// the preset questions have none). Paths are shown as they are, never read as formats, in the form the user knows
// them (Core::shownPath: '/' separators, none doubled).
#pragma once

#include "core/CoreFiles.h"

// [UI thread] A preset file could not be written, removed or read. reason and place tell why, as the writer below
// the preset folder found it (Core::writeFileBelow, Core::deleteFileBelow): a symbolic link it refused (the box
// names that link, place, and says which links are followed); the preset folder (contentRoot, or a folder right
// below it) no longer there (the box names it, place, and says how to get it back). For any other reason the box
// names path, and when path lies below contentRoot (null: no such check) and its folder, or the nearest of that
// folder's parents that exists, is a folder this user may not write, the write failure's box also says that the
// preset folder is not writable for this user and where another one is chosen.
void reportPresetWriteFailure(const char* path, const char* contentRoot = nullptr,
                              Core::BelowResult reason = Core::BelowResult::Failed, const char* place = nullptr);
void reportPresetDeleteFailure(const char* path, Core::BelowResult reason = Core::BelowResult::Failed,
                               const char* place = nullptr);
void reportPresetLoadFailure(const char* path);
// [UI thread] A save was asked for without a name (it would write a file named only ".fxp").
void reportPresetNameMissing();
// [UI thread] A save was asked for under a name that would lead out of the preset's folder.
void reportPresetNameRefused(const char* name);
// [UI thread] A save was asked for under a name "Category/Name" whose category folder does not exist.
void reportPresetCategoryMissing(const char* category);
// [UI thread] The factory restore could not write count files; path is the first of them, reason and place tell why
// (as for reportPresetWriteFailure): a link refused is named in its place, a link to a folder at the file's place
// is said so. The advice on a folder this user may not write is given as for reportPresetWriteFailure.
void reportFactoryRestoreFailure(int count, const char* path, const char* contentRoot = nullptr,
                                 Core::BelowResult reason = Core::BelowResult::Failed, const char* place = nullptr);
