#pragma once

// Writes the animation and physics data below "Tactical/Anims/" of a data folder from the compact
// source: the parameter list, and for every body its bone file, masks and ragdoll body as text,
// and its skeleton type with the packed clips as the animation library writes them. The clips and
// the skeleton type are first made as text in a scratch archive, read there by the library with
// load-on-demand on, and written back by the library, so that "computed.txt" and its packs are
// what the library reads.

#include "tools/animgen/AnimSource.h"

#include <string>

namespace animgen {

constexpr const char* SKELETON_FILE = "Skeleton.vrl";
constexpr const char* BODY_FILE = "Body.txt";

// The texts, with CR LF line ends.
std::string ParamsText();
std::string SkeletonText(const BodyDef& body);
std::string MaskText(const MaskDef& mask);
std::string BodyText(const BodyDef& body);
std::string ClipText(const BodyDef& body, const EntryDef& entry);
std::string TypeSourceText(const BodyDef& body);

// Writes everything below root + "/Tactical/Anims/"; false with the reason when something fails.
bool Generate(const std::string& root, std::string& error);

} // namespace animgen
