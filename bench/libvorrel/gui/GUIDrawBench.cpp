// A 1024 x 768 screen of 500 skinned controls with captions, drawn per frame through the graphics
// root's batched arrays after one control changes its text-colour state, beside the same triangles
// drawn by hand: for each material one glDrawElements of all its quads from one vertex and one index
// buffer, with the material's own set-up (the same textures). Both run on one Mesa context in one
// run. Every control has three skin slices (left, middle, right) on one of two skin materials and a
// caption on the font's material; the controls stand in four panels, each with its own clip
// rectangle. The "ratio" counter is root time / hand time (goal 1.5 or less).

#define GL_GLEXT_PROTOTYPES   // before the first GL header
#include <GL/gl.h>
#include <GL/glext.h>

#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/GUIGraphicsRoot.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CLocString.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int CONTROLS = 500;
constexpr int PANELS = 4;

// One hidden 1024 x 768 window with a context and the engine's GL entry points, made once for the
// whole run.
bool MakeContext()
{
    static bool made = [] {
        if (!plat::Startup(plat::Backend::Sdl))
            return false;
        plat::WindowDesc desc;
        desc.title = "gui bench";
        desc.width = WIDTH;
        desc.height = HEIGHT;
        desc.openGL = true;
        desc.proc = plat::DefWindowProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        plat::GLContext context = window ? plat::CreateGLContext(window) : nullptr;
        if (!context || !plat::MakeCurrent(window, context))
            return false;
        // The engine's GL entry points (buffer objects among them) for the whole run.
        static GLExtensions extensions;
        extensions.Init();
        for (const char* name : GLExtensions::NAMES)
            extensions.HasExtension(name);
        return true;
    }();
    return made;
}

// A skin slice of w x h pixels: a default face (state 0, "D") and a pressed face (state 5, "P"), each
// a rectangle of two triangles, on one material of the given name ("glass" is blended).
std::string SliceModel(const char* material, int w, int h)
{
    std::string text = std::string("MODEL \"slice\"\r\nEXPORT_VERSION 5\r\nMATERIAL_LIST\r\nMATERIAL 0 \"") + material +
                       "\" " + (std::string(material) == "glass" ? "BLENDMODE BM_DEFAULT " : "TWO_SIDED ") + "END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n"
                       "MESH 0 USES 0\r\nMESH 1 USES 0\r\nEND_OF_MATERIAL_TABLE\r\n";
    const std::string ws = std::to_string(w);
    const std::string hs = std::to_string(h);
    for (const char* name : {"D_face", "P_face"})
        text += std::string("MESH \"") + name + "\"\r\nFIXED_VERTEX_ATTRIBS 2 3 2\r\nVERTS 4\r\n0 0 0 0 0\r\n0 " + hs +
                " 0 0 1\r\n" + ws + " " + hs + " 0 1 1\r\n" + ws + " 0 0 1 0\r\nPRIMITIVE_GEOMETRY_GROUPS 1\r\n"
                "GROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 0 2 3\r\nEND_OF_GROUP 0\r\nEND_OF_MESH \"" + name + "\"\r\n";
    return text + "END_OF_MODEL\r\n";
}

// The skin files in a fresh archive as the program's file system, in a scratch folder.
class BenchFiles
{
public:
    BenchFiles()
    {
        m_previous = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() / ("gui-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7);
        olk::g_vfs = m_archive.get();
    }
    ~BenchFiles()
    {
        olk::g_vfs = nullptr;
        m_archive.reset();
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Write(const char* name, const std::string& bytes)
    {
        const int handle = m_archive->Open(name, 22, false);
        if (handle < 0)
            return false;
        const bool whole = m_archive->Write(handle, bytes.data(), int(bytes.size())) == int(bytes.size());
        m_archive->Close(handle);
        return whole;
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};

// The screen: a root of 1024 x 768, four clipping panels, 500 controls in a grid over them.
struct Screen
{
    Screen()
    {
        ready = false;
        desktop = std::make_unique<DrawableDesktop>(WIDTH, HEIGHT);
        if (!desktop->IsFontReady())
            return;
        const char* materials[2] = {"steel", "glass"};
        for (int m = 0; m < 2; ++m) {
            const std::string prefix = materials[m];
            if (!files.Write((prefix + "_left.mdl").c_str(), SliceModel(materials[m], 6, 20)) ||
                !files.Write((prefix + "_middle.mdl").c_str(), SliceModel(materials[m], 8, 20)) ||
                !files.Write((prefix + "_right.mdl").c_str(), SliceModel(materials[m], 6, 20)))
                return;
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, WIDTH, HEIGHT, 0, -4096, 4096);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, WIDTH, HEIGHT);

        root = std::make_unique<CGUIDrawable>(desktop.get());
        root->SetRect(0, 0, WIDTH, HEIGHT);
        root->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
        // Four panels of 512 x 384; each clips a few pixels off its edges.
        for (int p = 0; p < PANELS; ++p) {
            CGUIDrawable* panel = Add(root.get(), (p % 2) * 512, (p / 2) * 384, 512, 384);
            panel->SetClipRect(2, 2, 508, 380);
            panel->SetClippingEnabled(true);
            panels.push_back(panel);
        }
        // 125 controls per panel: 5 columns of 25 rows, 100 x 15 pixels apart.
        for (int i = 0; i < CONTROLS; ++i) {
            const int inPanel = i / PANELS;
            CGUIDrawable* control = Add(panels[size_t(i % PANELS)], 4 + (inPanel % 5) * 100, 4 + (inPanel / 5) * 15, 0, 0);
            const std::string prefix = (i % 2) ? "glass" : "steel";
            control->SetModel((prefix + "_left.mdl").c_str());
            control->SetModel1((prefix + "_middle.mdl").c_str());
            control->SetModel2((prefix + "_right.mdl").c_str());
            control->SetModelOrientation(1);
            control->SetModelSize(8);
            control->SetTextColorAll(255, 255, 255);
            control->SetTextColor(CGUIDrawable::TS_PRESSED, 255, 0, 0);
            olk::CLocString caption("");
            caption.SetText((u"Item " + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'0' + i % 10))).c_str());
            control->SetCaption(caption, false);
            control->RefreshLook();
            controls.push_back(control);
        }
        ready = true;
    }
    ~Screen()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            it->reset();
        root.reset();
        desktop.reset();
    }
    CGUIDrawable* Add(CGUIDrawable* parent, int x, int y, int w, int h)
    {
        objects.push_back(std::make_unique<CGUIDrawable>(desktop.get()));
        CGUIDrawable* object = objects.back().get();
        object->SetRect(x, y, w, h);
        object->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
        parent->AddChild(object, false);
        return object;
    }
    // One frame as the window manager runs it: the canvas pass with the geometry update, then Render.
    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        root->RunCanvasPass();
        root->Render();
    }
    MaterialSource* SourceOf(int material) const
    {
        if (material >= 0)
            return desktop->GetMaterialManager();
        return material == -1 ? nullptr : desktop->GetSimpleMaterialList();
    }

    bool ready = false;
    BenchFiles files;
    std::unique_ptr<DrawableDesktop> desktop;
    std::unique_ptr<CGUIDrawable> root;
    std::vector<std::unique_ptr<CGUIDrawable>> objects;
    std::vector<CGUIDrawable*> panels;
    std::vector<CGUIDrawable*> controls;
};

// The triangles the root draws in its present state, gathered by material into one vertex buffer and
// one 32-bit index buffer each, drawn with one glDrawElements per material. When a control changes,
// the hand draw rebuilds what it drew of it, as the root does: the batches of the arrays that hold the
// control's slices and caption take those arrays' vertices and triangle lists again.
struct HandDraw
{
    struct Batch
    {
        int material = -1;
        bool blended = false;
        GLuint vertices = 0;
        GLuint indices = 0;
        GLsizei indexCount = 0;
        std::vector<int> arrays;        // the combined arrays it holds, in order
        std::vector<uint32_t> bases;    // the first vertex of each of them in the batch
        std::vector<uint32_t> indexList;
    };

    HandDraw(const Screen& screen) : screen(screen)
    {
        const GUICombinedGeometry* combined = screen.root->GetCombinedGeometry();
        if (!combined)
            return;
        std::map<int, Batch> byMaterial;
        std::map<int, std::vector<float>> vertices;
        for (int a = 0; a < combined->Count() && a < int(screen.root->GetArrayStates().size()); ++a) {
            const GUICombinedArray& array = combined->arrays[size_t(a)];
            Batch& batch = byMaterial[array.material];
            std::vector<float>& data = vertices[array.material];
            batch.arrays.push_back(a);
            batch.bases.push_back(uint32_t(data.size() / GUICombinedArray::FLOATS_PER_VERTEX));
            data.insert(data.end(), array.drawn.begin(), array.drawn.end());
        }
        for (auto& [material, batch] : byMaterial) {
            batch.material = material;
            MaterialSource* source = screen.SourceOf(material);
            batch.blended = source && source->GetRenderClass(material) == 2;
            const std::vector<float>& data = vertices[material];
            glGenBuffers(1, &batch.vertices);
            glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
            glGenBuffers(1, &batch.indices);
            GatherIndices(batch);
            triangles += int(batch.indexList.size() / 3);
            batches.push_back(std::move(batch));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Opaque first, as the root draws them.
        std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) { return a.blended < b.blended; });
    }

    // The batch's triangle list from the root's lists of its arrays, uploaded.
    void GatherIndices(Batch& batch)
    {
        const std::vector<GUIArrayState>& states = screen.root->GetArrayStates();
        batch.indexList.clear();
        for (size_t k = 0; k < batch.arrays.size(); ++k) {
            const GUIArrayState& state = states[size_t(batch.arrays[k])];
            for (int i = 0; i < state.indexCount && i < int(state.indexBuffer.size()); ++i)
                batch.indexList.push_back(batch.bases[k] + state.indexBuffer[size_t(i)]);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.indexList.size() * sizeof(uint32_t)),
                     batch.indexList.data(), GL_DYNAMIC_DRAW);
        batch.indexCount = GLsizei(batch.indexList.size());
    }

    // What the hand draw shows of the control is made again: every array holding one of its slices
    // or its caption has its vertices written into its batch's buffer and the batch's triangle list
    // gathered and uploaded again.
    void Rebuild(const CGUIDrawable& changed)
    {
        const GUICombinedGeometry* combined = screen.root->GetCombinedGeometry();
        if (!combined)
            return;
        std::vector<int> touched;
        auto note = [&touched](const std::vector<GUIVertexRange>& ranges) {
            for (const GUIVertexRange& range : ranges)
                if (std::find(touched.begin(), touched.end(), range.array) == touched.end())
                    touched.push_back(range.array);
        };
        for (int slice = 0; slice < 3; ++slice)
            note(changed.GetSliceRanges(slice));
        note(changed.GetCaptionRanges());
        for (Batch& batch : batches) {
            bool any = false;
            for (size_t k = 0; k < batch.arrays.size(); ++k) {
                const int a = batch.arrays[k];
                if (std::find(touched.begin(), touched.end(), a) == touched.end() || a >= combined->Count())
                    continue;
                const std::vector<float>& drawn = combined->arrays[size_t(a)].drawn;
                glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
                glBufferSubData(GL_ARRAY_BUFFER,
                                GLintptr(batch.bases[k]) * GUICombinedArray::FLOATS_PER_VERTEX * GLintptr(sizeof(float)),
                                GLsizeiptr(drawn.size() * sizeof(float)), drawn.data());
                any = true;
                ++rebuiltArrays;
            }
            if (any)
                GatherIndices(batch);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~HandDraw()
    {
        for (Batch& batch : batches) {
            glDeleteBuffers(1, &batch.vertices);
            glDeleteBuffers(1, &batch.indices);
        }
    }

    void Frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        constexpr GLsizei stride = GUICombinedArray::FLOATS_PER_VERTEX * 4;
        for (const Batch& batch : batches) {
            MaterialSource* source = screen.SourceOf(batch.material);
            int vertexFlags = 0;
            int unitMap[MaterialSource::UNIT_COUNT];
            std::vector<VertexAttribRequest> requests;
            if (source)
                source->BeginMaterial(batch.material, 0, vertexFlags, unitMap, requests);
            if (batch.blended)
                glDepthMask(GL_FALSE);
            glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
            glVertexPointer(3, GL_FLOAT, stride, nullptr);
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(GUICombinedArray::TEXCOORD_OFFSET * 4));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indices);
            glDrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, nullptr);
            if (batch.blended)
                glDepthMask(GL_TRUE);
            if (source)
                source->EndMaterial(batch.material, 0);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }

    const Screen& screen;
    std::vector<Batch> batches;
    int triangles = 0;
    long rebuiltArrays = 0;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_GraphicsRootAgainstHandDraw(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Screen screen;
    if (!screen.ready) {
        state.SkipWithError("screen not built");
        return;
    }
    screen.Frame();
    screen.Frame();
    glFinish();
    HandDraw hand(screen);
    const GUICombinedGeometry* combined = screen.root->GetCombinedGeometry();
    double rootTime = 0.0;
    double handTime = 0.0;
    size_t next = 0;
    for (auto _ : state) {
        // One control is pressed or released: its face and caption colour change.
        CGUIDrawable* changed = screen.controls[next % screen.controls.size()];
        changed->SetTextColorState(changed->GetTextColorState() == CGUIDrawable::TS_PRESSED ? CGUIDrawable::TS_DEFAULT
                                                                                           : CGUIDrawable::TS_PRESSED);
        next += 37;
        auto t0 = std::chrono::steady_clock::now();
        screen.Frame();
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        hand.Rebuild(*changed);
        hand.Frame();
        glFinish();
        auto t2 = std::chrono::steady_clock::now();
        rootTime += Seconds(t1 - t0);
        handTime += Seconds(t2 - t1);
    }
    const double n = state.iterations() ? double(state.iterations()) : 1.0;
    state.counters["arrays"] = combined ? double(combined->Count()) : 0.0;
    state.counters["hand_draws"] = double(hand.batches.size());
    state.counters["triangles"] = double(hand.triangles);
    state.counters["hand_rebuilt_arrays"] = double(hand.rebuiltArrays) / n;
    state.counters["root_ms"] = rootTime * 1e3 / n;
    state.counters["hand_ms"] = handTime * 1e3 / n;
    state.counters["ratio"] = handTime > 0.0 ? rootTime / handTime : 0.0;
}
BENCHMARK(BM_GraphicsRootAgainstHandDraw)->Unit(benchmark::kMillisecond);

}
