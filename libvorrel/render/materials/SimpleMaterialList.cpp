/*
 * Keeps a table of named, reference-counted materials and reads and writes them as a keyword list.
 * ReadList() turns each block into an entry through AddMaterial() and appends its id to
 * m_loadedIds. New entries start with no references, so users must call AddRef() on the ids they
 * keep before EndOfList() removes the rest. Deleting an entry empties its slot without moving
 * others, so remaining ids stay valid, but AddMaterial() may later give the freed slot, and thus
 * the old id, to another material.
 */
#include "libvorrel/render/materials/SimpleMaterialList.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/LogFacility.h"

#include <algorithm>

namespace {
enum ListKeyword
{
    KW_MATERIAL = 1,
    KW_END_OF_MATERIAL_LIST = 2,
    KW_END_OF_MATERIAL = 3,
    KW_TEXTURE = 4,
    KW_FILE_NAME = 5,
    KW_U_WRAP = 6,
    KW_V_WRAP = 7,
    KW_END_OF_TEXTURE = 8,
    KW_AMBIENT_COLOR = 9,
    KW_DIFFUSE_COLOR = 10,
    KW_SPECULAR_COLOR = 11,
    KW_SELF_ILLUM_COLOR = 12,
    KW_SPECULAR_LEVEL = 13,
};

KeywordTable& ListKeywords()
{
    static KeywordTable table = {
        {KW_MATERIAL, "MATERIAL"},
        {KW_END_OF_MATERIAL_LIST, "END_OF_MATERIAL_LIST"},
        {KW_END_OF_MATERIAL, "END_OF_MATERIAL"},
        {KW_TEXTURE, "TEXTURE"},
        {KW_FILE_NAME, "FILE_NAME"},
        {KW_U_WRAP, "U_WRAP"},
        {KW_V_WRAP, "V_WRAP"},
        {KW_END_OF_TEXTURE, "END_OF_TEXTURE"},
        {KW_AMBIENT_COLOR, "AMBIENT_COLOR"},
        {KW_DIFFUSE_COLOR, "DIFFUSE_COLOR"},
        {KW_SPECULAR_COLOR, "SPECULAR_COLOR"},
        {KW_SELF_ILLUM_COLOR, "SELF_ILLUM_COLOR"},
        {KW_SPECULAR_LEVEL, "SPECULAR_LEVEL"},
    };
    return table;
}

// Inverse of the id formula: id -7 gives slot 5. It does no range check, so callers first make
// sure that EntryOf() found an entry.
int SlotOf(int id)
{
    return -id - 2;
}
}

// Slot 0 is filled here and skipped by the purging and releasing code, so id -2 stays valid until
// destruction.
SimpleMaterialList::SimpleMaterialList(TextureManager* textures) : m_textures(textures)
{
    m_entries.resize(INITIAL_SLOTS);
    m_entries[0] = std::make_unique<SimpleMaterialEntry>();
    m_entries[0]->name = "empty material";
}

// Entries that still have references are deleted too, slot 0 included. Textures are handed back
// through m_textures, so a texture manager that is set must outlive this list.
SimpleMaterialList::~SimpleMaterialList()
{
    PurgeUnused();
    for (size_t slot = 0; slot < m_entries.size(); ++slot)
        if (m_entries[slot])
            DeleteEntry(static_cast<int>(slot));
}

SimpleMaterialEntry* SimpleMaterialList::EntryOf(int id) const
{
    if (id > -2)
        return nullptr;
    // Negated in 64 bits because the most negative int has no positive counterpart in 32 bits.
    const int64_t slot = -static_cast<int64_t>(id) - 2;
    if (slot >= static_cast<int64_t>(m_entries.size()))
        return nullptr;
    return m_entries[static_cast<size_t>(slot)].get();
}

void SimpleMaterialList::DeleteEntry(int slot)
{
    // Moving the pointer out empties the slot at once; the entry itself lives until the end of
    // this function, so its texture index can still be read.
    std::unique_ptr<SimpleMaterialEntry> entry = std::move(m_entries[slot]);
    // The texture reference goes back; the texture stays for the texture manager's purge.
    if (entry && entry->texture != -1 && m_textures)
        m_textures->ReleaseTexture(entry->texture, false);
}

// Compares names exactly and returns the first match. A null name is treated as an empty one.
int SimpleMaterialList::FindByName(const char* name) const
{
    const std::string wanted = name ? name : "";
    for (size_t slot = 0; slot < m_entries.size(); ++slot)
        if (m_entries[slot] && m_entries[slot]->name == wanted)
            return static_cast<int>(slot);
    return -1;
}

// A known name returns its existing id: textureFile is then ignored and the reference count does
// not change. Otherwise the lowest empty slot is used. A new entry has a count of 0, so it is open
// to purging until someone calls AddRef().
int SimpleMaterialList::AddMaterial(const char* name, const char* textureFile)
{
    const int existing = FindByName(name);
    if (existing != -1)
        return -existing - 2;
    auto free = std::find(m_entries.begin(), m_entries.end(), nullptr);
    if (free == m_entries.end()) {
        if (m_entries.size() >= static_cast<size_t>(MAX_SLOTS))
            return -1;   // nowhere to keep it
        // A full table grows from 200 to 210 slots, then by 10 at a time up to MAX_SLOTS.
        const size_t grown = std::min(m_entries.size() + SLOTS_STEP, static_cast<size_t>(MAX_SLOTS));
        const size_t first = m_entries.size();
        m_entries.resize(grown);
        // resize() may move the storage and invalidate iterators, so the first new slot is found
        // again by index.
        free = m_entries.begin() + static_cast<ptrdiff_t>(first);
    }
    auto entry = std::make_unique<SimpleMaterialEntry>();
    entry->name = name ? name : "";
    if (textureFile && textureFile[0] != '\0' && m_textures)
        entry->texture = m_textures->LoadTexture(textureFile);
    *free = std::move(entry);
    return -static_cast<int>(free - m_entries.begin()) - 2;
}

const SimpleMaterialEntry* SimpleMaterialList::GetMaterial(int id) const
{
    return EntryOf(id);
}

const void* SimpleMaterialList::GetEntry(int id) const
{
    const SimpleMaterialEntry* entry = EntryOf(id);
    // Ids above -2, such as -1 for no material, return null silently. An id that has the form of a
    // slot but leads to no entry is reported.
    if (!entry && id <= -2)
        OLK_REPORT("ErrorArrayPtr\n");
    return entry;
}

// The result says whether the id named an entry, not whether it was deleted. Without deleteAtZero
// an entry whose count falls to 0 stays until PurgeUnused().
bool SimpleMaterialList::Release(int id, bool deleteAtZero)
{
    SimpleMaterialEntry* entry = EntryOf(id);
    if (!entry)
        return false;
    --entry->refCount;
    if (entry->refCount <= 0 && deleteAtZero && SlotOf(id) != 0)
        DeleteEntry(SlotOf(id));
    return true;
}

bool SimpleMaterialList::AddRef(int id)
{
    SimpleMaterialEntry* entry = EntryOf(id);
    if (!entry)
        return false;
    ++entry->refCount;
    return true;
}

// Ends a load: deletes the materials just read that nobody took a reference to, then forgets the
// loaded ids. Returns true when at least one was deleted. Calling it before the loaded objects
// have called AddRef() would remove their materials.
bool SimpleMaterialList::EndOfList()
{
    bool deleted = false;
    std::vector<int> seen;
    for (int id : m_loadedIds) {
        // Two blocks with the same name yield the same id twice, so repeats are skipped.
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        SimpleMaterialEntry* entry = EntryOf(id);
        if (entry && entry->refCount == 0 && SlotOf(id) != 0) {
            DeleteEntry(SlotOf(id));
            deleted = true;
        }
    }
    m_loadedIds.clear();
    return deleted;
}

void SimpleMaterialList::PurgeUnused()
{
    for (size_t slot = 1; slot < m_entries.size(); ++slot)
        if (m_entries[slot] && m_entries[slot]->refCount == 0)
            DeleteEntry(static_cast<int>(slot));
}

// Asks for normals (bit 2) in every case, and for texture coordinates (bit 1) when the material
// has a texture. Texture unit 0 then takes coordinate set 0; the other units in unitMap are left
// as the caller set them.
int SimpleMaterialList::BeginMaterial(int id, int, int& vertexFlags, int* unitMap, std::vector<VertexAttribRequest>&)
{
    vertexFlags |= 2;
    const SimpleMaterialEntry* entry = EntryOf(id);
    if (entry && entry->texture != -1 && m_textures) {
        m_textures->UpdateTexture(entry->texture);
        unitMap[0] = 0;
        vertexFlags |= 1;
    }
    return 0;
}

// --- the material list format --------------------------------------------------------------------

int SimpleMaterialList::ReadList(Loader& loader)
{
    loader.SetKeywordTableIds(ListKeywords());
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_MATERIAL_LIST)
            return 0;
        if (keyword != KW_MATERIAL)
            return -1;
        // The written index is read past and not used. A material is known by its order, so the
        // first block is m_loadedIds[0] of a fresh load.
        loader.ReadInt();
        const char* token = loader.ReadToken();
        const std::string name = token ? token : "";
        std::string textureFile;
        for (bool inMaterial = true; inMaterial;) {
            switch (loader.ReadKeyword()) {
            case KW_TEXTURE:
                loader.ReadInt();
                for (bool inTexture = true; inTexture;) {
                    switch (loader.ReadKeyword()) {
                    case KW_FILE_NAME: {
                        const char* file = loader.ReadToken();
                        textureFile = file ? file : "";
                        break;
                    }
                    case KW_U_WRAP:
                    case KW_V_WRAP:
                        break;
                    case KW_END_OF_TEXTURE:
                        inTexture = false;
                        break;
                    default:
                        return -1;
                    }
                }
                break;
            case KW_AMBIENT_COLOR:
            case KW_DIFFUSE_COLOR:
            case KW_SPECULAR_COLOR:
            case KW_SELF_ILLUM_COLOR:
                // Colours are not kept, but their three numbers must be consumed or the next
                // ReadKeyword() would meet them.
                loader.ReadFloat();
                loader.ReadFloat();
                loader.ReadFloat();
                break;
            case KW_SPECULAR_LEVEL:
                loader.ReadFloat();
                break;
            case KW_END_OF_MATERIAL:
                inMaterial = false;
                break;
            default:
                return -1;
            }
        }
        // Added once the whole block has been read, so a malformed block leaves no entry. Ids from
        // earlier blocks stay in m_loadedIds even when the list later fails with -1.
        m_loadedIds.push_back(AddMaterial(name.c_str(), textureFile.c_str()));
    }
}

// Writes each distinct material once and overwrites ids in place with positions in the written
// list. For ids -5, -3, -5 the list holds -5 and -3, and the caller gets back 0, 1, 0. Callers
// needing the material ids afterwards must keep a copy.
int SimpleMaterialList::WriteList(MDSOutStream& stream, std::vector<int>& ids)
{
    stream.SetKeywordTableIds(ListKeywords());
    std::vector<int> listed;
    for (int& id : ids) {
        auto at = std::find(listed.begin(), listed.end(), id);
        if (at == listed.end()) {
            listed.push_back(id);
            // push_back() may reallocate, so the iterator is taken anew.
            at = listed.end() - 1;
        }
        id = static_cast<int>(at - listed.begin());
    }
    stream.IncIndent();
    for (size_t position = 0; position < listed.size(); ++position) {
        const SimpleMaterialEntry* entry = static_cast<const SimpleMaterialEntry*>(GetEntry(listed[position]));
        if (!entry)
            continue;
        stream.WriteKeywordIntString(KW_MATERIAL, static_cast<int>(position), entry->name.c_str());
        if (entry->texture != -1 && m_textures) {
            stream.WriteKeywordInt(KW_TEXTURE, 0);
            stream.IncIndent();
            const char* file = m_textures->GetTextureName(entry->texture);
            stream.WriteKeywordString(KW_FILE_NAME, file ? file : "");
            stream.DecIndent();
            stream.WriteKeywordLine(KW_END_OF_TEXTURE);
        }
        stream.WriteKeywordLine(KW_END_OF_MATERIAL);
    }
    stream.DecIndent();
    stream.WriteKeywordLine(KW_END_OF_MATERIAL_LIST);
    return 0;
}
