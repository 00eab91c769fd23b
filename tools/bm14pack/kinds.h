// The member kinds of bm14pack: each turns one source file into the bytes of
// one archive member. A compiler returns false with a message in `error`;
// a message that starts with "FILE:LINE:COLUMN:" (FILE being sourcePath)
// points into the source itself, any other message is about the whole source
// and gets the manifest line's position in front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/artwork/artwork.h"      // CompileArtwork
#include "tools/fontsheet/fontsheet.h"  // CompileFontSheet

using MemberCompiler = bool (*)(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);

// Glyph sheets (tools/fontsheet) and artwork sources (tools/artwork) compile
// through their own headers' CompileFontSheet and CompileArtwork.

// The kinds of this folder (members.cpp).
bool CompileArticle(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);
bool CompileRaw(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);
bool CompilePicture(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);
bool CompileInlinePicture(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);

struct MemberKind {
    std::string_view name;  // as written in the manifest
    MemberCompiler compile;
};

// The kind table: text, raw, pcx, pcx-inline, font, artwork.
const std::vector<MemberKind>& MemberKinds();
const MemberKind* FindKind(std::string_view name);
