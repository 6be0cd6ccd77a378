#pragma once

// A screen of the tests' GL context (GLTestScreen.h) with what text needs on it, as the game's 2D screen
// has it: a vertex array manager (made current), texture, texture-animation and material managers, and
// blending with the window's default factors.

#include "tests/libvorrel/render/GLTestScreen.h"

#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <GL/gl.h>

#include <memory>

class TextTestScreen : public GLTestScreen
{
public:
    TextTestScreen(int width, int height) : GLTestScreen(width, height)
    {
        if (!GLTestScreen::IsReady())
            return;
        m_arrays = std::make_unique<VertexArrayManager>();
        m_arrays->SetModeFromExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
        VertexArrayManager::SetCurrent(m_arrays.get());
        m_textures = std::make_unique<TextureManager>(false, false, 1);
        m_textures->Init(nullptr, 0);
        m_animations = std::make_unique<TexAnimManager>(m_textures.get());
        m_materials = std::make_unique<MaterialManager>(m_animations.get(), nullptr);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_ready = true;
    }

    ~TextTestScreen()
    {
        // Users before what they use.
        m_materials.reset();
        m_animations.reset();
        m_textures.reset();
        if (VertexArrayManager::GetCurrent() == m_arrays.get())
            VertexArrayManager::SetCurrent(nullptr);
        m_arrays.reset();
    }

    bool IsReady() const { return m_ready; }
    MaterialManager* GetMaterialManager() const { return m_materials.get(); }
    TextureManager* GetTextureManager() const { return m_textures.get(); }

private:
    bool m_ready = false;
    std::unique_ptr<VertexArrayManager> m_arrays;   // the fonts' quad buffers
    std::unique_ptr<TextureManager> m_textures;
    std::unique_ptr<TexAnimManager> m_animations;
    std::unique_ptr<MaterialManager> m_materials;
};
