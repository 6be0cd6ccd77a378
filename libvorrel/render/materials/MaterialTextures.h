#pragma once

// What materials do with their texture animations, which they hold by handle (TexAnimRef.h). The
// one place where the material code meets the texture-animation manager's interface.

#include "libvorrel/render/texanim/TexAnimRef.h"

class TexAnimBasic;
class TexAnimManager;
struct TextureDesc;
class TextureManager;

namespace material_textures {

// A shared animation for the description, one reference taken; NO_TEX_ANIM when none can be made.
TexAnimRef Acquire(TexAnimManager* animations, const TextureDesc& description);
// A reference of one more holder of the animation.
TexAnimRef AddHolder(TexAnimBasic* animation);
// The animation may serve the description: it accepts it for sharing, or its own description is
// equal (a never-shared script serves the stage it was made for).
bool Accepts(TexAnimRef ref, const TextureDesc& description);
bool CopyDescription(TexAnimRef ref, TextureDesc& out);               // the animation's own
int WrapS(TexAnimRef ref);                                            // of its own description
int TextureIndex(TexAnimRef ref);                                     // shown now, -1 for none
void Bind(TexAnimManager* animations, TexAnimRef ref);                // on the current unit
void Unbind(TexAnimManager* animations, TexAnimRef ref);
void Resume(TexAnimRef ref);
void Stop(TexAnimRef ref);
bool IsPlaying(TexAnimRef ref);
void SetTime(TexAnimRef ref, float time);
void SetLength(TexAnimRef ref, float length);
TextureManager* GetTextureManager(TexAnimManager* animations);
void Describe(TexAnimManager* animations, int textureIndex, TextureDesc& out);
int MaxAnisotropy(TexAnimManager* animations);

}
