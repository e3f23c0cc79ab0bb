// The error boxes of the preset workflow: every failed file operation is told to the user (no owner window, as
// the preset questions have none). Paths are shown as they are, never read as formats.
#pragma once

// [UI thread] A preset file could not be written, removed or read.
void reportPresetWriteFailure(const char* path);
void reportPresetDeleteFailure(const char* path);
void reportPresetLoadFailure(const char* path);
// [UI thread] A save was asked for without a name (it would write a file named only ".fxp").
void reportPresetNameMissing();
// [UI thread] A save was asked for under a name that would lead out of the preset's folder.
void reportPresetNameRefused(const char* name);
// [UI thread] A save was asked for under a name "Category/Name" whose category folder does not exist.
void reportPresetCategoryMissing(const char* category);
// [UI thread] The factory restore could not write count files; path is the first of them.
void reportFactoryRestoreFailure(int count, const char* path);
