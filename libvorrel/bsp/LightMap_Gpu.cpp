// Baking the lightmaps of the current profile: the CPU rasteriser group by group, or the GPU in the
// current GL context. On the GPU every face of a group is drawn at its lightmap coordinates into a
// framebuffer of the supersampled texture, the effect of the light lighting each fragment at the
// face's interpolated world position and normal; the lights of one list are summed with the
// ONE_MINUS_DST_COLOR, ONE blend (each light takes its share of the headroom left, as on the CPU)
// and the sum is read back into that list's sample layer. A pass without lights marks the samples
// the faces cover. The layers then become cropped texel blocks and are composed into the images.

#include "libvorrel/bsp/LightMap_Gpu.h"

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/render/RenderLog.h"
#include "libvorrel/render/RenderSurface.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/ShadowMapTarget.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "platform/PlatFramebuffer.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The calls beyond OpenGL 1.1 that the bake makes, found by name once.
struct BakeCalls : plat::FramebufferCalls
{
    // Null until the constructor finds it. The bake needs it to put the two omni shadow maps on
    // texture units 0 and 1.
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;

    BakeCalls()
    {
        Load(ActiveTexture, "glActiveTexture");
        Load(BlendEquation, "glBlendEquation");
    }
    // The base's calls count too, so a context that lacks one of them counts as incomplete.
    // LightmapRenderTarget::Create asks this before it makes a single object and refuses
    // otherwise, which is why the code drawing into a made target calls through the pointers
    // without testing them.
    bool Complete() const { return FramebufferCalls::Complete() && ActiveTexture && BlendEquation; }
};

// The lookup runs once, at the first call from anywhere, and its result is kept for the life of
// the process, pointers that were not found included. Even Destroy on an empty target counts as a
// first call.
const BakeCalls& Calls()
{
    static const BakeCalls calls;
    return calls;
}


// --- the effects ---------------------------------------------------------------------------------

constexpr int MAX_EFFECT_PARAMETERS = 10;

struct EffectDescription
{
    const char* name;
    // A row with fewer than ten names leaves null entries at the end, which RegisterBakeEffects
    // skips. The two cone shadow rows fill all ten, so one more parameter there needs a larger
    // MAX_EFFECT_PARAMETERS.
    const char* parameters[MAX_EFFECT_PARAMETERS];
    const char* fragmentShader;
    const char* vertexShader;   // null: the fixed vertex pipeline
};

#define LIGHTMAP_SHADERS "Share/Shaders/Lightmaps/"

// RenderLight builds its names from the light's kind and, where depth textures cannot be rendered,
// puts "ati_" in front of a shadowed one, so each shadowed lighting row needs a twin of that name.
// The rows ending in shadow_gen are drawn by RenderShadowMap. The parallel one also serves spot
// lights, and has no plain twin because depth-only rendering uses the fixed pipeline.
const EffectDescription EFFECTS[] = {
    {"lightmap_parallel", {"lightColor", "lightDirection", "transfMat"},
     LIGHTMAP_SHADERS "parallel_lightmap_fs.glsl", LIGHTMAP_SHADERS "parallel_lightmap_vs.glsl"},
    {"lightmap_parallel_shadow", {"lightColor", "lightDirection", "shadowCam", "shadowMapTex", "transfMat"},
     LIGHTMAP_SHADERS "parallel_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "parallel_lightmap_shadow_vs.glsl"},
    {"ati_lightmap_parallel_shadow", {"lightColor", "lightDirection", "shadowCam", "shadowMapTex", "transfMat"},
     LIGHTMAP_SHADERS "ati_parallel_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "parallel_lightmap_shadow_vs.glsl"},
    {"lightmap_cone_shadow",
     {"cutoff", "cutoff2", "endRad", "fullRad", "lightColor", "lightDirection", "lightPos", "shadowCam", "shadowMapTex",
      "transfMat"},
     LIGHTMAP_SHADERS "cone_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "cone_lightmap_shadow_vs.glsl"},
    {"ati_lightmap_cone_shadow",
     {"cutoff", "cutoff2", "endRad", "fullRad", "lightColor", "lightDirection", "lightPos", "shadowCam", "shadowMapTex",
      "transfMat"},
     LIGHTMAP_SHADERS "ati_cone_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "cone_lightmap_shadow_vs.glsl"},
    {"lightmap_omni", {"endRad", "fullRad", "lightColor", "lightPos", "transfMat"},
     LIGHTMAP_SHADERS "omni_lightmap_fs.glsl", LIGHTMAP_SHADERS "omni_lightmap_vs.glsl"},
    {"lightmap_omni_shadow", {"endRad", "fullRad", "lightColor", "lightPos", "shadowMapTex", "shadowMapTex2", "transfMat"},
     LIGHTMAP_SHADERS "omni_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "omni_lightmap_shadow_vs.glsl"},
    {"ati_lightmap_omni_shadow",
     {"endRad", "fullRad", "lightColor", "lightPos", "shadowMapTex", "shadowMapTex2", "transfMat"},
     LIGHTMAP_SHADERS "ati_omni_lightmap_shadow_fs.glsl", LIGHTMAP_SHADERS "omni_lightmap_shadow_vs.glsl"},
    {"lightmap_omni_shadow_gen", {"lightPos", "maxDepth", "sign"},
     LIGHTMAP_SHADERS "omni_lightmap_shadow_gen_fs.glsl", LIGHTMAP_SHADERS "omni_lightmap_shadow_gen_vs.glsl"},
    {"ati_lightmap_omni_shadow_gen", {"lightPos", "maxDepth", "sign"},
     LIGHTMAP_SHADERS "ati_omni_lightmap_shadow_gen_fs.glsl", LIGHTMAP_SHADERS "ati_omni_lightmap_shadow_gen_vs.glsl"},
    {"ati_lightmap_parallel_shadow_gen", {}, LIGHTMAP_SHADERS "ati_parallel_lightmap_shadow_gen_fs.glsl", nullptr},
    {"lightmap_cone",
     {"cutoff", "cutoff2", "endRad", "fullRad", "lightColor", "lightDirection", "lightPos", "transfMat"},
     LIGHTMAP_SHADERS "cone_lightmap_fs.glsl", LIGHTMAP_SHADERS "cone_lightmap_vs.glsl"},
    {"lightmap_filter", {"ambient", "inTex", "texelSizeX", "texelSizeY"},
     LIGHTMAP_SHADERS "lightmap_filter_fs.glsl", LIGHTMAP_SHADERS "lightmap_filter_vs.glsl"},
};

#undef LIGHTMAP_SHADERS

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The default of a parameter by its name.
ProgramParameter DefaultParameter(const char* name)
{
    // The type is chosen from the name alone, and EffectUse::Set later passes on the type and
    // count stored here. A name without a branch becomes one float, as cutoff, endRad, maxDepth,
    // sign and texelSizeX do, so a new vector or matrix parameter in EFFECTS also needs a branch
    // here.
    static const float WHITE[4] = {1, 1, 1, 1};
    static const float ZERO[3] = {0, 0, 0};
    ProgramParameter parameter;
    const std::string n = name;
    if (n == "lightColor") {
        parameter.Assign(name, PS_COLOR, PT_FLOAT_VEC4, 1, WHITE);
    } else if (n == "lightDirection" || n == "lightPos" || n == "ambient") {
        parameter.Assign(name, PS_VALUE, PT_FLOAT_VEC3, 1, ZERO);
    } else if (n == "transfMat" || n == "shadowCam") {
        parameter.Assign(name, PS_VALUE, PT_FLOAT_MAT4, 1, IDENTITY);
    } else if (n == "shadowMapTex" || n == "shadowMapTex2" || n == "inTex") {
        // A sampler's value is a texture unit, not a texture. It starts at unit 0, and
        // EffectUse::SetSampler moves it, as for shadowMapTex2 on unit 1.
        const int32_t unit = 0;
        parameter.Assign(name, PS_VALUE, n == "inTex" ? PT_SAMPLER_2D : PT_SAMPLER_2D_SHADOW, 1, &unit);
    } else {
        parameter.Assign(name, PS_VALUE, PT_FLOAT, 1, ZERO);
    }
    parameter.isDefault = 1;
    return parameter;
}

// One use of a registered effect: its parameters with this use's values, bound and unbound. A
// missing effect or one without a linked program binds nothing (the fixed pipeline draws). The
// combination is selected as a material selects it, which completes it when the program manager
// registered it lazily (programs read and linked on first use): the bake then draws with its
// lighting programs, not with the bare fixed pipeline. The use holds a reference while it lives.
class EffectUse
{
public:
    EffectUse(ProgramManager* programs, const char* name) : m_programs(programs)
    {
        // Each early return leaves m_combination at -1 or m_effects empty. Set, Begin, End and the
        // destructor test for that, so callers need not check whether the effect exists.
        if (!programs)
            return;
        const int id = programs->GetEffectId(name);
        if (id < 0)
            return;
        programs->BuildMaterialEffects({id}, {}, {}, m_effects);
        m_combination = programs->SelectCombination(m_effects);
    }
    ~EffectUse()
    {
        // The program is unbound before the reference is given back, so a combination is not
        // released while this use still has it bound.
        End();
        if (m_programs && m_combination >= 0)
            m_programs->ReleaseCombination(m_combination);
    }
    // A copy would release the same combination reference a second time in its destructor.
    EffectUse(const EffectUse&) = delete;
    EffectUse& operator=(const EffectUse&) = delete;

    void Set(const char* name, const float* values)
    {
        // A name the effect lacks is ignored. The type and count come from the stored parameter,
        // so `values` must point to as many floats as they say: 1 for a radius, 3 for lightPos, 4
        // for lightColor, 16 for transfMat.
        if (ProgramParameter* p = Find(name))
            p->Set(name, p->semantic, p->type, p->count, values);
    }
    void Set(const char* name, float value) { Set(name, &value); }
    // The sampler reads texture unit `unit`.
    void SetSampler(const char* name, int unit)
    {
        if (ProgramParameter* p = Find(name))
            p->SetSamplerTexture(unit);
    }

    void Begin()
    {
        // Leaves m_bound false when there is nothing to bind, and the drawing that follows then
        // goes through the fixed pipeline.
        if (!m_programs || m_combination < 0 || !m_programs->CombinationUsesPrograms(m_combination))
            return;
        std::vector<VertexAttribRequest> requests;
        // The values are handed over here with m_effects, so the callers Set before Begin.
        // RenderShadowMap, for one, changes `sign` between an End and the next Begin. The
        // attribute requests are dropped, because the bake sends its vertices with glBegin and
        // glVertex.
        m_bound = m_programs->BindCombination(m_combination, requests, m_effects, UNITS);
    }
    void End()
    {
        // The flag makes End harmless without a matching Begin and when called twice.
        // RenderShadowMap depends on this when it skips Begin in depth mode, and so does the
        // destructor after an explicit End.
        if (m_bound)
            m_programs->UnbindCombination(m_combination);
        m_bound = false;
    }

private:
    ProgramParameter* Find(const char* name)
    {
        // Looking in the first entry is enough, as the constructor asks for a single effect id.
        if (m_effects.empty())
            return nullptr;
        for (ProgramParameter& p : m_effects[0].parameters)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    // Sampler values 0 and 1 are texture units 0 and 1.
    inline static const std::vector<TexAnimRef> UNITS = {0, 1};
    ProgramManager* m_programs = nullptr;
    // -1 while no combination is selected; otherwise this use holds one reference to it.
    int m_combination = -1;
    std::vector<MaterialEffect> m_effects;
    bool m_bound = false;
};

// --- column-major matrices -------------------------------------------------------------------------

struct Matrix
{
    // Starts as the identity. The element of row r and column c is m[c * 4 + r], the layout
    // glLoadMatrixf reads, so the translation sits in m[12] to m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Gives a * b, so b acts on a point first: Multiply(projection, view) takes a world point through
// the view and then the projection.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

// The glOrtho mapping, with near and far measured along negative z. Ortho(0, 1, 0, 1, -1, 1) sends
// 0..1 to -1..1, for example x = 0.25 to 2 * 0.25 - 1 = -0.5. Equal bounds on an axis divide by
// zero, so callers must keep them apart.
Matrix Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    Matrix r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (farPlane - nearPlane);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Matrix Perspective(float fovDegrees, float nearPlane, float farPlane)
{
    // The scale is the same in x and y, which fits the square shadow maps made here. A field of
    // view of 90 degrees gives f = 1, and 60 degrees about 1.73. The -1 in m[11] with the 0 in
    // m[15] makes w the distance ahead of the eye. The near and far planes must differ.
    const float f = 1.0f / std::tan(fovDegrees * 0.5f * 3.14159265f / 180.0f);
    Matrix r;
    r.m[0] = f;
    r.m[5] = f;
    r.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.m[11] = -1.0f;
    r.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    r.m[15] = 0.0f;
    return r;
}

Matrix LookAlong(const Vector3& eye, Vector3 forward, Vector3 up)
{
    forward.Normalize();
    // With `up` nearly along the view direction the cross product shrinks towards zero and gives
    // no usable side vector, so another axis steps in. Looking straight down, forward (0, 0, -1)
    // against up (0, 0, 1) has a dot product of -1, and the y axis is taken instead.
    if (std::fabs(forward.Dot(up)) > 0.99f)
        up = std::fabs(forward.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    Vector3 side;
    forward.Cross(up, side);
    side.Normalize();
    Vector3 trueUp;
    side.Cross(forward, trueUp);
    Matrix r;
    const float rows[3][3] = {{side.x, side.y, side.z}, {trueUp.x, trueUp.y, trueUp.z},
                              {-forward.x, -forward.y, -forward.z}};
    // The rows are side, up and the negated forward vector, so points ahead of the eye get a
    // negative z as OpenGL expects. The translation is minus each row's dot product with the eye,
    // which puts the eye at the origin.
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            r.m[c * 4 + row] = rows[row][c];
        r.m[12 + row] = -(rows[row][0] * eye.x + rows[row][1] * eye.y + rows[row][2] * eye.z);
    }
    return r;
}

Vector3 Transform(const Matrix& a, const Vector3& p)
{
    // Leaves out the bottom row and the divide by w, so it suits the view matrices of LookAlong
    // but not a perspective projection.
    return Vector3(a.m[0] * p.x + a.m[4] * p.y + a.m[8] * p.z + a.m[12],
                   a.m[1] * p.x + a.m[5] * p.y + a.m[9] * p.z + a.m[13],
                   a.m[2] * p.x + a.m[6] * p.y + a.m[10] * p.z + a.m[14]);
}

// Window coordinates 0..1 on all three axes.
Matrix Bias()
{
    // The offset is multiplied by w along with the rest, x' = 0.5 * x + 0.5 * w, so after the
    // divide -1..1 becomes 0..1 for the perspective of a spot light as well as for an orthographic
    // view.
    Matrix r;
    r.m[0] = r.m[5] = r.m[10] = 0.5f;
    r.m[12] = r.m[13] = r.m[14] = 0.5f;
    return r;
}

void LoadMatrices(const Matrix& projection, const Matrix& modelview)
{
    // Replaces the top of both stacks and leaves modelview as the current mode. Bake pushes both
    // matrices beforehand and pops them at its end, so the caller's are kept.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview.m);
}

// Colour mode 2 keeps its samples as three full bytes and is packed into two bytes only when
// PostProcessTexture makes texels, so averaging works on full precision. Use SampleBytes for
// layers before that step and TexelBytes after it.
int SampleBytes(int colorMode) { return colorMode == 1 ? 1 : 3; }
int TexelBytes(int colorMode) { return colorMode == 1 ? 1 : (colorMode == 2 ? 2 : 3); }

}  // namespace

// The state of one GPU bake.
struct LightmapBakeState
{
    ProgramManager* programs = nullptr;
    // Decides the kind of the shadow targets and the effect names together; both must follow the
    // same answer, since the shaders read what the target stores.
    bool depthTextures = true;
    int width = 0;              // the supersampled texture in hand
    int height = 0;
    // Written by RenderShadowMap for each light that is not an omni light and read by RenderLight,
    // so the two must run one after the other for the same light.
    Matrix shadowCam;           // world to shadow-map texture space of the light in hand
};

// --- render targets ------------------------------------------------------------------------------

LightmapRenderTarget::~LightmapRenderTarget()
{
    Destroy();
}

bool LightmapRenderTarget::CanRenderDepthTextures()
{
    // Asks the current context for its extensions, so a context must be current. Where this is
    // false the bake falls back to colour targets with a depth buffer and to the "ati_" effects.
    return !ShadowMapTarget::AreDepthTexturesAbsent() && !ShadowMapTarget::IsRenderDepthTextureAbsent() &&
           plat::CurrentContextHasExtension("GL_ARB_depth_texture");
}

bool LightmapRenderTarget::Create(int kind, int width, int height)
{
    // Frees what an earlier Create made, so a target can be made again at another size. A call
    // that fails on the checks below therefore leaves it empty, not with its old contents.
    Destroy();
    const BakeCalls& gl = Calls();
    if (!gl.Complete())
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A size of zero is refused too. That matters in Bake, where the light target takes its size
    // from an accumulation target that may have failed and then reports 0 x 0.
    if (width < 1 || height < 1 || width > maxSize || height > maxSize)
        return false;
    m_kind = kind;
    m_width = width;
    m_height = height;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    m_texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter reads mipmaps, and without them the texture would be incomplete
    // and unusable for sampling. Nearest filtering also keeps samples unmixed when a quad copies
    // them one to one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (kind == KIND_DEPTH) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // A lookup then returns the result of comparing its r coordinate with the stored depth,
        // lit when r is less or equal, instead of the depth itself. The shadow samplers declared
        // by DefaultParameter need this mode.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // The binding is put back below, so making a target in the middle of a bake, as the filter
    // pass does, does not change where its caller draws.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    m_framebuffer = framebuffer;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (kind == KIND_DEPTH) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        // A framebuffer without a colour attachment may count as incomplete while its draw or read
        // buffer still names one. The setting belongs to this framebuffer object, so others keep
        // theirs.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // This depth buffer only sorts the casters while the map is drawn. The distances that the
        // light reads later are in the colour texture.
        if (kind == KIND_COLOUR_DEPTH) {
            GLuint depth = 0;
            gl.GenRenderbuffers(1, &depth);
            m_depthBuffer = depth;
            gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
    }
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // The objects exist by now, so Destroy frees them and sets the names to 0.
    if (!complete) {
        Destroy();
        return false;
    }
    return true;
}

void LightmapRenderTarget::Destroy()
{
    const BakeCalls& gl = Calls();
    // The delete calls are tested one by one because Destroy also runs where the lookup was
    // incomplete. glDeleteTextures belongs to OpenGL 1.1 and needs no pointer. Zeroing the names
    // at the end makes a second call, such as the destructor's, do nothing. The context that owns
    // the objects must be current.
    if (m_framebuffer && gl.DeleteFramebuffers) {
        GLuint framebuffer = m_framebuffer;
        gl.DeleteFramebuffers(1, &framebuffer);
    }
    if (m_depthBuffer && gl.DeleteRenderbuffers) {
        GLuint depth = m_depthBuffer;
        gl.DeleteRenderbuffers(1, &depth);
    }
    if (m_texture) {
        GLuint texture = m_texture;
        glDeleteTextures(1, &texture);
    }
    m_framebuffer = m_depthBuffer = m_texture = 0;
    m_width = m_height = 0;
}

void LightmapRenderTarget::Bind() const
{
    // An empty target leaves the framebuffer that was bound before, so callers check IsMade first.
    // The viewport becomes the whole target, and code that fills only a texture's part of it must
    // set a smaller one afterwards.
    if (!m_framebuffer)
        return;
    Calls().BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
}

std::vector<uint8_t> LightmapRenderTarget::ReadColour() const
{
    std::vector<uint8_t> texels;
    // A depth or unmade target gives an empty vector. Otherwise the result is the whole target at
    // four bytes a texel, rows from the bottom, including columns and rows beyond the texture in
    // hand. Readers must step by the target's width. It reads the texture, so the framebuffer need
    // not be bound.
    if (!m_texture || m_kind == KIND_DEPTH)
        return texels;
    texels.resize(size_t(m_width) * size_t(m_height) * 4);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// --- effects and the bake --------------------------------------------------------------------------

void LightMapBase::RegisterBakeEffects()
{
    ProgramManager* programs = SceneResources::Get().programs;
    if (!programs)
        return;
    for (const EffectDescription& effect : EFFECTS) {
        // An effect that is already known is left as it is, so calling this again adds nothing
        // twice.
        if (programs->GetEffectId(effect.name) >= 0)
            continue;
        std::vector<ProgramParameter> defaults;
        for (const char* name : effect.parameters)
            if (name)
                defaults.push_back(DefaultParameter(name));
        programs->RegisterEffect(effect.name, &defaults);
        std::vector<int32_t> programIds;
        const int fragment = programs->LoadProgram(PK_GLSL_FRAGMENT, effect.fragmentShader);
        // A program that fails to load is left out and the combination is still added with what
        // remains. EffectUse::Begin then asks whether it uses programs before it binds.
        if (fragment >= 0)
            programIds.push_back(fragment);
        if (effect.vertexShader) {
            const int vertex = programs->LoadProgram(PK_GLSL_VERTEX, effect.vertexShader);
            if (vertex >= 0)
                programIds.push_back(vertex);
        }
        programs->AddCombination({effect.name}, programIds);
    }
}

namespace {

// The faces of a group at their lightmap coordinates, with world normals and positions. The
// group's outer edges follow as lines and their corners as points: the centres of the group's
// first and last texels lie on its border, where triangles alone leave them uncovered on one side.
// Without `world` the vertices are the lightmap coordinates themselves (for the fixed pipeline).
void DrawGroupFaces(const LightMapBase& calc, const LightmapGroup& group, const LightmapMeshRecord& record,
                    bool world = true)
{
    if (group.mesh < 0 || group.mesh >= int(calc.meshInputs.size()))
        return;
    const LightmapMeshInput& input = calc.meshInputs[size_t(group.mesh)];
    const size_t triangleCount = input.triangles.size() / 3;
    // Two index schemes meet here: normals are stored per triangle corner, positions and texture
    // coordinates per vertex. Triangle 4 reads normals 12 to 14, but positions at the three
    // numbers held in triangles[12] to triangles[14]. Both ranges are checked before `corner`
    // reads without a test, and a face that fails is skipped whole.
    auto valid = [&](const LightmapFace& face) {
        if (face.triangle < 0 || size_t(face.triangle) >= triangleCount ||
            size_t(face.triangle) * 3 + 3 > input.normals.size())
            return false;
        const uint16_t* tri = input.triangles.data() + size_t(face.triangle) * 3;
        for (int c = 0; c < 3; ++c)
            if (tri[c] >= input.positions.size() || (size_t(tri[c]) + 1) * 2 > record.texCoords.size())
                return false;
        return true;
    };
    auto corner = [&](const LightmapFace& face, int c) {
        const uint16_t v = input.triangles[size_t(face.triangle) * 3 + size_t(c)];
        const Vector3& n = input.normals[size_t(face.triangle) * 3 + size_t(c)];
        const Vector3& p = input.positions[v];
        // Normal and texture coordinate come before the vertex because glVertex sends the vertex
        // with whatever is current at that moment.
        glNormal3f(n.x, n.y, n.z);
        const float u = record.texCoords[size_t(v) * 2], t = record.texCoords[size_t(v) * 2 + 1];
        glTexCoord2f(u, t);
        if (world)
            glVertex3f(p.x, p.y, p.z);
        else
            glVertex2f(u, t);
    };
    // Slot i of a face's neighbours is the edge opposite corner i, so slot 0 joins corners 1 and
    // 2.
    static const int EDGE_ENDS[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    glBegin(GL_TRIANGLES);
    for (const LightmapFace& face : group.faces)
        if (valid(face))
            for (int c = 0; c < 3; ++c)
                corner(face, c);
    glEnd();
    // A neighbour of -1 marks an outer edge. Inner edges are left out because the triangles on
    // their two sides meet there.
    glBegin(GL_LINES);
    for (const LightmapFace& face : group.faces)
        if (valid(face))
            for (int slot = 0; slot < 3; ++slot)
                if (face.neighbour[slot] == -1) {
                    corner(face, EDGE_ENDS[slot][0]);
                    corner(face, EDGE_ENDS[slot][1]);
                }
    glEnd();
    // OpenGL leaves out the last pixel of a line, so the end corners are drawn again as points.
    glBegin(GL_POINTS);
    for (const LightmapFace& face : group.faces)
        if (valid(face))
            for (int slot = 0; slot < 3; ++slot)
                if (face.neighbour[slot] == -1) {
                    corner(face, EDGE_ENDS[slot][0]);
                    corner(face, EDGE_ENDS[slot][1]);
                }
    glEnd();
}

// Every triangle of every mesh entry in world space: what casts shadows.
void DrawCasters(const LightMapBase& calc)
{
    glBegin(GL_TRIANGLES);
    for (const LightmapMeshInput& input : calc.meshInputs) {
        // Steps through whole triples, so a leftover index or two at the end is ignored. A
        // triangle with a vertex number out of range is skipped without disturbing the ones after
        // it.
        for (size_t t = 0; t + 3 <= input.triangles.size(); t += 3) {
            const uint16_t* tri = input.triangles.data() + t;
            if (tri[0] >= input.positions.size() || tri[1] >= input.positions.size() ||
                tri[2] >= input.positions.size())
                continue;
            for (int c = 0; c < 3; ++c) {
                const Vector3& p = input.positions[tri[c]];
                glVertex3f(p.x, p.y, p.z);
            }
        }
    }
    glEnd();
}

bool CasterBox(const LightMapBase& calc, Vector3& lo, Vector3& hi)
{
    // Returns false and leaves lo and hi untouched when no mesh has a position, so a caller that
    // ignores the result must fill them first. The first point sets both corners, so the box need
    // not contain the origin.
    bool any = false;
    for (const LightmapMeshInput& input : calc.meshInputs) {
        for (const Vector3& p : input.positions) {
            if (!any) {
                lo = hi = p;
                any = true;
            }
            lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    return any;
}

// A quad over (0, 0)-(w, h) of an orthographic view of the viewport's size, with texture
// coordinates (0, 0)-(s, t).
void DrawQuad(int viewportWidth, int viewportHeight, float w, float h, float s, float t)
{
    // One unit of this view is one pixel, which lets w and h be given in samples. s and t pick the
    // used part of a larger texture: 512 samples in a target 1024 wide take s = 0.5. The viewport
    // and both matrices stay changed afterwards.
    glViewport(0, 0, viewportWidth, viewportHeight);
    LoadMatrices(Ortho(0.0f, float(viewportWidth), 0.0f, float(viewportHeight), -1.0f, 1.0f), Matrix());
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(w, 0.0f);
    glTexCoord2f(s, t);
    glVertex2f(w, h);
    glTexCoord2f(0.0f, t);
    glVertex2f(0.0f, h);
    glEnd();
}

void BindShadowTexture(int unit, const LightmapRenderTarget* target)
{
    // Unit 0 is made active again at the end because the texture calls elsewhere in the bake
    // assume it. A null target unbinds the unit.
    Calls().ActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, target ? target->GetTexture() : 0);
    Calls().ActiveTexture(GL_TEXTURE0);
}

void RenderShadowMap(LightMapBase& calc, LightmapBakeState& state, const LightmapLight& light)
{
    LightmapRenderTarget* shadow = calc.shadowTarget;
    LightmapRenderTarget* shadow2 = calc.shadowTarget2;
    // Without a made target nothing is drawn and shadowCam keeps its former value.
    if (!shadow || !shadow->IsMade())
        return;
    const bool depth = state.depthTextures;
    // glClear obeys the scissor rectangle and the depth mask. RenderLight turns the scissor on and
    // depth writes off, so both are reset here; otherwise a later light would find parts of the
    // previous light's map. A depth target has no colour buffer to clear.
    auto clear = [depth](const LightmapRenderTarget& target) {
        target.Bind();
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // The nearest caster along each ray must win, so this pass needs the depth test that the
    // lighting passes switch off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    if (depth)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    if (light.kind == LightmapLight::KIND_OMNI) {
        // The omni effect gets world positions through identity matrices and takes the light from
        // its own parameters. The casters are drawn once for each value of `sign`, -1 into the
        // second target and 1 into the first, and RenderLight binds them as shadowMapTex2 and
        // shadowMapTex in the same way. shadowCam is not touched.
        EffectUse gen(state.programs, depth ? "lightmap_omni_shadow_gen" : "ati_lightmap_omni_shadow_gen");
        gen.Set("lightPos", light.position);
        gen.Set("maxDepth", light.endRadius);
        LoadMatrices(Matrix(), Matrix());
        if (shadow2 && shadow2->IsMade()) {
            clear(*shadow2);
            gen.Set("sign", -1.0f);
            gen.Begin();
            DrawCasters(calc);
            gen.End();
        }
        clear(*shadow);
        gen.Set("sign", 1.0f);
        gen.Begin();
        DrawCasters(calc);
        gen.End();
    } else {
        Matrix projection, view;
        const Vector3 direction(light.direction[0], light.direction[1], light.direction[2]);
        if (light.kind == LightmapLight::KIND_PARALLEL) {
            // The zeros stand when there are no casters, as CasterBox then writes nothing.
            Vector3 lo(0, 0, 0), hi(0, 0, 0);
            CasterBox(calc, lo, hi);
            const Vector3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
            // Half the diagonal plus one puts the eye outside the box for a direction of unit
            // length. A box from (0, 0, 0) to (100, 100, 50) has a diagonal of 150, so the radius
            // is 76; for a light pointing straight down the eye lies at (50, 50, 101).
            const float radius = lo.Distance(hi) * 0.5f + 1.0f;
            const Vector3 eye(centre.x - direction.x * radius, centre.y - direction.y * radius,
                              centre.z - direction.z * radius);
            view = LookAlong(eye, direction, Vector3(0, 0, 1));
            // The view box of the casters' box.
            float vlo[3] = {1e30f, 1e30f, 1e30f}, vhi[3] = {-1e30f, -1e30f, -1e30f};
            // The three bits of the counter choose low or high on x, y and z: corner 5, binary
            // 101, is (hi.x, lo.y, hi.z). Together the eight corners bound the box in the light's
            // view.
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
                const Vector3 v = Transform(view, p);
                const float c[3] = {v.x, v.y, v.z};
                for (int i = 0; i < 3; ++i) {
                    vlo[i] = std::min(vlo[i], c[i]);
                    vhi[i] = std::max(vhi[i], c[i]);
                }
            }
            // Casters that are flat as seen by the light would make left equal right, or bottom
            // equal top, and Ortho would divide by zero. A width under 1 grows by 0.5 on each
            // side.
            for (int i = 0; i < 2; ++i)
                if (vhi[i] - vlo[i] < 1.0f) {
                    vlo[i] -= 0.5f;
                    vhi[i] += 0.5f;
                }
            // View z is negative ahead of the eye, so the nearest plane comes from the highest z
            // with its sign turned, with one unit of room on both sides. In the example above z
            // runs from -101 to -51, which gives near = 50 and far = 102.
            projection = Ortho(vlo[0], vhi[0], vlo[1], vhi[1], -vhi[2] - 1.0f, 1.0f - vlo[2]);
        } else {
            // A spot light sees twice its outer angle; a cone of 90 degrees or more is held below a
            // half-space, which a perspective cannot show.
            const float fov = std::clamp(light.cutoff2 * 2.0f, 1.0f, 170.0f);
            // The near plane is fixed at 5, so the far plane is held at 6 or more; a light with a
            // tiny radius would otherwise give equal or swapped planes. Casters nearer than 5
            // units to the light are clipped and leave no shadow.
            const float farPlane = std::max(light.endRadius, 6.0f);
            projection = Perspective(fov, 5.0f, farPlane);
            const Vector3 eye(light.position[0], light.position[1], light.position[2]);
            view = LookAlong(eye, direction, Vector3(0, 0, 1));
        }
        clear(*shadow);
        LoadMatrices(projection, view);
        // The effect is bound only when distances go into a colour texture. In depth mode the
        // fixed pipeline already writes what is needed, and the End below does nothing.
        EffectUse gen(state.programs, "ati_lightmap_parallel_shadow_gen");
        if (!depth)
            gen.Begin();
        // Stores depths slightly farther from the light, more so on steep surfaces. Without the
        // offset a lit surface would compare against its own rounded depth and show stripes of
        // shadow.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        DrawCasters(calc);
        glDisable(GL_POLYGON_OFFSET_FILL);
        gen.End();
        // Read from right to left: world to view, view to clip space, clip space to the 0..1 range
        // of the shadow texture and its depth. It must match the matrices the casters were just
        // drawn with.
        state.shadowCam = Multiply(Bias(), Multiply(projection, view));
    }
    glShadeModel(GL_SMOOTH);
    // Colour writes have to come back, or the lighting pass would leave its target black. Depth
    // stays off because the lighting targets have no depth buffer.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
}

// The sample layer of list k of the texture from RGBA texels (rows from the bottom, `stride` texels
// a row): grey as the mean of red, green and blue in colour mode 1, else red, green, blue.
void StoreLayer(std::vector<uint8_t>& layer, const std::vector<uint8_t>& rgba, int stride, int width, int height,
                int colorMode)
{
    const int bytes = SampleBytes(colorMode);
    // A layer that is too small is left as it was. The size of `rgba` is not tested: it must hold
    // stride * height texels of four bytes.
    if (layer.size() < size_t(width) * size_t(height) * size_t(bytes))
        return;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Input and output rows differ in length when the target is wider than the texture.
            // With stride 1024, width 512 and three bytes a sample, x = 3 in row 2 is read at byte
            // (2 * 1024 + 3) * 4 = 8204 and written at (2 * 512 + 3) * 3 = 3081.
            const uint8_t* in = rgba.data() + (size_t(y) * size_t(stride) + size_t(x)) * 4;
            uint8_t* out = layer.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytes);
            if (colorMode == 1) {
                out[0] = uint8_t((int(in[0]) + int(in[1]) + int(in[2])) / 3);
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
}

}  // namespace

void LightMapBase::RenderLight(int texture, const LightmapLight& light, bool firstLight, bool addToExisting)
{
    LightmapBakeState* state = bakeState;
    // bakeState and the two targets are set only while Bake runs its GPU part, so a call at
    // another time does nothing.
    if (!state || !accumTarget || !lightTarget)
        return;
    // The first light of a list is drawn straight into the sum. Later lights, and even the first
    // one when the texture's old contents already stand in the sum, go to the light target and are
    // blended in at the end.
    LightmapRenderTarget* target = firstLight && !addToExisting ? accumTarget : lightTarget;
    const int S = state->width, T = state->height;
    target->Bind();
    // The clear has to reach the whole target, so the scissor is off for it. It is then turned on
    // for the groups, whose border lines and points could otherwise reach into the texels of a
    // neighbouring group.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);

    const bool shadows = light.shadows != 0;
    const char* name = nullptr;
    if (light.kind == LightmapLight::KIND_PARALLEL)
        name = shadows ? "lightmap_parallel_shadow" : "lightmap_parallel";
    else if (light.kind == LightmapLight::KIND_OMNI)
        name = shadows ? "lightmap_omni_shadow" : "lightmap_omni";
    else
        name = shadows ? "lightmap_cone_shadow" : "lightmap_cone";
    std::string effectName = name;
    // Must follow the same depthTextures choice as RenderShadowMap, because the shader has to read
    // the map in the form in which it was drawn.
    if (shadows && !state->depthTextures)
        effectName = "ati_" + effectName;
    EffectUse effect(state->programs, effectName.c_str());
    const bool parallel = light.kind == LightmapLight::KIND_PARALLEL;
    const bool omni = light.kind == LightmapLight::KIND_OMNI;
    if (light.kind == LightmapLight::KIND_SPOT || light.kind == LightmapLight::KIND_OMNI_FLARE) {
        // An omni flare takes the cone effect with its own (full-sphere) angles: without them the
        // cone would hold no light at all.
        effect.Set("cutoff", light.cutoff);
        effect.Set("cutoff2", light.cutoff2);
    }
    if (!parallel) {
        effect.Set("endRad", light.endRadius);
        effect.Set("fullRad", light.fullRadius);
        effect.Set("lightPos", light.position);
    }
    const float colour[4] = {light.color[0], light.color[1], light.color[2], 1.0f};
    effect.Set("lightColor", colour);
    if (!omni)
        effect.Set("lightDirection", light.direction);
    if (shadows) {
        effect.SetSampler("shadowMapTex", 0);
        BindShadowTexture(0, shadowTarget);
        if (omni) {
            effect.SetSampler("shadowMapTex2", 1);
            BindShadowTexture(1, shadowTarget2);
        } else {
            // This is the matrix of the last shadow map drawn, so RenderShadowMap must have run
            // for this very light just before.
            effect.Set("shadowCam", state->shadowCam.m);
        }
    }
    // The mesh positions are already in world space, so the effect has no transform to apply.
    effect.Set("transfMat", IDENTITY);

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The target may be larger than this texture. The viewport covers the texture's S x T samples,
    // and the 0..1 view below then spreads the lightmap coordinates over exactly that part.
    glViewport(0, 0, S, T);
    const Matrix texelView = Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    LoadMatrices(texelView, Matrix());
    effect.Begin();
    const Vector3 position(light.position[0], light.position[1], light.position[2]);
    const Vector3 axis(light.direction[0], light.direction[1], light.direction[2]);
    for (const auto& owned : groups) {
        const LightmapGroup& group = *owned;
        if (group.mesh < 0 || group.mesh >= int(meshToLightmap.size()))
            continue;
        const int32_t r = meshToLightmap[size_t(group.mesh)];
        if (r < 0 || r >= int(lightmapMeshes.size()) || lightmapMeshes[size_t(r)].textureIndex != texture ||
            GetTextureId(r) < 0)
            continue;
        // A group of a single sample gets no lighting. The first light writes one opaque black
        // point, with the effect unbound so that the plain colour applies; later lights leave the
        // cleared black there, which adds nothing to the sum. The half offset hits the sample's
        // centre: x = 10 draws at 10.5.
        if (group.width == 1 && group.height == 1) {
            if (firstLight) {
                effect.End();
                glScissor(group.x, group.y, 1, 1);
                LoadMatrices(Ortho(0.0f, float(S), 0.0f, float(T), -1.0f, 1.0f), Matrix());
                glPointSize(1.0f);
                glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
                glBegin(GL_POINTS);
                glVertex2f(float(group.x) + 0.5f, float(group.y) + 0.5f);
                glEnd();
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                LoadMatrices(texelView, Matrix());
                effect.Begin();
            }
            continue;
        }
        const Vector3 centre((group.boxMax[0] + group.boxMin[0]) * 0.5f, (group.boxMax[1] + group.boxMin[1]) * 0.5f,
                             (group.boxMax[2] + group.boxMin[2]) * 0.5f);
        // Skips groups the light cannot reach: with an end radius of 300 and a group radius of 50,
        // those whose centre is more than 350 away. Parallel lights have no position and are not
        // tested.
        if (!parallel && centre.Distance(position) > light.endRadius + group.radius)
            continue;
        // Cones wider than 90 degrees to a side, as an omni flare has, skip the cone test and
        // depend on the distance test alone.
        if (!parallel && !omni && light.cutoff2 <= 90.0f &&
            !SphereIntersectsCone(centre, group.radius, position, axis, light.cutoff2))
            continue;
        glScissor(group.x, group.y, group.width, group.height);
        DrawGroupFaces(*this, group, lightmapMeshes[size_t(r)]);
    }
    effect.End();
    if (shadows) {
        // Both shadow textures are unbound because the next shadowed light renders into them, and
        // a texture must not be read while it is being drawn to.
        BindShadowTexture(0, nullptr);
        BindShadowTexture(1, nullptr);
    }

    if (target == lightTarget) {
        // The light joins the sum: each channel gains its share of what is left below white.
        accumTarget->Bind();
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, lightTarget->GetTexture());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_BLEND);
        // The result is light * (1 - sum) + sum: a sum of 0.5 and a light of 0.5 give 0.75, and
        // white stays white. Apart from rounding, the order of the lights does not matter, since a
        // + b - a * b is the same both ways.
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
        Calls().BlendEquation(GL_FUNC_ADD);
        DrawQuad(S, T, float(S), float(T), float(S) / float(lightTarget->GetWidth()),
                 float(T) / float(lightTarget->GetHeight()));
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        lightTarget->Bind();
    }
    glDisable(GL_SCISSOR_TEST);
}

void LightMapBase::PostProcessTexture(int recordIndex)
{
    if (recordIndex < 0 || recordIndex >= int(lightmapMeshes.size()))
        return;
    LightmapMeshRecord& record = lightmapMeshes[size_t(recordIndex)];
    const int id = GetTextureId(recordIndex);
    // A coverage mask that is still set means the record holds raw samples. It is dropped at the
    // end, so one texture is not averaged and cropped twice.
    if (!record.coverageMask || id < 0 || id >= int(lightmapImages.size()))
        return;
    // A second owner of the mask, not a reference to the record's pointer: the last loop resets
    // that pointer while it still compares the other records against this one.
    const std::shared_ptr<std::vector<uint32_t>> sampleMask = record.coverageMask;
    const int W = lightmapImages[size_t(id)].width, H = lightmapImages[size_t(id)].height;
    const int ss = std::max(supersample, 1);
    const size_t S = size_t(ss) * size_t(W);
    const size_t T = size_t(ss) * size_t(H);
    const size_t texels = size_t(W) * size_t(H);
    auto maskBit = [](const std::vector<uint32_t>& mask, size_t i) {
        return i / 32 < mask.size() && (mask[i / 32] & (1u << (i % 32))) != 0;
    };
    // The mask holds one bit per sample, rounded down to words plus one. A 64 x 64 texture at
    // supersample 2 has 128 * 128 = 16384 samples and needs 513 words.
    if (sampleMask->size() < S * T / 32 + 1)
        return;

    // Texel coverage.
    std::vector<uint32_t> texelMask(texels / 32 + 1, 0);
    // With one sample per texel the two masks are the same; otherwise one covered sample is enough
    // to cover the texel, and the search stops there.
    if (ss == 1) {
        texelMask = *sampleMask;
    } else {
        for (int ty = 0; ty < H; ++ty)
            for (int tx = 0; tx < W; ++tx) {
                bool covered = false;
                for (int sy = 0; sy < ss && !covered; ++sy)
                    for (int sx = 0; sx < ss && !covered; ++sx)
                        covered = maskBit(*sampleMask, size_t(tx * ss + sx) + size_t(ty * ss + sy) * S);
                const size_t t = size_t(ty) * size_t(W) + size_t(tx);
                if (covered)
                    texelMask[t / 32] |= 1u << (t % 32);
            }
    }

    const int sampleBytes = SampleBytes(colorMode);
    const int texelBytes = TexelBytes(colorMode);
    const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
    std::shared_ptr<std::vector<uint8_t>> blocks[LIGHT_LISTS];
    int rect[LIGHT_LISTS][4];
    for (int k = 0; k < LIGHT_LISTS; ++k) {
        // An empty rectangle, its first corner beyond its last. Lists that are absent, too small
        // or wholly black keep it together with a null block.
        rect[k][0] = W;
        rect[k][1] = H;
        rect[k][2] = rect[k][3] = -1;
        const std::vector<uint8_t>* layer = record.lightData[k].get();
        if (k >= lists || !layer || layer->size() < S * T * size_t(sampleBytes))
            continue;
        std::vector<uint8_t> out(texels * size_t(texelBytes), 0);
        if (ss == 1 && colorMode == 3) {
            std::copy(layer->begin(), layer->begin() + std::ptrdiff_t(out.size()), out.begin());
        } else {
            for (int ty = 0; ty < H; ++ty)
                for (int tx = 0; tx < W; ++tx) {
                    uint32_t sum[3] = {0, 0, 0};
                    uint32_t count = 0;
                    for (int sy = 0; sy < ss; ++sy)
                        for (int sx = 0; sx < ss; ++sx) {
                            const size_t i = size_t(tx * ss + sx) + size_t(ty * ss + sy) * S;
                            // Only covered samples enter the mean; counting the black ones beside
                            // a face would darken its border. A texel without any stays zero here
                            // and is filled by the dilation below.
                            if (!maskBit(*sampleMask, i))
                                continue;
                            ++count;
                            for (int c = 0; c < sampleBytes; ++c)
                                sum[c] += (*layer)[i * size_t(sampleBytes) + size_t(c)];
                        }
                    if (count == 0)
                        continue;
                    uint32_t mean[3];
                    // Adding half the count rounds to the nearest value: samples 100, 101 and 101
                    // sum to 302, and (302 + 1) / 3 gives 101.
                    for (int c = 0; c < 3; ++c)
                        mean[c] = (sum[c] + count / 2) / count;
                    uint8_t* texel = out.data() + (size_t(ty) * size_t(W) + size_t(tx)) * size_t(texelBytes);
                    if (colorMode == 1) {
                        texel[0] = uint8_t(mean[0]);
                    } else if (colorMode == 2) {
                        // Five bits a channel, the lowest bit left at zero, low byte first. Red
                        // 255, green 128 and blue 64 become 31, 16 and 8, packed as 0xFC10 and
                        // stored as 0x10, 0xFC. Bake unpacks this same layout when it adds to
                        // existing textures, so the two must change together.
                        const uint32_t packed = ((mean[0] >> 3) << 11) | ((mean[1] >> 3) << 6) | ((mean[2] >> 3) << 1);
                        texel[0] = uint8_t(packed & 0xFF);
                        texel[1] = uint8_t(packed >> 8);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            texel[c] = uint8_t(mean[c]);
                    }
                }
        }
        // Uncovered texels take the mean of their covered neighbours, read from a copy.
        const std::vector<uint8_t> copy = out;
        for (int ty = 0; ty < H; ++ty)
            for (int tx = 0; tx < W; ++tx) {
                const size_t t = size_t(ty) * size_t(W) + size_t(tx);
                if (maskBit(texelMask, t))
                    continue;
                // Reading from the copy keeps texels filled in this pass from spreading further
                // into the next ones. The result holds the texel's bytes lowest first, in the
                // order the loop below writes them.
                const uint32_t value = DilateTexel(copy.data(), texelMask.data(), W, H, ty, tx, colorMode);
                for (int c = 0; c < texelBytes; ++c)
                    out[t * size_t(texelBytes) + size_t(c)] = uint8_t(value >> (8 * c));
            }
        // The lit rectangle: texels with any byte above zero.
        int x1 = W, y1 = H, x2 = -1, y2 = -1;
        for (int ty = 0; ty < H; ++ty)
            for (int tx = 0; tx < W; ++tx) {
                const uint8_t* texel = out.data() + (size_t(ty) * size_t(W) + size_t(tx)) * size_t(texelBytes);
                bool lit = false;
                for (int c = 0; c < texelBytes; ++c)
                    lit = lit || texel[c] != 0;
                if (!lit)
                    continue;
                x1 = std::min(x1, tx);
                x2 = std::max(x2, tx);
                y1 = std::min(y1, ty);
                y2 = std::max(y2, ty);
            }
        // A list that lights nothing keeps the null block and the empty rectangle set above.
        if (x2 < 0)
            continue;
        rect[k][0] = x1;
        rect[k][1] = y1;
        rect[k][2] = x2;
        rect[k][3] = y2;
        // Both corners are inclusive, hence the + 1 in the sizes. With W = 8 and light in x 2..5
        // and y 1..3 the block is 4 * 3 = 12 texels, 36 bytes at three bytes each, and its first
        // row starts at byte (1 * 8 + 2) * 3 = 30.
        if (x1 != 0 || y1 != 0 || x2 != W - 1 || y2 != H - 1) {
            std::vector<uint8_t> cropped;
            cropped.reserve(size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1) * size_t(texelBytes));
            for (int ty = y1; ty <= y2; ++ty) {
                const auto from = out.begin() + std::ptrdiff_t((size_t(ty) * size_t(W) + size_t(x1)) * size_t(texelBytes));
                cropped.insert(cropped.end(), from, from + std::ptrdiff_t(size_t(x2 - x1 + 1) * size_t(texelBytes)));
            }
            out.swap(cropped);
        }
        blocks[k] = std::make_shared<std::vector<uint8_t>>(std::move(out));
    }
    for (LightmapMeshRecord& other : lightmapMeshes) {
        // Records that point to the same mask share one texture, so they receive the same blocks
        // and rectangles. Dropping their masks makes Bake's closing loop pass over them.
        if (other.coverageMask != sampleMask)
            continue;
        for (int k = 0; k < LIGHT_LISTS; ++k) {
            other.lightData[k] = blocks[k];
            other.x1[k] = rect[k][0];
            other.y1[k] = rect[k][1];
            other.x2[k] = rect[k][2];
            other.y2[k] = rect[k][3];
        }
        other.coverageMask.reset();
    }
}

void LightMapBase::CreateShadowTargets(int size, LightmapRenderTarget*& target, TexAnimBasic*& map,
                                       LightmapRenderTarget*& target2, TexAnimBasic*& map2)
{
    const bool depth = LightmapRenderTarget::CanRenderDepthTextures();
    TexAnimManager* animations = SceneResources::Get().texAnims;
    auto makeMap = [&](TexAnimBasic*& out, bool second) {
        // A map or target that the caller already has is kept; only null pointers are filled.
        if (out || !animations)
            return;
        if (depth) {
            out = animations->CreateShadowMap(1024, 1024, GL_DEPTH_COMPONENT24, second);
            return;
        }
        TextureManager* textures = animations->GetTextureManager();
        if (!textures)
            return;
        TextureCreateDesc desc;
        desc.name = second ? "shadow2" : "shadow";
        desc.width = desc.height = size;
        desc.internalFormat = GL_RGB8;
        desc.keepMode = 1;
        desc.mipmaps = false;
        const int texture = textures->CreateTexture(desc);
        if (texture < 0)
            return;
        out = animations->GetTexAnimForTexture(texture);
        textures->ReleaseTexture(texture, false);   // the animation holds the texture from here on
    };
    auto makeTarget = [&](LightmapRenderTarget*& out) {
        if (out)
            return;
        // On success the raw pointer passes to the caller, which then owns the target. On failure
        // the object is freed here and the caller's pointer stays null.
        auto made = std::make_unique<LightmapRenderTarget>();
        if (made->Create(depth ? LightmapRenderTarget::KIND_DEPTH : LightmapRenderTarget::KIND_COLOUR_DEPTH, size,
                         size))
            out = made.release();
        else
            RENDER_LOG("lightmap shadow target: no %i x %i render target", size, size);
    };
    makeMap(map, false);
    makeTarget(target);
    makeMap(map2, true);
    makeTarget(target2);
}

void LightMapBase::Bake(uint8_t addToExisting, LightmapRenderTarget* shadow, LightmapRenderTarget* shadow2,
                        LightmapRenderTarget* accum, LightmapRenderTarget* light)
{
    if (!prepared)
        return;
    // Comes before either path, since both fill the buffers and the code at the end reads them.
    AllocateTexelBuffers();

    if (cpuBake) {
        const int count = int(groups.size());
        for (int i = 0; i < count; ++i) {
            LightmapGroup* group = groups[size_t(i)].get();
            const LightmapMeshInput* input =
                group->mesh >= 0 && group->mesh < int(meshInputs.size()) ? &meshInputs[size_t(group->mesh)] : nullptr;
            // The bake's progress is no failure: nothing of it goes to the report path.
            if (input && input->prelit[0] != 0 && input->prelit[1] != 0)
                RasterizePrelightmappedGroup(group, input->prelit[0], input->prelit[1]);
            else
                RasterizeGroup(group);
        }
    } else if (plat::HasGLLibrary() && (window || plat::GetCurrentGLContext())) {
        // Without a window the bake uses the context that is already current. When there is
        // neither, no lighting is drawn and the steps after this branch still run on the buffers
        // as they were allocated.
        if (window)
            window->MakeCurrent();
        LightmapBakeState state;
        state.programs = SceneResources::Get().programs;
        state.depthTextures = LightmapRenderTarget::CanRenderDepthTextures();
        // Points at a local variable, so it has to be cleared again before this block ends.
        bakeState = &state;

        // The accumulation holds the largest supersampled texture.
        int largestWidth = 1024, largestHeight = 1024;
        const std::vector<int32_t> noIds;
        // An index outside the profiles gives an empty list, and the texture loop then does not
        // run.
        const std::vector<int32_t>& ids =
            currentProfile >= 0 && currentProfile < int(profiles.size()) ? profiles[size_t(currentProfile)].textureIds
                                                                          : noIds;
        for (int32_t id : ids)
            if (id >= 0 && id < int(lightmapImages.size())) {
                // At supersample 4 a texture 512 wide needs 2048 samples. One target of the
                // largest size serves each texture in turn.
                largestWidth = std::max(largestWidth, lightmapImages[size_t(id)].width * supersample);
                largestHeight = std::max(largestHeight, lightmapImages[size_t(id)].height * supersample);
            }

        // The framebuffer binding is not covered by glPushAttrib, so it is saved and restored by
        // hand.
        GLint previousFramebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();

        std::unique_ptr<LightmapRenderTarget> ownAccum, ownLight, ownShadow, ownShadow2;
        auto take = [](LightmapRenderTarget* given, std::unique_ptr<LightmapRenderTarget>& own, int kind, int w,
                       int h) {
            // A target that was passed in stays the caller's; one made here is freed with `own`.
            // The object is returned even when Create fails, so the pointer is not null and its
            // IsMade tells the outcome.
            if (given)
                return given;
            own = std::make_unique<LightmapRenderTarget>();
            if (!own->Create(kind, w, h))
                RENDER_LOG("lightmap bake: no %i x %i render target", w, h);
            return own.get();
        };
        const int shadowKind =
            state.depthTextures ? LightmapRenderTarget::KIND_DEPTH : LightmapRenderTarget::KIND_COLOUR_DEPTH;
        shadowTarget2 = take(shadow2, ownShadow2, shadowKind, 1024, 1024);
        shadowTarget = take(shadow, ownShadow, shadowKind, 1024, 1024);
        accumTarget = take(accum, ownAccum, LightmapRenderTarget::KIND_COLOUR, largestWidth, largestHeight);
        // The same size as the accumulation, so that both hold a sample at the same place.
        lightTarget = take(light, ownLight, LightmapRenderTarget::KIND_COLOUR, accumTarget->GetWidth(),
                           accumTarget->GetHeight());
        const bool ready = accumTarget->IsMade() && lightTarget->IsMade();

        const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
        for (int t = 0; ready && t < int(ids.size()); ++t) {
            const int32_t id = ids[size_t(t)];
            if (id < 0 || id >= int(lightmapImages.size()))
                continue;
            LightmapMeshRecord* record = nullptr;
            for (LightmapMeshRecord& candidate : lightmapMeshes)
                if (candidate.textureIndex == t && candidate.coverageMask) {
                    record = &candidate;
                    break;
                }
            if (!record)
                continue;
            const LightmapImage& image = lightmapImages[size_t(id)];
            // Held to the target's size, as a target passed in may be smaller than the texture
            // needs.
            state.width = std::min(image.width * supersample, accumTarget->GetWidth());
            state.height = std::min(image.height * supersample, accumTarget->GetHeight());
            const int S = state.width, T = state.height;
            // Layers and masks are always laid out in rows of this length, even where S has been
            // cut down to the target.
            const size_t fullWidth = size_t(image.width) * size_t(supersample);

            for (int k = 0; k < lists; ++k) {
                bool first = true;
                // The old contents join list 0 alone, so composing several lists does not count
                // them more than once.
                const bool add = addToExisting != 0 && k == 0;
                if (add) {
                    // The texture as it is starts the sum.
                    std::vector<uint8_t> rgba(size_t(image.width) * size_t(image.height) * 4, 255);
                    for (size_t i = 0; i < size_t(image.width) * size_t(image.height); ++i) {
                        const uint8_t* in = image.pixels.data() + i * size_t(image.bytesPerTexel);
                        if (image.bytesPerTexel == 1) {
                            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = in[0];
                        } else if (image.bytesPerTexel == 2) {
                            // Undoes the packing of PostProcessTexture: 0xFC10 gives 248, 128 and
                            // 64. The lost low bits stay zero.
                            const int packed = in[0] | (in[1] << 8);
                            rgba[i * 4] = uint8_t((packed >> 8) & 0xF8);
                            rgba[i * 4 + 1] = uint8_t((packed >> 3) & 0xF8);
                            rgba[i * 4 + 2] = uint8_t((packed & 0x3E) << 2);
                        } else {
                            std::copy(in, in + 3, rgba.begin() + std::ptrdiff_t(i * 4));
                        }
                    }
                    GLuint current = 0;
                    glGenTextures(1, &current);
                    glBindTexture(GL_TEXTURE_2D, current);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 rgba.data());
                    accumTarget->Bind();
                    glDisable(GL_SCISSOR_TEST);
                    glDisable(GL_DEPTH_TEST);
                    glDisable(GL_ALPHA_TEST);
                    glDisable(GL_BLEND);
                    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                    glClear(GL_COLOR_BUFFER_BIT);
                    glEnable(GL_TEXTURE_2D);
                    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                    // With nearest filtering each old texel is stretched over its supersample x
                    // supersample samples.
                    DrawQuad(S, T, float(S), float(T), 1.0f, 1.0f);
                    glDisable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glDeleteTextures(1, &current);
                }
                for (const LightmapLight* each : lightLists[k]) {
                    if (!each || !each->enabled)
                        continue;
                    // The map must be drawn before its light, and it is reused by the next one, so
                    // the two calls stay together inside the loop.
                    if (each->shadows)
                        RenderShadowMap(*this, state, *each);
                    RenderLight(t, *each, first, add);
                    first = false;
                }
                // No light has cleared the accumulation in this case, and it would still show the
                // sum of the list or texture before.
                if (first && !add) {
                    accumTarget->Bind();
                    glDisable(GL_SCISSOR_TEST);
                    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                    glClear(GL_COLOR_BUFFER_BIT);
                }
                std::vector<uint8_t>* layer = record->lightData[k].get();
                if (!layer)
                    continue;
                if (supersample == 1) {
                    // The filter fills texels that no face covers from their neighbours. The ambient
                    // light joins when the layers are composed, so none is added here.
                    LightmapRenderTarget filter;
                    if (filter.Create(LightmapRenderTarget::KIND_COLOUR, image.width, image.height)) {
                        filter.Bind();
                        glDisable(GL_SCISSOR_TEST);
                        glDisable(GL_DEPTH_TEST);
                        glDisable(GL_BLEND);
                        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                        EffectUse pass(state.programs, "lightmap_filter");
                        const float ambient[3] = {0.0f, 0.0f, 0.0f};
                        pass.Set("ambient", ambient);
                        pass.SetSampler("inTex", 0);
                        // One texel step of the texture being read, so it follows the
                        // accumulation's size, not that of the image being written.
                        pass.Set("texelSizeX", 1.0f / float(accumTarget->GetWidth()));
                        pass.Set("texelSizeY", 1.0f / float(accumTarget->GetHeight()));
                        glEnable(GL_TEXTURE_2D);
                        glBindTexture(GL_TEXTURE_2D, accumTarget->GetTexture());
                        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                        pass.Begin();
                        // Draws the image's part of the accumulation at one sample to one pixel.
                        // Should the effect bind no program, the texture environment set above
                        // makes this a plain copy.
                        DrawQuad(image.width, image.height, float(image.width), float(image.height),
                                 float(image.width) / float(accumTarget->GetWidth()),
                                 float(image.height) / float(accumTarget->GetHeight()));
                        pass.End();
                        glBindTexture(GL_TEXTURE_2D, 0);
                        glDisable(GL_TEXTURE_2D);
                        StoreLayer(*layer, filter.ReadColour(), image.width, image.width, image.height, colorMode);
                    }
                } else {
                    const std::vector<uint8_t> rgba = accumTarget->ReadColour();
                    std::vector<uint8_t> part(fullWidth * size_t(T) * size_t(SampleBytes(colorMode)), 0);
                    StoreLayer(part, rgba, accumTarget->GetWidth(), S, T, colorMode);
                    // Rows of the texture's full sample width.
                    const size_t bytes = size_t(SampleBytes(colorMode));
                    // StoreLayer packed the rows S samples apart, and the layer wants them
                    // fullWidth apart. With S = 1024, fullWidth = 2048 and three bytes a sample,
                    // row 1 moves from byte 3072 to byte 6144. Samples beyond S keep what they
                    // had.
                    for (int y = 0; y < T; ++y)
                        std::copy(part.begin() + std::ptrdiff_t(size_t(y) * size_t(S) * bytes),
                                  part.begin() + std::ptrdiff_t((size_t(y) * size_t(S) + size_t(S)) * bytes),
                                  layer->begin() + std::ptrdiff_t(size_t(y) * fullWidth * bytes));
                }
            }

            // The samples that faces cover, whatever the lights reached.
            lightTarget->Bind();
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Drawn with alpha 1 over a target cleared to alpha 0, so alpha alone tells whether a
            // sample was touched.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glViewport(0, 0, S, T);
            LoadMatrices(Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f), Matrix());
            for (const auto& owned : groups) {
                const LightmapGroup& group = *owned;
                if (group.mesh < 0 || group.mesh >= int(meshToLightmap.size()))
                    continue;
                const int32_t r = meshToLightmap[size_t(group.mesh)];
                if (r < 0 || r >= int(lightmapMeshes.size()) || lightmapMeshes[size_t(r)].textureIndex != t)
                    continue;
                // The single sample is marked too, though it is lit by nothing; otherwise it would
                // count as uncovered and be filled from its neighbours.
                if (group.width == 1 && group.height == 1) {
                    LoadMatrices(Ortho(0.0f, float(S), 0.0f, float(T), -1.0f, 1.0f), Matrix());
                    glBegin(GL_POINTS);
                    glVertex2f(float(group.x) + 0.5f, float(group.y) + 0.5f);
                    glEnd();
                    LoadMatrices(Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f), Matrix());
                    continue;
                }
                // No program is bound in this pass, so the lightmap coordinates are sent as the
                // vertices themselves. The edges and points are included, which keeps the mask
                // equal to what the lighting passes drew.
                DrawGroupFaces(*this, group, lightmapMeshes[size_t(r)], false);
            }
            const std::vector<uint8_t> covered = lightTarget->ReadColour();
            std::vector<uint32_t>& mask = *record->coverageMask;
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < S; ++x) {
                    if (covered[(size_t(y) * size_t(lightTarget->GetWidth()) + size_t(x)) * 4 + 3] == 0)
                        continue;
                    // The bit index counts along full rows, as PostProcessTexture reads it: with
                    // fullWidth 64, x = 5 and y = 1 give 69, which is bit 5 of word 2.
                    const size_t i = size_t(x) + size_t(y) * fullWidth;
                    if (i / 32 < mask.size())
                        mask[i / 32] |= 1u << (i % 32);
                }
        }

        // The members are cleared before the targets made here are freed, so they do not point at
        // freed ones. The freeing happens while the bake's context is still current.
        accumTarget = lightTarget = shadowTarget = shadowTarget2 = nullptr;
        ownAccum.reset();
        ownLight.reset();
        ownShadow.reset();
        ownShadow2.reset();
        bakeState = nullptr;
        if (Calls().BindFramebuffer)
            Calls().BindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // Comes after the matrices are popped, because it also restores the caller's matrix mode.
        glPopAttrib();
        if (window)
            window->MakeCurrent();
    }

    for (size_t r = 0; r < lightmapMeshes.size(); ++r)
        if (lightmapMeshes[r].coverageMask)
            PostProcessTexture(int(r));
    const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
    for (int k = 0; k < lists; ++k)
        listFactors[k] = 0.0f;
    ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
}
