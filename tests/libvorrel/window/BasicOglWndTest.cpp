/*
 * Checks windows with OpenGL contexts: how a window makes, shares and deletes its resource
 * managers, what its GL set-up leaves behind, and how gamma and multisampling settings reach the
 * device. The fixture opens a 1024 by 768 main window on a real display and skips its tests where
 * there is none. Tests then add pbuffers that borrow the main window's managers or make their own,
 * and close windows to see who deletes what. GL calls act on the current context, so the tests
 * switch it before they draw or delete. The gamma ramp tests use the headless backend, and the
 * multisample test runs in child processes.
 */
#include "libvorrel/window/BasicOglWnd.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The application and its main window are rebuilt for each test, so a test may close the main
// window or change its GL state without touching the next one.
class BasicOglWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // These tests need a real GL context, so a machine without a display skips them. TearDown
        // still runs after a skip, with m_app null.
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        m_app = new BasicApp(nullptr, "");
        m_main = new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, 1024, 768);
        m_main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        // Registration comes before SetMainWnd and SetActiveWnd, which refuse a window the
        // application does not know.
        m_app->AddWindow(m_main);
        m_app->SetMainWnd(m_main);
        m_app->SetActiveWnd(m_main);
    }
    void TearDown() override
    {
        delete m_app;
        plat::Shutdown();
    }

    BasicApp* m_app = nullptr;
    MainDesktopWnd* m_main = nullptr;
};

TEST_F(BasicOglWndTest, MainWindowHasACompatibilityContextAndMesasExtensions)
{
    ASSERT_NE(m_main->GetContext(), nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plat::GetClientSize(m_main->GetWindowHandle(), width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    GLint profile = 0;
    glGetIntegerv(0x9126, &profile);
    // Only this one bit is compared; other bits in the answer do not matter.
    EXPECT_EQ(profile & 0x2, 0x2);

    GLExtensions* extensions = m_main->GetExtensions();
    ASSERT_NE(extensions, nullptr);
    // The flags are the window's own: its GL set-up asked for every extension it uses.
    EXPECT_TRUE(extensions->Has(GLExtensions::ARB_multitexture));
    EXPECT_TRUE(extensions->Has(GLExtensions::ARB_vertex_buffer_object));
    EXPECT_TRUE(extensions->Has(GLExtensions::WGL_ARB_pbuffer));
    EXPECT_TRUE(extensions->Has(GLExtensions::WGL_ARB_render_texture));
    // These absent extensions fit the Mesa driver the test is written for. On a driver that offers
    // them the expectations would fail although the window works.
    EXPECT_FALSE(extensions->Has(GLExtensions::NV_fence));
    EXPECT_FALSE(extensions->Has(GLExtensions::NV_vertex_array_range));
    EXPECT_FALSE(extensions->Has(GLExtensions::WGL_NV_render_depth_texture));
}

TEST_F(BasicOglWndTest, OffscreenWindowRendersIntoItsTextureAndLeavesTheMainWindowIntact)
{
    DesktopWnd* offscreen = CreateOffscreenWnd(64, 32, 8, 8, 8, 8, 24, 0, false);
    ASSERT_NE(offscreen, nullptr);
    ASSERT_NE(offscreen->GetContext(), nullptr);
    EXPECT_TRUE(offscreen->IsPbuffer());
    EXPECT_TRUE(offscreen->AreManagersShared());
    EXPECT_EQ(offscreen->GetShareWindow(), m_main);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);   // the active window stays
    // Creating an offscreen window must put the main context back, or a caller's next drawing
    // would land in the pbuffer.
    EXPECT_EQ(plat::GetCurrentGLContext(), m_main->GetContext());

    // The clear has to happen in the pbuffer's context. The main context is then made current
    // again, because the texture is to be created there and read from there.
    offscreen->MakeCurrent();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_main->MakeCurrent();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The pbuffer becomes the image of the texture bound at this moment, so the glBindTexture call
    // has to come first.
    ASSERT_TRUE(plat::BindPbufferImage(offscreen->GetWindowHandle()));
    std::vector<unsigned char> pixels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Opaque blue reads back as the bytes 0, 0, 255, 255. Index 2 is the blue of the first pixel,
    // and with 64 * 32 * 4 = 8192 bytes the index 8190 is the blue of the last, so both ends of
    // the image are checked.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[pixels.size() - 2], 255);

    DestroyOffscreenWnd(offscreen);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);
    EXPECT_EQ(plat::GetCurrentGLContext(), m_main->GetContext());
    EXPECT_FALSE(m_main->AreManagersShared());
    EXPECT_NE(m_main->GetExtensions(), nullptr);
    // The texture was made in the main context and must outlive the pbuffer it showed. glIsTexture
    // needs a current context, which the check above has confirmed.
    EXPECT_TRUE(glIsTexture(texture));
}

// The ten manager pointers of a window, in the order the accessors are listed.
std::vector<const void*> Managers(const BasicOglWnd& window)
{
    // Plain const void pointers let two windows be compared with one vector equality, and a
    // missing manager simply shows as null. Tests walk the list by index, so a manager added to
    // the windows has to be added here to be covered.
    return {window.GetTextureManager(),  window.GetTexAnimManager(),     window.GetMaterialManager(),
            window.GetSimpleMaterialList(), window.GetParticleManager(), window.GetVertexArrayManager(),
            window.GetMeshManager(),     window.GetModelManager(),       window.GetSkeletonManager(),
            window.GetProgramManager()};
}

// A window whose context is made without the managers.
class BareOglWnd : public BasicOglWnd
{
public:
    using BasicOglWnd::BasicOglWnd;
    // Does the window and context steps by hand and leaves out the one that makes managers. The
    // device must be set before CreateContext, which is given no window as an argument. The result
    // is CreateContext's, 0 on success.
    int CreateBare()
    {
        BasicWnd::Create(false, false, true, false);
        m_device = m_window;
        return CreateContext(100.0f, false, false, 1, 32, 8, 24, 0, false);
    }
};

TEST_F(BasicOglWndTest, MainWindowCreatesItsManagersEachGivenTheEarlierOnes)
{
    EXPECT_FALSE(m_main->AreManagersShared());
    for (const void* manager : Managers(*m_main))
        EXPECT_NE(manager, nullptr);
    // Each manager keeps pointers to those it works with. Comparing them shows that the links stay
    // within this window.
    EXPECT_EQ(m_main->GetTexAnimManager()->GetTextureManager(), m_main->GetTextureManager());
    MaterialManager* materials = m_main->GetMaterialManager();
    EXPECT_EQ(materials->GetTexAnimManager(), m_main->GetTexAnimManager());
    EXPECT_EQ(materials->GetProgramManager(), m_main->GetProgramManager());
    EXPECT_EQ(materials->GetTextureManager(), m_main->GetTextureManager());
    ModelManager* models = m_main->GetModelManager();
    // The model manager holds the materials through their MaterialSource base, so the pointer is
    // converted before the comparison.
    EXPECT_EQ(models->GetMaterialManager(), static_cast<MaterialSource*>(materials));
    EXPECT_EQ(models->GetSimpleMaterialList(), m_main->GetSimpleMaterialList());
    EXPECT_EQ(models->GetMeshManager(), m_main->GetMeshManager());
    // This is the 100.0f that SetUp passes to CreateWindowed.
    EXPECT_EQ(models->GetUnitScale(), 100.0f);
    EXPECT_EQ(m_main->GetParticleManager()->GetModelManager(), models);
    // The first vertex array manager made serves the meshes of the drawing context.
    EXPECT_EQ(VertexArrayManager::GetCurrent(), m_main->GetVertexArrayManager());
    EXPECT_EQ(m_main->GetTextureManager()->GetTextureScale(), 1);
}

TEST_F(BasicOglWndTest, SharingPbufferLeavesTheManagersToItsShareWindow)
{
    DesktopWnd* offscreen = CreateOffscreenWnd(64, 32, 8, 8, 8, 8, 24, 0, false);
    ASSERT_NE(offscreen, nullptr);
    EXPECT_TRUE(offscreen->AreManagersShared());
    // Sharing means the very same objects, not copies with equal settings.
    EXPECT_EQ(Managers(*offscreen), Managers(*m_main));
    DestroyOffscreenWnd(offscreen);

    // Everything still works on the main window's managers.
    TextureManager* textures = m_main->GetTextureManager();
    TextureCreateDesc desc;
    desc.name = "after the pbuffer";
    desc.width = 8;
    desc.height = 8;
    desc.internalFormat = GL_RGBA8;
    int texture = textures->CreateTexture(desc);
    ASSERT_GE(texture, 0);
    EXPECT_EQ(textures->UpdateTexture(texture), 0);
    MeshBase* mesh = m_main->GetMeshManager()->CreateNamedMesh(0, 0, "kept", 1);
    ASSERT_NE(mesh, nullptr);
    // FindMesh takes a reference of its own on the mesh that CreateNamedMesh already holds one
    // for, which is why two releases follow.
    MeshBase* found = m_main->GetMeshManager()->FindMesh("kept", 1);
    EXPECT_EQ(found, mesh);
    // Unreferenced but not deleted: the manager's teardown deletes it.
    EXPECT_TRUE(m_main->GetMeshManager()->ReleaseMesh(found, false));
    EXPECT_TRUE(m_main->GetMeshManager()->ReleaseMesh(mesh, false));

    // A material holding a texture animation holding a texture: the teardown deletes users first.
    Material material(textures);
    material.name = "held at close";
    const int stage = material.AddTextureStage("held_texture", 2, false, false, true);
    // The stage brings its own small image, so the material needs no texture file.
    material.Stage(stage).image = std::make_unique<RawImageBase>();
    ASSERT_EQ(material.Stage(stage).image->Create(4, 4, 4, 4, false, GL_UNSIGNED_BYTE, 0x7F, GL_RGBA, GL_RGBA8,
                                                  false, false, false), 0);
    const int held = m_main->GetMaterialManager()->CreateMaterial(material, false);
    ASSERT_GE(held, 0);
    // The added reference is never given back, so Close meets a material that is still in use.
    m_main->GetMaterialManager()->AddRef(held);
    EXPECT_EQ(m_main->GetMaterialManager()->GetTextureCount(held), 1);

    // The share window's Close deletes them, with what they still hold.
    m_main->Close();
    // The flag answers true once the window owns no managers, also when no other window lends it
    // any. It does not promise that the manager getters return something.
    EXPECT_TRUE(m_main->AreManagersShared());
    for (const void* manager : Managers(*m_main))
        EXPECT_EQ(manager, nullptr);
}

TEST_F(BasicOglWndTest, PbufferWithoutSharingMakesManagersWithItsShareWindowsSettings)
{
    auto pbuffer = new DesktopWnd(nullptr, 32, 32);
    // With false as the second argument the pbuffer makes its own managers; the tests that pass
    // true borrow those of the share window.
    pbuffer->CreatePbuffer(m_main, false, 8, 8, 8, 8, 24, 0, false);
    m_app->AddWindow(pbuffer);
    EXPECT_FALSE(pbuffer->AreManagersShared());
    std::vector<const void*> own = Managers(*pbuffer);
    std::vector<const void*> main = Managers(*m_main);
    for (size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(own[i], nullptr);
        // The comparison goes slot by slot, so a single manager taken over from the main window is
        // enough to fail, and the trace names its index.
        EXPECT_NE(own[i], main[i]);
    }
    EXPECT_EQ(pbuffer->GetModelManager()->GetUnitScale(), m_main->GetModelManager()->GetUnitScale());
    EXPECT_EQ(pbuffer->GetTextureManager()->GetTextureScale(), m_main->GetTextureManager()->GetTextureScale());
    // The pbuffer's model manager must refer to the mesh manager beside it; a link to the main
    // window's would mix the two sets.
    EXPECT_EQ(pbuffer->GetModelManager()->GetMeshManager(), pbuffer->GetMeshManager());

    // Its own context is made current before Close, since the managers being deleted may free GL
    // objects, and those calls act on whichever context is current.
    pbuffer->MakeCurrent();
    pbuffer->Close();
    for (const void* manager : Managers(*pbuffer))
        EXPECT_EQ(manager, nullptr);
    m_main->MakeCurrent();
    // The list was taken before the pbuffer closed, so equality shows that the main window kept
    // each of its managers.
    EXPECT_EQ(Managers(*m_main), main);
    m_app->RemoveWindow(pbuffer);
}

// Width 30000 is more than the driver grants. The request is then met with a smaller pbuffer,
// after the textures that can be rebuilt have been freed to make room.
TEST_F(BasicOglWndTest, OversizedPbufferFreesVideoMemoryAndTakesTheLargest)
{
    TextureManager* textures = m_main->GetTextureManager();
    TextureCreateDesc desc;
    desc.name = "mutable";
    desc.width = 8;
    desc.height = 8;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;   // rebuilt from the image the manager keeps
    const int rebuildable = textures->CreateTexture(desc);
    desc.name = "static";
    desc.keepMode = 1;   // nothing to rebuild it from
    const int kept = textures->CreateTexture(desc);
    ASSERT_GE(rebuildable, 0);
    ASSERT_GE(kept, 0);
    // CreateTexture only registers the texture; the GL object is made by UpdateTexture. Without
    // these calls there would be nothing to free below.
    textures->UpdateTexture(rebuildable);
    textures->UpdateTexture(kept);
    ASSERT_TRUE(textures->GetEntry(rebuildable)->glCreated);
    ASSERT_TRUE(textures->GetEntry(kept)->glCreated);

    // Within the driver's limits nothing is freed.
    auto small = new DesktopWnd(nullptr, 64, 8);
    // The small pbuffer is the counterpart: its request succeeds at once, so the rebuildable
    // texture must stay in video memory.
    small->CreatePbuffer(m_main, true, 8, 8, 8, 8, 24, 0, false);
    m_app->AddWindow(small);
    ASSERT_NE(small->GetContext(), nullptr);
    EXPECT_TRUE(textures->GetEntry(rebuildable)->glCreated);

    auto wide = new DesktopWnd(nullptr, 30000, 8);
    wide->CreatePbuffer(m_main, true, 8, 8, 8, 8, 24, 0, false);
    m_app->AddWindow(wide);
    ASSERT_NE(wide->GetContext(), nullptr);
    EXPECT_LT(wide->GetClientWidth(), 30000);
    // The lower bound shows that the width is a large one found for this request and not the 64 of
    // the pbuffer before it. The height is kept at 8.
    EXPECT_GT(wide->GetClientWidth(), 64);
    EXPECT_EQ(wide->GetClientHeight(), 8);
    // Freeing drops the GL object but keeps the entry, marked as pending. The other texture is
    // spared because its content could not be brought back.
    EXPECT_FALSE(textures->GetEntry(rebuildable)->glCreated);
    EXPECT_TRUE(textures->GetEntry(rebuildable)->creationPending);
    EXPECT_TRUE(textures->GetEntry(kept)->glCreated);
    EXPECT_EQ(Managers(*wide), Managers(*m_main));
    // The texture is to be rebuilt for the main window, so that window's context has to be current
    // first.
    m_main->MakeCurrent();
    textures->UpdateTexture(rebuildable);   // made again at its next use
    EXPECT_TRUE(textures->GetEntry(rebuildable)->glCreated);
}

TEST_F(BasicOglWndTest, WindowWithoutTheManagersAnswersNull)
{
    auto bare = new BareOglWnd(nullptr, 0, 0, 32, 32);
    // The getters must answer null both before the context exists and after it was made without
    // managers, so callers can test for null in either state.
    for (const void* manager : Managers(*bare))
        EXPECT_EQ(manager, nullptr);   // nothing before the context either
    EXPECT_EQ(bare->CreateBare(), 0);
    m_app->AddWindow(bare);
    ASSERT_NE(bare->GetContext(), nullptr);
    EXPECT_TRUE(bare->AreManagersShared());
    for (const void* manager : Managers(*bare))
        EXPECT_EQ(manager, nullptr);
    bare->PurgeUnused();   // nothing to ask
    MemoryUsageReport report;
    bare->ReportMemory(report);
    // A missing manager leaves no entry in the report, while the window still reports itself.
    EXPECT_EQ(report.Find("TextureManager"), nullptr);
    EXPECT_NE(report.Find("BasicOglWnd"), nullptr);
    m_main->MakeCurrent();
}

TEST_F(BasicOglWndTest, PurgeUnusedDeletesOnlyWhatNothingReferences)
{
    TextureManager* textures = m_main->GetTextureManager();
    MeshManager* meshes = m_main->GetMeshManager();
    ModelManager* models = m_main->GetModelManager();
    TextureCreateDesc desc;
    desc.name = "held";
    desc.width = 4;
    desc.height = 4;
    desc.internalFormat = GL_RGBA8;
    int texture = textures->CreateTexture(desc);
    ASSERT_GE(texture, 0);
    MeshBase* mesh = meshes->CreateNamedMesh(0, 0, "held", 0);
    ASSERT_NE(mesh, nullptr);
    BasicModelBase* model = models->Create(BasicModelBase::KIND_DUMMY_MODEL, true);
    ASSERT_NE(model, nullptr);
    // The counts are taken after the three objects are made and include whatever the window
    // created for itself. The test therefore compares differences, not fixed numbers.
    const int textureCount = textures->GetUsedCount();
    const int meshCount = meshes->GetMeshCount();
    const int modelCount = models->GetSharedCount();

    // The first purge runs while the three references are still held, so nothing may disappear.
    m_main->PurgeUnused();
    EXPECT_EQ(textures->GetUsedCount(), textureCount);
    EXPECT_EQ(meshes->GetMeshCount(), meshCount);
    EXPECT_EQ(models->GetSharedCount(), modelCount);
    EXPECT_NE(textures->GetEntry(texture), nullptr);
    EXPECT_TRUE(meshes->Contains(mesh));

    // Released without deletion, they stay until the next purge.
    EXPECT_EQ(textures->ReleaseTexture(texture, false), 0);
    EXPECT_TRUE(meshes->ReleaseMesh(mesh, false));
    EXPECT_TRUE(models->ReleaseModel(model, false));
    EXPECT_EQ(textures->GetUsedCount(), textureCount);
    m_main->PurgeUnused();
    EXPECT_EQ(textures->GetUsedCount(), textureCount - 1);
    EXPECT_EQ(meshes->GetMeshCount(), meshCount - 1);
    EXPECT_EQ(models->GetSharedCount(), modelCount - 1);
}

// A particle system keeps references on models and materials and gives them back when it is
// deleted: the window's particle manager must go before the model and material managers.
TEST_F(BasicOglWndTest, ClosingDeletesParticleSystemsBeforeTheModelsTheyHold)
{
    ParticleManager* particles = m_main->GetParticleManager();
    ModelManager* models = m_main->GetModelManager();
    ASSERT_NE(particles->GetFactory(), nullptr);
    BasicModelBase* model = models->Create(BasicModelBase::KIND_DUMMY_MODEL, true);
    ASSERT_NE(model, nullptr);
    auto* system = static_cast<ParticleBase*>(particles->GetFactory()->CreateSystem(models));
    system->AddModel(model);
    particles->AddUnshared(system);
    // One reference belongs to this test through Create, the other to the particle system through
    // AddModel. The system gives its own back to the model manager when it is deleted, so that
    // manager has to be alive then.
    EXPECT_EQ(model->GetRefCount(), 2);

    // Without the order this is a use of the freed model manager (the sanitizer build reports it).
    EXPECT_TRUE(m_main->Close());
    EXPECT_EQ(m_main->GetParticleManager(), nullptr);
    EXPECT_EQ(m_main->GetModelManager(), nullptr);
}

TEST_F(BasicOglWndTest, MemoryReportListsTheManagersInOrderBeforeTheWindow)
{
    MemoryUsageReport report;
    // The qualified call runs only this class's part of the report and leaves out what the derived
    // desktop window adds.
    m_main->BasicOglWnd::ReportMemory(report);
    std::vector<std::string> names;
    for (const MemoryUsageReport::Entry& entry : report.GetEntries())
        names.push_back(entry.name);
    const std::vector<std::string> expected = {"TextureManager", "TexAnimManager", "MaterialManager", "ParticleManager",
                                               "VertexArrayManager", "ModelManager", "MeshManager",
                                               "SkeletonManager", "BasicOglWnd"};
    // Entries with other names are dropped but the order is kept. Further entries in between do no
    // harm, while a swapped, missing or repeated manager fails the comparison.
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            found.push_back(name);
    EXPECT_EQ(found, expected);
    // These two managers exist in the window but have no entry under their own names.
    EXPECT_EQ(std::find(names.begin(), names.end(), "ProgramManager"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "SimpleMaterialList"), names.end());
    for (const char* name : {"TextureManager", "MaterialManager", "VertexArrayManager", "ModelManager", "BasicOglWnd"}) {
        const MemoryUsageReport::Entry* entry = report.Find(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->count, 1u) << name;
        EXPECT_GT(entry->bytes, 0u) << name;
    }
}

TEST_F(BasicOglWndTest, DesktopWindowSetsUpGLAndItsManagers)
{
    EXPECT_NE(m_main->GetLocalizationPack(), nullptr);
    // The limits depend on the driver, so only lower bounds are checked. Eight lights is the least
    // that OpenGL guarantees.
    EXPECT_GE(m_main->GetLightCount(), 8);
    EXPECT_GE(m_main->GetMaxTextureSize(), 1024);
    EXPECT_GE(m_main->GetTextureUnits(), 2);
    EXPECT_GE(m_main->GetMaxAnisotropy(), 1);
    EXPECT_EQ(m_main->GetVertexArrayManager()->GetMode(), VertexArrayManager::MODE_BUFFER_OBJECTS);
    EXPECT_EQ(m_main->GetProgramManager()->GetExtensions(), m_main->GetExtensions());
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    glGetIntegerv(GL_BLEND_DST, &func);
    // A new context starts with GL_ZERO here and with culling off, so these two values show that
    // the window's own set-up ran. GL_LESS is also OpenGL's default.
    EXPECT_EQ(func, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    MemoryUsageReport report;
    m_main->ReportMemory(report);
    ASSERT_FALSE(report.GetEntries().empty());
    // The derived window adds its entry after its base class has reported, so it stands last.
    EXPECT_EQ(report.GetEntries().back().name, "DesktopWnd");
    EXPECT_NE(report.Find("LocalizationPack"), nullptr);
    EXPECT_NE(report.Find("BasicOglWnd"), nullptr);
    EXPECT_NE(report.Find("MaterialManager"), nullptr);
}

TEST_F(BasicOglWndTest, ShownWindowPrintsWithItsManagersAndPbuffersBorrowItsPrinter)
{
    std::string path = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(path.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << path;
    olk::g_vfs = &data;
    // The global points at a local archive. This object is declared after the archive and so
    // destroyed before it, which clears the pointer in time, also when a failed ASSERT leaves the
    // test early.
    struct ArchiveScope { ~ArchiveScope() { olk::g_vfs = nullptr; } } archiveScope;

    EXPECT_EQ(m_main->GetTextPrinter(), nullptr);   // made when shown
    m_main->Show();
    TextPrinter* printer = m_main->GetTextPrinter();
    ASSERT_NE(printer, nullptr);
    FontManager& fonts = printer->GetFontManager();
    ASSERT_GT(fonts.GetFontCount(), 1);
    for (int i = 0; i < fonts.GetFontCount(); ++i) {
        SCOPED_TRACE(i);
        // Each font must have been set up with this window's material manager, a valid material
        // and a position buffer; ids count from 0, and a negative one would mean failure.
        EXPECT_EQ(fonts.GetFont(i)->GetMaterialManager(), m_main->GetMaterialManager());
        EXPECT_GE(fonts.GetFont(i)->GetMaterialId(), 0);
        EXPECT_GE(fonts.GetFont(i)->GetPositionBuffer(), 0);
    }
    EXPECT_GT(printer->MeasureText(0, u"Hello"), 0);

    // Text drawn through the window's own managers reaches the frame, inside its measured box.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with y growing downwards from the top edge, so text positions can be
    // compared directly with pixel positions.
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Turning y over also reverses the winding of what is drawn, so culling is switched off along
    // with the depth test; otherwise the letters could vanish.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // White text on black lets the loop below test the red byte alone.
    printer->DrawTextW(0, 100, 50, 0, 1, 1, 1, 1, u"Hello");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<unsigned char> pixels(1024 * 768 * 4);
    glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const int width = printer->MeasureText(0, u"Hello");
    const int lineHeight = printer->GetLineHeight(0);
    int lit = 0;
    int outside = 0;
    // glReadPixels returns the bottom row first, so line y counted from the top is row 767 - y.
    // The point (100, 50) is in row 717, at byte (717 * 1024 + 100) * 4 = 2937232.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (pixels[(size_t(767 - y) * 1024 + size_t(x)) * 4] != 0) {
                ++lit;
                // The pen's step adds the first left bearing to the advances measured.
                if (x < 100 || x > 100 + width + 2 || y < 50 || y >= 50 + lineHeight)
                    ++outside;
            }
    // Without this lower bound an empty frame would pass the check for pixels outside the box.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
    GLint stackDepth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepth);
    // A depth of 1 is the stack's starting state, so the printer popped each matrix it pushed.
    EXPECT_EQ(stackDepth, 1);

    DesktopWnd* offscreen = CreateOffscreenWnd(64, 32, 8, 8, 8, 8, 24, 0, false);
    ASSERT_NE(offscreen, nullptr);
    EXPECT_EQ(offscreen->GetTextPrinter(), printer);
    DestroyOffscreenWnd(offscreen);
    EXPECT_EQ(m_main->GetTextPrinter(), printer);
    // The pbuffer only borrowed the printer, so destroying it must leave the printer and its
    // fonts' materials alone.
    EXPECT_GE(fonts.GetFont(0)->GetMaterialId(), 0);

    m_main->Close();   // the printer goes before the managers its fonts use
    EXPECT_EQ(m_main->GetTextPrinter(), nullptr);
}

TEST(BasicOglWndGamma, SettingMapsToGammaWithTheSinglePrecisionConstant)
{
    struct Case { float setting; float gamma; };
    const Case cases[] = {{0.5f, 0.99999994f}, {0.0f, 1.75f}, {1.0f, 0.24999994f}};
    // The floats are compared exactly, so the constant and the order of the operations both
    // matter. The middle setting 0.5 gives just under 1, and a higher setting gives a lower gamma:
    // 0 maps to 1.75 and 1 to about 0.25.
    for (const Case& c : cases)
        EXPECT_EQ((1.1666666f - c.setting) * 1.5f, c.gamma) << c.setting;
    EXPECT_EQ(BasicOglWnd::GammaEntry(0, 1.3f), 0);
    EXPECT_EQ(BasicOglWnd::GammaEntry(32768, 1.0f), 32768);
    // Half of the range squared is a quarter: 32768 becomes 16384. The ends of the range stay
    // where they are at the gammas tested.
    EXPECT_EQ(BasicOglWnd::GammaEntry(32768, 2.0f), 16384);
    EXPECT_EQ(BasicOglWnd::GammaEntry(65535, 0.25f), 65535);
}

TEST(BasicOglWndGamma, RampComesFromTheDesktopRampAndTheCurrentTripleIsNotSetAgain)
{
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    {
        BasicApp app(nullptr, "");
        auto window = new BasicOglWnd(nullptr, 0, 0, 64, 64);
        window->CreateWindowed(100.0f, false, false, 0, false, 32, 8, 24, 0, false, false, true, false);
        app.AddWindow(window);
        ASSERT_TRUE(window->IsGammaAvailable());   // the headless screen keeps an identity ramp
        EXPECT_TRUE(window->SetGammaFromSetting(0.3f));
        // A ramp is three tables of 256 entries, red, green and blue, so index 512 + 200 is entry
        // 200 of blue.
        std::vector<uint16_t> ramp(768);
        ASSERT_TRUE(plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data()));
        float gamma = (1.1666666f - 0.3f) * 1.5f;
        // In an identity ramp entry i is i * 257, which takes 0 to 0 and 255 to 65535. Entry 128
        // is therefore 32896 before the gamma of about 1.3 is applied.
        EXPECT_EQ(ramp[128], BasicOglWnd::GammaEntry(128 * 257, gamma));
        EXPECT_EQ(ramp[512 + 200], BasicOglWnd::GammaEntry(200 * 257, gamma));

        // The ramp is overwritten behind the window's back with a recognisable value. If SetGamma
        // wrote to the device for the same triple, the sevens would be gone.
        std::vector<uint16_t> marked(768, 7);
        plat::SetDeviceGammaRamp(window->GetWindowHandle(), marked.data());
        EXPECT_TRUE(window->SetGamma(gamma, gamma, gamma));   // unchanged triple: the device is left alone
        plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data());
        EXPECT_EQ(ramp, marked);
        EXPECT_TRUE(window->SetGamma(1.0f, 1.0f, 1.0f));
        plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data());
        EXPECT_EQ(ramp[255], 65535);   // computed from the desktop ramp, not from the marked one
    }
    plat::Shutdown();
}

} // namespace

namespace {

// "system/gamma" is applied when the desktop window is made and undone when it closes; the default
// 0.5 leaves the device alone.
TEST(DesktopWndGamma, SettingAppliesAtCreationAndIsUndoneOnClose)
{
    // Init reads config.cfg from the working directory, so an empty folder keeps stray settings
    // out of the result.
    ScratchFolder folder;
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    struct Case { float setting; uint16_t atCreation; };
    const float gamma = (1.1666666f - 0.3f) * 1.5f;
    // For 0.5 the expected entry is the plain identity value 32896, even though the formula gives
    // slightly less than 1 there. For 0.3 it is that value with a gamma of about 1.3.
    const Case cases[] = {{0.5f, 128 * 257}, {0.3f, BasicOglWnd::GammaEntry(128 * 257, gamma)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        BasicApp app(nullptr, "");
        ASSERT_EQ(app.Init(0, nullptr, 0, nullptr, 0, "test", "player"), 0);
        // The setting goes in after Init, which makes the tree, and before the window is created,
        // which is when it is read.
        app.GetConfig()->SetFloat("system/gamma", c.setting);
        auto window = new MainDesktopWnd(nullptr, "", nullptr, 0, 0, 64, 64);
        window->CreateWindowed(100.0f, 32, 8, 24, 0, false, false, true, false);
        app.AddWindow(window);
        ASSERT_TRUE(window->IsGammaAvailable());
        std::vector<uint16_t> ramp(768);
        ASSERT_TRUE(plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data()));
        EXPECT_EQ(ramp[128], c.atCreation);
        EXPECT_EQ(ramp[512 + 128], c.atCreation);
        // The handle is copied first so that the ramp can still be read through it after Close.
        plat::WindowHandle handle = window->GetWindowHandle();
        window->Close();
        ASSERT_TRUE(plat::GetDeviceGammaRamp(handle, ramp.data()));
        EXPECT_EQ(ramp[128], 128 * 257);
    }
    plat::Shutdown();
}

// Without GL_ARB_multisample every asked-for sample count falls back to a window without
// multisampling, 2 as well as the higher ones. The driver hides the extension only when told before
// its first context, so each count runs in a child process that answers with its exit code.
[[noreturn]] void OpenWithoutMultisample(int samples)
{
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multisample", 1);
    ScratchFolder folder;
    if (!plat::Startup(plat::Backend::Sdl))
        std::exit(2);
    // The exit code tells the parent which step failed: 2 is the platform start, 3 Init, 4 a
    // missing window, 5 a sample count other than 1 and 6 a missing current context. 0 means the
    // fallback worked.
    int code = 0;
    {
        BasicApp app(nullptr, "");
        if (app.Init(0, nullptr, 0, nullptr, 0, "test", "player") != 0)
            std::exit(3);
        app.GetConfig()->SetInt("system/antialiasing", samples);
        auto window = new MainDesktopWnd(nullptr, "", nullptr, 0, 0, 64, 64);
        window->CreateWindowed(100.0f, 32, 8, 24, 0, false, false, true, false);
        app.AddWindow(window);
        if (window->GetWindowHandle() == nullptr)
            code = 4;
        else if (window->GetSamples() != 1)
            code = 5;
        else if (plat::GetCurrentGLContext() == nullptr)
            code = 6;
    }
    plat::Shutdown();
    std::exit(code);
}

TEST(BasicOglWndMultisample, EveryCountFallsBackWithoutTheExtension)
{
    // In this style GoogleTest starts the test program afresh for the child instead of only
    // forking it, so the child has no GL driver loaded by earlier tests and still sees the
    // environment variable in time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The counts are tried separately because the fallback must reach a plain window from each of
    // them, also from 2, where no lower multisample count is left to try.
    for (int samples : {2, 4, 8}) {
        SCOPED_TRACE(samples);
        EXPECT_EXIT(OpenWithoutMultisample(samples), testing::ExitedWithCode(0), "");
    }
}

} // namespace
