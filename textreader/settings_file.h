// BM14B.CFG: the attribute table and the appearance settings, 268 bytes in
// the current directory, no header:
//
//     0  262  AttributeTable, entries 0..261
//   262    1  MonoMode
//   263    1  MenuHighlight
//   264    1  MenuAlignment
//   265    1  BackgroundMode
//   266    1  VgaMode
//   267    1  FontNumber
//
// Values are stored and loaded as they are, without range checks, except the
// font: a byte that names none of the six fonts loads as font 0.
#pragma once

#include <cstdint>

namespace bm14b {

inline constexpr char kAppearanceFileName[] = "BM14B.CFG";
inline constexpr int kAppearanceFileSize = 268;
// The table and the four menu settings: with fewer bytes the defaults are due.
inline constexpr int kAppearanceBlockSize = 266;

// True only when the whole file was read. Each field takes the bytes the file
// holds of it and keeps the rest of its old value (a font byte that names
// none of the six fonts gives font 0); NeedDefaults is set when
// the file cannot be opened or holds fewer than 266 bytes. Bytes after the
// 268th are ignored.
bool LoadAppearance();
// Replaces the file with the 268 bytes of the settings, whole or not at all;
// true when that worked. A setting this run did not change since its last
// load or save is written as the file holds it now.
bool SaveAppearance();

// The settings as they are now count as the file's: a later save writes
// only what changed after this over what the file then holds (another
// reader's saves). Loading (with the bytes as read) and saving call it, and
// the start-up without a whole file once its questions and defaults are done.
void AppearanceSettled();

// The file's bytes from the settings in memory and back, as they are.
void EncodeAppearance(uint8_t bytes[kAppearanceFileSize]);
void DecodeAppearance(const uint8_t bytes[kAppearanceFileSize]);

}  // namespace bm14b
