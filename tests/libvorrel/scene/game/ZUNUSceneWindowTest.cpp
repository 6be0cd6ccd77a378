// The game scene in a real window under the virtual display with the packed game data: its render
// targets are framebuffers whose colour image is the texture the passes sample (no copy between
// drawing and sampling), and re-mapping the scene for a view reaches the materials of its particle
// systems and of the members of its particle groups.

#define GL_GLEXT_PROTOTYPES
#include "libvorrel/scene/game/ZUNUScene.h"
#include "tests/libvorrel/scene/game/GameDataWindow.h"

#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int SIZE = 256;

class ZUNUSceneInWindow : public GameDataWindow
{
protected:
    ZUNUSceneInWindow() : GameDataWindow(SIZE, "heatEmitter") {}
    void SetUp() override
    {
        GameDataWindow::SetUp();
        if (Started())
            scene = std::make_unique<ZUNUScene>();
    }
    void TearDown() override
    {
        scene.reset();
        GameDataWindow::TearDown();
    }

    unsigned TextureOf(int target)
    {
        TexAnimBasic* animation = ZUNUScene::GetRenderTargetTexture(target);
        return animation ? m_main->GetTextureManager()->GetGLName(animation->GetTextureIndex()) : 0;
    }
    // What the target's framebuffer has attached, asked in the target's own context.
    GLint Attachment(int target, GLenum attachment, GLenum what)
    {
        m_app->SetActiveWnd(ZUNUScene::GetRenderTargetWindow(target));
        GLint value = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &value);
        m_app->SetActiveWnd(m_main);
        return value;
    }
    static std::array<int, 3> At(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<ZUNUScene> scene;
};

TEST_F(ZUNUSceneInWindow, EveryTargetDrawsIntoTheTextureItsPassesSample)
{
    for (int target = 0; target < ZUNUScene::RT_COUNT; ++target) {
        SCOPED_TRACE(ZUNUScene::GetRenderTargetName(target));
        DesktopWnd* window = ZUNUScene::GetRenderTargetWindow(target);
        ASSERT_NE(window, nullptr);
        const unsigned texture = TextureOf(target);
        ASSERT_NE(texture, 0u);
        const TextureEntry* entry =
            m_main->GetTextureManager()->GetEntry(ZUNUScene::GetRenderTargetTexture(target)->GetTextureIndex());
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->offScreenAttached);
        EXPECT_EQ(window->GetColorTexture(), texture);
        EXPECT_EQ(Attachment(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
        EXPECT_EQ(Attachment(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GLint(texture));
        EXPECT_EQ(Attachment(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE), 8);
        EXPECT_EQ(Attachment(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE), 8);
        // Depth where the scene renders into the target.
        const bool depth = target == ZUNUScene::RT_A || target == ZUNUScene::RT_B;
        if (depth)
            EXPECT_EQ(Attachment(target, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE), 24);
        else
            EXPECT_EQ(Attachment(target, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    }
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);
}

TEST_F(ZUNUSceneInWindow, ASecondPassSamplesWhatTheFirstDrewWithoutACopy)
{
    // First pass, in RT_C's context: red over the left half of black.
    DesktopWnd* rtC = ZUNUScene::GetRenderTargetWindow(ZUNUScene::RT_C);
    ASSERT_NE(rtC, nullptr);
    const int width = rtC->GetClientWidth();
    const int height = rtC->GetClientHeight();
    m_app->SetActiveWnd(rtC);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
    m_app->SetActiveWnd(m_main);

    // The texture holds the image as it is: read straight from the GL name, no bind of the manager.
    const unsigned texture = TextureOf(ZUNUScene::RT_C);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(At(texels, width, width / 4, height / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(texels, width, 3 * width / 4, height / 2), (std::array<int, 3>{0, 0, 0}));

    // Second pass: a material sampling the target, drawn over the window. A copy of the window's
    // former own buffer at the bind would show black here.
    Material material(m_main->GetTextureManager());
    material.name = "sampleRtC";
    material.AddTextureStageFromAnim(ZUNUScene::GetRenderTargetTexture(ZUNUScene::RT_C));
    const int id = materials->CreateMaterial(material, true);
    materials->AddRef(id);
    ownMaterials.push_back(id);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->DrawFullscreenQuad(m_main, id);
    std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(At(pixels, SIZE, SIZE / 4, SIZE / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(pixels, SIZE, 3 * SIZE / 4, SIZE / 2), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ZUNUSceneInWindow, ThermalRemapReachesParticleSystemsAndGroupMembers)
{
    ModelManager* models = m_main->GetModelManager();
    ParticleManager* particles = m_main->GetParticleManager();
    ASSERT_NE(particles, nullptr);
    auto makeSystem = [&](const char* name) {
        auto* system = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(models, particles));
        system->SetName(name);
        system->SetParticleCount(4);
        system->SetEndTime(1000);
        system->Reallocate();
        system->AddTexture("Share/Textures/Fx/PsiStars.dds");
        return system;
    };
    ParticleBase* sparks = makeSystem("sparks.prt");
    particles->AddUnshared(sparks);
    const int particleMaterial = sparks->GetMaterialId(0);
    ASSERT_GT(particleMaterial, 0);
    auto* group = static_cast<ParticleGrBase*>(GetParticleFactory().CreateGroup(models, *particles));
    ParticleBase* embers = makeSystem("embers.prt");
    particles->AddUnshared(embers);   // the group takes this reference
    group->AddMember(embers, nullptr, 0);
    particles->AddUnshared(group);

    auto* single = new SceneParticleNode(particles);
    single->SetSource(sparks);
    scene->AddNode(single, nullptr);
    auto* grouped = new SceneParticleNode(particles);
    grouped->SetSource(group);
    scene->AddNode(grouped, nullptr);
    auto* instance = static_cast<ParticleBase*>(single->GetSystem());
    auto* groupInstance = static_cast<ParticleGrBase*>(grouped->GetSystem());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(groupInstance, nullptr);
    ASSERT_EQ(groupInstance->GetMemberCount(), 1);
    EXPECT_EQ(groupInstance->GetMemberSystem(1), nullptr);
    EXPECT_EQ(groupInstance->GetMemberSystem(-1), nullptr);
    auto* member = static_cast<ParticleBase*>(groupInstance->GetMemberSystem(0));
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(member->GetMaterialId(0), particleMaterial);   // one shared particle material
    const int referencesBefore = materials->FindEntry(particleMaterial)->refCount;

    scene->CreateFxMaterials();
    scene->RemapMaterials(&ZUNUScene::MapThermal);
    const int heated = instance->GetMaterialId(0);
    EXPECT_NE(heated, particleMaterial);
    EXPECT_TRUE(materials->HasEffectByName(heated, "heatEmitter", true));
    EXPECT_EQ(member->GetMaterialId(0), heated);
    EXPECT_EQ(sparks->GetMaterialId(0), particleMaterial);   // the definition keeps its own
    // Each re-mapped system gave its old reference back and holds one on the new material.
    EXPECT_EQ(materials->FindEntry(particleMaterial)->refCount, referencesBefore - 2);
    EXPECT_GE(materials->FindEntry(heated)->refCount, 2);

    // Back to normal: the normal mapping switches effects in place, the heat among them.
    scene->RemapMaterials(&ZUNUScene::MapNormal);
    EXPECT_EQ(instance->GetMaterialId(0), heated);
    EXPECT_FALSE(materials->HasEffectByName(heated, "heatEmitter", true));
}

}
